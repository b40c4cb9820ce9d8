/*
 * Three choice controls: a list box that can also drop down modally, a combo box that drops its
 * own list box instead of the built-in popup, and a column of radio options. List rows are painted
 * by a delegate that hands each row to the list's ownerDraw callback or its drawItem. PopUp places
 * the list, registers it with the dismiss manager as a hidden host and runs a local event loop
 * until that host's callback sets modalFlag; pick stores the chosen text and closes the last host.
 * The combo keeps its text in ftext, shows it in deadPanel while editable, and opens and closes
 * its list through showPopup and hidePopup, with the open host held in dropHost. All three
 * controls answer the rescale event by measuring themselves again.
 */
#include "i_Edit_lists.h"
#include "i_Edit_fields.h"
#include "i_Edit_glyphs.h"
#include "i_Edit_wait.h"
#include "i_Font.h"
#include "i_base.h"
#include "i_dismiss.h"
#include "i_message.h"
#include "widgetslog.h"
#include <QApplication>
#include <QEventLoop>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace widgets {

namespace {


// A glyph of the symbol faces drawn at x, vertically centred in the row, in the pen's colour.
void drawMark(QPainter* p, const Tglyph& g, int x, const QRect& row, int points)
{
    // The painter's font is restored afterwards so the caller's text keeps its font; the mark's
    // box starts at x and is two row heights wide.
    const QFont keep = p->font();
    p->setFont(makeFont(QStringLiteral("DejaVu Sans"), points));
    p->drawText(QRect(x, row.top(), row.height() * 2, row.height()), Qt::AlignLeft | Qt::AlignVCenter, glyphSign(g));
    p->setFont(keep);
}

// Items are painted by their list (or by the combo the list drops down for).
class ItemPainter : public QStyledItemDelegate {
public:
    // Parented to the list, so it is freed with it; it keeps the list to reach its ownerDraw,
    // drawItem and itemHeight.
    explicit ItemPainter(TListBox* list) : QStyledItemDelegate(list), list(list) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The selected look comes from the view's option state for this row, not from the item.
        const bool selected = option.state & QStyle::State_Selected;
        // Saved and restored around the call so a pen, font or brush set for one row does not
        // carry over to the next.
        p->save();
        // A set ownerDraw takes over the whole row (the combo sets it on its drop-down list);
        // otherwise the list's own drawItem paints it.
        if (list->ownerDraw)
            list->ownerDraw(p, index.row(), option.rect, selected);
        else
            list->drawItem(p, index.row(), option.rect, selected);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only the height is the list's own: setItemHeight therefore governs the row height,
        // whatever the font asks for.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), list->itemHeight());
    }

private:
    TListBox* list;
};

} // namespace

// ---- TListBox ----

TListBox::TListBox(QWidget* aowner) : QListWidget(aowner)
{
    setFont(uiFont());
    fitemHeight = uiPx(16);
    // Every row goes through ItemPainter.
    setItemDelegate(new ItemPainter(this));
    setUniformItemSizes(true);
    // Scrolling per item makes the vertical bar count rows, which scrollIntoView relies on when it
    // compares the bar's value with a row index.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    scaleScrollBars(this);
    overlayFocusFrame(this);
    // A click picks only while the list is popped up; in a list placed on a page it just selects.
    connect(this, &QListWidget::itemClicked, this, [this] {
        if (popping)
            pick();
    });
}

TListBox::~TListBox()
{
    // A list freed while popped up closes its host without calling back into it, and ends its
    // modal loop; PopUp sees it gone and touches nothing of it.
    if (TDismiss* d = dis) {
        // The host's callback is cut before the host is cleared, so closing it does not reach back
        // into the list being freed.
        dis = nullptr;
        d->onDismiss = nullptr;
        if (dismissMan)
            dismissMan->clear(d);
    }
    // Ends PopUp's exec; PopUp then finds its QPointer empty and returns false.
    if (loop)
        loop->exit();
}

// The id is kept under Qt::UserRole; items are appended, so the returned row is the last.
int TListBox::add(const QString& s, int id)
{
    auto* item = new QListWidgetItem(s);
    item->setData(Qt::UserRole, id);
    addItem(item);
    return count() - 1;
}

// -1 for a row out of range.
int TListBox::getID(int index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->data(Qt::UserRole).toInt() : -1;
}

// -1 also when a current item exists but is not selected, as when the focus placed the caret
// without a choice.
int TListBox::selId() const
{
    const QListWidgetItem* it = currentItem();
    return it && it->isSelected() ? it->data(Qt::UserRole).toInt() : -1;
}

