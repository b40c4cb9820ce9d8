// Paths, folders, whole files, handles, listings and file names of the service object.
#include "test_base_support.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

namespace {

// Each test gets a fresh temporary folder that is removed when the fixture ends.
class Files : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // This must be declared after tmp, because members are built in declaration order. root ends
    // in '/', so relative names can simply be appended.
    QString root = tmp.path() + QLatin1Char('/');

    // Parent folders are made first, so nested names such as "d/b.jpg" can be written in one call.
    void touch(const QString& rel, const QByteArray& bytes = "x")
    {
        const QString full = root + rel;
        QDir().mkpath(QFileInfo(full).absolutePath());
        writeAll(full, bytes);
    }
    // Returns the permission, setuid, setgid and sticky bits, or -1 when stat fails.
    static int mode(const QString& path)
    {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : -1;
    }
};

}  // namespace

// Folder parts keep their trailing '/'. Extensions come back lower case and without the dot. A
// prefix is the name less its last extension, and it keeps the folder when the name has no '/'.
TEST(Paths, TakingNamesApart)
{
    struct Case {
        const char* name;
        const char* path;
        const char* file;
        const char* prefix;
        const char* ext;
    } cases[] = {
        {"/opt/apps/clock/My Clock", "/opt/apps/clock/", "My Clock", "My Clock", ""},
        {"/a/readme", "/a/", "readme", "readme", ""},
        {"/my.maps/readme", "/my.maps/", "readme", "readme", ""},   // a dot in a folder is no extension
        {"A.TXT", "A.TXT", "A.TXT", "A", "txt"},                     // a bare name is its own "folder"
        {"/x/archive.tar.GZ", "/x/", "archive.tar.GZ", "archive.tar", "gz"},
        {"/x/dir/", "/x/dir/", "", "", ""},
        {"rel/name.db", "rel/", "name.db", "name", "db"},
        {"C:\\maps\\x.db", "C:\\maps\\x.db", "C:\\maps\\x.db", "C:\\maps\\x", "db"},   // "\" is a plain character here
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tos::ExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(Tos::ExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(Tos::ExtractFilePrefix(c.name), c.prefix) << c.name;
        EXPECT_EQ(Tos::ExtractFileExt(c.name), c.ext) << c.name;
    }
    // A '/' is added only when one is missing, so "/b/" stays as it is.
    QString a = "/a", b = "/b/", e;
    Tos::appendBackslash(a);
    Tos::appendBackslash(b);
    Tos::appendBackslash(e);
    EXPECT_EQ(a, "/a/");
    EXPECT_EQ(b, "/b/");
    EXPECT_EQ(e, "");   // an empty folder never becomes the root
}

TEST(Paths, ProgramNameAndFolders)
{
    // The program run as /opt/apps/clock/My Clock.exe, as /opt/apps/clock/quorvel and from the root.
    EXPECT_EQ(TosTestAccess::appNameOf("/opt/apps/clock/My Clock.exe"), "My_Clock");
    EXPECT_EQ(TosTestAccess::appNameOf("/opt/apps/clock/quorvel"), "quorvel");
    EXPECT_EQ(TosTestAccess::appNameOf("/usr/bin/a.b.c"), "a.b");

    // The service object is shared by the whole process. Its base folder is saved here and put
    // back at the end, so other tests see it unchanged.
    Tos& o = sharedTos();
    const QString keep = o.basedir();
    struct Case {
        const char* dir;
        const char* base;
        const char* parent;
        const char* addon;
    } cases[] = {
        {"/opt/apps/clock", "/opt/apps/clock/", "/opt/apps/", "/opt/apps/add-ons/"},
        {"/opt/apps/clock/", "/opt/apps/clock/", "/opt/apps/", "/opt/apps/add-ons/"},
        {"/clock/", "/clock/", "/", "/add-ons/"},
        {"/", "/", "/", "/add-ons/"},   // the root is its own parent
    };
    for (const Case& c : cases) {
        // setBasedir adds the trailing '/' and derives the parent folder and the "add-ons" folder
        // beside the base. The root is treated as its own parent.
        o.setBasedir(c.dir);
        EXPECT_EQ(o.basedir(), c.base);
        EXPECT_EQ(o.parentdir, c.parent) << c.dir;
        EXPECT_EQ(o.addonDir, c.addon) << c.dir;
        EXPECT_EQ(o.resourcedir, o.basedir()) << c.dir;
    }
    // When a "resources" subfolder exists, resourcedir moves into it; otherwise it stays equal to
    // the base folder.
    QTemporaryDir t;
    QDir().mkdir(t.path() + "/resources");
    o.setBasedir(t.path());
    EXPECT_EQ(o.resourcedir, t.path() + "/resources/");
    o.setBasedir(keep);
}

TEST_F(Files, ExistenceTests)
{
    touch("f.txt");
    EXPECT_TRUE(Tos::FileExists(root + "f.txt"));
    EXPECT_FALSE(Tos::FileExists(root));           // a folder is not a file
    EXPECT_FALSE(Tos::FileExists(""));
    EXPECT_TRUE(Tos::DirectoryExists(root));
    EXPECT_TRUE(Tos::DirectoryExists(tmp.path()));
    EXPECT_TRUE(Tos::DirectoryExists("/"));
    EXPECT_FALSE(Tos::DirectoryExists(root + "f.txt"));
    EXPECT_FALSE(Tos::DirectoryExists(""));
}

TEST_F(Files, MakeDirectory)
{
    // Every missing level is created. A folder that already exists, an empty name and the root all
    // count as success.
    EXPECT_TRUE(Tos::MakeDirectory(root + "a/b/c/"));
    EXPECT_TRUE(Tos::DirectoryExists(root + "a/b/c"));
    EXPECT_TRUE(Tos::MakeDirectory(root + "a/b/c"));   // already there
    EXPECT_TRUE(Tos::MakeDirectory(""));
    EXPECT_TRUE(Tos::MakeDirectory("/"));

    // A bare name: nothing is created, and that counts as success.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(root);
    EXPECT_TRUE(Tos::MakeDirectory("bare"));
    EXPECT_FALSE(QFileInfo::exists(root + "bare"));
    QDir::setCurrent(cwd);

    // A plain file where a folder is needed makes the call fail.
    touch("file");
    EXPECT_FALSE(Tos::MakeDirectory(root + "file/sub"));
}

TEST_F(Files, ValidFilename)
{
    // The listed characters are rejected, while ':' and non-ASCII names are allowed. The second
    // argument decides whether missing folders are created: with false, the missing "new" folder
    // makes the name invalid and nothing is made.
    EXPECT_FALSE(Tos::ValidFilename("", true));
    for (const char* bad : {"a\"b", "a*b", "a<b", "a>b", "a?b", "a|b", "a\\b", "a\tb"})
        EXPECT_FALSE(Tos::ValidFilename(root + bad, true)) << bad;
    EXPECT_TRUE(Tos::ValidFilename(root + "ok: name.txt", false));
    EXPECT_TRUE(Tos::ValidFilename(root + QString::fromUtf8("\xE2\x82\xAC.txt"), false));
    EXPECT_FALSE(Tos::ValidFilename(root + "new/x.txt", false));
    EXPECT_FALSE(Tos::DirectoryExists(root + "new"));
    EXPECT_TRUE(Tos::ValidFilename(root + "new/x.txt", true));
    EXPECT_TRUE(Tos::DirectoryExists(root + "new"));
}

// checkPathReverse stores a full path with a placeholder for the program folder, its parent, the
// data folder or the reference file's folder. checkpath expands the stored form back and reports
// whether the file exists. A file under the program folder gets the program-folder placeholder,
// even though the parent folder also contains it.
TEST_F(Files, StoredPathsRoundTrip)
{
    Tos& o = sharedTos();
    const QString keepBase = o.basedir();
    const QString keepData = o.defaultDataDir;
    // The shared object's folders are redirected into the temporary folder. They are restored at
    // the end.
    o.setBasedir(root + "prog");
    o.defaultDataDir = root + "mydata/";
    touch("prog/maps/x.db");
    touch("other.db");
    touch("mydata/m.db");
    touch("ref/near.db");

    struct Case {
        QString full;
        QString ref;
        QString stored;
    } cases[] = {
        {root + "prog/maps/x.db", "", "<root>maps/x.db"},
        {root + "other.db", "", "<root parent>other.db"},
        {root + "mydata/m.db", "", "<my data>m.db"},
        {root + "ref/near.db", root + "ref/list.txt", "<path>near.db"},
        {"/elsewhere/y.db", "", "/elsewhere/y.db"},
        {root + "PROG/maps/x.db", "", "<root parent>PROG/maps/x.db"},   // names differ by case here
    };
    for (const Case& c : cases) {
        EXPECT_EQ(o.checkPathReverse(c.ref, c.full), c.stored) << c.full.toStdString();
        QString back = c.stored;
        const bool exists = o.checkpath(c.ref, back);
        EXPECT_EQ(back, c.full);
        EXPECT_EQ(exists, Tos::FileExists(c.full));
    }

    // A relative name is looked for in the program folder.
    QString rel = "maps/x.db";
    EXPECT_TRUE(o.checkpath(rel));
    EXPECT_EQ(rel, root + "prog/maps/x.db");
    QString missing = "nothing/here.db";
    EXPECT_FALSE(o.checkpath(missing));
    EXPECT_EQ(missing, "nothing/here.db");

    // The data folder is derived when still empty.
    o.defaultDataDir.clear();
    QString data = "<my data>z.db";
    o.checkpath(data);
    EXPECT_EQ(o.defaultDataDir, Tos::LocationOf(CSIDL_PERSONAL) + "My Maps/");
    EXPECT_EQ(data, o.defaultDataDir + "z.db");

    o.setBasedir(keepBase);
    o.defaultDataDir = keepData;
}

TEST_F(Files, TextFilesInTheirEncodings)
{
    // Each encoding must read to the same text. Line ends become "\r\n", and "\r\n" is also added
    // at the end even when the file has none.
    const QString text = QString::fromUtf8("caf\xC3\xA9\r\n\xE2\x82\xAC");
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"plain", QByteArray("caf\xC3\xA9\n\xE2\x82\xAC")},
        {"bom", QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9\r\n\xE2\x82\xAC\r\n")},
        {"utf16", QByteArray("\xFF\xFE" "c\0a\0f\0\xE9\0\r\0\n\0\xAC\x20", 16)},
    };
    for (const Case& c : cases) {
        touch(c.name, c.bytes);
        EXPECT_EQ(Tos::ReadTextFile(root + c.name), text + "\r\n") << c.name;
    }
    // This byte is invalid UTF-8, so the whole file is read as Latin-1, and the lone "\r" also
    // becomes "\r\n".
    touch("latin1", QByteArray("caf\xE9\rx"));   // not UTF-8: read as Latin-1
    EXPECT_EQ(Tos::ReadTextFile(root + "latin1"), QString::fromUtf8("caf\xC3\xA9\r\nx\r\n"));
    EXPECT_EQ(Tos::ReadTextFile(root + "missing"), "");

    // Writing turns "\r\n" and a bare "\r" into "\n" and ends the file with one.
    EXPECT_TRUE(Tos::WriteTextFile(root + "out.txt", "a\r\nb\rc"));
    EXPECT_EQ(readAll(root + "out.txt"), QByteArray("a\nb\nc\n"));
    EXPECT_EQ(Tos::ReadTextFile(root + "out.txt"), "a\r\nb\r\nc\r\n");
}

