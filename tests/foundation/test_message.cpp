// The message routines and the message window (never shown to a user here: the window is driven by
// events and closed by a timer).
#include "i_base.h"
#include "i_message.h"
#include "test_base_support.h"
#include "test_draw_support.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One call seen by the hook, kept in arrival order so a test can check both the kind of message
// and its exact text.
struct Caught {
    TmessageKind kind;
    QString text;
};

// Each test gets its own message hook that records every message instead of showing it, and answer
// sets what any question returns.
class MessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setMessageHook hands back the hook it replaces. TearDown puts that hook back, so later
        // tests never reach a lambda that captured this destroyed fixture.
        previous = setMessageHook([this](TmessageKind kind, const QString& text) {
            caught.push_back({kind, text});
            // The hook's return value is the answer a question gets: askYesNo gives true by
            // default, and false once a test sets answer to false.
            return answer;
        });
    }
    void TearDown() override { setMessageHook(previous); }

    std::vector<Caught> caught;
    bool answer = true;
    TmessageHook previous;
};

// Builds a mouse event and delivers it at once. A global point of (-1, -1) means none was given,
// so the point becomes local plus (500, 500). A release carries no held buttons, while a press or
// move carries the one button.
void mouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button, QPoint global = QPoint(-1, -1))
{
    if (global == QPoint(-1, -1))
        global = local + QPoint(500, 500);
    QMouseEvent e(type, QPointF(local), QPointF(global), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    // sendEvent delivers synchronously, so a test can read result() right after the call without
    // running an event loop.
    QCoreApplication::sendEvent(w, &e);
}

void click(QWidget* w, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    mouse(w, QEvent::MouseButtonPress, local, button);
    mouse(w, QEvent::MouseButtonRelease, local, button);
}

void keyEvent(QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(type, key, mods);
    QCoreApplication::sendEvent(w, &e);
}

// A key pressed and released; Shift+Tab as X sends it, Shift held around a Backtab.
constexpr int shiftTab = -1;
// shiftTab sends Shift down, then Backtab pressed and released with the Shift modifier, then Shift
// up. Any other key is sent as a press and a release.
void type(QWidget* w, int key)
{
    if (key == shiftTab) {
        keyEvent(w, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        type(w, Qt::Key_Backtab);
        keyEvent(w, QEvent::KeyRelease, Qt::Key_Shift);
        return;
    }
    // A Backtab always carries Shift, whether it comes alone or inside the shiftTab sequence.
    const Qt::KeyboardModifiers mods = key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
    keyEvent(w, QEvent::KeyPress, key, mods);
    keyEvent(w, QEvent::KeyRelease, key, mods);
}

// A message window with the given number of buttons, as a question shows it.
void withButtons(Tyo& yo, int buttons)
{
    // 0x008000 is the green named in the comment. The painting test shows these values with their
    // low byte as red.
    yo.colour = 0x008000;   // green
    yo.fontcolour = clWhite;
    // With one button none is named, and the window shows its single button in box 1. Two buttons
    // give Yes and No, and three add Later.
    if (buttons > 1) {
        yo.setFirstButton("Yes");
        yo.setSecondButton("No");
    }
    if (buttons > 2)
        yo.setThirdButton("Later");
    yo.setCaption("Overwrite the file?");
}

// The service object and its magnification, for as long as it lives.
struct ScaleScope {
    // Saves the global os and the shared object's current magnification, then points os at the
    // shared object and scales it to m.
    explicit ScaleScope(double m) : saved(os), keep(sharedTos().fontMagnification())
    {
        os = &sharedTos();
        os->setFontMagnification(m);
    }
    ~ScaleScope()
    {
        // The magnification goes back while os still points at the shared object. Swapping these
        // two lines would set it on the saved object instead.
        os->setFontMagnification(keep);
        os = saved;
    }
    Tos* saved;
    double keep;
};

// The rows of the box's inside (its frame left out) that hold light pixels: the caption's height.
int captionRows(const QImage& img, const QRect& box, int* top = nullptr)
{
    // Scans the box inset by two pixels on each side. A row counts once any pixel in it has a gray
    // value above 128, and dark rows between the first and last light rows still count. For
    // example, light rows 40 to 49 give 10, and no light row gives 0 with top set to -1.
    int first = -1, last = -1;
    for (int y = box.top() + 2; y <= box.bottom() - 2; ++y)
        for (int x = box.left() + 2; x <= box.right() - 2; ++x)
            if (qGray(img.pixel(x, y)) > 128) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    if (top)
        *top = first;
    return first < 0 ? 0 : last - first + 1;
}

}  // namespace

// Five calls in all: two plain messages, one class error and two questions. The class name and the
// text are joined by one space.
TEST_F(MessageTest, RoutinesReachTheHook)
{
    infoMessage("note");
    errorMessage("bad");
    classErrorMessage("TliteDB", "failed");
    EXPECT_TRUE(askYesNo("sure?"));
    answer = false;
    EXPECT_FALSE(askYesNo("really?"));
    ASSERT_EQ(caught.size(), 5u);
    EXPECT_EQ(caught[0].kind, TmessageKind::info);
    EXPECT_EQ(caught[1].kind, TmessageKind::error);
    EXPECT_EQ(caught[2].text, "TliteDB failed");
    EXPECT_EQ(caught[3].kind, TmessageKind::question);
}

// An optional leading label is followed by each number on its own line, with lines split by a bare
// \r and numbers written as floatText writes them. The last call shows eight numbers in one
// message.
TEST_F(MessageTest, ShowValuesWritesOneNumberALine)
{
    showValues("pos", 2.5, 3);
    showValues(1.0 / 3, -0.125);
    showValues("six", 1, 2, 3, 4, 5, 6);
    showValues(1, 2, 3, 4, 5, 6, 7, 8.75);
    ASSERT_EQ(caught.size(), 4u);
    EXPECT_EQ(caught[0].text, "pos\r2.5\r3");
    EXPECT_EQ(caught[1].text, "0.3333333333\r-0.125");
    EXPECT_EQ(caught[2].text, "six\r1\r2\r3\r4\r5\r6");
    EXPECT_EQ(caught[3].text, "1\r2\r3\r4\r5\r6\r7\r8.75");
}

// floatText drops trailing zeros and rounds to ten decimals, so 1e-12 becomes "0".
// significantDecimals gives the fewest decimals, up to the limit, that the value needs: 0.1234 at
// 2 gives 2.
TEST(MessageNumbers, FloatTextAndSignificantDecimals)
{
    EXPECT_EQ(floatText(2.5), "2.5");
    EXPECT_EQ(floatText(3), "3");
    EXPECT_EQ(floatText(1.0 / 3), "0.3333333333");
    EXPECT_EQ(floatText(-12.0625), "-12.0625");
    EXPECT_EQ(floatText(1e-12), "0");
    EXPECT_EQ(significantDecimals(2.5, 10), 1);
    EXPECT_EQ(significantDecimals(2.5, 0), 0);
    EXPECT_EQ(significantDecimals(7, 5), 0);
    EXPECT_EQ(significantDecimals(0.1234, 2), 2);
    EXPECT_EQ(significantDecimals(0.999, 2), 0);   // written as 1.00
}

// An empty hook sends messages to stderr, and a question then answers false. The hook is restored
// before the checks, so a failed check cannot leave the other tests without one.
TEST(MessageNoHook, WithoutAScreenMessagesGoToStderr)
{
    const TmessageHook saved = setMessageHook({});
    testing::internal::CaptureStderr();
    infoMessage("to the log");
    const bool yes = askYesNo("answer?");
    const std::string out = testing::internal::GetCapturedStderr();
    setMessageHook(saved);
    EXPECT_FALSE(yes);
    EXPECT_NE(out.find("to the log"), std::string::npos);
    EXPECT_NE(out.find("answer?"), std::string::npos);
}

// errorMessage releases a widget's mouse grab and still reaches the hook once.
TEST_F(MessageTest, ErrorMessageFreesAGrabbedMouse)
{
    QWidget tool;
    tool.resize(50, 50);
    tool.show();
    tool.grabMouse();
    ASSERT_EQ(QWidget::mouseGrabber(), &tool);
    errorMessage("while drawing");
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    ASSERT_EQ(caught.size(), 1u);
}

TEST(MessageWindow, ShortTextGetsTheFullWidthAndLongTextWraps)
{
    Tos& o = sharedTos();
    Tyo a;
    a.setCaption("Hi");
    // Even "Hi" gets the full gp(240) label width. The window adds gp(12) across and gp(32) down
    // around the label.
    EXPECT_EQ(a.label()->width(), o.gp(240));
    EXPECT_EQ(a.width(), o.gp(240) + o.gp(12));
    EXPECT_EQ(a.height(), a.label()->height() + o.gp(32));
    Tyo b;
    // Long text keeps the same width and wraps, so its height grows past a short window's height
    // plus one more label height.
    b.setCaption(QString("a rather long message that has to wrap ").repeated(6));
    EXPECT_EQ(b.width(), a.width());
    EXPECT_GT(b.height(), a.height() + a.label()->height());
    // carriage returns alone break lines
    Tyo c;
    c.setCaption("one\rtwo\rthree");
    // Three lines need three font heights, with 2 pixels allowed for rounding.
    EXPECT_GE(c.label()->height(), 3 * c.label()->fontMetrics().height() - 2);
}

TEST(MessageWindow, ButtonBoxesSitAtTheBottomRight)
{
    Tos& o = sharedTos();
    Tyo yo;
    yo.setFirstButton("Yes");
    yo.setSecondButton("No");
    yo.setThirdButton("Later");
    yo.setCaption("Save?");
    // Boxes run from right to left: box 1 sits gp(4) in from the right and bottom edges, and each
    // further box ends gp(4) left of the one before it. All boxes share one row.
    const QRect b1 = yo.buttonBox(1), b2 = yo.buttonBox(2), b3 = yo.buttonBox(3);
    EXPECT_EQ(b1.x() + b1.width(), yo.width() - o.gp(4));
    EXPECT_EQ(b1.y() + b1.height(), yo.height() - o.gp(4));
    EXPECT_EQ(b1.height(), o.gp(18));
    EXPECT_EQ(b2.x() + b2.width(), b1.x() - o.gp(4));
    EXPECT_EQ(b3.x() + b3.width(), b2.x() - o.gp(4));
    EXPECT_EQ(b2.y(), b1.y());
    Tyo one;
    one.setCaption("x");
    // Without a second button the second box is empty, so clicks cannot land in it.
    EXPECT_TRUE(one.buttonBox(2).isEmpty());
}

TEST(MessageWindow, ClicksAndKeysGiveTheModalResults)
{
    struct Case {
        int button;                 // box to click, 0: outside every box
        Qt::MouseButton mouse;
        int result;
    };
    // A left click in box 1 gives 1, in box 2 gives 2, and in box 3 gives 7, not 3. A right click
    // anywhere gives 2. A left click outside every box gives 0, which leaves the window open.
    for (const Case& k : {Case{1, Qt::LeftButton, 1}, Case{2, Qt::LeftButton, 2}, Case{3, Qt::LeftButton, 7},
                          Case{0, Qt::RightButton, 2}, Case{0, Qt::LeftButton, 0}}) {
        Tyo yo;
        yo.setFirstButton("A");
        yo.setSecondButton("B");
        yo.setThirdButton("C");
        yo.setCaption("Choose");
        const QPoint at = k.button ? yo.buttonBox(k.button).center() : QPoint(5, 5);
        click(&yo, at, k.mouse);
        EXPECT_EQ(yo.result(), k.result) << k.button;
    }
    // a click in the second box counts only when there is a second button
    Tyo single;
    single.setCaption("Only OK");
    const QRect b1 = single.buttonBox(1);
    // Ten pixels left of box 1 is where a second box would be; with one button that click gives 0.
    click(&single, QPoint(b1.x() - 10, b1.center().y()));
    EXPECT_EQ(single.result(), 0);

    // any key, pressed and released
    Tyo keys;
    keys.setCaption("Press");
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&keys, &up);   // a release alone does nothing
    EXPECT_EQ(keys.result(), 0);
    // A press alone gives nothing yet; the answer comes at that key's release, and Escape answers
    // 2.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&keys, &down);
    EXPECT_EQ(keys.result(), 0);
    QKeyEvent up2(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&keys, &up2);
    EXPECT_EQ(keys.result(), 2);
}

