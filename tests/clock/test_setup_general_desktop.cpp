// The general options page's desktop box with the real wallpaper program: checking it starts
// the program from the installation, detached and with the product name as its one argument;
// the program is then found, a second check starts no other copy, and unchecking stops it. The
// start-up box finds the entry the program's own set-up wrote, under any name it had.
#include "eventwait.h"
#include "VantrelLink.h"
#include "i_Edit_check.h"
#include "s_base.h"
#include "s_setup.h"
#include "s_setup_general.h"
#include "savedenv.h"
#include "test_base_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include "programfixture.h"   // last: Xlib defines words Qt uses

namespace {

// Generous: a checked build on a busy machine starts the program many times slower than a
// plain run; a passing test waits no longer than it must.
constexpr int slowWaitMs = 60000;

bool waitUntil(const std::function<bool()>& done, int ms = slowWaitMs)
{
    return pollUntil(done, ms);
}

// Whether a process of ours is gone (ended, or ended and waiting to be reaped).
bool gone(qint64 pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray s = stat.readAll();
    const qsizetype close = s.lastIndexOf(')');
    return close > 0 && s.size() > close + 2 && s[close + 2] == 'Z';
}

QStringList commandLine(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = f.readAll();
    if (all.endsWith('\0'))
        all.chop(1);
    QStringList args;
    for (const QByteArray& a : all.split('\0'))
        args << QString::fromLocal8Bit(a);
    return args;
}

class DesktopBox : public ProgramFixture {
protected:
    DesktopBox() : ProgramFixture({"vantrel", {"Brivane75-1920.db", "timezones.db"}, false, slowWaitMs}) {}
    QSize screenSize() const override { return QSize(640, 400); }

    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        clocktest::ensureServices();
        // The program the page starts inherits these; the page finds it in the same runtime folder.
        env.set("DISPLAY", xvfb->display().toLocal8Bit());
        env.set("QT_QPA_PLATFORM", "xcb");
        env.set("XDG_RUNTIME_DIR", QFile::encodeName(work.filePath("runtime")));
        env.set("XDG_DATA_HOME", QFile::encodeName(work.filePath("data")));
        env.set("XDG_CONFIG_HOME", QFile::encodeName(work.filePath("config")));
        env.set("XDG_CACHE_HOME", QFile::encodeName(work.filePath("cache")));
        env.set("TMPDIR", QFile::encodeName(work.filePath("tmp")));
        savedBase = baseFolder;
        baseFolder = work.filePath("install/");
        setupInDesktopProgram = false;
    }
    void TearDown() override
    {
        // A program the test could not stop is ended by its id.
        if (page && page->startedPid > 0 && !gone(page->startedPid)) {
            ::kill(static_cast<pid_t>(page->startedPid), SIGKILL);
            waitUntil([this] { return gone(page->startedPid); }, 5000);
        }
        page.reset();
        productName.clear();
        baseFolder = savedBase;
        env.restore();
        ProgramFixture::TearDown();
    }

    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }

    SavedEnv env;
    QString savedBase;
    std::unique_ptr<TsetUpGeneral> page;
};

} // namespace

TEST_F(DesktopBox, StartsTheProgramOnceAndStopsIt)
{
    productName = QStringLiteral("P");
    page = std::make_unique<TsetUpGeneral>(nullptr);
    page->resize(600, 400);
    page->show();
    QCoreApplication::processEvents();
    ASSERT_FALSE(page->deskBox->isHidden()) << "the program is installed";
    ASSERT_FALSE(page->deskBox->checked()) << "none runs yet";

    click(page->deskBox);
    const qint64 pid = page->startedPid;
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitUntil([] { return vantrelRunning(200); })) << "the program answers on its socket";
    EXPECT_EQ(commandLine(pid), (QStringList{program(), QStringLiteral("P")}));
    EXPECT_NE(::getsid(static_cast<pid_t>(pid)), ::getsid(0)) << "detached into a session of its own";
    page->deskBox->setChecked(false);
    page->reenter();
    EXPECT_TRUE(page->deskBox->checked()) << "set-up finds it running";

    // Checked while it runs: no second copy.
    page->startedPid = 0;
    page->deskBox->setChecked(false);
    click(page->deskBox);
    EXPECT_EQ(page->startedPid, 0);
    page->startedPid = pid;

    click(page->deskBox);
    EXPECT_FALSE(page->deskBox->checked());
    EXPECT_TRUE(waitUntil([pid] { return gone(pid); })) << "unchecking ends the program";
    EXPECT_FALSE(vantrelRunning(200));
}

TEST_F(DesktopBox, StartUpBoxFindsAndRemovesEveryEntryOfTheDesktopProgram)
{
    // The entries the default product had: the clock's, the desktop program's under its default
    // name, and one written under the program file's name; any of them starts the program at
    // login. The one the issue left: both programs' entries at once.
    const QString folder = work.filePath("config/autostart/");
    // Other products' entries, the default name in other letters among them.
    const QStringList kept{"P Desktop.desktop", "tolvern brivane 7 Desktop.desktop"};
    const QStringList cases[] = {
        {"Brivane Desktop.desktop"},
        {"Tolvern Brivane 7 Desktop.desktop"},
        {"quorvel Desktop.desktop"},
        {"Brivane Desktop.desktop", "Tolvern Brivane 7 Desktop.desktop"},
    };
    for (const QStringList& names : cases) {
        SCOPED_TRACE(names.join(" + ").toStdString());
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& name : names + kept) {
            QFile entry(folder + name);
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
            entry.write("[Desktop Entry]\nType=Application\nExec=vantrel\n");
        }
        productName.clear();
        page = std::make_unique<TsetUpGeneral>(nullptr);
        page->resize(600, 400);
        page->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(page->startUpBox->isVisible());
        EXPECT_TRUE(page->startUpBox->checked()) << "the desktop program starts at login";

        click(page->startUpBox);
        EXPECT_FALSE(page->startUpBox->checked());
        for (const QString& name : names)
            EXPECT_FALSE(QFile::exists(folder + name)) << name.toStdString();
        for (const QString& name : kept)
            EXPECT_TRUE(QFile::exists(folder + name)) << name.toStdString() << " stays";
        page->reenter();
        EXPECT_FALSE(page->startUpBox->checked());
        page.reset();
    }
}
