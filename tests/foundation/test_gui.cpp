// The self-painted window frame: hit areas, hot buttons, title styles, the dialog look and the
// macro channel. The frame tests run on the offscreen platform and once more on a private X server.
#include "i_gui.h"
#include "localmsg.h"
#include "savedenv.h"
#include "test_base_support.h"
#include "xvfb.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct GuiFrameTest : ::testing::Test {
    void SetUp() override
    {
        os = &sharedTos();
        win.resize(420, 200);
        gui.initwindow(&win);
        win.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        os->onLingua = nullptr;
        os = saved;
    }

    void send(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton)
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent e(type, QPointF(pos), win.mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&win, &e);
    }
    void click(QPoint pos)
    {
        send(QEvent::MouseButtonPress, pos, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, pos, Qt::LeftButton);
    }
    // The texts of the title as drawn, "text/colour/bold" each.
    QStringList runs() const
    {
        QStringList out;
        for (const Tgui::Run& r : gui.titleRuns())
            out << QStringLiteral("%1/%2%3").arg(r.text).arg(r.colour, 6, 16, QLatin1Char('0')).arg(r.bold ? "/b" : "");
        return out;
    }
    static bool pumpUntil(const std::function<bool()>& done, int ms = 5000)
    {
        QDeadlineTimer limit(ms);
        while (!done() && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    static int countColour(const QImage& img, const QRect& r, QRgb c)
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += (img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF);
        return n;
    }

    Tos* saved = os;
    QWidget win;
    Tgui gui;
};

const QString kGrey = QStringLiteral("808080"), kBlue = QStringLiteral("ff0000"), kBlack = QStringLiteral("000000");

}  // namespace

TEST_F(GuiFrameTest, HitAreas)
{
    const int fx = gui.frameX(), fy = gui.frameY(), ch = gui.captionHeight();
    const int W = win.width(), H = win.height();
    using H_ = Tgui::Hit;
    struct Case { QPoint p; H_ hit; };
    for (Case c : {Case{{W / 2, fy + ch / 2}, H_::caption}, Case{{W / 2, H / 2}, H_::client},
                   Case{{fx, fy + ch}, H_::client}, Case{{W - fx - 2, H - fy - 1}, H_::client},
                   Case{gui.closeRect().center(), H_::close}, Case{gui.maximizeRect().center(), H_::maximise},
                   Case{gui.minimizeRect().center(), H_::minimise}, Case{{0, H / 2}, H_::left},
                   Case{{W - 1, H / 2}, H_::right}, Case{{W - fx - 1, H / 2}, H_::right},
                   Case{{W / 2, 0}, H_::top}, Case{{W / 2, H - 1}, H_::bottom}, Case{{0, 0}, H_::topLeft},
                   Case{{W - 1, 2}, H_::topRight}, Case{{2, H - 1}, H_::bottomLeft},
                   Case{{W - 1, H - 1}, H_::bottomRight}, Case{{fx + 3, 1}, H_::topLeft}}) {
        EXPECT_EQ(int(gui.hitTest(&win, c.p)), int(c.hit)) << c.p.x() << "," << c.p.y();
    }
    // The buttons: squares of the caption height less 4, 2 apart, ending 2 inside the bar.
    const int s = ch - 4;
    EXPECT_EQ(gui.closeRect(), QRect(W - 1 - fx - 2 - s, fy + 2, s, s));
    EXPECT_EQ(gui.maximizeRect(), gui.closeRect().translated(-(s + 2), 0));
    EXPECT_EQ(gui.minimizeRect(), gui.closeRect().translated(-(2 * s + 4), 0));
    // Children keep clear of the frame.
    EXPECT_EQ(win.contentsRect().top(), fy + ch);
}