TEST_F(Files, AWriteThatCannotBeMadeSaysSoAndLeavesNothingBehind)
{
    QDir().mkdir(root + "folder");
    // A missing folder, an existing folder and an empty name each make the write fail. Afterwards
    // only "folder" remains in the temporary folder, with no partial or helper file.
    for (const QString& target : {root + "no such folder/out.txt", root + "folder", QString()}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_FALSE(Tos::WriteTextFile(target, "lost"));
    }
    EXPECT_TRUE(QFileInfo(root + "folder").isDir());
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"folder"}));
}

TEST_F(Files, CopyDeleteAndAttributes)
{
    touch("src", "new content");
    touch("dst", "old");
    // A successful copy replaces the target's old content.
    Tos::copyfile(root + "src", root + "dst");
    EXPECT_EQ(readAll(root + "dst"), "new content");
    Tos::copyfile(root + "absent", root + "dst");   // a failed copy leaves the target alone
    EXPECT_EQ(readAll(root + "dst"), "new content");

    // A missing file and a folder both report a size of 0.
    EXPECT_EQ(Tos::getfilesize(root + "src"), 11);
    EXPECT_EQ(Tos::getfilesize(root + "absent"), 0);
    EXPECT_EQ(Tos::getfilesize(root), 0);

    EXPECT_FALSE(Tos::readOnlyFile(root + "src"));
    QFile::setPermissions(root + "src", QFile::ReadOwner);
    EXPECT_TRUE(Tos::readOnlyFile(root + "src"));
    Tos::clearReadOnly(root + "src");
    EXPECT_FALSE(Tos::readOnlyFile(root + "src"));
    EXPECT_FALSE(Tos::readOnlyFile(root + "absent"));

    // Deleting fails for a file that is already gone and for a folder.
    EXPECT_TRUE(Tos::deletefile(root + "src"));
    EXPECT_FALSE(Tos::deletefile(root + "src"));
    QDir().mkdir(root + "folder");
    EXPECT_FALSE(Tos::deletefile(root + "folder"));
}

