// Controls that take the place of a placeholder laid out in a form; a predefined text picked into
// an editor; the service object's rescale finding the editor by its class name.
#include "test_fields_support.h"
#include "i_Edit_fields.h"
#include "i_Edit_fontpick.h"
#include "i_Edit_lists.h"
#include "i_Edit_slider.h"
#include "i_dismiss.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTimer>
#include <functional>

using namespace fieldstest;
using namespace widgets;

TEST(Placeholders, EachControlTakesThePlaceOfItsPlaceholder)
{
    Window win(500, 400);
    auto* box = new QWidget(&win.w);   // the placeholders' parent, away from the form's origin
    box->setGeometry(30, 40, 400, 300);
    box->show();
    const QRect at(10, 20, 150, 24);
    struct Made {
        QWidget* control;
        QWidget* placeholder;
    };
    auto panel = [&](int height) {
        auto* p = new TPanel(box);
        p->setGeometry(at.x(), at.y(), at.width(), height);
        p->show();
        return p;
    };
    struct Case {
        const char* name;
        std::function<Made()> make;
        bool inside;   // made inside the placeholder, which stays
        int height;
    } cases[] = {
        {"button", [&] { TPanel* p = panel(24); return Made{new TQVbutton(&win.w, p), p}; }, false, 24},
        {"one-line editor", [&] { TPanel* p = panel(24); return Made{new TeditPlus(*p), p}; }, false, 24},
        {"memo editor", [&] { TPanel* p = panel(80); return Made{new TeditPlus(*p), p}; }, false, 80},
        {"font picker", [&] { TPanel* p = panel(30); return Made{new TfontPick(*p), p}; }, true, 30},
        {"slider",
         [&] {
             auto* s = new QScrollBar(Qt::Horizontal, box);
             s->setGeometry(at.x(), at.y(), at.width(), 18);
             s->show();
             return Made{new Tslider(&win.w, s), s};
         },
         false, 18},
    };
    for (const Case& c : cases) {
        const Made m = c.make();
        if (c.inside) {
            EXPECT_EQ(m.control->parentWidget(), m.placeholder) << c.name;
            EXPECT_EQ(m.control->geometry(), QRect(0, 0, at.width(), c.height)) << c.name;
            EXPECT_TRUE(m.placeholder->isVisible()) << c.name;
        } else {
            EXPECT_EQ(m.control->parentWidget(), box) << c.name;
            EXPECT_EQ(m.control->geometry(), QRect(at.topLeft(), QSize(at.width(), c.height))) << c.name;
            EXPECT_FALSE(m.placeholder->isVisible()) << c.name << ": the placeholder goes away";
        }
        EXPECT_TRUE(m.control->isVisible()) << c.name;
    }
}

TEST(Placeholders, WhatEachControlTakesBesidesItsPlace)
{
    Window win(400, 300);
    // The button: the caption and click of the panel, the laid-out width, a tab stop.
    TPanel p(&win.w);
    p.setGeometry(10, 10, 200, 26);
    p.caption = QStringLiteral("Go");
    int clicks = 0;
    p.onClick = [&](QObject*) { ++clicks; };
    auto* b = new TQVbutton(&win.w, &p);
    EXPECT_EQ(p.tag, b);
    EXPECT_EQ(b->caption(), QStringLiteral("Go"));
    EXPECT_EQ(b->width(), 200) << "no autosize";
    EXPECT_EQ(b->focusPolicy(), Qt::StrongFocus);
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);

    // The editor: one line up to growPixels(36) high, a memo above.
    TPanel low(&win.w), high(&win.w);
    low.resize(100, service().growPixels(36));
    high.resize(100, service().growPixels(36) + 1);
    TeditPlus one(low), many(high);
    EXPECT_NE(one.edit, nullptr);
    EXPECT_NE(many.memo, nullptr);

    // The font picker's rows are as high as the panel allows.
    TPanel fp(&win.w);
    fp.resize(180, 30);
    TfontPick f(&fp);
    EXPECT_EQ(f.itemHeight(), 24);

    // The slider keeps the scroll bar it replaced at its own value.
    auto* s = new QScrollBar(Qt::Horizontal, &win.w);
    s->setRange(0, 100);
    s->setGeometry(10, 100, 200, 16);
    Tslider sl(&win.w, s);
    EXPECT_EQ(sl.scrollBar(), s);
    QTest::mousePress(&sl, Qt::LeftButton, Qt::NoModifier, QPoint(sl.width() - 3, 1));   // up arrow
    QTest::mouseRelease(&sl, Qt::LeftButton, Qt::NoModifier, QPoint(sl.width() - 3, 1));
    EXPECT_EQ(sl.position(), 51);
    EXPECT_EQ(s->value(), 51);
}