void TListBox::setAsCheckList(bool on)
{
    fcheckList = on;
    // Multi-selection makes each click toggle one item, so the selected items are the ticked ones
    // that drawItem marks.
    setSelectionMode(on ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    viewport()->update();
}

void TListBox::setVarious(bool on)
{
    fvarious = on;
    viewport()->update();
}

void TListBox::setItemHeight(int h)
{
    fitemHeight = h;
    // Makes the view ask the delegate's sizeHint again, so the new height applies to the rows
    // already there.
    doItemsLayout();
}

QString TListBox::result() const
{
    // Empty with no selected current item; pick relies on this to tell no choice from a choice.
    const QListWidgetItem* it = currentItem();
    return it && it->isSelected() ? it->text() : QString();
}

void TListBox::setResult(const QString& s)
{
    // Exact, case-sensitive match; with duplicate texts the first is taken; with none, nothing is
    // current and nothing selected.
    const QList<QListWidgetItem*> found = findItems(s, Qt::MatchExactly);
    if (found.isEmpty()) {
        clearSelection();
        setCurrentRow(-1);
        return;
    }
    setCurrentItem(found.first());
    found.first()->setSelected(true);
}

// For example 10 items of 16 px in a 1 px frame: 10 × 16 + 2 = 162.
int TListBox::NaturalHeight() const { return count() * fitemHeight + 2 * frameWidth(); }

// Widest item text in the interface font, plus padding and frames, plus a scroll bar's width when
// the list is lower than its items need.
int TListBox::NaturalWidth() const
{
    const QFontMetrics fm(uiFont());
    int w = 0;
    for (int i = 0; i < count(); ++i)
        w = qMax(w, fm.horizontalAdvance(item(i)->text()));
    w += uiPx(8) + 2 * frameWidth();
    if (height() < NaturalHeight())
        w += scrollBarExtent(this);
    return w;
}

void TListBox::scrollIntoView()
{
    const int sel = currentRow();
    // The item-height check keeps the division below from dividing by zero.
    if (sel < 0 || fitemHeight <= 0)
        return;
    QScrollBar* bar = verticalScrollBar();
    const int top = bar->value();
    // R is the number of whole rows the list shows: 100 px high, 1 px frame, 16 px rows gives 98 /
    // 16 = 6.
    const int R = (height() - 2 * frameWidth()) / fitemHeight;
    // A choice above the first row shown becomes the top row; one more than R rows below the top
    // moves the top to sel − R.
    if (sel < top)
        bar->setValue(sel);
    else if (sel - top > R)
        bar->setValue(sel - R);
}

void TListBox::drawItem(QPainter* p, int index, const QRect& box, bool selected)
{
    QListWidgetItem* it = item(index);
    if (!it)
        return;
    TColor brush = selected ? tcolour(palette().color(QPalette::Highlight)) : clWhite;
    TColor ink = selected ? tcolour(palette().color(QPalette::HighlightedText)) : clBlack;
    Tglyph mark = glyph::checkOff;
    // A check list draws ticked items green on pale green with the checked mark, others with a
    // pale blue mark on a near-white ground.
    if (fcheckList) {
        if (selected) {
            ink = 0x00A000;
            brush = 0xE6FFE6;
            mark = glyph::checkOn;
        } else {
            ink = 0xC8C8FF;
            brush = 0xF5F5FF;
        }
    }
    // Disabled greys win over every other colour; the various colour replaces the ground only in
    // an enabled list.
    if (!isEnabled()) {
        brush = selected ? clSilver : 0xDCDCDC;
        ink = selected ? 0x404040 : 0x808080;
    } else if (fvarious) {
        brush = variousColour;
    }
    p->fillRect(box, qcolour(brush));
    if (fcheckList) {
        p->setPen(qcolour(ink));
        drawMark(p, mark, box.left() + uiPx(4), box, uiFontsize());
        // In an enabled check list the text then turns black for a ticked item and dark blue for
        // the others; a disabled one keeps the grey ink.
        if (isEnabled())
            p->setPen(qcolour(selected ? clBlack : 0x0000A0));
        // The list's own font, not the symbol font the mark used.
        p->setFont(QWidget::font());
        p->drawText(box.adjusted(uiPx(24), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, it->text());
    } else {
        p->setPen(qcolour(ink));
        p->setFont(QWidget::font());
        p->drawText(box.adjusted(uiPx(4), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, it->text());
        // The post-draw callback runs only for a plain list, after the text is drawn.
        if (onPostDrawItem)
            onPostDrawItem(p, index, box, selected);
    }
}

void TListBox::defaultDraw(QPainter* p, int index, const QRect& box)
{
    // Acts once per paint, for the last row, or for -1 when the list is empty.
    if (index != count() - 1)
        return;
    const int h = viewport()->height();
    // The last row already reaches the viewport's bottom: nothing is left to fill.
    if (box.bottom() + 1 >= h)
        return;
    // An empty list fills the whole viewport from its top; otherwise the part below the last row,
    // as wide as the row: a 100 px viewport with the last row ending at 47 fills from 48, 52 px
    // high.
    const int top = index < 0 ? 0 : box.bottom() + 1;
    const QRect rest(box.left(), top, index < 0 ? viewport()->width() : box.width(), h - top);
    Tos::NullFill(p, rest);
    if (index >= 0) {
        // A dotted line marks the last row's lower edge.
        p->setPen(Tos::dottedpen(0x808080));
        p->drawLine(box.left(), box.bottom(), box.right(), box.bottom());
    }
}

void TListBox::paintEvent(QPaintEvent* e)
{
    // The rows are drawn first; the space below them is painted over the base's drawing
    // afterwards.
    QListWidget::paintEvent(e);
    QPainter p(viewport());
    if (count() == 0)
        defaultDraw(&p, -1, QRect(0, 0, viewport()->width(), 0));
    else
        defaultDraw(&p, count() - 1, visualItemRect(item(count() - 1)));
}

void TListBox::mouseReleaseEvent(QMouseEvent* e)
{
    // In a multi-selection list a right click on a ticked item unticks it; the base handler still
    // runs.
    if (e->button() == Qt::RightButton && selectionMode() == QAbstractItemView::MultiSelection) {
        if (QListWidgetItem* it = itemAt(e->position().toPoint()); it && it->isSelected())
            it->setSelected(false);
    }
    QListWidget::mouseReleaseEvent(e);
}

void TListBox::keyPressEvent(QKeyEvent* e)
{
    // Enter selects the current item and reports it as a click, so a popped-up list picks it and a
    // combo's list chooses it; the key goes no further.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentItem()) {
        currentItem()->setSelected(true);
        Q_EMIT itemClicked(currentItem());
        return;
    }
    QListWidget::keyPressEvent(e);
}

void TListBox::focusInEvent(QFocusEvent* e)
{
    // The view puts its caret on the first item as the focus comes, unselected and unseen; the
    // first Down then went on to the second. With no current item the first arrow selects the
    // first one.
    const bool noCurrent = !currentIndex().isValid();
    {
        // Signals are blocked while the base moves the caret; the caret it placed is taken away
        // again without changing the selection.
        const QSignalBlocker quiet(this);
        QListWidget::focusInEvent(e);
        if (noCurrent && currentIndex().isValid() && selectedItems().isEmpty())
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

void TListBox::keyboardSearch(const QString& search)
{
    // The letters typed go together until a pause of more than a second, as in the platform's
    // list controls: a typist who takes a moment over each letter still finds "France" by
    // "Fran" (Qt's own search starts again after 0.4 s).
    constexpr qint64 typeAheadPause = 1000;
    if (search.isEmpty()) {
        ftyped.clear();
        typedAt.invalidate();
        return;
    }
    // The search goes on only when the last letter came within the pause and a text is kept.
    const bool goOn = typedAt.isValid() && typedAt.elapsed() <= typeAheadPause && !ftyped.isEmpty();
    typedAt.start();
    ftyped = goOn ? ftyped + search : search;
    // The same letter again and again steps through the items that begin with it.
    const bool oneLetter = ftyped.count(ftyped.back()) == ftyped.size();
    const QString find = oneLetter ? QString(ftyped.back()) : ftyped;
    const int n = count();
    const int current = currentRow();
    // A new search, or a letter repeated, starts after the current item; a longer text may
    // still fit the current item.
    const int first = current < 0 ? 0 : goOn && !oneLetter ? current : current + 1;
    for (int i = 0; i < n; ++i) {
        const int row = (first + i) % n;
        if (item(row)->text().startsWith(find, Qt::CaseInsensitive)) {
            setCurrentIndex(indexFromItem(item(row)));
            scrollToItem(item(row));
            return;
        }
    }
}

void TListBox::pick()
{
    // No choice leaves fresult empty, so PopUp returns false.
    if (!result().isEmpty())
        fresult = result();
    // Closes the top host, whose callback sets modalFlag and ends PopUp's loop.
    if (dismissMan)
        dismissMan->clearLast();
}

// Drops down at most 200 px, scaled to the interface.
bool TListBox::PopUp(QWidget* c) { return PopUp(c, uiPx(200)); }

bool TListBox::PopUp(QWidget* c, int maxHeight)
{
    if (!c)
        return false;
    // The control's box in screen coordinates; a null control opens nothing.
    return PopUp(QRect(c->mapToGlobal(QPoint(0, 0)), c->size()), maxHeight);
}

bool TListBox::PopUp(const QRect& box, int maxHeight)
{
    // An empty list does not open, and an open one is not opened again inside its own loop.
    if (count() == 0 || popping)
        return false;
    // The height is set before the width because NaturalWidth adds a scroll bar only when the list
    // is lower than its items need.
    resize(width(), qMin(maxHeight, NaturalHeight()));
    resize(NaturalWidth(), height());
    if (!dismissMan)
        dismissMan = new TdismissMan();
    const QRect scr = screenRect();
    const int w = width(), h = height();
    const int boxRight = box.x() + box.width(), boxBottom = box.y() + box.height();
    // Opens at the box's left unless it would pass the screen's right, then right-aligned with the
    // box: screen 1920 wide, box at 1850 and 60 wide, list 150 wide gives 1910 − 150 = 1760.
    int left = box.x() + w >= scr.width() ? boxRight - w : box.x();
    if (left < 0)
        left = 0;
    // Below the box unless it would pass the screen's bottom, then above it.
    const int top = boxBottom + h < scr.height() ? boxBottom : box.y() - h;
    move(left, top);
    QEventLoop modal;
    QPointer<TListBox> self(this);
    popping = true;
    // The destructor and the host's callback end the run through this pointer.
    loop = &modal;
    // The callback holds a QPointer because the list may be freed before its host closes;
    // modalFlag 2 means closed.
    dis = dismissMan->newHidden(this, [self](QObject*) {
        if (!self)
            return;
        self->modalFlag = 2;
        self->dis = nullptr;
        if (self->loop)
            self->loop->exit();
    });
    dis->UpdateSize();
    modalFlag = 0;
    // Cleared so only a pick during this run counts.
    fresult.clear();
    scrollIntoView();
    while (modalFlag == 0) {
        modal.exec();
        // The list may have been freed inside the loop (its owner went away).
        if (!self)
            return false;
        if (modalFlag == 0) {
            // The loop was ended from outside: the application is quitting.
            qCInfo(lcWidgets) << "list pop-up ended by the application's end";
            modalFlag = 2;
            if (dis && dismissMan)
                dismissMan->clear(dis);
        }
    }
    // Reset so a later PopUp can run; true only when pick stored a text.
    loop = nullptr;
    popping = false;
    dis = nullptr;
    return !fresult.isEmpty();
}

// ---- TcomboBox ----

TcomboBox::TcomboBox(QWidget* aowner) : QComboBox(aowner)
{
    // The combo's own font is the nine-point size the os object gives, or nine points without it.
    setFont(uiFont(os ? os->ArialFontSize(9) : 9));
    fitemHeight = uiPx(16);
    // One row high plus four pixels for the frame.
    resize(width(), fitemHeight + 4);
    downBut = new Tbutton(this);
    downBut->option = 6;
    downBut->widthLimit = 0.6;
    // The button's click goes through clickRule, which may swallow one click after a close (see
    // its tag).
    downBut->onClick = [this](QObject*) { clickRule(downBut); };
    downBut->setFocusPolicy(Qt::NoFocus);   // part of the combo, which takes the focus itself
    downBut->show();
    // A label over the text area, shown only while the combo is editable (layout), carrying ftext
    // after one blank.
    deadPanel = new QLabel(this);
    deadPanel->setFont(uiFont());
    deadPanel->setAutoFillBackground(true);
    QPalette pal = deadPanel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    deadPanel->setPalette(pal);
    deadPanel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The filter turns a left release on the panel into clickRule.
    deadPanel->installEventFilter(this);
    deadPanel->hide();
    // A choice made through the base combo's own handling, such as the keys, reaches itemPicked
    // through clickRule.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] { clickRule(this); });
    // Tab and a click focus it; a turn of the wheel passing over it does not.
    setFocusPolicy(Qt::StrongFocus);
    layout();
    // A control made with an owner shows with it, also on an owner that is already shown.
    if (aowner)
        setVisible(true);
}

TcomboBox::~TcomboBox()
{
    // An open list closes without calling back into the combo being freed.
    if (dropHost)
        dropHost->onDismiss = nullptr;
    // Clears any open host; the list has no parent, so it is freed here.
    hidePopup();
    delete flist;
}

int TcomboBox::scrollWidth() const { return scrollBarExtent(this); }

int TcomboBox::add(const QString& s, int id)
{
    // A new combo has no choice until one is made; the first item does not choose itself.
    const int before = currentIndex();
    addItem(s, id);
    // The base combo would make the first item added the current one; the combo is put back to no
    // choice.
    if (before < 0)
        setCurrentIndex(-1);
    // A cumulative combo keeps its items sorted, so the new item's row is searched by text and id:
    // adding "A" to "B", "C" returns 0.
    if (fcumulative) {
        model()->sort(0);
        for (int i = 0; i < count(); ++i)
            if (itemText(i) == s && itemData(i).toInt() == id)
                return i;
    }
    return count() - 1;
}

// -1 for any index out of range, including -1 for no choice.
int TcomboBox::getID(int index) const { return index >= 0 && index < count() ? itemData(index).toInt() : -1; }

int TcomboBox::selId() const { return getID(currentIndex()); }

void TcomboBox::setSelId(int id)
{
    // An id not found leaves the choice as it is.
    const int i = findData(id);
    if (i >= 0)
        setCurrentIndex(i);
}

QString TcomboBox::text() const
{
    // An editable combo reports the text as typed, which need not be an item.
    if (feditable)
        return ftext;
    return currentIndex() >= 0 ? itemText(currentIndex()) : QString();
}

void TcomboBox::setText(const QString& s)
{
    ftext = s;
    deadPanel->setText(QLatin1Char(' ') + s);
    if (feditable) {
        hidePopup();
        // Editable: the current item becomes the exact match, or none (-1) when the text is no
        // item.
        setCurrentIndex(findText(s, Qt::MatchExactly));
        if (editBox)
            editBox->setText(s);
        layout();
    } else {
        // A text equal to an item leaves the selection where it is (no item selected: the
        // combo shows the text); any other text takes the first item.
        if (findText(s, Qt::MatchExactly) < 0) {
            if (count() > 0) {
                ftext = itemText(0);
                setCurrentIndex(0);
            } else {
                ftext.clear();
            }
        }
    }
    update();
}

void TcomboBox::setVarious(bool on)
{
    fvarious = on;
    // The choice is cleared and a label reading "Various" covers the text area; it is made once
    // and its clicks open the list.
    if (on) {
        setCurrentIndex(-1);
        if (!varPanel) {
            varPanel = new QLabel(this);
            varPanel->setFont(uiFont());
            varPanel->setAutoFillBackground(true);
            QPalette pal = varPanel->palette();
            pal.setColor(QPalette::Window, qcolour(variousColour));
            pal.setColor(QPalette::WindowText, qcolour(0x000080));
            varPanel->setPalette(pal);
            varPanel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            varPanel->setText(QStringLiteral("  ") + (os ? os->wd(QStringLiteral("general"), QStringLiteral("Various"))
                                                         : QStringLiteral("Various")));
            varPanel->installEventFilter(this);
            varPanel->show();
        }
    } else {
        // Off, or a later choice through itemPicked, deletes the label.
        delete varPanel;
        varPanel = nullptr;
    }
    layout();
    update();
}

void TcomboBox::setEditable(bool on)
{
    feditable = on;
    // The editor is made once and stays when editing is turned off; it is hidden until dropDown
    // shows it over the text area.
    if (on && !editBox) {
        editBox = new TeditPlus(this);
        editBox->edit->onChange = [this](QObject*) { clickRule(editBox->edit); };
        editBox->onFinish = [this](QObject*) { finishEdit(); };
        editBox->onCharPickClose = [this](QObject* s) { closeUp(s); };
        editBox->edit->setTextColour(ffontColour);
        editBox->hide();
    }
    layout();
}

void TcomboBox::setCumulative(bool on)
{
    fcumulative = on;
    // Sorts the items already there as well, by their text.
    if (on)
        model()->sort(0);
}

void TcomboBox::setEnabled(bool on)
{
    fenabled = on;
    QComboBox::setEnabled(on);
    if (editBox)
        editBox->setEnabled(on);
    update();
}

void TcomboBox::setFontColour(TColor c)
{
    ffontColour = c;
    QPalette pal = deadPanel->palette();
    pal.setColor(QPalette::WindowText, qcolour(c));
    deadPanel->setPalette(pal);
    if (editBox)
        editBox->edit->setTextColour(c);
    update();
}

void TcomboBox::setItemHeight(int h)
{
    fitemHeight = h;
    if (flist)
        flist->setItemHeight(h);
}

void TcomboBox::rescale()
{
    // the fonts as made, at the new magnification
    setFont(uiFont(os ? os->ArialFontSize(9) : 9));
    deadPanel->setFont(uiFont());
    if (varPanel)
        varPanel->setFont(uiFont());
    setItemHeight(uiPx(16));
    resize(width(), uiPx(16) + 4);
}

void TcomboBox::layout()
{
    // The text area leaves V + 4 px on the right for the button: 120 px wide with V 17 gives text
    // 99 wide and the button at 99, 19 wide.
    const int V = scrollWidth();
    const QRect text(1, 1, width() - V - 4, height() - 3);
    if (varPanel)
        varPanel->setGeometry(text);
    deadPanel->setGeometry(text);
    deadPanel->setVisible(feditable);
    downBut->setGeometry(width() - V - 4, 1, V + 2, height() - 3);
}

void TcomboBox::resizeEvent(QResizeEvent* e)
{
    QComboBox::resizeEvent(e);
    layout();
}

void TcomboBox::mousePressEvent(QMouseEvent* e)
{
    // A click on the text opens the list on its release, as one on the drop-down button does:
    // opened on the press, the release of the same click would close it again.
    if (e->button() == Qt::LeftButton) {
        e->accept();
        return;
    }
    QComboBox::mousePressEvent(e);
}

void TcomboBox::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        e->accept();
        // A release dragged off the control does nothing.
        if (rect().contains(e->position().toPoint()))
            openOrClose();
        return;
    }
    QComboBox::mouseReleaseEvent(e);
}

void TcomboBox::openOrClose()
{
    if (droppedDown())
        hidePopup();
    else
        showPopup();
}

void TcomboBox::clickRule(QObject* sender)
{
    if (sender == downBut) {
        // Tag 1 is set by closeUp when a click over the button closed the list; the button's click
        // that follows is swallowed once instead of opening it again.
        if (tagOf(downBut) == 1) {
            setTag(downBut, 0);
            return;
        }
        openOrClose();
    } else if (varPanel && sender == varPanel) {
        openOrClose();
    } else if (editBox && sender == editBox->edit) {
        ftext = editBox->edit->text();
        deadPanel->setText(QLatin1Char(' ') + ftext);
        if (onTextEdit)
            onTextEdit(this);
    } else if (sender == deadPanel) {
        // In an editable combo a click on the text only opens the list; it never closes it.
        if (feditable) {
            if (!droppedDown())
                showPopup();
        } else {
            openOrClose();
        }
    } else if (sender == this) {
        itemPicked();
    }
}

void TcomboBox::itemPicked()
{
    // A choice ends the various state and brings ftext, the editor and the panel in line with the
    // chosen item before onClick.
    fvarious = false;
    delete varPanel;
    varPanel = nullptr;
    ftext = currentIndex() >= 0 ? itemText(currentIndex()) : QString();
    if (editBox)
        editBox->setText(ftext);
    deadPanel->setText(QLatin1Char(' ') + ftext);
    update();
    if (onClick)
        onClick(this);
}

void TcomboBox::dropDown()
{
    // The owner may refill the items here, before showPopup copies them into the list.
    if (onPopulate)
        onPopulate(this);
    if (feditable && editBox) {
        editBox->setGeometry(0, 0, width() - scrollWidth() - 4, uiPx(20));
        editBox->setText(ftext);
        editBox->show();
        editBox->raise();
        editBox->edit->setFocus();
    }
}

void TcomboBox::showPopup()
{
    // Replaces the base combo's popup; a disabled combo does not open.
    if (droppedDown() || !fenabled)
        return;
    dropDown();
    if (!flist) {
        // Made once, without a parent, so it is a window of its own; the combo's drawItem paints
        // its rows.
        flist = new TListBox(nullptr);
        flist->ownerDraw = [this](QPainter* p, int index, const QRect& box, bool selected) {
            drawItem(p, index, box, selected);
        };
        flist->installEventFilter(this);
        connect(flist, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
            // Clicks arriving after the list has closed are ignored.
            if (!it || !droppedDown())
                return;
            const int row = flist->row(it);
            setCurrentIndex(row);
            hidePopup();
            clickRule(this);
        });
    }
    // Rebuilt on each opening from the combo's current items and height.
    flist->clear();
    for (int i = 0; i < count(); ++i)
        flist->add(itemText(i), itemData(i).toInt());
    flist->setItemHeight(fitemHeight);
    flist->setFont(font());
    if (currentIndex() >= 0) {
        flist->setCurrentRow(currentIndex());
        flist->item(currentIndex())->setSelected(true);
    }
    // Between one row and maxVisibleItems: 30 items, a maximum of 10, 16 px rows and a 1 px frame
    // give 162 px.
    const int rows = qMax(1, qMin(count(), maxVisibleItems()));
    flist->resize(width(), rows * fitemHeight + 2 * flist->frameWidth());
    const QPoint below = mapToGlobal(QPoint(0, height()));
    const QRect scr = screenRect();
    int top = below.y();
    // Opens above the combo when the list would come within 4 px of the screen's bottom.
    if (top + flist->height() + 4 > scr.bottom())
        top = mapToGlobal(QPoint(0, 0)).y() - flist->height() - 4;
    flist->move(below.x() - 2, top);
    if (!dismissMan)
        dismissMan = new TdismissMan();
    // dropHost is cleared before closeUp, so hidePopup called from there finds no host to clear
    // again.
    TDismiss* d = dismissMan->newHidden(flist, [this](QObject* s) {
        dropHost = nullptr;
        closeUp(s);
    });
    dropHost = d;
    d->UpdateSize();
    flist->scrollIntoView();
    if (feditable && editBox) {
        // Typing goes on in the editor while the list is open.
        d->allowed.push_back(editBox);
        window()->activateWindow();
        editBox->edit->setFocus();
    }
}

void TcomboBox::hidePopup()
{
    QPointer<TDismiss> d = dropHost;
    // Taken before clearing, so a call reached from inside the clear sees no open host.
    dropHost = nullptr;
    if (d && dismissMan)
        dismissMan->clear(d);
}

void TcomboBox::closeUp(QObject* sender)
{
    if (feditable) {
        setTag(downBut, 0);
        const bool overEditor = editBox && editBox->isVisible() && editBox->rect().contains(editBox->mapFromGlobal(QCursor::pos()));
        // The list closed under a click on the editor: editing goes on and onCloseUp is not
        // called.
        if (overEditor)
            return;
        // The chosen item's text, or with none the editor's text, or ftext without an editor.
        setText(currentIndex() >= 0 ? itemText(currentIndex()) : editBox ? editBox->edit->text() : ftext);
        if (editBox)
            editBox->hide();
        // The combo keeps the focus after a choice: the keys go on from it, its frame shows.
        setFocus(Qt::OtherFocusReason);
        const bool overButton = downBut->rect().contains(downBut->mapFromGlobal(QCursor::pos()));
        // The mark is set only when the sender is neither a dismiss host nor the dismiss manager.
        if (overButton && !dynamic_cast<TDismiss*>(sender) && sender != dismissMan)
            setTag(downBut, 1);
    } else {
        setFocus(Qt::OtherFocusReason);
    }
    if (onCloseUp)
        onCloseUp(this);
}

void TcomboBox::finishEdit()
{
    if (!editBox)
        return;
    const QString typed = editBox->edit->text();
    // The typed text is taken before the owner hears of the finish; the editor hides and the list
    // closes after.
    setText(typed);
    if (onFinishEdit)
        onFinishEdit(this);
    editBox->hide();
    if (QWidget* p = parentWidget())
        p->setFocus();
    hidePopup();
    // A cumulative combo keeps a new typed text as an item with id 0 and selects it.
    if (fcumulative && !typed.isEmpty() && findText(typed, Qt::MatchExactly) < 0) {
        setCurrentIndex(add(typed, 0));
        ftext = typed;
    }
    setTag(downBut, 0);
    if (onChange)
        onChange(this);
}

void TcomboBox::AbandonEdit()
{
    // Only while the editor has the focus; ftext keeps what clickRule last took from it.
    if (!editBox || !editBox->edit->hasFocus())
        return;
    editBox->hide();
    if (QWidget* p = parentWidget())
        p->setFocus();
    hidePopup();
    setTag(downBut, 0);
}

int TcomboBox::addText()
{
    const QString t = editBox ? editBox->edit->text() : ftext;
    setText(t);
    if (editBox)
        editBox->hide();
    if (QWidget* p = parentWidget())
        p->setFocus();
    hidePopup();
    // Returns the text's row, adding it with id 0 when it is no item yet.
    int i = findText(t, Qt::MatchExactly);
    if (i < 0)
        i = add(t, 0);
    setCurrentIndex(i);
    return i;
}

void TcomboBox::wheelEvent(QWheelEvent* e)
{
    // A closed combo leaves its value alone when the wheel turns over it.
    if (!droppedDown() || !isVisible()) {
        e->ignore();
        return;
    }
    QComboBox::wheelEvent(e);
}

bool TcomboBox::eventFilter(QObject* watched, QEvent* e)
{
    if (flist && watched == flist && e->type() == QEvent::KeyPress) {
        // Tab leaves the open list without a choice and moves on from the combo.
        auto* k = static_cast<QKeyEvent*>(e);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (tab && droppedDown() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // hidePopup runs the owner's callbacks, which may free the combo.
            QPointer<TcomboBox> self(this);
            // A copy of the key, sent to the combo so Tab moves the focus on from it.
            QKeyEvent again(QEvent::KeyPress, k->key(), k->modifiers());
            hidePopup();
            if (!self)
                return true;
            setFocus(Qt::TabFocusReason);
            QCoreApplication::sendEvent(this, &again);
            return true;
        }
    }
    // The panels swallow presses and double clicks so the combo under them does not open on the
    // press.
    const bool panel = watched == deadPanel || (varPanel && watched == varPanel);
    if (panel && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick))
        return true;   // the release is the panel's click; the combo underneath does not open on the press
    if (panel && e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        clickRule(watched);
        return true;
    }
    return QComboBox::eventFilter(watched, e);
}

