/*
 * Shows a grid of the characters a font can draw and puts a picked one into a text field, or hands
 * back a single character. coverage scans the font for drawable characters, setFont fills the list
 * `a` with them and sizes the scroll range, and drawGrid and drawStrip paint two off-screen images
 * that paintEvent copies onto the control. show attaches the map to a field: it takes over the
 * field's change reporting and watches its events until close gives them back. Mouse releases go
 * to stripClick for caret moves and edit actions, or to gridClick for a character.
 */
#include "i_Edit_charpick.h"
#include "i_Edit_fields.h"
#include "i_Edit_glyphs.h"
#include "i_Font.h"
#include "i_base.h"
#include "i_dismiss.h"
#include "widgetslog.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace widgets {

TcharPick* charPick = nullptr;

// The global is cleared before the delete, so the destructor's own check finds nothing left to
// reset.
void finalizeCharPick()
{
    TcharPick* p = charPick;
    charPick = nullptr;
    delete p;
}

namespace {


// Leaves out C0 controls, DEL and the C1 controls, and UTF-16 surrogate code units, which draw
// nothing on their own.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c < 0xE000); }

} // namespace

// Only the Basic Multilingual Plane is scanned, so every listed character fits in one QChar. A
// font that cannot be opened gives an empty list.
QList<char32_t> TcharPick::coverage(const QString& family)
{
    QList<char32_t> r;
    QFont f(family);
    f.setPixelSize(100);
    const QRawFont raw = QRawFont::fromFont(f);
    if (!raw.isValid())
        return r;
    for (char32_t c = 0; c < 0x10000; ++c)
        if (!isControl(c) && raw.supportsCharacter(c))
            r.push_back(c);
    return r;
}

