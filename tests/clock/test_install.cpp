// Installing: `cmake --install` of this build into a fresh prefix puts the programs, their data,
// the manual, the screen saver description, the launcher and its icon in place, and the
// installed clock runs from a read-only installation, writing only to the user's folders.
#include "eventwait.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include "programfixture.h"   // with the X headers: Xlib defines words Qt uses

namespace {

// Generous: installing copies the data, and a checked build starts the program slowly.
constexpr int slowWaitMs = 120000;

bool waitUntil(const std::function<bool()>& done, int ms = slowWaitMs)
{
    return pollUntil(done, ms);
}

// Everything under a folder, with the size of each file.
QSet<QString> contents(const QString& folder)
{
    QSet<QString> all;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        all.insert(fi.filePath() + (fi.isFile() ? QStringLiteral(" ") + QString::number(fi.size()) : QString()));
    }
    return all;
}

// Takes the write permission off a tree (folders keep their search bit) and gives it back at
// the end, so that the test's folder can be removed.
class ReadOnlyTree {
public:
    explicit ReadOnlyTree(const QString& root) : root_(root) { set(false); }
    ~ReadOnlyTree() { set(true); }

private:
    void set(bool writable)
    {
        QStringList paths{root_};
        QDirIterator it(root_, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        // Folders last when closing (their entries are still reachable), first when opening.
        if (!writable)
            std::reverse(paths.begin(), paths.end());
        for (const QString& p : paths) {
            QFile::Permissions perms = QFile::permissions(p) & ~(QFile::WriteOwner | QFile::WriteUser |
                                                                QFile::WriteGroup | QFile::WriteOther);
            if (writable)
                perms |= QFile::WriteOwner | QFile::WriteUser;
            QFile::setPermissions(p, perms);
        }
    }
    QString root_;
};

// The names of an ELF file's sections (empty when it is no 64-bit little-endian ELF file).
QStringList elfSectionNames(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    const auto u16 = [&](qsizetype at) { return at + 2 <= b.size() ? quint16(uchar(b[at]) | uchar(b[at + 1]) << 8) : 0; };
    const auto u64 = [&](qsizetype at) {
        quint64 v = 0;
        for (int i = 7; i >= 0 && at + 8 <= b.size(); --i)
            v = v << 8 | uchar(b[at + i]);
        return v;
    };
    if (!b.startsWith("\x7f" "ELF") || b.size() < 64 || b[4] != 2 || b[5] != 1)
        return {};
    const quint64 shoff = u64(0x28);
    const int entry = u16(0x3A), count = u16(0x3C), names = u16(0x3E);
    const auto header = [&](int i) { return qsizetype(shoff + quint64(i) * quint64(entry)); };
    if (names >= count || header(count) > b.size())
        return {};
    const qsizetype table = qsizetype(u64(header(names) + 0x18));
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const qsizetype at = table + qsizetype(quint32(u16(header(i))) | quint32(u16(header(i) + 2)) << 16);
        if (at < 0 || at >= b.size())
            return {};
        out << QString::fromLatin1(b.constData() + at);
    }
    return out;
}

class InstalledQuorvel : public ProgramFixture {
protected:
    InstalledQuorvel() : ProgramFixture({"quorvel", {}, false, slowWaitMs}) {}
    QSize screenSize() const override { return QSize(1280, 800); }

    QString prefix() const { return work.filePath("prefix"); }
    QString programFolder() const { return prefix() + "/lib/tolvern-brivane-7"; }

