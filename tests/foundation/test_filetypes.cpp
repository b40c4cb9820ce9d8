// File types, blob kinds, start-up links and launching without a shell.
#include "i_base.h"
#include "test_base_support.h"
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Receives what would go to the desktop's browser or viewer.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        for (const char* scheme : {"http", "https", "file", "javascript", "ftp"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        for (const char* scheme : {"http", "https", "file", "javascript", "ftp"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

QByteArray qvblob(const QString& name, qint32 count)
{
    QByteArray b("QVBLOB");
    b.append(reinterpret_cast<const char*>(&count), 4);   // little-endian on the test machines
    for (QChar c : name) {
        char16_t u = c.unicode();
        b.append(reinterpret_cast<const char*>(&u), 2);
    }
    return b + QByteArray("file bytes");
}

}   // namespace

TEST(FileTypes, CodesFromNames)
{
    Tos& o = sharedTos();
    struct Case { const char* name; int code; };
    const Case cases[] = {
        {"/maps/World.JPEG", 5}, {"png", 140}, {"http://example.org/feed", 10}, {"https://x/y.png", 10},
        {"old.dr$", 1}, {"grid.asc", 154}, {"*", 255}, {"a.QVdra", 101}, {"b.tif", 4}, {"c.tiff", 4},
        {"d.db", 143}, {"e.db3", 143}, {"f.unknown", 0}, {"readme", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(o.getFileType(QLatin1String(c.name)), c.code) << c.name;
    EXPECT_EQ(o.getFileTypeEx(QStringLiteral("f.unknown"), 7), 7);

    QTemporaryDir dir;
    QString doq = dir.filePath(QStringLiteral("quad.xyz1"));
    writeAll(doq, QByteArray("BEGIN_USGS_DOQ_HEADER and more"));
    EXPECT_EQ(o.getFileType(doq), 13);
}

TEST(FileTypes, ExtensionsClassesAndNames)
{
    Tos& o = sharedTos();
    struct Case { int code; const char* ext; };
    const Case cases[] = {{101, "QVdra"}, {4, "tif"}, {29, "ntf"}, {46, "csv"}, {84, "asc"}, {143, "db"},
                          {171, "QVlingua"}, {179, "QVwms"}, {40, "qvs"}, {136, "qvxml"}, {96, "*"},
                          {21, "*"}, {500, "*"}, {0, "*"}, {5, "jpg"}};
    for (const Case& c : cases)
        EXPECT_EQ(o.getEXT(c.code), QLatin1String(c.ext)) << c.code;

    EXPECT_EQ(o.FileClass(6), 1);
    EXPECT_EQ(o.FileClass(140), 2);
    EXPECT_EQ(o.FileClass(143), 3);
    EXPECT_EQ(o.FileClass(154), 4);
    EXPECT_EQ(o.FileClass(171), 5);
    EXPECT_EQ(o.FileClass(161), 0);
    EXPECT_EQ(o.fileclassName(2), QStringLiteral("bitmap"));
    EXPECT_EQ(o.fileclassName(3), QString());
    EXPECT_EQ(o.dataTypeStr(67), QStringLiteral("coordinates"));
    EXPECT_EQ(o.dataTypeStr(8), QString());
}

TEST(FileTypes, DescriptionsPassThroughTheWordLookup)
{
    Tos& o = sharedTos();
    QStringList groups;
    o.onLingua = [&](QObject*) {
        groups << o.linguaGroup;
        if (o.linguaTerm == QLatin1String("JPEG Image (*.jpg)"))
            o.linguaTerm = QStringLiteral("Image JPEG (*.jpg)");
    };
    EXPECT_EQ(o.fileDescription(47), QStringLiteral("EXE file (*.exe)"));
    EXPECT_EQ(o.fileDescription(103), QStringLiteral("Harrowmere Terrain Project(*.hwtp)"));
    EXPECT_EQ(o.fileDescription(171), QStringLiteral("Language (*.QVlingua)"));
    EXPECT_EQ(o.fileDescription(101), QStringLiteral("Tolvern 4 Drawing file (*.QVdra)"));
    EXPECT_EQ(o.fileDescription(5), QStringLiteral("Image JPEG (*.jpg)"));
    EXPECT_EQ(o.fileDescription(255), QStringLiteral("Any file (*.*)"));
    o.onLingua = nullptr;
    EXPECT_EQ(groups, QStringList(6, QStringLiteral("file types")));
}

TEST(FileTypes, BlobKindsNeverReadPastTheValue)
{
    Tos& o = sharedTos();
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    struct Case { QByteArray bytes; int code; };
    const Case cases[] = {
        {QByteArray("\xFF\xD8\xFF", 3), 5}, {QByteArray("BM\x36\x00", 4), 3}, {png, 140},
        {QByteArray("%PDF-1.4"), 33}, {QByteArray("QVNOTES..."), 156}, {QByteArray(16, '\0'), 5},
        {QByteArray("B"), 5}, {QByteArray(), 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(o.blobFormat(c.bytes), c.code) << c.bytes.toHex().toStdString();

    QString name;
    QByteArray wrapped = qvblob(QStringLiteral("notes.txt"), 9);
    EXPECT_EQ(o.blobFormat(wrapped.constData(), wrapped.size(), name), 20);
    EXPECT_EQ(name, QStringLiteral("notes.txt"));

    // A name count beyond the value, or a value cut inside its name, is not followed.
    for (qint32 count : {1000000, 0x7FFFFFFF, -1}) {
        QByteArray bad = qvblob(QStringLiteral("a.txt"), count);
        EXPECT_EQ(o.blobFormat(bad.constData(), bad.size(), name), 5) << count;
        EXPECT_TRUE(name.isEmpty());
    }
    QByteArray cut = qvblob(QStringLiteral("notes.txt"), 9).left(14);
    EXPECT_EQ(o.blobFormat(cut.constData(), cut.size(), name), 5);
    EXPECT_EQ(o.blobFormat(nullptr, 10), 0);

    EXPECT_TRUE(o.BlobsEqual(QByteArray(), QByteArray()));
    EXPECT_TRUE(o.BlobsEqual(QByteArray("abc"), QByteArray("abc")));
    EXPECT_FALSE(o.BlobsEqual(QByteArray("abc"), QByteArray("abd")));
    EXPECT_FALSE(o.BlobsEqual(QByteArray("abc"), QByteArray("ab")));
}

TEST(FileTypes, StartUpLinks)
{
    Tos& o = sharedTos();
    QTemporaryDir dir;
    QString link = dir.filePath(QStringLiteral("autostart/Vantrel.desktop"));
    QString target = QStringLiteral("/opt/my tools/Vantrel");
    o.MakeShortcut(link, QLatin1Char('"') + target + QLatin1Char('"'), QStringLiteral("\"Brivane 7\" $HOME `x`"));
    QString text = QString::fromUtf8(readAll(link));
    EXPECT_TRUE(text.startsWith(QLatin1String("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QLatin1String("\nPath=/opt/my tools\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("\nType=Application\n")));
    EXPECT_EQ(o.GetShortcutTarget(link), target);
    EXPECT_EQ(o.GetShortcutTarget(dir.filePath(QStringLiteral("none.desktop"))), QString());

    // Replaced, not appended to.
    o.MakeShortcut(link, QStringLiteral("/usr/bin/other"), QString());
    EXPECT_EQ(o.GetShortcutTarget(link), QStringLiteral("/usr/bin/other"));
    EXPECT_EQ(QString::fromUtf8(readAll(link)).count(QLatin1String("[Desktop Entry]")), 1);
}

TEST(FileTypes, StartUpLinkValuesStayOnTheirLinesAndReadBack)
{
    Tos& o = sharedTos();
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral(" odd\nname.desktop"));
    const QString target = QStringLiteral("/opt/a\\b/line\nbreak\tand 100%/prog");
    o.MakeShortcut(link, target, QStringLiteral("\"two\nlines\" plain"));
    const QStringList lines = QString::fromUtf8(readAll(link)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList({QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
                                  QStringLiteral("Name=\\sodd\\nname"),
                                  // four backslashes: the Exec quoting's escape, then the value's
                                  QStringLiteral("Exec=\"/opt/a\\\\\\\\b/line\\nbreak\\tand 100%%/prog\" \"two\\nlines\" plain"),
                                  QStringLiteral("Path=/opt/a\\\\b/line\\nbreak\\tand 100%"),
                                  QStringLiteral("Terminal=false")}))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(o.GetShortcutTarget(link), target);
}

TEST(FileTypes, PagesAndFilesOpenOnlyAsDocuments)
{
    Tos& o = sharedTos();
    UrlCatcher catcher;
    QTemporaryDir dir;

    o.gotoWeb(QStringLiteral("https://example.org/news?id=1&x=a b"));
    o.openURL(QStringLiteral("http://example.org/"));
    o.gotoWeb(QStringLiteral("javascript:alert(1)"));
    o.openURL(QStringLiteral("ftp://example.org/x"));
    o.openURL(QStringLiteral("; rm -rf ~"));
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].host(), QStringLiteral("example.org"));
    EXPECT_EQ(catcher.urls[1].toString(), QStringLiteral("http://example.org/"));

    // A local page, given as a file address with a fragment.
    QString page = dir.filePath(QStringLiteral("help page.htm"));
    writeAll(page, "<html></html>");
    catcher.urls.clear();
    o.gotoWeb(QUrl::fromLocalFile(page).toString() + QStringLiteral("#top"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), page);

    // Documents open; programs and desktop entries do not.
    catcher.urls.clear();
    QString text = dir.filePath(QStringLiteral("notes.txt"));
    writeAll(text, "x");
    EXPECT_TRUE(o.ViewFile(text));
    QString image = dir.filePath(QStringLiteral("photo.png"));
    writeAll(image, "x");
    EXPECT_FALSE(o.ViewFile(image));   // the viewer's outcome is not known
    QString script = dir.filePath(QStringLiteral("run.txt"));
    writeAll(script, "#!/bin/sh\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(o.ViewFile(script));
    QString entry = dir.filePath(QStringLiteral("x.desktop"));
    writeAll(entry, "[Desktop Entry]\n");
    EXPECT_FALSE(o.ViewFile(entry));
    o.openURL(script);
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), text);
    EXPECT_EQ(catcher.urls[1].toLocalFile(), image);
}

TEST(FileTypes, ProgramsGetTheirArgumentsWithoutAShell)
{
    Tos& o = sharedTos();
    QTemporaryDir dir;
    QString odd = dir.filePath(QStringLiteral("a b; touch pwned"));
    EXPECT_TRUE(o.ExecAndWait(QStringLiteral("\"touch\""), QLatin1Char('"') + odd + QLatin1Char('"')));
    EXPECT_TRUE(QFileInfo::exists(odd));   // one argument, made before the call returned
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(o.ExecAndWait(dir.filePath(QStringLiteral("no such program")), QString()));
    EXPECT_FALSE(o.RegisterOCX(QStringLiteral("/usr/lib/x86_64-linux-gnu/libsqlite3.so.0")));
    QStringList services{"kept"};
    EXPECT_FALSE(o.windowsServices(services));
    EXPECT_EQ(services, QStringList{"kept"});
}

TEST(FileTypes, AbsorbsOneMouseRelease)
{
    Tos& o = sharedTos();
    struct Counter : QObject {
        int releases = 0;
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonRelease)
                ++releases;
            return QObject::event(e);
        }
    } target;
    o.absorbMouseUp(&target);
    auto release = [&](Qt::MouseButton b) {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), b, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &e);
    };
    release(Qt::RightButton);
    release(Qt::LeftButton);
    release(Qt::LeftButton);
    EXPECT_EQ(target.releases, 2);
    EXPECT_FALSE(o.isMouseButtonDown());
}

#include "test_filetypes.moc"
