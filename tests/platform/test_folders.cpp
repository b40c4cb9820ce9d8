// XDG folders, special folders and the private temporary folder.
#include "folders.h"
#include "savedenv.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : -1;
}

}  // namespace

TEST(Folders, XdgFoldersWithTheirDefaults)
{
    SavedEnv env{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
    qputenv("HOME", "/home/someone");
    qunsetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", "");
    qputenv("XDG_CACHE_HOME", "relative/cache");   // not absolute: ignored
    EXPECT_EQ(folders::dataHome(), "/home/someone/.local/share/");
    EXPECT_EQ(folders::configHome(), "/home/someone/.config/");
    EXPECT_EQ(folders::cacheHome(), "/home/someone/.cache/");
    qputenv("XDG_DATA_HOME", "/x/data/");
    qputenv("XDG_CONFIG_HOME", "/x/config");
    EXPECT_EQ(folders::dataHome(), "/x/data/");
    EXPECT_EQ(folders::configHome(), "/x/config/");

    EXPECT_EQ(folders::specialFolder(CSIDL_LOCAL_APPDATA), "/x/data/");
    EXPECT_EQ(folders::specialFolder(CSIDL_APPDATA), "/x/config/");
    EXPECT_EQ(folders::specialFolder(CSIDL_STARTUP), "/x/config/autostart/");
    EXPECT_EQ(folders::specialFolder(CSIDL_PROFILE), "/home/someone/");
    EXPECT_TRUE(folders::specialFolder(CSIDL_PERSONAL).endsWith("/"));
    EXPECT_EQ(folders::specialFolder(0x1234), "");
}

TEST(Folders, ExecutableAndUser)
{
    EXPECT_EQ(QFileInfo(folders::executablePath()).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_FALSE(folders::userName().isEmpty());
}

TEST(Folders, PrivateFolders)
{
    QTemporaryDir t;
    const QString p = t.path() + "/priv";
    EXPECT_TRUE(folders::ensurePrivateDir(p));
    EXPECT_EQ(modeOf(p), 0700);
    ::chmod(QFile::encodeName(p).constData(), 0755);
    EXPECT_TRUE(folders::ensurePrivateDir(p));   // ours: narrowed again
    EXPECT_EQ(modeOf(p), 0700);

    QFile(t.path() + "/file").open(QIODevice::WriteOnly);
    EXPECT_FALSE(folders::ensurePrivateDir(t.path() + "/file"));
    QDir().mkdir(t.path() + "/target");
    ASSERT_EQ(::symlink(QFile::encodeName(t.path() + "/target").constData(),
                        QFile::encodeName(t.path() + "/link").constData()), 0);
    EXPECT_FALSE(folders::ensurePrivateDir(t.path() + "/link"));
    EXPECT_FALSE(folders::ensurePrivateDir(t.path() + "/missing/parent"));
    EXPECT_FALSE(folders::ensurePrivateDir(""));

    if (::geteuid() == 0) {
        // Somebody else's folder is never taken over.
        const QString foreign = t.path() + "/foreign";
        QDir().mkdir(foreign);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        EXPECT_FALSE(folders::ensurePrivateDir(foreign));
    }
}

TEST(Folders, PrivateTempFolder)
{
    SavedEnv tmpEnv{"TMPDIR"};
    QTemporaryDir t;
    qputenv("TMPDIR", QFile::encodeName(t.path()));
    const QString usual = t.path() + QString("/Tolvern-%1/").arg(::geteuid());
    EXPECT_EQ(folders::privateTempDir(), usual);
    EXPECT_EQ(modeOf(usual), 0700);
    EXPECT_EQ(folders::privateTempDir(), usual);

    // Taken by a planted file: a unique folder of our own instead.
    QDir(usual).removeRecursively();
    QFile(usual.left(usual.size() - 1)).open(QIODevice::WriteOnly);
    const QString other = folders::privateTempDir();
    EXPECT_NE(other, usual);
    EXPECT_TRUE(other.startsWith(t.path() + "/Tolvern-"));
    EXPECT_EQ(modeOf(other), 0700);
    EXPECT_EQ(folders::privateTempDir(), other);   // the same one for the rest of the run
}