    // cmake --install of this build into the prefix; its output when it fails.
    ::testing::AssertionResult install()
    {
        const QString cmake = QStandardPaths::findExecutable("cmake");
        if (cmake.isEmpty())
            return ::testing::AssertionFailure() << "no cmake";
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(cmake, {"--install", TOLVERN_BINARY_DIR, "--prefix", prefix()});
        if (!p.waitForFinished(slowWaitMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return ::testing::AssertionFailure() << p.readAll().toStdString();
        return ::testing::AssertionSuccess();
    }
};

} // namespace

TEST_F(InstalledQuorvel, InstallsEverythingAndRunsFromAReadOnlyInstallation)
{
    if (!QFile::exists(TOLVERN_BINARY_DIR "/data/Brivane75-1920.db"))
        GTEST_SKIP() << "no map data";
    ASSERT_TRUE(install());

    // The programs, linked from bin/ to the program folder that holds what they read.
    for (const char* program : {"quorvel", "vantrel"}) {
        const QFileInfo link(prefix() + "/bin/" + program);
        EXPECT_TRUE(link.isSymLink()) << program;
        EXPECT_EQ(link.canonicalFilePath(), QFileInfo(programFolder() + "/" + program).canonicalFilePath());
        EXPECT_TRUE(link.isExecutable()) << program;
        // Stripped: neither symbols nor debug information, which stays in the build.
        const QStringList sections = elfSectionNames(programFolder() + "/" + program);
        EXPECT_TRUE(sections.contains(".text")) << program;
        EXPECT_FALSE(sections.contains(".symtab")) << program;
        EXPECT_TRUE(sections.filter(QRegularExpression("^\\.debug")).isEmpty()) << program;
    }
    for (const char* file : {"data/Brivane75-1920.db", "data/timezones.db", "data/cities.db", "data/preview.bmp",
                             "the manual/introduction.htm", "the manual/map.png", "the manual/manual.css",
                             "help.css", "quorvel.xml"})
        EXPECT_TRUE(QFileInfo(programFolder() + "/" + file).isFile()) << file;
    EXPECT_TRUE(QFileInfo(prefix() + "/share/icons/hicolor/scalable/apps/quorvel.svg").isFile());
    EXPECT_TRUE(QFileInfo(prefix() + "/share/xscreensaver/config/quorvel.xml").isFile());

    // The launcher starts the installed clock by its full path and names the installed icon.
    QFile desktop(prefix() + "/share/applications/quorvel.desktop");
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList entry = QString::fromUtf8(desktop.readAll()).split('\n');
    EXPECT_EQ(entry.value(0), "[Desktop Entry]");
    EXPECT_TRUE(entry.contains("Type=Application"));
    EXPECT_TRUE(entry.contains("Icon=quorvel"));
    EXPECT_TRUE(entry.contains("Exec=\"" + prefix() + "/bin/quorvel\"")) << entry.join('\n').toStdString();

    // The installed clock, on an installation it cannot write (for a user that is not root),
    // with a home of its own: it shows its window, draws the map and ends cleanly.
    const QSet<QString> before = contents(prefix());
    {
        ReadOnlyTree readOnly(prefix());
        ASSERT_TRUE(QDir().mkpath(work.filePath("home")));
        QProcessEnvironment env = environment(xvfb->display());
        env.insert("HOME", work.filePath("home"));
        env.remove("XSCREENSAVER_WINDOW");
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(prefix() + "/bin/quorvel", {});
        ASSERT_TRUE(p.waitForStarted(slowWaitMs));
        const QRect upper(0, 60, screenSize().width(), 400);
        auto colours = [&] {
            const QImage img = x->getImage(x->root(), x->root(), QRect(QPoint(0, 0), screenSize()));
            QSet<QRgb> seen;
            for (int yy = upper.top(); yy <= upper.bottom() && !img.isNull(); yy += 7)
                for (int xx = upper.left(); xx <= upper.right(); xx += 7)
                    seen.insert(img.pixel(xx, yy));
            return seen.size();
        };
        EXPECT_TRUE(waitUntil([&] { return shownTopLevels() > 0 || p.state() == QProcess::NotRunning; }));
        EXPECT_EQ(p.state(), QProcess::Running);
        // The map: many colours in the upper part of the screen once the first map is drawn.
        EXPECT_TRUE(waitUntil([&] { return colours() > 20 || p.state() == QProcess::NotRunning; }));
        EXPECT_GT(colours(), 20);
        ::kill(pid_t(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(slowWaitMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }
    // What it keeps went to the user's folder; nothing new in the installation.
    EXPECT_TRUE(QFileInfo(work.filePath("data/Tolvern/Brivane 7/user.db")).isFile());
    const QSet<QString> after = contents(prefix());
    EXPECT_EQ(after - before, QSet<QString>()) << "new in the installation";
}