TEST_F(Files, SizeTexts)
{
    Tos& o = sharedTos();
    o.decimalseparator = QLatin1Char('.');
    // Below 1024 the size is given in bytes. From 1024 it is given in Kb with two places, so
    // 1048575 is 1023.999 Kb, which rounds to 1024.00. From 1048576 it is given in Mb: 5 << 32
    // bytes is 21474836480, and divided by 1048576 that is 20480.00.
    EXPECT_EQ(o.getfilesizeStr(qint64(0)), "0 bytes");
    EXPECT_EQ(o.getfilesizeStr(qint64(1023)), "1023 bytes");
    EXPECT_EQ(o.getfilesizeStr(qint64(1024)), "1.00 Kb");
    EXPECT_EQ(o.getfilesizeStr(qint64(1048575)), "1024.00 Kb");
    EXPECT_EQ(o.getfilesizeStr(qint64(1048576)), "1.00 Mb");
    EXPECT_EQ(o.getfilesizeStr(qint64(5) << 32), "20480.00 Mb");   // sizes beyond 4 GB
    touch("three", "abc");
    EXPECT_EQ(o.getfilesizeStr(root + "three"), "3 bytes");
}

TEST_F(Files, FileDatesAtTwoSeconds)
{
    touch("dated");
    // 2021-06-15 10:20:31 local time.
    const QDateTime when(QDate(2021, 6, 15), QTime(10, 20, 31));
    struct utimbuf ut;
    ut.actime = ut.modtime = when.toSecsSinceEpoch();
    ASSERT_EQ(::utime(QFile::encodeName(root + "dated").constData(), &ut), 0);
    const double expected = QDate(2021, 6, 15).toJulianDay() - QDate(1899, 12, 30).toJulianDay() +
                            (10 * 3600 + 20 * 60 + 30) / 86400.0;
    EXPECT_NEAR(Tos::FileDateTime(root + "dated"), expected, 1e-9);
    EXPECT_NEAR(Tos::FileLastModified(root + "dated"), expected, 1e-9);
    // A missing file and a folder both give 0.
    EXPECT_EQ(Tos::FileDateTime(root + "absent"), 0);
    EXPECT_EQ(Tos::FileLastModified(root), 0);
}