TEST_F(GuiFrameTest, HotButtonRepaintsTheBarOnlyOnEnteringAndLeaving)
{
    const QPoint caption(win.width() / 2, gui.frameY() + 5);
    send(QEvent::MouseMove, caption);
    const int before = gui.fullPaints();
    const QRect close = gui.closeRect();
    for (int x = close.left() - 2; x <= close.right() + 3; ++x)   // from the gap before it
        send(QEvent::MouseMove, QPoint(x, close.center().y()));
    EXPECT_EQ(gui.fullPaints() - before, 2);   // in, out
    send(QEvent::MouseMove, close.center());
    EXPECT_EQ(gui.hotButton(), 3);
    const QImage hot = gui.titleBar();
    const QRect inBar = close.translated(-gui.frameX(), -gui.frameY());
    EXPECT_GT(countColour(hot, inBar, qRgb(255, 0, 0)), 0);   // the cross turns red
    send(QEvent::MouseMove, QPoint(win.width() / 2, win.height() / 2));   // into the inside
    EXPECT_EQ(gui.hotButton(), 0);
    EXPECT_TRUE(gui.trackingMouse());
    EXPECT_EQ(countColour(gui.titleBar(), inBar, qRgb(255, 0, 0)), 0);
    EXPECT_GT(countColour(gui.titleBar(), inBar, qRgb(160, 0, 0)), 0);
    QEvent leave(QEvent::Leave);
    int left = 0;
    gui.onMouseLeave = [&](Tgui*) { ++left; };
    QCoreApplication::sendEvent(&win, &leave);
    EXPECT_FALSE(gui.trackingMouse());
    EXPECT_EQ(left, 1);
}

TEST_F(GuiFrameTest, TitleStyles)
{
    int translated = 0;
    os->onLingua = [&](QObject*) {
        ++translated;
        if (os->linguaTerm == "Project") os->linguaTerm = "Projekt";
        if (os->linguaTerm == "Map") os->linguaTerm = "Karte";
    };
    gui.setTitle(":Roads:North");
    EXPECT_EQ(runs(), (QStringList{"Projekt: /" + kBlack, "Roads  /" + kBlue + "/b", "Karte: /" + kBlack,
                                   "North/" + kBlue + "/b"}));
    EXPECT_EQ(translated, 2);

    gui.setTitle("C:\\maps\\north.map");
    EXPECT_EQ(runs(), (QStringList{"C:\\maps\\/" + kGrey, "north/" + kBlue, ".map/" + kGrey}));
    gui.bracketText = "read only";
    gui.setTitle("/home/ann/maps/north.map");
    EXPECT_EQ(runs(), (QStringList{"/home/ann/maps//" + kGrey, "north/" + kBlue, ".map/" + kGrey, "  [/" + kGrey,
                                   "read only/" + kBlue, "]/" + kGrey}));
    // A path too long for the bar is shortened and starts no further left than the edge.
    gui.setTitle("/home/ann/" + QString("very long folder name/").repeated(12) + "north.map");
    ASSERT_GE(gui.titleRuns().size(), 3u);
    EXPECT_GE(gui.titleRuns()[0].x, 0);
    EXPECT_EQ(gui.titleRuns()[1].text, "north");

    gui.bracketText.clear();
    gui.setTitle(QString());
    win.setWindowTitle("Sun map");   // no title of its own: the window's text, centred
    gui.PaintFrame(&win, true);
    ASSERT_EQ(runs(), QStringList{"Sun map/" + kGrey});
    QPainter p(const_cast<QImage*>(&gui.titleBar()));
    QFont f(os->fontname());
    f.setPointSize(os->fontsize());
    p.setFont(f);
    const int w = QFontMetrics(f).horizontalAdvance("Sun map");
    EXPECT_NEAR(gui.titleRuns()[0].x, (gui.titleBar().width() - w) / 2, 3);

    const QImage grab = win.grab().toImage();
    const QRect bar(gui.frameX(), gui.frameY(), gui.titleBar().width(), gui.captionHeight());
    EXPECT_GT(countColour(grab, bar, qRgb(255, 255, 255)), 0);
    EXPECT_EQ(grab.pixelColor(0, win.height() / 2), QColor(Qt::white));   // the border
}