void TcomboBox::drawItem(QPainter* p, int index, const QRect& box, bool selected)
{
    TColor brush = selected ? tcolour(palette().color(QPalette::Highlight)) : clWhite;
    TColor font = selected ? tcolour(palette().color(QPalette::HighlightedText)) : ffontColour;
    if (!isEnabled()) {
        brush = 0xDCDCDC;
        font = 0x808080;
    }
    p->fillRect(box, qcolour(brush));
    p->setPen(qcolour(font));
    p->setFont(uiFont());
    // An index out of range draws ftext: the typed text, or empty.
    const QString s = index >= 0 && index < count() ? itemText(index) : ftext;
    p->drawText(box.adjusted(uiPx(4), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, s);
}

void TcomboBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The whole control is painted here; the base combo's own drawing is not used.
    p.fillRect(rect(), qcolour(isEnabled() ? clWhite : TColor(0xDCDCDC)));
    // Red frame while focused, grey otherwise.
    p.setPen(qcolour(hasFocus() ? TColor(0xFF0000) : TColor(0x808080)));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect text(1, 1, width() - scrollWidth() - 4, height() - 2);
    drawItem(&p, currentIndex(), text, false);
}

// ---- ToptionBox ----

ToptionBox::ToptionBox(QWidget* aowner) : TCustomControl(aowner)
{
    // Background from the os object's second level colour, white without it.
    colour = os ? os->levelcolour(2) : clWhite;
    fh = uiPx(15);
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    trackFocusFrame(this);
}