// A key held down since before the window opened (an arrow stepping a value whose write is
// refused) answers nothing: its repeats come as presses and releases marked so, and its last
// release too. A key pressed in the window answers at its release, held or not.
TEST(MessageWindow, AKeyHeldSinceBeforeTheWindowOpenedAnswersNothing)
{
    const auto send = [](QWidget* w, QEvent::Type type, int key, bool repeat) {
        QKeyEvent e(type, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(w, &e);
    };
    // The same holds with one button and with two, and for an arrow key and for Return.
    for (int buttons : {1, 2}) {
        SCOPED_TRACE(buttons);
        for (int heldKey : {int(Qt::Key_Up), int(Qt::Key_Return)}) {
            Tyo yo;
            withButtons(yo, buttons);
            for (int i = 0; i < 3; ++i) {
                send(&yo, QEvent::KeyRelease, heldKey, true);
                send(&yo, QEvent::KeyPress, heldKey, true);
            }
            send(&yo, QEvent::KeyRelease, heldKey, false);
            EXPECT_EQ(yo.result(), 0) << heldKey;
            // held here, it answers at its first release
            send(&yo, QEvent::KeyPress, Qt::Key_Escape, false);
            send(&yo, QEvent::KeyRelease, Qt::Key_Escape, true);
            EXPECT_EQ(yo.result(), 2);
        }
    }
}

TEST(MessageWindow, DraggingByTheTextMovesTheWindowAndReleaseOverAButtonCounts)
{
    Tyo yo;
    yo.setCaption("Drag me");
    yo.move(100, 100);
    QLabel* lab = yo.label();
    // The press is at global (200, 200) and the move is to (230, 210), so the window shifts by
    // (30, 10), from (100, 100) to (130, 110).
    mouse(lab, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, QPoint(200, 200));
    mouse(lab, QEvent::MouseMove, QPoint(35, 15), Qt::LeftButton, QPoint(230, 210));
    EXPECT_EQ(yo.pos(), QPoint(130, 110));
    EXPECT_EQ(yo.result(), 0);
    // released over the first box
    const QPoint inBox = lab->mapFrom(&yo, yo.buttonBox(1).center());
    mouse(lab, QEvent::MouseButtonRelease, inBox, Qt::LeftButton, QPoint(230, 210));
    EXPECT_EQ(yo.result(), 1);
}

TEST(MessageWindow, PaintsItsColoursAndFrame)
{
    Tyo yo;
    // Stored as 0x800000, the colour reads back as the pixel 0x000080: its low byte is red and its
    // high byte is blue.
    yo.colour = 0x800000;   // navy
    yo.fontcolour = clWhite;
    yo.setCaption("Painted text");
    QImage img(yo.size(), QImage::Format_RGB32);
    // The green fill makes any pixel that render leaves untouched fail the colour checks.
    img.fill(Qt::green);
    yo.render(&img);
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));                 // black outer frame
    EXPECT_EQ(img.pixel(1, 1), qRgb(255, 255, 255));           // frame in the text colour
    // The mask drops the alpha byte from the pixel before comparing.
    EXPECT_EQ(img.pixel(img.width() / 2, img.height() / 2 + 1) & 0xFFFFFF, 0x000080u);   // navy inside
    EXPECT_GT(colourCount(img, Qt::white, 40), 100);           // text and button
}

