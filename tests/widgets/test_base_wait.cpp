// The wait hooks, the toolkit's globals and the symbol glyph table.
#include "i_Edit.h"
#include "test_base_support.h"

#include <QFontMetrics>
#include <QMetaObject>
#include <QTimer>
#include <thread>

using namespace widgets;

namespace {

// Each test gets its own wait manager and window; the hooks use the window only where a test
// points them at it.
struct WaitTest : wtest::ToolkitTest {
    widgets::TwaitMan w;
    TwaitWindow win;
};

} // namespace

TEST_F(WaitTest, GlobalsStartAsTheToolkitLeavesThem)
{
    // Start values of the globals: no wait manager, 0xA0C8FF as the colour for mixed marks, and no
    // live layer.
    EXPECT_EQ(waitMan, nullptr);
    EXPECT_EQ(variousColour, TColor(0xA0C8FF));
    EXPECT_FALSE(liveLayerAvailable);
    waitMan = new widgets::TwaitMan();
    // the storage layer's download finds it on this thread, and never on another
    EXPECT_EQ(currentWaitMan(), waitMan);
    ::TwaitMan* elsewhere = waitMan;
    // Asked on another thread, currentWaitMan returns null.
    std::thread([&] { elsewhere = currentWaitMan(); }).join();
    EXPECT_EQ(elsewhere, nullptr);
    // finalizeWait puts waitMan back to null.
    finalizeWait();
    EXPECT_EQ(waitMan, nullptr);
}

TEST_F(WaitTest, PercentMapsOntoTheGaugeRange)
{
    struct Case {
        double start, end, percent, gauge;
    } cases[] = {{0, 100, 25, 25}, {20, 60, 25, 30}, {20, 60, 0, 20}, {20, 60, 100, 60}, {100, 0, 25, 75}};
    w.window = &win;
    for (const Case& c : cases) {
        w.start = c.start;
        w.end = c.end;
        w.setWaitPercent(c.percent);
        EXPECT_DOUBLE_EQ(win.gauge, c.gauge) << c.start << " " << c.end << " " << c.percent;
    }
    // Every call is counted, whatever the range.
    EXPECT_EQ(w.count, 5);
}

TEST_F(WaitTest, WithoutAWindowTheHooksCountAndNothingIsCancelled)
{
    auto ran = std::make_shared<int>(0);
    // Posts a queued call that bumps ran, so the test can see whether a hook processed pending
    // events.
    auto post = [ran] { QMetaObject::invokeMethod(qApp, [ran] { ++*ran; }, Qt::QueuedConnection); };
    post();
    w.setWaitPercent(50);
    w.stepWait();
    EXPECT_EQ(w.count, 2);
    EXPECT_EQ(*ran, 0);   // stepping with no window shows nothing and pumps nothing
    EXPECT_FALSE(w.waitCancelled());
    EXPECT_EQ(*ran, 1);   // asking always lets pending events through
    w.window = &win;
    post();
    w.stepWait();
    EXPECT_EQ(*ran, 2);
    win.cancelled = true;
    EXPECT_TRUE(w.waitCancelled());
}

TEST_F(WaitTest, HooksAreRefusedOffTheInterfaceThread)
{
    w.window = &win;
    win.cancelled = true;
    w.start = 0;
    w.end = 100;
    bool cancelled = true;
    // Off the interface thread every hook does nothing: no count, no gauge move, and no
    // cancellation even though the window is cancelled.
    std::thread t([&] {
        w.setWaitPercent(40);
        w.stepWait();
        cancelled = w.waitCancelled();
    });
    t.join();
    EXPECT_EQ(w.count, 0);
    EXPECT_DOUBLE_EQ(win.gauge, 0);
    EXPECT_FALSE(cancelled);
}

TEST_F(WaitTest, AHookCalledFromAHandlerDoesNotPumpInsideTheFirst)
{
    w.window = &win;
    int depth = 0, deepest = 0, posted = 1;
    // Each run posts the next one, up to three, then steps the wait; deepest stays 1 because a
    // step made inside a handler does not run the queued next call.
    std::function<void()> nested = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        if (posted++ < 3)
            QMetaObject::invokeMethod(qApp, nested, Qt::QueuedConnection);
        w.stepWait();
        --depth;
    };
    QMetaObject::invokeMethod(qApp, nested, Qt::QueuedConnection);
    w.stepWait();
    EXPECT_EQ(deepest, 1);
    // Runs the calls still queued, as they capture this test's locals.
    QCoreApplication::processEvents();
}

TEST(GlyphTable, EveryToolkitGlyphHasASignTheFontDraws)
{
    wtest::services();
    const QFontMetrics fm(QFont(QStringLiteral("DejaVu Sans")));
    // Each glyph's sign must be non-empty, and its first code point must be present in DejaVu
    // Sans.
    for (const Tglyph& g : toolkitGlyphs()) {
        const QString sign = glyphSign(g);
        ASSERT_FALSE(sign.isEmpty()) << faceName(g.face).toStdString() << " " << g.code;
        EXPECT_TRUE(fm.inFontUcs4(sign.toUcs4().first()))
            << faceName(g.face).toStdString() << " " << g.code << " U+" << std::hex << sign.toUcs4().first();
    }
}
