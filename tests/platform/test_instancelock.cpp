#include "heldchild.h"
#include "instancelock.h"
#include "savedenv.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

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

TEST_F(InstanceLockTest, TakenFallbackNameLeadsToAnotherPrivateFolder)
{
    // Without a usable runtime folder the fall-back under the temporary folder is used. When
    // another user holds that name (a file, a link, a folder of theirs), another private name
    // is taken, the same one for every copy, so locks and sockets still work.
    qputenv("XDG_RUNTIME_DIR", "relative/path");
    const QString tmp = dir.path() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    const QString fallback = tmp + QStringLiteral("/tolvern-") + QString::number(::getuid());

    const QString elsewhere = dir.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    struct Case { const char* what; std::function<bool()> make; };
    std::vector<Case> cases = {
        {"a plain file", [&] { QFile f(fallback); return f.open(QIODevice::WriteOnly); }},
        {"a symbolic link", [&] { return QFile::link(elsewhere, fallback); }},
    };
    if (::geteuid() == 0)   // only the superuser can plant a folder owned by somebody else
        cases.push_back({"another user's folder", [&] {
            const QByteArray f = QFile::encodeName(fallback);
            return ::mkdir(f.constData(), 0777) == 0 && ::chown(f.constData(), 65534, 65534) == 0;
        }});
    for (const Case& c : cases) {
        QDir(fallback + "-1").removeRecursively();
        if (!QFile::remove(fallback))
            ::rmdir(QFile::encodeName(fallback).constData());
        ASSERT_TRUE(c.make()) << c.what;
        const QString folder = InstanceLock::privateFolder();
        EXPECT_EQ(folder, fallback + QStringLiteral("-1/")) << c.what;
        EXPECT_EQ(InstanceLock::privateFolder(), folder) << c.what << ": the same for every copy";
        struct stat st{};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0) << c.what;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.what;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what;
        EXPECT_EQ(st.st_uid, ::getuid()) << c.what;
        LockHolder other;
        ASSERT_EQ(other.start(QStringLiteral("saver-test")), InstanceLock::Result::acquired) << c.what;
        EXPECT_TRUE(InstanceLock::isLocked(QStringLiteral("saver-test"))) << c.what;
        EXPECT_EQ(InstanceLock::tryLock(QStringLiteral("saver-test")), InstanceLock::Result::heldElsewhere) << c.what;
        other.finish();
    }

    // A temporary folder that names nothing: the system's, never the root folder.
    qputenv("TMPDIR", QFile::encodeName(dir.path() + "/no such folder"));
    EXPECT_TRUE(InstanceLock::privateFolder().startsWith(QStringLiteral("/tmp/tolvern-%1").arg(::getuid())));
    qputenv("TMPDIR", QFile::encodeName(tmp));

    // A folder of ours under a later name still wins when the usual name is free again.
    if (!QFile::remove(fallback))
        ::rmdir(QFile::encodeName(fallback).constData());
    EXPECT_EQ(InstanceLock::privateFolder(), fallback + QStringLiteral("-1/"));
    QDir(fallback + "-1").removeRecursively();
    EXPECT_EQ(InstanceLock::privateFolder(), fallback + QLatin1Char('/'));
}
