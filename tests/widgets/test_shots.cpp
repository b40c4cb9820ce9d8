// For looking at the controls: TOLVERN_WIDGET_SHOTS=<folder> lays out every control of the toolkit
// in its states, at interface magnifications 1.0 and 1.6, on a private X display, and saves one
// picture of each group in that folder. Skipped unless asked.
#include "test_base_support.h"
#include "i_Edit_charpick.h"
#include "i_Edit_check.h"
#include "i_Edit_fields.h"
#include "i_Edit_fontpick.h"
#include "i_Edit_hint.h"
#include "i_Edit_lists.h"
#include "i_Edit_slider.h"
#include "i_dismiss.h"
#include "xvfb.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace widgets;

namespace {

// The folder named by TOLVERN_WIDGET_SHOTS; it is empty when the variable is unset, which makes
// the test skip, and every picture saved goes into it.
QString shotDir() { return qEnvironmentVariable("TOLVERN_WIDGET_SHOTS"); }

// Five rounds of event processing, each followed by a 20 ms wait (about 100 ms in all), so that
// posted repaints, focus changes and pop-up layout have landed before a picture is grabbed.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
}

void hover(QWidget* w, QPoint at)
{
    // A move with no buttons held, given in widget coordinates and mapped to global ones, is sent
    // straight to the widget so it takes its hot look without moving the real pointer.
    QMouseEvent e(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// The whole screen as the X server shows it (pop-ups are windows of their own).
QImage screen(const QRect& r)
{
    // Grabbing window 0 takes the region from the screen itself, so pop-ups that are separate
    // top-level windows are included, which QWidget::grab would leave out.
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

void save(const QImage& img, const QString& name, double m)
{
    // The magnification is written with one decimal, so the name "buttons" at 1.6 becomes
    // "buttons-1.6.png" and the run at 1.0 writes "buttons-1.0.png" beside it.
    const QString file = QDir(shotDir()).filePath(QStringLiteral("%1-%2.png").arg(name).arg(m, 0, 'f', 1));
    // EXPECT rather than ASSERT: a failed write reports the path and the remaining groups are
    // still drawn.
    EXPECT_TRUE(img.save(file)) << file.toStdString();
}

void buttonsAndChecks(double m)
{
    QWidget form;
    form.setAutoFillBackground(true);
    form.resize(uiPx(520), uiPx(200));
    // The order of the captions matches the states set after the form is shown: b[1] is hovered,
    // b[2] pressed, b[3] disabled, b[4] bold and b[5] focused, while b[0] stays as made.
    const char* names[] = {"Normal", "Hot", "Pressed", "Disabled", "Default", "Focus"};
    QList<Tbutton*> b;
    for (int i = 0; i < 6; ++i) {
        auto* t = new Tbutton(&form);
        t->bold = i == 4;
        t->setCaption(QString::fromLatin1(names[i]));
        // Each button is at least 76 units wide and the x step is 84, so buttons at their minimum
        // width leave an 8-unit gap.
        t->setGeometry(uiPx(8) + i * uiPx(84), uiPx(8), std::max(t->width(), uiPx(76)), uiPx(24));
        b << t;
    }
    auto* glyph = new Tbutton(&form);
    glyph->option = 6;
    glyph->setCaption(QStringLiteral("Down"));
    glyph->move(uiPx(8), uiPx(40));
    glyph->resize(glyph->width(), uiPx(24));
    auto* help = new ThelpButton(&form);
    help->move(uiPx(140), uiPx(42));
    const char* checks[] = {"Unchecked", "Checked", "Negative", "Mixed [various]", "Disabled"};
    for (int i = 0; i < 5; ++i) {
        auto* c = new TcheckBox(&form);
        c->setCaption(QString::fromLatin1(checks[i]));
        // Boxes 1, 2 and 4 are checked: the "Negative" box needs a check for its negative flag to
        // show, and the disabled box is checked so that the disabled look of a check is captured.
        c->setChecked(i == 1 || i == 2 || i == 4);
        c->negative = i == 2;
        c->setVarious(i == 3);
        c->setEnabled(i != 4);
        // Three boxes to a row: i % 3 gives the column and i / 3 the row, so i = 4 lands in column
        // 1 of the second row, 24 units below the first.
        c->move(uiPx(8) + (i % 3) * uiPx(170), uiPx(76) + (i / 3) * uiPx(24));
    }
    for (int i = 0; i < 2; ++i) {
        auto* r = new TcheckBox(&form);
        r->asRadio = true;
        r->setCaption(i ? QStringLiteral("Radio on") : QStringLiteral("Radio off"));
        r->setChecked(i == 1);
        r->move(uiPx(8) + i * uiPx(170), uiPx(130));
    }
    // The form is shown and made active before the states are set, so the focus given to b[5]
    // takes hold and the controls draw as in an active window.
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QTest::qWaitForWindowActive(&form);
    hover(b[1], QPoint(5, 5));
    // The pressed state is forced through setState rather than a mouse press, so it holds while
    // the picture is taken; it is reset to stateUp after saving.
    b[2]->setState(statePressed);
    b[3]->setEnabled(false);
    // setFocus only takes effect on a widget whose focus policy accepts focus, so the policy is
    // set first.
    b[5]->setFocusPolicy(Qt::StrongFocus);
    b[5]->setFocus();
    settle();
    // form.grab renders the form and its children only; pop-ups are taken from the screen in the
    // later groups.
    save(form.grab().toImage(), QStringLiteral("buttons"), m);
    b[2]->setState(stateUp);
}

void fields(double m)
{
    QWidget form;
    form.setAutoFillBackground(true);
    form.resize(uiPx(520), uiPx(300));
    auto* e = new Tedit(&form);
    e->setText(QStringLiteral("Plain edit"));
    // Only the position and width are set; the edit keeps the height it was made with.
    e->setGeometry(uiPx(8), uiPx(8), uiPx(150), e->height());
    auto* inv = new Tedit(&form);
    inv->setText(QStringLiteral("Invalid"));
    inv->setValid(false);
    inv->setGeometry(uiPx(170), uiPx(8), uiPx(150), inv->height());
    auto* var = new Tedit(&form);
    var->setText(QStringLiteral("Mixed"));
    var->setVarious(true);
    var->setGeometry(uiPx(330), uiPx(8), uiPx(150), var->height());
    auto* plus = new TeditPlus(&form);
    plus->pickList << QStringLiteral("Greenwich") << QStringLiteral("Paris");
    plus->setText(QStringLiteral("Edit with extras"));
    plus->setGeometry(uiPx(8), uiPx(44), uiPx(220), plus->height());
    auto* bad = new TeditPlus(&form);
    QStringList no{QStringLiteral("Taken")};
    // The text matches the single entry of the prohibited list, so this field is shown holding a
    // name that is not allowed.
    bad->prohibited = &no;
    bad->setText(QStringLiteral("Taken"));
    bad->setGeometry(uiPx(240), uiPx(44), uiPx(200), bad->height());
    auto* memo = new TMemoPlus(&form);
    memo->setWithLineNumbers(true);
    memo->setBartext(QStringLiteral("first line|second line|third line|fourth|fifth|sixth|seventh|eighth"));
    memo->setHighlitLine(1);
    memo->setGeometry(uiPx(8), uiPx(80), uiPx(240), uiPx(110));
    auto* dis = new Tedit(&form);
    dis->setText(QStringLiteral("Disabled"));
    dis->setEnabled(false);
    dis->setGeometry(uiPx(270), uiPx(80), uiPx(150), dis->height());
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QTest::qWaitForWindowActive(&form);
    e->setFocus();
    settle();
    save(form.grab().toImage(), QStringLiteral("fields"), m);
}

void lists(double m)
{
    QWidget form;
    form.setAutoFillBackground(true);
    form.resize(uiPx(520), uiPx(260));
    auto* combo = new TcomboBox(&form);
    for (const char* s : {"Mercator", "Equirectangular", "Mollweide"})
        combo->add(QString::fromLatin1(s), combo->count());
    combo->setSelId(1);
    combo->setGeometry(uiPx(8), uiPx(8), uiPx(180), combo->height());
    auto* mixed = new TcomboBox(&form);
    mixed->add(QStringLiteral("One"), 1);
    // A combo with a single item is put into the various state, showing the mixed look.
    mixed->setVarious(true);
    mixed->setGeometry(uiPx(200), uiPx(8), uiPx(140), mixed->height());
    auto* font = new TfontPick(&form);
    font->setFontname(QStringLiteral("DejaVu Sans"));
    font->setGeometry(uiPx(350), uiPx(8), uiPx(160), font->height());
    auto* list = new TListBox(&form);
    for (const char* s : {"North", "South", "East", "West"})
        list->add(QString::fromLatin1(s));
    list->setCurrentRow(1);
    list->setGeometry(uiPx(8), uiPx(50), uiPx(140), uiPx(100));
    auto* check = new TListBox(&form);
    check->setAsCheckList(true);
    for (const char* s : {"Roads", "Rivers", "Towns"})
        check->add(QString::fromLatin1(s));
    check->item(0)->setSelected(true);
    check->setGeometry(uiPx(160), uiPx(50), uiPx(140), uiPx(100));
    auto* opt = new ToptionBox(&form);
    for (const char* s : {"Hours", "Minutes", "Seconds"})
        opt->add(QString::fromLatin1(s));
    opt->setItemIndex(1);
    // The option box takes its own NaturalHeight instead of a fixed height.
    opt->setGeometry(uiPx(312), uiPx(50), uiPx(150), opt->NaturalHeight());
    auto* slider = new Tslider(&form);
    slider->setGeometry(uiPx(8), uiPx(170), uiPx(300), uiPx(18));
    slider->setPosition(35);
    auto* pct = new Tslider(&form);
    pct->format = 2;
    pct->setGeometry(uiPx(8), uiPx(200), uiPx(300), uiPx(18));
    pct->setPosition(100);
    auto* plain = new Tslider(&form);   // at the height it is made with
    plain->move(uiPx(8), uiPx(230));
    // Only the width is changed; the height stays as made, which the comment above points out.
    plain->resize(uiPx(300), plain->height());
    plain->setPosition(72);
    auto* split = new TVsplit(&form);
    split->setGeometry(uiPx(330), uiPx(160), uiPx(6), uiPx(80));
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QTest::qWaitForWindowActive(&form);
    list->setFocus();
    settle();
    save(form.grab().toImage(), QStringLiteral("lists"), m);

    // The open combo list and the font picker's list, as the screen shows them.
    QTimer::singleShot(0, [&] {
        combo->showPopup();
        settle();
        // The open list is a window of its own, so it is taken from the screen over the area of
        // the form, which starts at form.pos().
        save(screen(QRect(form.pos(), QSize(uiPx(520), uiPx(260)))), QStringLiteral("combo-open"), m);
        combo->hidePopup();
    });
    settle();
    settle();
}

void popups(double m)
{
    QWidget form;
    form.setAutoFillBackground(true);
    form.resize(uiPx(560), uiPx(420));
    // The form is placed at the screen's origin, so its frame geometry used for the screen grab
    // below matches where it is drawn.
    form.move(0, 0);
    auto* plus = new TeditPlus(&form);
    plus->setText(QStringLiteral("Place"));
    plus->setGeometry(uiPx(8), uiPx(8), uiPx(200), plus->height());
    form.show();
    QTest::qWaitForWindowExposed(&form);
    settle();
    // The character map under the editor, and a second pop-up stacked over it.
    plus->button->onClick(plus->button);
    settle();
    auto* inner = new QWidget(&form);
    inner->setAutoFillBackground(true);
    inner->resize(uiPx(120), uiPx(60));
    inner->move(uiPx(300), uiPx(40));
    // The dismiss manager is created only if none exists yet; inner is handed to it with a null
    // second argument, and clearAll runs before the form goes out of scope.
    if (!dismissMan)
        dismissMan = new TdismissMan();
    dismissMan->newHidden(inner, nullptr);
    TPopHint hint;
    // The hint is anchored to a 20 by 20 box at form point (300, 200), mapped to global
    // coordinates, with a caption long enough to wrap.
    hint.show(QRect(form.mapToGlobal(QPoint(uiPx(300), uiPx(200))), QSize(uiPx(20), uiPx(20))),
              QStringLiteral("A pop-up hint whose caption is long enough to wrap onto a second line"));
    settle();
    // A further 250 ms after settling gives the hint time to appear before the screen is grabbed.
    QTest::qWait(250);
    // The grab reaches 40 units past the frame's right and bottom edges, so pop-ups that stick out
    // beyond the form are included.
    save(screen(form.frameGeometry().adjusted(0, 0, uiPx(40), uiPx(40))), QStringLiteral("popups"), m);
    hint.hide();
    dismissMan->clearAll();
    settle();
}

} // namespace

TEST(WidgetShots, TakenOnXvfbWhenAsked)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "no pictures asked for";
    // Without the child marker this is the parent: it starts a 1280 by 900 Xvfb server at depth 24
    // and runs this same test binary under it, and that child draws the controls.
    if (!qEnvironmentVariableIsSet("TOLVERN_GUI_CHILD")) {
        XvfbServer xvfb(1280, 900, 24);
        if (!xvfb.started())
            GTEST_SKIP() << "Xvfb could not start";
        QDir().mkpath(shotDir());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child uses the xcb platform on the private server's display; the marker makes it
        // take the drawing branch instead of starting another server.
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", xvfb.display());
        env.insert("TOLVERN_GUI_CHILD", "1");
        child.setProcessEnvironment(env);
        // Merged channels put the child's messages and errors together, so a failing exit code is
        // reported with everything the child printed.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=WidgetShots.*"});
        // The child is allowed up to 120 seconds to draw and save every group at both
        // magnifications.
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << out.constData();
        return;
    }
    // For each magnification, wtest::services(m) sets up the toolkit before the four groups are
    // drawn; m is also passed along so each saved file carries it in its name.
    for (double m : {1.0, 1.6}) {
        wtest::services(m);
        buttonsAndChecks(m);
        fields(m);
        lists(m);
        popups(m);
    }
    // The toolkit is set back to 1.0 so that whatever runs after this in the child process starts
    // from the usual magnification.
    wtest::services(1.0);
}