TEST_F(GuiFrameTest, DialogLookShows)
{
    gui.setDialogMode(true);
    gui.setTitle("Image");
    gui.PaintFrame(&win, true);
    gui.PaintFrame(&win, true);   // a repaint keeps the dialog colour
    const QImage grab = win.grab().toImage();
    EXPECT_EQ(grab.pixelColor(0, win.height() / 2), QColor(234, 234, 234));
    EXPECT_EQ(grab.pixelColor(win.width() / 2, gui.frameY() + 1), QColor(234, 234, 234));
    // No minimise or maximise button: their places belong to the caption.
    EXPECT_EQ(gui.hitTest(&win, gui.minimizeRect().center()), Tgui::Hit::caption);
    const QRect minInBar = gui.minimizeRect().translated(-gui.frameX(), -gui.frameY());
    EXPECT_EQ(countColour(gui.titleBar(), minInBar, qRgb(220, 220, 220)), 0);
    gui.setDialogMode(false);
    EXPECT_EQ(gui.colour, clWhite);
}

TEST_F(GuiFrameTest, CloseButtonClosesItsOwnWindow)
{
    QWidget other;
    other.show();
    gui.inModal = true;
    click(gui.closeRect().center());
    EXPECT_TRUE(win.isVisible());
    gui.inModal = false;
    send(QEvent::MouseButtonPress, gui.closeRect().center(), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(win.width() / 2, gui.frameY() + 3), Qt::LeftButton);
    EXPECT_TRUE(win.isVisible());   // released away from the button
    int clicks = 0;
    gui.onFrameClick = [&](Tgui*) { ++clicks; };
    click(gui.closeRect().center());
    EXPECT_FALSE(win.isVisible());
    EXPECT_TRUE(other.isVisible());
    EXPECT_EQ(clicks, 1);
}

