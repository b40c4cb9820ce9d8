// The configuration window from the keyboard: on every set-up page, Tab from the outer tab row
// reaches each control that acts, line by line and left to right, and comes back round to the
// row; Shift+Tab walks the same way backwards; Ctrl+Tab moves on to the next page.
#include "test_page_support.h"

#include "i_Edit.h"
#include "i_Grid.h"
#include "i_Lingua.h"
#include "i_Tabs.h"
#include "quorvelconfig.h"
#include "s_setup.h"
#include "s_setup_general.h"
#include "s_setup_loc.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>

using namespace clocktest;

namespace {

// Controls a user works: buttons, boxes, lists, edits, the grid.
bool acts(QWidget* w)
{
    return dynamic_cast<TQVbutton*>(w) || dynamic_cast<widgets::TcheckBox*>(w) || dynamic_cast<widgets::ToptionBox*>(w)
           || dynamic_cast<widgets::TcomboBox*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)
           || qobject_cast<QListWidget*>(w) || dynamic_cast<widgets::Tgrid*>(w)
           || dynamic_cast<widgets::TPickLatLong*>(w);
}

// Shown, enabled and not a part of another such control (the combo's own button).
bool reachable(QWidget* w, QWidget* page)
{
    if (!w->isVisible() || !w->isEnabled())
        return false;
    for (QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget())
        if (dynamic_cast<widgets::TcomboBox*>(p) || dynamic_cast<widgets::Tgrid*>(p))
            return false;
    return true;
}

QRect onWindow(QWidget* w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// b comes after a in reading order: on a later line, or on the same line further right.
bool readsAfter(QWidget* a, QWidget* b)
{
    const QRect ra = onWindow(a), rb = onWindow(b);
    const bool sameLine = std::abs(rb.top() - ra.top()) < std::max(1, std::min(ra.height(), rb.height()) / 2);
    return sameLine ? rb.left() > ra.left() : rb.top() > ra.top();
}

class SetupKeyboard : public DrawnClockTest {
protected:
    void SetUp() override
    {
        DrawnClockTest::SetUp();
        savedBase = os->basedir();
        savedMagnification = os->fontMagnification();
        makeWithoutClouds();
    }
    void TearDown() override
    {
        form.reset();
        DrawnClockTest::TearDown();
        os->setBasedir(savedBase);
        os->setFontMagnification(savedMagnification);
    }

    // Tab (or Shift+Tab) from the outer row until the focus is back on it.
    QList<QWidget*> walk(bool forward)
    {
        widgets::Ttabs* row = form->su->tabs();
        row->setFocus(Qt::TabFocusReason);
        QList<QWidget*> seen;
        for (int i = 0; i < 300; ++i) {
            QWidget* from = QApplication::focusWidget();
            QTest::keyClick(from, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            QWidget* now = QApplication::focusWidget();
            if (now == from) {
                ADD_FAILURE() << "Tab is kept by " << from->metaObject()->className();
                break;
            }
            if (!now || now == row)
                break;
            seen << now;
        }
        EXPECT_EQ(QApplication::focusWidget(), row) << "the walk comes back round to the tab row";
        return seen;
    }

    void checkPage(const QString& name, QWidget* page)
    {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isVisible());
        const QList<QWidget*> forward = walk(true);
        QList<QWidget*> onPage;
        for (QWidget* w : forward)
            if (page->isAncestorOf(w))
                onPage << w;
        int required = 0;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!reachable(w, page))
                continue;
            if (acts(w)) {
                ++required;
                EXPECT_TRUE(onPage.contains(w)) << w->metaObject()->className() << " " << w->objectName().toStdString()
                                                << " at " << onWindow(w).x() << "," << onWindow(w).y() << " not reached";
            } else if (w->focusPolicy() & Qt::TabFocus) {
                EXPECT_TRUE(onPage.contains(w)) << w->metaObject()->className() << " takes the focus but is not reached";
            }
        }
        EXPECT_GT(required, 0);
        for (int i = 1; i < onPage.size(); ++i)
            EXPECT_TRUE(readsAfter(onPage[i - 1], onPage[i]))
                << onPage[i - 1]->metaObject()->className() << " at " << onWindow(onPage[i - 1]).x() << ","
                << onWindow(onPage[i - 1]).y() << " before " << onPage[i]->metaObject()->className() << " at "
                << onWindow(onPage[i]).x() << "," << onWindow(onPage[i]).y();
        QList<QWidget*> backward = walk(false);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, forward) << "Shift+Tab walks the same stops backwards";
    }

    std::unique_ptr<TConfigForm> form;
    QString savedBase;
    double savedMagnification = 1;
};

} // namespace