TEST_F(Files, Handles)
{
    // Handles are plain ints. A failed open leaves -1 in f.
    int f = -1;
    EXPECT_FALSE(Tos::fileOpen(f, root + "absent"));
    EXPECT_EQ(f, -1);

    ASSERT_TRUE(Tos::fileCreate(f, root + "h.bin"));
    const char data[] = "0123456789";
    EXPECT_TRUE(Tos::FileWrite(f, data, 10));
    EXPECT_EQ(Tos::filesize(f), 10);
    EXPECT_EQ(Tos::filePosition(f), 10);
    EXPECT_TRUE(Tos::fileEnd(f));
    EXPECT_TRUE(Tos::FileSeek(f, 3));
    // A negative seek position is refused.
    EXPECT_FALSE(Tos::FileSeek(f, -1));
    char buf[16] = {};
    EXPECT_EQ(Tos::FileRead(f, buf, 4), 4u);
    EXPECT_EQ(QByteArray(buf, 4), "3456");
    EXPECT_EQ(Tos::filePosition(f), 7);
    EXPECT_EQ(Tos::filesize(f), 10);   // measuring leaves the position alone
    EXPECT_EQ(Tos::filePosition(f), 7);
    // From position 7 of a 10-byte file, only 3 of the 16 bytes asked for can be read.
    EXPECT_EQ(Tos::FileRead(f, buf, 16), 3u);
    EXPECT_TRUE(Tos::FileClose(f));
    EXPECT_FALSE(Tos::FileClose(-1));

    // Opened for reading only.
    ASSERT_TRUE(Tos::fileOpen(f, root + "h.bin"));
    EXPECT_FALSE(Tos::FileWrite(f, data, 1));
    Tos::FileClose(f);

    // Amending an existing file starts at 0 and keeps its bytes; a missing one is created.
    ASSERT_TRUE(Tos::fileamend(f, root + "h.bin"));
    EXPECT_EQ(Tos::filePosition(f), 0);
    EXPECT_TRUE(Tos::FileWrite(f, "ab", 2));
    Tos::FileClose(f);
    EXPECT_EQ(readAll(root + "h.bin"), "ab23456789");
    ASSERT_TRUE(Tos::fileamend(f, root + "new.bin"));
    EXPECT_EQ(Tos::filesize(f), 0);
    Tos::FileClose(f);
    EXPECT_TRUE(Tos::FileExists(root + "new.bin"));

    // Reading or writing through -1 fails without a crash: 0 bytes read and false written.
    EXPECT_EQ(Tos::FileRead(-1, buf, 4), 0u);
    EXPECT_FALSE(Tos::FileWrite(-1, buf, 4));
}