QFont ToptionBox::textFont() const { return uiFont(); }

int ToptionBox::add(const QString& s, int id)
{
    flist << s;
    ids << id;
    const int w = QFontMetrics(textFont()).horizontalAdvance(s);
    if (w > fw) {
        fw = w;
        // As wide as the widest text plus 20 px for the mark and margin.
        resize(uiPx(20) + fw, height());
    }
    // 4 px above and below the rows: 3 options of 15 px give 53.
    resize(width(), count() * fh + uiPx(8));
    update();
    return count() - 1;
}

void ToptionBox::setItemIndex(int i)
{
    findex = i;
    update();
}

// One pixel less than the height add gives.
int ToptionBox::NaturalHeight() const { return count() * fh + uiPx(8) - 1; }

void ToptionBox::rescale()
{
    // Row height follows the font size; fw is measured again, but the control is not resized here.
    fh = uiPx(2) + uiFontsize();
    fw = 0;
    const QFontMetrics fm(textFont());
    for (const QString& s : flist)
        fw = qMax(fw, fm.horizontalAdvance(s));
    update();
}

void ToptionBox::setHover(int row)
{
    if (row == fover)
        return;
    fover = row;
    update();
}

void ToptionBox::mouseMoveEvent(QMouseEvent* e)
{
    const int y = e->position().toPoint().y();
    const QRect area = rect().adjusted(0, uiPx(4), 0, -uiPx(4));
    if (area.contains(e->position().toPoint()) && fh > 0) {
        // Rows start 4 px down: y 35 with 15 px rows gives (35 − 4) / 15 = 2; a row past the last
        // gives -1.
        const int row = (y - uiPx(4)) / fh;
        setHover(row < count() ? row : -1);
    } else {
        setHover(-1);
    }
}