TEST(MessageWindow, ShowModalSetsMessageShowing)
{
    Tyo yo;
    yo.setCaption("Wait");
    bool during = false;
    // The zero-delay timer fires inside ShowModal's own loop. It reads the flag and ends the loop
    // with 7, which ShowModal returns.
    QTimer::singleShot(0, &yo, [&] {
        during = messageShowing;
        yo.done(7);
    });
    EXPECT_FALSE(messageShowing);
    EXPECT_EQ(yo.ShowModal(), 7);
    EXPECT_TRUE(during);
    EXPECT_FALSE(messageShowing);
}

TEST(MessageWindow, KeysChooseAmongTheButtonsOfAQuestion)
{
    struct Case {
        const char* what;
        int buttons;
        std::vector<int> moves;   // keys before the answer; the window stays open
        int focus;                // the marked button after them
        int answer;               // the key that answers
        int result;
    };
    using K = Qt::Key;
    // With two or three buttons the mark starts on button 2. Tab, Right and the arrows wrap
    // around. With three buttons, Tab reaches button 1 (the rightmost box), while Shift+Tab and
    // Left reach button 3, which answers 7. Escape and any other key answer 2 wherever the mark
    // is. With one button there is no mark (0), and every key closes with 2.
    const Case cases[] = {
        {"a question starts on No", 2, {}, 2, K::Key_Return, 2},
        {"Tab goes to Yes", 2, {K::Key_Tab}, 1, K::Key_Return, 1},
        {"Space presses too", 2, {K::Key_Tab}, 1, K::Key_Space, 1},
        {"keypad Enter presses too", 2, {K::Key_Right}, 1, K::Key_Enter, 1},
        {"Tab goes round", 2, {K::Key_Tab, K::Key_Tab}, 2, K::Key_Return, 2},
        {"Shift+Tab held as X sends it", 2, {shiftTab}, 1, K::Key_Return, 1},
        {"Backtab", 2, {K::Key_Backtab}, 1, K::Key_Space, 1},
        {"Left goes round to Yes", 2, {K::Key_Left}, 1, K::Key_Return, 1},
        {"Up and Down", 2, {K::Key_Down, K::Key_Up, K::Key_Up}, 1, K::Key_Return, 1},
        {"Esc is No wherever the mark is", 2, {K::Key_Tab}, 1, K::Key_Escape, 2},
        {"another key is No, as before", 2, {K::Key_Tab}, 1, K::Key_A, 2},
        {"three: starts on the second", 3, {}, 2, K::Key_Return, 2},
        {"three: Tab to the first, on its right", 3, {K::Key_Tab}, 1, K::Key_Return, 1},
        {"three: Shift+Tab to the third", 3, {shiftTab}, 3, K::Key_Return, 7},
        {"three: Left to the third", 3, {K::Key_Left}, 3, K::Key_Space, 7},
        {"three: Right goes round", 3, {K::Key_Right, K::Key_Right}, 3, K::Key_Return, 7},
        {"three: Esc", 3, {K::Key_Left}, 3, K::Key_Escape, 2},
        {"one button: Tab closes", 1, {}, 0, K::Key_Tab, 2},
        {"one button: Enter closes", 1, {}, 0, K::Key_Return, 2},
        {"one button: an arrow closes", 1, {}, 0, K::Key_Right, 2},
        {"one button: Shift+Tab closes", 1, {}, 0, shiftTab, 2},
    };
    for (const Case& c : cases) {
        Tyo yo;
        withButtons(yo, c.buttons);
        for (int k : c.moves)
            type(&yo, k);
        // The moving keys must leave the window open, shown by a result still 0 after them.
        EXPECT_EQ(yo.focusedButton(), c.focus) << c.what;
        EXPECT_EQ(yo.result(), 0) << c.what;
        type(&yo, c.answer);
        EXPECT_EQ(yo.result(), c.result) << c.what;
    }
    // A key that went down before the window came (the one that asked) answers nothing.
    Tyo asked;
    withButtons(asked, 2);
    type(&asked, Qt::Key_Tab);
    // A release of Return with no press seen in this window comes from the key that opened it, so
    // it gives 0 even after Tab.
    keyEvent(&asked, QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_EQ(asked.result(), 0);
    // The mouse answers as before, wherever the mark is: a right click anywhere is No, a left
    // click outside the boxes leaves the question up.
    for (Qt::MouseButton b : {Qt::RightButton, Qt::LeftButton}) {
        Tyo yo;
        withButtons(yo, 2);
        type(&yo, Qt::Key_Tab);
        click(&yo, QPoint(5, 5), b);
        EXPECT_EQ(yo.result(), b == Qt::RightButton ? 2 : 0);
        // After a right click the answer is already 2, so only the left-click case checks the
        // click in box 2.
        click(&yo, yo.buttonBox(2).center());
        if (b == Qt::LeftButton)
            EXPECT_EQ(yo.result(), 2);
    }
}

TEST(MessageWindow, TheFocusMarkShowsOnTheMarkedButtonOfAQuestionOnly)
{
    // Counts near-blue pixels, within 40 of pure blue, inside one button's box.
    const auto markIn = [](Tyo& yo, int button) {
        QImage img(yo.size(), QImage::Format_RGB32);
        yo.render(&img);
        return colourCount(img.copy(yo.buttonBox(button)), Qt::blue, 40);
    };
    Tyo yo;
    withButtons(yo, 2);
    const QRect no = yo.buttonBox(2);
    // A ring two pixels wide has at least 2*(w+h) pixels. A 60 by 18 box, for example, needs 156
    // blue pixels.
    EXPECT_GE(markIn(yo, 2), 2 * (no.width() + no.height()));   // all round, two pixels wide
    EXPECT_EQ(markIn(yo, 1), 0);
    type(&yo, Qt::Key_Tab);
    EXPECT_EQ(markIn(yo, 2), 0);
    EXPECT_GE(markIn(yo, 1), 2 * (yo.buttonBox(1).width() + yo.buttonBox(1).height()));
    Tyo one;
    withButtons(one, 1);
    QImage img(one.size(), QImage::Format_RGB32);
    one.render(&img);
    // A window with one button draws no mark anywhere.
    EXPECT_EQ(colourCount(img, Qt::blue, 40), 0);
}

TEST(MessageWindow, ButtonCaptionsAreAsLargeAsTheTextAtEveryScale)
{
    for (double m : {0.5, 0.75, 1.0, 1.1, 1.25, 1.5, 2.0}) {
        // ScaleScope sets os for this pass, and both os and the scale are restored when the pass
        // ends.
        const ScaleScope scale(m);
        Tyo yo;
        withButtons(yo, 2);
        QImage img(yo.size(), QImage::Format_RGB32);
        yo.render(&img);
        const int capitals = yo.label()->fontMetrics().capHeight();
        for (int b : {1, 2}) {
            const QRect box = yo.buttonBox(b);
            int top = 0;
            // A caption must be at least as tall as the capital height minus one, with three clear
            // pixels above and below it inside its box.
            const int rows = captionRows(img, box, &top);
            // "Yes" and "No": capitals, no descenders; each with room above and below
            EXPECT_GE(rows, capitals - 1) << m << " button " << b;
            EXPECT_GE(top - box.top(), 3) << m;
            EXPECT_GE(box.bottom() - (top + rows - 1), 3) << m;
            EXPECT_GE(box.top(), yo.label()->geometry().bottom()) << m;   // clear of the text
        }
        // where the scale's box holds them, nothing else moves
        const Tos& o = *os;
        // From scale 1 upward the box keeps its height and the window its size. Below 1 only the
        // bottom margin, checked next, is held fixed.
        if (m >= 1) {
            EXPECT_EQ(yo.buttonBox(1).height(), o.gp(18)) << m;
            EXPECT_EQ(yo.height(), yo.label()->height() + o.gp(32)) << m;
        }
        EXPECT_EQ(yo.buttonBox(1).bottom() + 1, yo.height() - o.gp(4)) << m;
    }
}