TEST(TeditPlus, APickedTextGoesIntoTheEditAndTheClipboardIsLeftAlone)
{
    Window win(400, 300);
    TeditPlus e(&win.w);
    e.pickList << QStringLiteral("Greenwich") << QStringLiteral("Paris");
    e.setGeometry(10, 10, 200, e.height());
    e.setText(QStringLiteral("at "));
    e.edit->setCursorPosition(3);
    ASSERT_NE(e.tokenBut, nullptr);
    QClipboard* cb = QGuiApplication::clipboard();
    cb->setText(QStringLiteral("the user's own"));
    QString offered;
    QTimer::singleShot(0, [&] {
        auto* list = dismissMan && dismissMan->dismiss() ? qobject_cast<TListBox*>(dismissMan->dismiss()->win())
                                                         : nullptr;
        if (!list) {
            ADD_FAILURE() << "no list popped up";
            if (dismissMan)
                dismissMan->clearAll();
            return;
        }
        offered = list->item(0)->text() + "," + list->item(1)->text();
        const QRect r = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    });
    QTest::mouseClick(e.tokenBut, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(offered, QStringLiteral("Greenwich,Paris"));
    EXPECT_EQ(e.text(), QStringLiteral("at Paris"));
    EXPECT_EQ(cb->text(), QStringLiteral("the user's own"));
    EXPECT_TRUE(e.edit->hasFocus());

    // Closed without a pick: the text stays.
    QTimer::singleShot(0, [&] { dismissMan->clearLast(); });
    QTest::mouseClick(e.tokenBut, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(e.text(), QStringLiteral("at Paris"));
}

TEST(TeditPlus, RescaleFindsTheEditorByItsClassName)
{
    Tos& o = service();
    QWidget form;
    auto* e = new TeditPlus(&form);
    auto* m = new TMemoPlus(&form);
    e->resize(100, 30);
    m->resize(100, 30);
    o.setFontMagnification(1.5);   // gp(10) = 15
    o.RescaleControl(&form);
    o.setFontMagnification(1.0);
    o.oldmagnification = 1;
    EXPECT_EQ(e->height(), 20) << "30 x 10 / gp(10)";
    EXPECT_EQ(m->height(), 30) << "another class name";
}

// The predefined-text button shows a page with lines of text, not an empty box that would read
// as a sign missing from the font: some row inside the sign is inked across most of its width.
TEST(TeditPlus, ThePredefinedTextButtonShowsALinedPage)
{
    Window win;
    service().setFontMagnification(1.6);
    TeditPlus e(&win.w);
    e.pickList << QStringLiteral("one");
    e.resize(200, e.height());
    e.layout();
    ASSERT_NE(e.tokenBut, nullptr);
    const QImage img = e.tokenBut->grab().toImage();
    service().setFontMagnification(1.0);
    auto dark = [&](int x, int y) {
        const QColor c(img.pixel(x, y));
        return c.red() < 0x80 && c.green() < 0x80 && c.blue() < 0x80;
    };
    QRect ink;
    for (int y = 1; y < img.height() - 1; ++y)
        for (int x = 1; x < img.width() - 1; ++x)
            if (dark(x, y))
                ink |= QRect(x, y, 1, 1);
    ASSERT_GE(ink.width(), 4) << "a sign is drawn";
    int widest = 0;
    for (int y = ink.top() + 2; y <= ink.bottom() - 2; ++y) {
        int n = 0;
        for (int x = ink.left(); x <= ink.right(); ++x)
            n += dark(x, y);
        widest = std::max(widest, n);
    }
    EXPECT_GT(widest, ink.width() * 6 / 10);
}