void ToptionBox::mouseReleaseEvent(QMouseEvent* e)
{
    mouseMoveEvent(e);
    // Takes the hovered row, or -1 off the rows, which clears the choice; onClick is called even
    // when nothing changed.
    findex = fover;
    update();
    if (onClick)
        onClick(this);
}

void ToptionBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    mouseMoveEvent(e);
    // A double click reports only when it is on a row.
    if (onDoubleClick && fover >= 0) {
        findex = fover;
        update();
        onDoubleClick(this);
    }
}

void ToptionBox::keyPressEvent(QKeyEvent* e)
{
    // The arrows move the choice to the option above or below, as a click on it would.
    int step = 0;
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Left)
        step = -1;
    else if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Right)
        step = 1;
    if (step == 0 || count() == 0) {
        TCustomControl::keyPressEvent(e);
        return;
    }
    // With no choice Down takes the first option and Up the last; at either end nothing moves and
    // onClick is not called.
    const int to = findex < 0 ? (step > 0 ? 0 : count() - 1) : std::clamp(findex + step, 0, count() - 1);
    if (to == findex)
        return;
    findex = to;
    update();
    if (onClick)
        onClick(this);
}

void ToptionBox::leaveEvent(QEvent* e)
{
    setHover(-1);
    TCustomControl::leaveEvent(e);
}

void ToptionBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), qcolour(colour));
    if (withBorder) {
        p.setPen(Tos::dottedpen(clSilver));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    const bool on = isEnabled();
    const int top = uiPx(4);
    // The chosen row gets a ground faded from the background towards white.
    if (findex >= 0 && findex < count())
        p.fillRect(QRect(QPoint(1, top + findex * fh + 1), QPoint(width() - 2, top + (findex + 1) * fh - 2)),
                   qcolour(Tos::FadeColour(colour, clWhite, 70)));
    p.setFont(textFont());
    for (int i = 0; i < count(); ++i) {
        const QRect row(0, top + i * fh, width(), fh);
        TColor c = clBlack;
        if (!on)
            c = clSilver;
        else if (i == findex)
            c = 0x00A000;
        else if (i == fover)
            c = 0xFF0000;
        p.setPen(qcolour(c));
        drawMark(&p, i == findex ? glyph::radioOn : glyph::radioOff, uiPx(4), row, uiFontsize());
        const QString& s = flist.at(i);
        // The text from the first '[' is drawn red when enabled: "Metres [m]" draws "Metres " in
        // the row's colour, then "[m]" in red.
        const qsizetype bracket = s.indexOf(QLatin1Char('['));
        const QRect textBox = row.adjusted(uiPx(16), 0, 0, 0);
        if (bracket < 0) {
            p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, s);
        } else {
            const QString head = s.left(bracket);
            p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, head);
            if (on)
                p.setPen(qcolour(0xFF0000));
            p.drawText(textBox.adjusted(p.fontMetrics().horizontalAdvance(head), 0, 0, 0),
                       Qt::AlignLeft | Qt::AlignVCenter, s.mid(bracket));
        }
    }
    if (showsFocusFrame(this))
        drawFocusFrame(p, rect());
}