TEST_F(GuiFrameTest, DefaultCaptionLeavesEverythingAlone)
{
    QWidget plain;
    Tgui g;
    g.usedefaultcaption = true;
    g.initwindow(&plain);
    plain.resize(300, 200);
    plain.show();
    QCoreApplication::processEvents();
    for (QEvent::Type t : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, QPointF(290, 10), QPointF(290, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        EXPECT_FALSE(g.WndProc(&plain, &e));
    }
    QEvent deact(QEvent::WindowDeactivate);
    g.flashFix = true;
    EXPECT_FALSE(g.WndProc(&plain, &deact));
    plain.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(g.fullPaints(), 0);
    EXPECT_TRUE(g.titleBar().isNull());
    EXPECT_TRUE(g.copyData(1, QByteArray("h\0i\0", 4)));
    EXPECT_TRUE(plain.isVisible());
}

TEST_F(GuiFrameTest, WheelAndFlashFix)
{
    int wheels = 0;
    gui.onMousewheel = [&](Tgui*) { ++wheels; };
    QWheelEvent we(QPointF(50, 80), win.mapToGlobal(QPointF(50, 80)), QPoint(), QPoint(0, -240), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    EXPECT_FALSE(gui.WndProc(&win, &we));
    EXPECT_EQ(gui.wheelDelta(), -240);
    EXPECT_EQ(wheels, 1);
    QEvent deact(QEvent::WindowDeactivate);
    EXPECT_FALSE(gui.WndProc(&win, &deact));
    gui.flashFix = true;
    EXPECT_TRUE(gui.WndProc(&win, &deact));
    gui.dismissactive = true;   // mouse handling skipped, painting not
    gui.onMousewheel = nullptr;
    QMouseEvent move(QEvent::MouseMove, QPointF(gui.closeRect().center()), QPointF(), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    EXPECT_FALSE(gui.WndProc(&win, &move));
    EXPECT_EQ(gui.hotButton(), 0);
}

TEST_F(GuiFrameTest, MacroArrivesLaterAndOnlyWithNumberOne)
{
    int fired = 0;
    gui.onMacro = [&](Tgui* g) {
        EXPECT_EQ(g, &gui);
        ++fired;
    };
    const QString text = QStringLiteral("zoom 5 \u00e9");
    QByteArray utf16;
    for (QChar c : text) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    EXPECT_TRUE(gui.copyData(2, utf16));
    QCoreApplication::processEvents();
    pumpUntil([] { return false; }, 150);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(gui.pendingMacro().isEmpty());

    EXPECT_TRUE(gui.copyData(1, utf16 + 'x'));   // an odd byte is no character
    EXPECT_EQ(fired, 0);                          // not at once
    EXPECT_TRUE(pumpUntil([&] { return fired == 1; }));
    EXPECT_EQ(gui.pendingMacro(), text);

    gui.setPendingMacro("pan");
    EXPECT_EQ(fired, 2);
}

TEST_F(GuiFrameTest, MacroComesThroughTheUsersLocalSocket)
{
    // Short: a socket's path has little room, and the temporary folder may lie deep in test homes.
    QTemporaryDir runtime(QStringLiteral("/tmp/tgui-XXXXXX"));
    ASSERT_TRUE(runtime.isValid());
    SavedEnv env;
    env.set("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QString got;
    gui.onMacro = [&](Tgui* g) { got = g->pendingMacro(); };
    ASSERT_EQ(gui.listenForMacros("TGuiTestForm"), LocalMsgServer::Result::listening);
    std::atomic<bool> sent{false}, done{false};
    std::thread t([&] {
        sent = LocalMsg::sendData("TGuiTestForm", 1, QByteArray("g\0o\0", 4));
        done = true;
    });
    pumpUntil([&] { return done.load() && !got.isEmpty(); });
    t.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(got, "go");
    // The stop link's kind of message carries no macro.
    t = std::thread([&] { LocalMsg::send("TGuiTestForm", WM_USER, 2000); });
    pumpUntil([] { return false; }, 200);
    t.join();
    EXPECT_EQ(got, "go");
}

// The same frame tests on a real X display (the xcb platform), in a child run of this program.
TEST(GuiFrameUnderX, FrameTestsPassOnXvfb)
{
    if (qEnvironmentVariableIsSet("TOLVERN_GUI_CHILD"))
        GTEST_SKIP() << "already the child run";
    XvfbServer xvfb(800, 600, 24);
    if (!xvfb.started())
        GTEST_SKIP() << "Xvfb could not start";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", xvfb.display());
    env.insert("TOLVERN_GUI_CHILD", "1");
    if (const QByteArray shot = qgetenv("TOLVERN_GUI_SHOT"); !shot.isEmpty())
        env.insert("TOLVERN_GUI_SHOT", QString::fromLocal8Bit(shot));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=GuiFrameTest.*:GuiShot.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ]")) << out.constData();
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}

// For looking at the frame: TOLVERN_GUI_SHOT=<file.png> saves a picture of a framed window.
TEST(GuiShot, SavesAPictureWhenAsked)
{
    const QString file = qEnvironmentVariable("TOLVERN_GUI_SHOT");
    if (file.isEmpty())
        GTEST_SKIP() << "no picture asked for";
    Tos* saved = os;
    os = &sharedTos();
    QWidget win;
    win.setWindowTitle("/home/ann/maps/north.map");
    win.resize(480, 160);
    Tgui gui;
    gui.bracketText = "read only";
    gui.initwindow(&win);
    win.show();
    QCoreApplication::processEvents();
    QMouseEvent e(QEvent::MouseMove, QPointF(gui.closeRect().center()), QPointF(), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(&win, &e);
    QImage pic = win.grab().toImage();
    QWidget dlg;
    dlg.resize(480, 100);
    Tgui dgui;
    dgui.setDialogMode(true);
    dgui.setTitle(":Roads:North");
    dgui.initwindow(&dlg);
    dlg.show();
    QCoreApplication::processEvents();
    const QImage d = dlg.grab().toImage();
    QImage both(480, 270, QImage::Format_RGB32);
    both.fill(Qt::darkGray);
    QPainter p(&both);
    p.drawImage(0, 0, pic);
    p.drawImage(0, 170, d);
    p.end();
    EXPECT_TRUE(both.save(file));
    os = saved;
}

TEST(GuiLifetime, WindowMayGoBeforeItsFrame)
{
    auto* w = new QWidget;
    auto* g = new Tgui;
    g->initwindow(w);
    delete w;
    g->setTitle("after");   // nothing to paint on, nothing touched
    g->refresh();
    delete g;
    SUCCEED();
}