TEST_F(SetupKeyboard, TabReachesEveryControlOfEachPageInReadingOrder)
{
    form = std::make_unique<TConfigForm>();
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TsetUpTabs* su = form->su;
    widgets::Ttabs* outer = su->tabs();
    widgets::Ttabs* inner = su->setup->tabs();

    // The option pages one after another: Ctrl+Tab from a control of a page shows the next.
    su->tabs()->setSelected(su->optTab);
    const QStringList names{"General", "Map", "Sky view", "Year clock", "Screen saver"};
    for (int i = 0; i < names.size(); ++i) {
        ASSERT_EQ(inner->selected()->index, i);
        QWidget* page = inner->selected()->page();
        checkPage(names[i], page);
        const QList<QWidget*> stops = widgets::readingOrder(page);
        ASSERT_FALSE(stops.isEmpty());
        stops.first()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(stops.first(), Qt::Key_Tab, Qt::ControlModifier);
        QCoreApplication::processEvents();
        // The focus goes into the page shown, so the next Ctrl+Tab moves the same strip on.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(inner->selected()->page()->isAncestorOf(QApplication::focusWidget()))
            << "after Ctrl+Tab the focus is on " << QApplication::focusWidget()->metaObject()->className();
        EXPECT_EQ(outer->selected(), su->optTab);
    }
    // Ctrl+Tab again and again from where the focus went: the options go round, set-up stays.
    for (int i = 0; i < names.size(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(inner->selected()->index, 0);
    EXPECT_EQ(outer->selected(), su->optTab);

    // The arrows on a check box of a page leave the pages alone.
    widgets::TcheckBox* box = nullptr;
    for (widgets::TcheckBox* b : su->setup->genP->findChildren<widgets::TcheckBox*>())
        if (!box && b->isVisible() && b->isEnabled())
            box = b;
    ASSERT_NE(box, nullptr);
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Right);
    QTest::keyClick(box, Qt::Key_Left);
    EXPECT_EQ(inner->selected()->index, 0);
    EXPECT_EQ(outer->selected(), su->optTab);
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(inner->selected()->index, 0) << "Ctrl+Tab wraps round to the first page";

    // The outer pages by the arrows on the focused outer row.
    outer->setFocus(Qt::TabFocusReason);
    QTest::keyClick(outer, Qt::Key_Right);
    ASSERT_EQ(outer->selected(), su->locTab);
    QCoreApplication::processEvents();
    // A place chosen, so that its details (the longitude and latitude among them) take part.
    TsetUpLoc* loc = su->locP;
    if (loc->locBox->count() == 0)
        loc->newBut->press();
    ASSERT_GT(loc->locBox->count(), 0);
    QTest::mouseClick(loc->locBox->viewport(), Qt::LeftButton, Qt::NoModifier,
                      loc->locBox->visualItemRect(loc->locBox->item(0)).center());
    ASSERT_TRUE(loc->longPick->isEnabled());
    checkPage(QStringLiteral("Locations"), su->locTab->page());
    QTest::keyClick(outer, Qt::Key_Right);
    ASSERT_EQ(outer->selected(), su->linguaTab);
    QCoreApplication::processEvents();
    checkPage(QStringLiteral("Language"), su->linP);
}
