#include "instancelock.h"
#include "savedenv.h"
#include "x11foreign.h"
#include "x11saver.h"
#include "xvfb.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include <X11/Xlib.h>

namespace {

class SaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        env.set("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        xvfb = std::make_unique<XvfbServer>(320, 200, 24);
        if (!xvfb->started())
            GTEST_SKIP() << "Xvfb could not start";
        other = std::make_unique<X11Display>(xvfb->display());
        ASSERT_TRUE(other->isOpen());
    }
    void TearDown() override
    {
        other.reset();
        xvfb.reset();
        env.restore();
    }

    QTemporaryDir runtime;
    SavedEnv env;
    std::unique_ptr<XvfbServer> xvfb;
    std::unique_ptr<X11Display> other;
};

} // namespace

TEST_F(SaverTest, ServerSaverState)
{
    X11Saver saver(xvfb->display());
    EXPECT_FALSE(saver.serverSaverOn());
    EXPECT_FALSE(saver.screenSaverRunning());

    XForceScreenSaver(other->handle(), ScreenSaverActive);
    XSync(other->handle(), False);
    EXPECT_TRUE(saver.serverSaverOn());
    EXPECT_TRUE(saver.screenSaverRunning());

    XForceScreenSaver(other->handle(), ScreenSaverReset);
    XSync(other->handle(), False);
    EXPECT_FALSE(saver.screenSaverRunning());
}

TEST_F(SaverTest, OwnSaverCountsByItsLock)
{
    X11Saver saver(xvfb->display());
    ASSERT_EQ(InstanceLock::tryLock(QString::fromLatin1(X11Saver::ownLockName)), InstanceLock::Result::acquired);
    EXPECT_TRUE(X11Saver::ownSaverRunning());
    EXPECT_TRUE(saver.screenSaverRunning());
    EXPECT_FALSE(saver.serverSaverOn());
    // Without a display only the lock is asked.
    EXPECT_TRUE(X11Saver(QStringLiteral(":999999")).screenSaverRunning());

    InstanceLock::release(QString::fromLatin1(X11Saver::ownLockName));
    EXPECT_FALSE(saver.screenSaverRunning());
    EXPECT_FALSE(X11Saver(QStringLiteral(":999999")).screenSaverRunning());
}