// The starting size fits 16 columns plus the scroll bar, and the strip plus 8 rows.
TcharPick::TcharPick(QWidget* aowner) : TCustomControl(aowner)
{
    scroll = new QScrollBar(Qt::Vertical, this);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFixedWidth(uiPx(style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
    scroll->show();
    connect(scroll, &QScrollBar::valueChanged, this, [this](int v) { scrolled(v); });
    colwidth = uiPx(24);
    rowheight = uiPx(30);
    resize(16 * colwidth + scroll->width(), uiPx(20) + 8 * rowheight);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

TcharPick::~TcharPick()
{
    if (charPick == this)
        charPick = nullptr;
    // Gone while serving a field: the field's own events come back.
    close();
}

// In single-character mode there is no strip, and the grid starts at the top.
int TcharPick::stripHeight() const { return singlechar ? 0 : uiPx(20); }

// Counts only whole rows. For example, a height of 260 with a strip of 20 and rows of 30 gives 240
// / 30 = 8.
int TcharPick::visibleRows() const
{
    const int h = height() - stripHeight();
    return rowheight > 0 ? h / rowheight : 0;
}

// Re-choosing the same font is skipped only while the list is filled, so a font that gave nothing
// is scanned again.
void TcharPick::setFont(const QString& name)
{
    if (name == ffont && !a.isEmpty())
        return;
    ffont = name;
    a = coverage(name);
    if (a.isEmpty()) {
        qCInfo(lcWidgets) << "character map: no characters found in" << name << "- showing those of Arial";
        a = coverage(QStringLiteral("Arial"));
    }
    // Rounds up to whole rows of 16. For example, 100 characters give 7 rows.
    rows = static_cast<int>((a.size() + 15) / 16);
    setupScroll();
    drawGrid();
}

// The signal blocker keeps setValue(0) from reaching scrolled, which would redraw and take the
// focus. start is reset here by hand instead. When all rows fit, the range is 0 and the bar is
// disabled.
void TcharPick::setupScroll()
{
    const int vis = visibleRows();
    const QSignalBlocker block(scroll);
    scroll->setEnabled(vis < rows);
    scroll->setRange(0, qMax(0, rows - vis));
    scroll->setPageStep(qMax(1, vis));
    scroll->setValue(0);
    start = 0;
}

void TcharPick::layout()
{
    const int sh = stripHeight();
    scroll->setGeometry(width() - scroll->width(), sh, scroll->width(), height() - sh);
    setupScroll();
    drawStrip();
    drawGrid();
}

void TcharPick::resizeEvent(QResizeEvent* e)
{
    TCustomControl::resizeEvent(e);
    layout();
}

bool TcharPick::available(int action) const
{
    if (singlechar || !edit)
        return false;
    int caret = 0;
    bool selection = false;
    if (auto* m = qobject_cast<QPlainTextEdit*>(edit.data())) {
        caret = m->textCursor().position();
        selection = m->textCursor().hasSelection();
    } else if (auto* l = qobject_cast<QLineEdit*>(edit.data())) {
        caret = l->cursorPosition();
        selection = l->hasSelectedText();
    }
    switch (action) {
    case 0:
        return caret > 0;
    case 1:
    case 2:
    case 3:
        return selection;
    case 4:
        return !QGuiApplication::clipboard()->text().isEmpty();
    default:
        return false;
    }
}

// The strip holds n sign buttons, each h pixels square, that move the caret. The memo gets 2 more
// than the line edit, for the line above and below. The rest of the width is shared by the five
// edit actions. For example, a width of 420, h of 20 and n of 4 give x0 = 80 and step = 68.
// stripClick uses the same x0 and step to find what was clicked.
void TcharPick::drawStrip()
{
    const int h = uiPx(20);
    if (singlechar || width() <= 0) {
        topbm = QImage();
        return;
    }
    topbm = QImage(width(), h, QImage::Format_RGB32);
    topbm.fill(qcolour(0xFFF0E6));
    QPainter p(&topbm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, width() - 1, h - 1);
    const int n = multiline ? 6 : 4;
    static const char signs[] = {'9', '3', '4', ':', '5', '6'};
    p.setFont(makeFont(QStringLiteral("DejaVu Sans"), os ? os->ArialFontSize(12) * 0.75 : 9));
    for (int k = 0; k < n; ++k) {
        const QRect b(k * h, 0, h, h);
        p.drawText(b, Qt::AlignCenter, glyphSign({Tface::webdings, signs[k]}));
        p.drawLine(b.right(), 0, b.right(), h - 1);
    }
    x0 = n * h;
    step = qMax(1, (width() - x0) / 5);
    p.setFont(uiFont());
    static const char* const captions[] = {"Back", "Delete", "Cut", "Copy", "Paste"};
    for (int i = 0; i < 5; ++i) {
        // enable records each action's availability at drawing time, and unavailable captions are
        // drawn in silver.
        enable[i] = available(i);
        const QRect b(x0 + i * step, 0, step, h);
        p.setPen(enable[i] ? Qt::black : qcolour(clSilver));
        const QString c = os ? os->wd(QStringLiteral("styles"), QString::fromLatin1(captions[i]))
                             : QString::fromLatin1(captions[i]);
        p.drawText(b, Qt::AlignCenter, c);
        p.setPen(Qt::black);
        if (i > 0)
            p.drawLine(b.left(), 0, b.left(), h - 1);
    }
    update();
}

// Each character is drawn at twice the cell size, then scaled down smoothly into its cell. Cells
// past the end of the list stay white, but the grid lines still cover the whole area. The final
// drawStrip refreshes the action buttons.
void TcharPick::drawGrid()
{
    const int gw = width() - scroll->width();
    const int gh = height() - stripHeight();
    if (gw <= 0 || gh <= 0)
        return;
    bm = QImage(gw, gh, QImage::Format_RGB32);
    bm.fill(Qt::white);
    QPainter p(&bm);
    QImage cell(2 * colwidth, 2 * rowheight, QImage::Format_RGB32);
    QFont f(ffont);
    f.setPointSize(qMax(1, os ? os->fontsize(30.0) : 30));
    for (int r = 0; r * rowheight < gh; ++r) {
        for (int c = 0; c < cols; ++c) {
            // start counts characters, not rows: scrolled sets it to 16 per scrolled row.
            const qsizetype i = start + r * cols + c;
            if (i >= a.size())
                break;
            cell.fill(qcolour(0xF0FAFA));
            {
                QPainter cp(&cell);
                cp.setRenderHint(QPainter::TextAntialiasing);
                cp.setFont(f);
                cp.setPen(Qt::black);
                const char32_t code = a.at(i);
                cp.drawText(cell.rect(), Qt::AlignCenter, QString::fromUcs4(&code, 1));
            }
            p.drawImage(QRect(c * colwidth, r * rowheight, colwidth, rowheight),
                        cell.scaled(colwidth, rowheight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
    }
    p.setPen(Qt::black);
    for (int x = colwidth; x < gw; x += colwidth)
        p.drawLine(x, 0, x, gh - 1);
    for (int y = rowheight; y < gh; y += rowheight)
        p.drawLine(0, y, gw - 1, y);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, gw - 1, gh - 1);
    p.end();
    drawStrip();
}

void TcharPick::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!singlechar && !topbm.isNull())
        p.drawImage(0, 0, topbm);
    if (!bm.isNull())
        p.drawImage(0, stripHeight(), bm);
}

void TcharPick::scrolled(int value)
{
    // A scroll moves the grid and then hands the focus back to the field, so typing goes on there.
    start = 16 * qBound(0, value, scroll->maximum());
    drawGrid();
    focusEdit();
}

void TcharPick::wheelEvent(QWheelEvent* e)
{
    if (!isVisible())
        return;
    // Each wheel notch moves one row whatever the size of its delta. setValue is not blocked here,
    // so scrolled redraws the grid.
    const int v = scroll->value() + (e->angleDelta().y() < 0 ? 1 : -1);
    scroll->setValue(qBound(0, v, scroll->maximum()));
    e->accept();
}

// The field's window is activated first, because the map lives in a separate host window.
void TcharPick::focusEdit()
{
    if (!edit)
        return;
    edit->window()->activateWindow();
    edit->setFocus();
}

// Any earlier session is closed first, so its field gets its events back before the new field is
// taken. A Tedit's onChange is saved and replaced by a strip refresh. blockedMemo is true only
// when this call did the blocking, so close unblocks only what was blocked here.
void TcharPick::show(QWidget* field)
{
    close();
    edit = field;
    multiline = qobject_cast<QPlainTextEdit*>(field) != nullptr;
    if (auto* e = qobject_cast<Tedit*>(field)) {
        saved = e->onChange;
        e->onChange = [this](QObject*) { drawStrip(); };
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(field)) {
        // The memo's own change event is held back while the map serves it.
        blockedMemo = !m->signalsBlocked();
        m->blockSignals(true);
    }
    if (field)
        field->installEventFilter(this);

    // Height is reset to 8 rows plus the strip. In single-character mode the strip is 0, because
    // getchar sets singlechar before calling show.
    resize(width(), 8 * rowheight + stripHeight());
    if (!dismissMan)
        dismissMan = new TdismissMan();
    const QRect scr = screenRect();
    QPoint at(0, 0);
    int fw = 0, fh = 0;
    if (field) {
        at = field->mapToGlobal(QPoint(0, field->height()));
        fw = field->width();
        fh = field->height();
    }
    // The map sits below the field, aligned to its left edge. If it would pass the screen's width,
    // it is aligned to the field's right edge instead, and it never goes left of 0. If it would
    // pass the screen's height, it goes above the field.
    int left = at.x() + width() <= scr.width() ? at.x() : at.x() + fw - width();
    if (left < 0)
        left = 0;
    const int top = at.y() + height() <= scr.height() ? at.y() : at.y() - fh - height();
    move(left, top);
    // The map is shown through a hidden host from the dismiss manager, whose dismissal closes the
    // map. The field is added to the host's allowed list.
    dis = dismissMan->newHidden(this, [this](QObject*) { close(); });
    dis->setWindowTitle(os ? os->wd(QStringLiteral("style"), QStringLiteral("Pick character"))
                           : QStringLiteral("Pick character"));
    dis->UpdateSize();
    if (field)
        dis->allowed.push_back(field);
    drawStrip();
    focusEdit();
}

// Runs show with no field, so every edit action is unavailable and only a grid click does
// anything.
void TcharPick::getchar(QWidget* win, TNotifyEvent event)
{
    singlechar = true;
    onResult = std::move(event);
    show(nullptr);
    if (win && dis) {
        // Under the window, kept on the screen.
        const QRect scr = screenRect();
        QPoint at = win->mapToGlobal(QPoint(0, win->height()));
        // Clamped so the whole window stays between 0 and the screen's width.
        at.setX(qBound(0, at.x(), qMax(0, scr.width() - dis->width())));
        if (at.y() + dis->height() > scr.height())
            at.setY(qMax(0, win->mapToGlobal(QPoint(0, 0)).y() - dis->height()));
        dis->move(at);
    }
}

// edit and dis are cleared before anything runs, so a callback fired below finds the map already
// detached.
void TcharPick::close()
{
    QWidget* field = edit.data();
    edit = nullptr;
    dis = nullptr;
    if (!field)
        return;
    field->removeEventFilter(this);
    // The saved onChange goes back on the field and then fires once, so the field's owner hears of
    // the changes made while the map served it. It is copied out before saved is cleared.
    if (auto* e = qobject_cast<Tedit*>(field)) {
        e->onChange = saved;
        TNotifyEvent kept = saved;
        saved = nullptr;
        if (kept)
            kept(e);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(field)) {
        if (blockedMemo)
            m->blockSignals(false);
        blockedMemo = false;
        // A single textChanged stands in for all the change signals held back during the session.
        Q_EMIT m->textChanged();
    }
}

// A key or mouse release in the field can move the caret or the selection, so the strip's enabled
// actions are redrawn.
bool TcharPick::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == edit.data() && (e->type() == QEvent::KeyRelease || e->type() == QEvent::MouseButtonRelease))
        drawStrip();
    return TCustomControl::eventFilter(watched, e);
}

void TcharPick::insert(const QString& s)
{
    // Straight into the field at the caret: the user's clipboard is left alone.
    if (auto* m = qobject_cast<QPlainTextEdit*>(edit.data()))
        m->insertPlainText(s);
    else if (auto* l = qobject_cast<QLineEdit*>(edit.data()))
        l->insert(s);
}

// For a line edit, buttons 0 to 3 go to the start, one character left, one character right and the
// end. Buttons 4 and 5 do nothing there.
void TcharPick::moveCaret(int button)
{
    if (auto* l = qobject_cast<QLineEdit*>(edit.data())) {
        const int caret = l->cursorPosition();
        switch (button) {
        case 0: l->setCursorPosition(0); break;
        case 1: l->setCursorPosition(qMax(0, caret - 1)); break;
        case 2: l->setCursorPosition(qMin(int(l->text().size()), caret + 1)); break;
        case 3: l->setCursorPosition(int(l->text().size())); break;
        default: break;
        }
        return;
    }
    auto* m = qobject_cast<QPlainTextEdit*>(edit.data());
    if (!m)
        return;
    // Lines end at LF (or CR LF, already one break in the memo); the column is kept on the
    // line above or below, as far as that line reaches.
    QTextCursor c = m->textCursor();
    const QTextBlock block = c.block();
    const int column = c.position() - block.position();
    // length() counts the block's closing separator, hence the -1. For example, column 10 moved to
    // a line of length 5 lands at that line's position 4.
    auto onLine = [&](const QTextBlock& b) { c.setPosition(b.position() + qMin(column, b.length() - 1)); };
    switch (button) {
    case 0: c.setPosition(block.position()); break;
    case 1: c.setPosition(qMax(0, c.position() - 1)); break;
    case 2: c.movePosition(QTextCursor::NextCharacter); break;
    case 3: c.setPosition(block.position() + block.length() - 1); break;
    case 4:
        if (block.previous().isValid())
            onLine(block.previous());
        break;
    case 5:
        if (block.next().isValid())
            onLine(block.next());
        break;
    default: break;
    }
    m->setTextCursor(c);
}

// The sign buttons are found by x / h: x = 45 with h = 20 is button 2. The action is checked with
// available again at click time, since the field may have changed since the strip was drawn.
void TcharPick::stripClick(int x)
{
    const int h = uiPx(20);
    const int n = multiline ? 6 : 4;
    if (x < x0) {
        const int k = h > 0 ? x / h : 0;
        if (k < n)
            moveCaret(k);
        drawStrip();
        focusEdit();
        return;
    }
    const int action = (x - x0) / step;
    if (action < 0 || action > 4 || !available(action))
        return;
    auto* m = qobject_cast<QPlainTextEdit*>(edit.data());
    auto* l = qobject_cast<QLineEdit*>(edit.data());
    switch (action) {
    case 0:
        if (m)
            m->textCursor().deletePreviousChar();
        else if (l)
            l->backspace();
        break;
    case 1:
        if (m)
            m->textCursor().removeSelectedText();
        else if (l)
            l->del();
        break;
    case 2:
        if (m)
            m->cut();
        else if (l)
            l->cut();
        break;
    case 3:
        if (m)
            m->copy();
        else if (l)
            l->copy();
        break;
    case 4:
        if (m)
            m->paste();
        else if (l)
            l->paste();
        break;
    default: break;
    }
    drawStrip();
    focusEdit();
}

// Clicks right of the 16 columns are ignored. For example, with cells of 24 by 30, x = 50, y = 65
// and start = 32 give 2 + 2 * 16 + 32 = 66.
void TcharPick::gridClick(int x, int y)
{
    if (colwidth <= 0 || rowheight <= 0 || x >= 16 * colwidth)
        return;
    const qsizetype cell = x / colwidth + (y / rowheight) * 16 + start;
    if (cell < 0 || cell >= a.size())
        return;
    const char32_t code = a.at(cell);
    const QString ch = QString::fromUcs4(&code, 1);
    if (singlechar) {
        if (auto* l = qobject_cast<QLineEdit*>(edit.data()))
            l->setText(ch);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(edit.data()))
            m->setPlainText(ch);
        // The character is stored as result. Clearing the dismiss manager's last host is left to a
        // 20 ms timer, not run inside this mouse handler.
        result = ch.at(0);
        QTimer::singleShot(20, [] {
            if (dismissMan)
                dismissMan->clearLast();
        });
        return;
    }
    insert(ch);
    drawStrip();
    focusEdit();
}

// Clicks act on release. A strip click is handled only while a field is attached, and grid
// coordinates are taken below the strip.
void TcharPick::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    const int sh = stripHeight();
    if (p.y() < sh) {
        if (!singlechar && edit)
            stripClick(p.x());
        return;
    }
    gridClick(p.x(), p.y() - sh);
}

} // namespace widgets