TEST_F(Files, Listings)
{
    touch("d/b.jpg");
    touch("d/A.JPG");
    touch("d/c.png");
    touch("d/.hidden.jpg");
    touch("d/noext");
    touch("d/map-x.jpg");
    QDir().mkpath(root + "d/sub2");
    QDir().mkpath(root + "d/Sub1");
    QDir().mkpath(root + "d/.git");

    // The list is cleared before it is filled, so "stale" must vanish.
    QStringList items{"stale"};
    // Extensions match regardless of case. The names come without the folder, with each
    // extension's files sorted case-insensitively. Hidden files and folders are left out.
    EXPECT_TRUE(Tos::ShortFileList(root + "d", "png,jpg", items));
    EXPECT_EQ(items, (QStringList{"c.png", "A.JPG", "b.jpg", "map-x.jpg"}));   // in the order of the extensions
    EXPECT_TRUE(Tos::FileList(root + "d", "png", items));
    EXPECT_EQ(items, QStringList{root + "d/c.png"});
    EXPECT_TRUE(Tos::FileListEx(root + "d/", "map*", "jpg", items, true));
    EXPECT_EQ(items, QStringList{"map-x.jpg"});
    // When nothing matches, the call returns false and leaves an empty list.
    EXPECT_FALSE(Tos::ShortFileList(root + "d", "tif", items));
    EXPECT_TRUE(items.isEmpty());
    EXPECT_TRUE(Tos::FileListEx(root + "d", "*", "*", items, true));
    EXPECT_TRUE(items.contains("noext"));
    EXPECT_FALSE(items.contains(".hidden.jpg"));
    EXPECT_FALSE(items.contains("sub2"));

    // Subfolders are sorted, hidden ones such as ".git" are skipped, and a folder with no
    // subfolders gives false.
    EXPECT_TRUE(Tos::SubDirList(root + "d", items));
    EXPECT_EQ(items, (QStringList{root + "d/Sub1", root + "d/sub2"}));
    EXPECT_TRUE(Tos::SubDirListShort(root + "d/", items));
    EXPECT_EQ(items, (QStringList{"Sub1", "sub2"}));
    EXPECT_FALSE(Tos::SubDirList(root + "d/Sub1", items));
}

