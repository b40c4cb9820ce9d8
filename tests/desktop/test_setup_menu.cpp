// The wallpaper program's "Set up": the clock's configuration window, modal, on the program's
// own clock state, which outlives the window.
#include "VantrelMain.h"
#include "../clock/test_base_support.h"
#include "eventwait.h"
#include "quorvelconfig.h"
#include "s_base.h"
#include "s_setup.h"
#include "xvfb.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

using clocktest::ClockTest;

namespace {

class VantrelSetUp : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        if (!x.started())
            GTEST_SKIP() << "no Xvfb";
        savedDisplay = qgetenv("DISPLAY");
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("DISPLAY", x.display().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "runtime"));
        QDir().mkpath(root + "runtime");
        make();
        finalizeSunBase();
    }
    void TearDown() override
    {
        qputenv("DISPLAY", savedDisplay);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        configHosted = false;
        setupInDesktopProgram = false;
        ClockTest::TearDown();
    }
    XvfbServer x{640, 400};
    QByteArray savedDisplay, savedRuntime;
};

} // namespace

TEST_F(VantrelSetUp, ConfigurationWindowOnTheProgramsOwnState)
{
    auto form = std::make_unique<TVantrelForm>(QStringList{"vantrel"});
    ASSERT_TRUE(form->running());
    TsunBase* state = sunBase;
    ASSERT_NE(state, nullptr);

    QPointer<TConfigForm> seen;
    bool modal = false, withReturn = true, quitShown = true;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<TConfigForm*>(w); c && c->isVisible() && c->su) {
                seen = c;
                modal = c->isModal();
                withReturn = c->su->withreturn;
                quitShown = !c->su->exitBut->isHidden();
                poll.stop();
                // Closing frees the set-up, and with it windows of its own (a combo's list)
                // that are still in the list walked here.
                c->close();
                return;
            }
    });
    poll.start();
    form->openSetUp();   // returns when the window closes
    poll.stop();
    EXPECT_TRUE(seen.isNull()) << "freed once closed";
    EXPECT_TRUE(modal);
    EXPECT_FALSE(withReturn);
    EXPECT_FALSE(quitShown) << "no Quit inside the desktop program";
    EXPECT_TRUE(configHosted);
    EXPECT_EQ(sunBase, state) << "the program's own state, left alive";
    EXPECT_TRUE(form->running());
    form.reset();
}
