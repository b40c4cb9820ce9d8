#include "heldchild.h"
#include "instancelock.h"
#include "savedenv.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points the per-user folders at a fresh temporary place for one test.
class PrivateRuntime : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        env.keep("TMPDIR");
        env.set("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    }
    void TearDown() override { env.restore(); }

    QTemporaryDir dir;
    SavedEnv env;
};

// A child process that takes a lock, reports the result and holds it until told to end.
struct LockHolder {
    HeldChild child;

    InstanceLock::Result start(const QString& name)
    {
        char r = char(InstanceLock::Result::failed);
        if (!child.start([&name] { return char(InstanceLock::tryLock(name)); }, r))
            return InstanceLock::Result::failed;
        return InstanceLock::Result(r);
    }
    void finish() { child.finish(); }   // the lock goes with the process
};

} // namespace

using InstanceLockTest = PrivateRuntime;

TEST_F(InstanceLockTest, ExclusiveAcrossProcessesAndReleasedAtExit)
{
    const QString name = QStringLiteral("saver-test");
    EXPECT_FALSE(InstanceLock::isLocked(name));

    LockHolder other;
    ASSERT_EQ(other.start(name), InstanceLock::Result::acquired);
    EXPECT_TRUE(InstanceLock::isLocked(name));
    EXPECT_EQ(InstanceLock::tryLock(name), InstanceLock::Result::heldElsewhere);
    // Looking does not take the lock: the holder keeps it.
    EXPECT_TRUE(InstanceLock::isLocked(name));

    other.finish();
    EXPECT_FALSE(InstanceLock::isLocked(name));
    EXPECT_EQ(InstanceLock::tryLock(name), InstanceLock::Result::acquired);
    EXPECT_EQ(InstanceLock::tryLock(name), InstanceLock::Result::acquired);   // ours already

    InstanceLock::release(name);
    EXPECT_FALSE(InstanceLock::isLocked(name));
}

TEST_F(InstanceLockTest, LockFilesLiveInPrivateFolder)
{
    const QString folder = InstanceLock::privateFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(dir.path() + QLatin1Char('/')));
    EXPECT_TRUE(folder.endsWith(QLatin1Char('/')));
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(InstanceLock::lockPath(QStringLiteral("a")).startsWith(folder));

    // A folder of ours that others may enter is closed again.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    EXPECT_EQ(InstanceLock::privateFolder(), folder);
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(InstanceLockTest, UnfitNamesAreRefused)
{
    for (const char* name : {"", "../x", "a/b", ".hidden", "a b", "x\n"}) {
        EXPECT_TRUE(InstanceLock::lockPath(QString::fromLatin1(name)).isEmpty()) << name;
        EXPECT_EQ(InstanceLock::tryLock(QString::fromLatin1(name)), InstanceLock::Result::failed) << name;
        EXPECT_FALSE(InstanceLock::isLocked(QString::fromLatin1(name))) << name;
    }
    EXPECT_FALSE(InstanceLock::lockPath(QStringLiteral("TVantrelForm.msg")).isEmpty());
}

TEST_F(InstanceLockTest, NoSafeFolderMeansNotRunning)
{
    // Without a usable runtime folder the fall-back under the temporary folder is used; when
    // that name is taken by something that is not our own private folder, nothing is locked
    // and nobody counts as running.
    qputenv("XDG_RUNTIME_DIR", "relative/path");
    const QString tmp = dir.path() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    const QString fallback = tmp + QStringLiteral("/tolvern-") + QString::number(::getuid());

    const QString elsewhere = dir.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    struct Case { const char* what; std::function<bool()> make; };
    const Case cases[] = {
        {"a plain file", [&] { QFile f(fallback); return f.open(QIODevice::WriteOnly); }},
        {"a symbolic link", [&] { return QFile::link(elsewhere, fallback); }},
    };
    for (const Case& c : cases) {
        QFile::remove(fallback);
        ASSERT_TRUE(c.make()) << c.what;
        EXPECT_TRUE(InstanceLock::privateFolder().isEmpty()) << c.what;
        EXPECT_EQ(InstanceLock::tryLock(QStringLiteral("saver-test")), InstanceLock::Result::failed) << c.what;
        EXPECT_FALSE(InstanceLock::isLocked(QStringLiteral("saver-test"))) << c.what;
    }

    QFile::remove(fallback);
    EXPECT_EQ(InstanceLock::privateFolder(), fallback + QLatin1Char('/'));
}