TEST_F(Files, CopyAndClearFolders)
{
    touch("src/a.txt", "a");
    touch("src/deep/er/b.txt", "b");
    touch("outside/keep.txt", "keep");
    // A link inside "src" points at a folder outside it, to check that copying and clearing never
    // reach through it.
    ASSERT_EQ(::symlink(QFile::encodeName(root + "outside").constData(),
                        QFile::encodeName(root + "src/link").constData()), 0);

    Tos::copyDirectory(root + "src", root + "copy/");
    EXPECT_EQ(readAll(root + "copy/a.txt"), "a");
    EXPECT_EQ(readAll(root + "copy/deep/er/b.txt"), "b");
    EXPECT_FALSE(QFileInfo::exists(root + "copy/link/keep.txt"));   // linked folders are not walked

    // Copying a folder into itself ends.
    Tos::copyDirectory(root + "src", root + "src/inner");
    EXPECT_TRUE(Tos::FileExists(root + "src/inner/a.txt"));
    EXPECT_FALSE(QFileInfo::exists(root + "src/inner/inner"));

    // Clearing removes the link itself, never what it points at.
    EXPECT_TRUE(Tos::clearDirectory(root + "src", false));
    EXPECT_TRUE(Tos::DirectoryExists(root + "src"));
    EXPECT_TRUE(QDir(root + "src").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    EXPECT_EQ(readAll(root + "outside/keep.txt"), "keep");

    // With true, the emptied folder is removed as well.
    EXPECT_TRUE(Tos::clearDirectory(root + "copy", true));
    EXPECT_FALSE(QFileInfo::exists(root + "copy"));

    // A hidden file is not listed, so its folder stays.
    touch("h/.dot");
    touch("h/x");
    // The visible file is removed, but the unlisted ".dot" stays. Because of it the folder can't
    // be removed, and the call returns false.
    EXPECT_FALSE(Tos::clearDirectory(root + "h", true));
    EXPECT_TRUE(QFileInfo::exists(root + "h/.dot"));
    EXPECT_FALSE(QFileInfo::exists(root + "h/x"));

    EXPECT_FALSE(Tos::clearDirectory(root + "absent", true));
    EXPECT_FALSE(Tos::clearDirectory("", false));
}

TEST_F(Files, AutomaticNames)
{
    const QString dir = root + "auto/";
    // The name is the prefix, '-', the first free number and ".tmp" when no extension is given.
    // The folder is created if missing.
    EXPECT_EQ(Tos::autofilename(dir, "map", ""), dir + "map-1.tmp");
    EXPECT_TRUE(Tos::DirectoryExists(dir));
    touch("auto/map-1.tmp");
    EXPECT_EQ(Tos::autofilename(dir, "map", ""), dir + "map-2.tmp");
    // With only an extension, the name is just the number.
    EXPECT_EQ(Tos::autofilename(dir, "png"), dir + "1.png");
    // A dangling link holds its name too.
    ASSERT_EQ(::symlink("/nonexistent/target", QFile::encodeName(dir + "1.png").constData()), 0);
    EXPECT_EQ(Tos::autofilename(dir, "png"), dir + "2.png");
}

TEST_F(Files, UniqueNamesInAFolder)
{
    // Names are compared regardless of case: "Map.png" and "map (1).PNG" together take the first
    // two names, so the answer keeps the caller's spelling and gets " (2)".
    touch("u/Map.png");
    touch("u/map (1).PNG");
    touch("u/notes");
    touch("u/notes (1)");
    touch("u/notes.txt");
    EXPECT_EQ(Tos::UniqueName(root + "u/", "map.png"), "map (2).png");
    EXPECT_EQ(Tos::UniqueName(root + "u/", "other.png"), "other.png");
    // Without an extension the name is kept whole.
    EXPECT_EQ(Tos::UniqueName(root + "u/", "notes"), "notes (2)");
    EXPECT_EQ(Tos::UniqueName(root + "u/", "fresh"), "fresh");
}

TEST(ShortNames, FitTheWidth)
{
    // A painter on a small image provides the font metrics that the width checks measure with.
    QImage img(10, 10, QImage::Format_RGB32);
    QPainter p(&img);
    const QFontMetrics fm = p.fontMetrics();
    const QString name = "/home/user/some/long/folder/chain/file.txt";
    EXPECT_EQ(Tos::shortenedFilename(&p, 100000, name), name);
    EXPECT_EQ(Tos::shortenedFilename(&p, 10, ""), "");
    // The width is one pixel wider than a sample shortened name, so shortening must happen. The
    // result must keep the file name, show "...", and fit within the width.
    const int width = fm.horizontalAdvance("/home/.../chain/file.txt") + 1;
    const QString s = Tos::shortenedFilename(&p, width, name);
    EXPECT_TRUE(s.contains("...")) << s.toStdString();
    EXPECT_TRUE(s.endsWith("file.txt")) << s.toStdString();
    EXPECT_LE(fm.horizontalAdvance(s), width);
    // Even a width too small for any folder part must give text no wider than it.
    const QString tiny = Tos::shortenedFilename(&p, fm.horizontalAdvance("fi..."), name);
    EXPECT_LE(fm.horizontalAdvance(tiny), fm.horizontalAdvance("fi..."));
}