bool TListBox::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress && popping) {
        // Tab does not stay in a popped-up list (the widget would keep it, being alone in its
        // window): the list closes without a choice and the key goes on to the control that has
        // the focus again, which moves on from there.
        auto* k = static_cast<QKeyEvent*>(e);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const int key = k->key();
            const Qt::KeyboardModifiers mods = k->modifiers();
            // The list is closed first; the key then goes to the control the dismiss manager
            // reports as having the focus.
            if (dis && dismissMan)
                dismissMan->clear(dis);
            // The list itself does not get the key back.
            if (QWidget* f = dismissMan ? dismissMan->handedFocus() : nullptr; f && f != this) {
                QKeyEvent again(QEvent::KeyPress, key, mods);
                QCoreApplication::sendEvent(f, &again);
            }
            return true;
        }
    }
    // The interface magnification changed: the control measures itself again.
    if (e->type() == QEvent::Type(rescaleEventType)) {
        // The event is taken here and not passed to the base.
        setFont(uiFont());
        setItemHeight(uiPx(16));
        return true;
    }
    return QListWidget::event(e);
}

bool ToptionBox::event(QEvent* e)
{
    // The interface magnification changed: the control measures itself again.
    if (e->type() == QEvent::Type(rescaleEventType)) {
        rescale();
        return true;
    }
    return TCustomControl::event(e);
}

bool TcomboBox::event(QEvent* e)
{
    // The interface magnification changed: the control measures itself again.
    if (e->type() == QEvent::Type(rescaleEventType)) {
        rescale();
        return true;
    }
    return QComboBox::event(e);
}

} // namespace widgets
