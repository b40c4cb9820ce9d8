/*
 * Implements the toolkit's editing fields. Tedit is a single-line edit that colours itself by
 * state, delays its change report, and reports Enter or focus loss through onReturn. Tmemo is a
 * plain text editor that measures its lines. TeditPlus wraps one of the two and adds a
 * character-map button, a predefined-text button, status colours checked against a list of
 * prohibited names, and, in memo form, its own scroll bar and a line-number gutter. Text changes
 * and key releases from the inner control both reach changeRule, which runs statusCheck and then
 * fires onChange at once or through a restartable delay timer (de).
 */
#include "i_Edit_fields.h"
#include "bitmap.h"
#include "i_Edit_charpick.h"
#include "i_Edit_lists.h"
#include "i_dismiss.h"
#include "i_Font.h"
#include "i_base.h"
#include "i_base_run.h"
#include "widgetslog.h"
#include <QFocusEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <QPainter>
#include <QTextBlock>

namespace widgets {


// A size of zero or less falls back to the interface size, so uiFont() gives the standard
// interface font.
QFont uiFont(int points) { return makeFont(uiFontname(), points > 0 ? points : uiFontsize()); }

QRect screenRect()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->geometry();
    // Without a primary screen, a fixed 1024×768 area stands in, so callers always get a usable
    // rectangle.
    return QRect(0, 0, 1024, 768);
}

// The CR LF pairs are replaced first; a lone CR pass run first would turn each pair into two
// breaks. Example: "a\r\nb\rc" becomes "a\nb\nc".
QString normaliseBreaks(const QString& s)
{
    QString r = s;
    r.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    r.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return r;
}

namespace {

void paintColours(QWidget* w, TColor brush, TColor font)
{
    QPalette p = w->palette();
    // All three colour groups get the same colours, so the field looks the same when its window is
    // inactive or the field is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, qcolour(brush));
        p.setColor(group, QPalette::Window, qcolour(brush));
        p.setColor(group, QPalette::Text, qcolour(font));
    }
    w->setPalette(p);
    w->update();
}

} // namespace

// ---- Tedit ----

Tedit::Tedit(QWidget* aowner) : QLineEdit(aowner)
{
    setFont(uiFont());
    // A textChanged signal raised inside setText carries settingText, so only typing reaches
    // changeRule and onChange.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!settingText)
            changeRule(this);
    });
    applyColours();
}

void Tedit::setText(const QString& s)
{
    settingText = true;
    QLineEdit::setText(s);
    settingText = false;
}

void Tedit::setEnabled(bool on)
{
    QLineEdit::setEnabled(on);
    setBrushColour(on ? clWhite : disabledColour);
}

void Tedit::setValid(bool on)
{
    // Setting an unchanged value leaves the brush alone, so a colour set by another route is not
    // overwritten.
    if (on == fvalid)
        return;
    fvalid = on;
    setBrushColour(on ? clWhite : invalidColour);
}

void Tedit::setVarious(bool on)
{
    // The colours are saved only when entering the various state. Switching it on twice therefore
    // cannot save the various colours as the ones to restore.
    if (!fvarious) {
        colour = fbrush;
        fontcolour = ffont;
    }
    fvarious = on;
    if (on) {
        ffont = 0x000080;   // maroon
        fbrush = variousColour;
    } else {
        ffont = fontcolour;
        fbrush = colour;
    }
    applyColours();
}

void Tedit::setBrushColour(TColor c)
{
    fbrush = c;
    applyColours();
}

void Tedit::setTextColour(TColor c)
{
    ffont = c;
    applyColours();
}

void Tedit::applyColours() { paintColours(this, fbrush, ffont); }

void Tedit::rescale() { setFont(uiFont(os ? os->ArialFontSize(8) : 8)); }

// Three paths. A timer firing clears the pending state, restores white and reports. A zero or
// negative delay reports at once. Otherwise the field takes the pending colour and the one timer
// restarts, so three quick keystrokes give one onChange after the last.
void Tedit::changeRule(QObject* sender)
{
    if (!onChange)
        return;
    if (sender && sender == de.data()) {
        // The timer is dropped before reporting, so a change made during onChange starts a new
        // delay instead of restarting the finished one.
        de = nullptr;
        setBrushColour(clWhite);
        onChange(this);
        return;
    }
    if (delay <= 0) {
        onChange(this);
        return;
    }
    setBrushColour(pendingColour);
    if (de) {
        de->restart();
    } else {
        de = new TDelayedEvent(static_cast<unsigned>(delay), [this](QObject* s) { changeRule(s); });
        // Owned by the edit, so a field closed while a change is pending takes its timer along.
        de->setParent(this);
    }
}

void Tedit::keyPressEvent(QKeyEvent* e)
{
    // Any key, including caret movement, marks the field as edited, and focusOutEvent then reports
    // it through onReturn.
    fchanged = true;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter never reaches the line edit, so it neither beeps nor passes on to a dialog.
        e->accept();
        if (onReturn) {
            // The focus leaves the edit even when the parent takes none itself.
            QWidget* p = parentWidget();
            if (p && p->focusPolicy() != Qt::NoFocus)
                p->setFocus(Qt::OtherFocusReason);
            else
                clearFocus();
            onReturn(this);
        }
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void Tedit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // The flag is cleared before onReturn runs, so focus moved by the handler cannot report the
    // same edit again.
    if (onReturn && fchanged) {
        fchanged = false;
        onReturn(this);
    }
}

// ---- Tmemo ----

Tmemo::Tmemo(QWidget* aowner) : QPlainTextEdit(aowner)
{
    setFont(uiFont());
    // Both bars start hidden and lines wrap at the widget's width; setHorizontalScroll and
    // setVerticalScroll change this.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    scaleScrollBars(this);
    // The caret alone is easily missed in a block of text: the focus shows as on the other controls.
    overlayFocusFrame(this);
    measure();
    setBrush(clWhite);
}

// The line height feeds VisibleLines, NaturalHeight and the gutter, so it must be measured again
// after any font change, as rescale does.
void Tmemo::measure() { flineheight = QFontMetrics(font()).height(); }

void Tmemo::setBrush(TColor c)
{
    fbrush = c;
    paintColours(this, c, clBlack);
    viewport()->update();
}

void Tmemo::setVarious(bool on)
{
    if (on && !fvarious)
        fcolour = fbrush;
    fvarious = on;
    setBrush(on ? variousColour : fcolour);
}

void Tmemo::setEnabled(bool on)
{
    QPlainTextEdit::setEnabled(on);
    setBrush(on ? clWhite : disabledColour);
}

void Tmemo::setHorizontalScroll(bool on)
{
    fhorz = on;
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Lines scroll sideways only when they are not wrapped.
    setLineWrapMode(on ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
}

void Tmemo::setVerticalScroll(bool on)
{
    fvert = on;
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// Counts text blocks: a long line wrapped over several rows still counts as one line.
int Tmemo::lineCount() const { return document()->blockCount(); }

int Tmemo::TopLine() const { return firstVisibleBlock().blockNumber(); }

void Tmemo::ScrollToTop()
{
    if (TopLine() > 0)
        verticalScrollBar()->setValue(0);
}

// Whole lines only. Example: a height of 100 with 16-pixel lines gives 6. Before measure sets a
// height, the result is 0.
int Tmemo::VisibleLines() const { return flineheight > 0 ? height() / flineheight : 0; }

int Tmemo::LastLine() const
{
    const int last = lineCount() - 1;
    const int l = TopLine() + VisibleLines() - 1;
    return l < last ? l : last;
}

// Leaves room for one line more than the text holds, plus any visible horizontal bar, the frame on
// both sides and 2 pixels. Example: 3 lines of 16 pixels with a 1-pixel frame give 64 + 2 + 2 =
// 68.
int Tmemo::NaturalHeight() const
{
    int h = (lineCount() + 1) * flineheight;
    if (horizontalScrollBar()->isVisible())
        h += horizontalScrollBar()->height();
    return h + 2 * frameWidth() + 2;
}

void Tmemo::rescale()
{
    setFont(uiFont());
    measure();
}

void Tmemo::paintEvent(QPaintEvent* e)
{
    // Painting only draws: the whole memo is not invalidated again from here, or it would
    // repaint for ever.
    QPlainTextEdit::paintEvent(e);
    if (onPostDraw)
        onPostDraw(this);
}

void Tmemo::insertFromMimeData(const QMimeData* source)
{
    // The pasted text is already in the document when onPostPaste runs.
    QPlainTextEdit::insertFromMimeData(source);
    if (onPostPaste)
        onPostPaste(this);
}

} // namespace widgets

// ---- TeditPlus ----

namespace widgets {

// asmemo picks the inner control, and ce points at whichever was made so that shared code needs no
// branch. The memo form adds a separate scroll bar kept in step with the memo's own bar.
TeditPlus::TeditPlus(QWidget* aowner, bool asmemo) : TCustomControl(aowner)
{
    if (asmemo) {
        memo = new Tmemo(this);
        memo->setVerticalScroll(true);
        ce = memo;
        connect(memo, &QPlainTextEdit::textChanged, this, [this] { changeRule(memo); });
        scroll = new QScrollBar(Qt::Vertical, this);
        scroll->setFocusPolicy(Qt::NoFocus);
        // The bar stays disabled until syncScrollBar finds something to scroll.
        scroll->setEnabled(false);
        connect(scroll, &QScrollBar::valueChanged, this, [this](int v) { scrolled(v); });
        // The memo's own bar lies outside the editor; wheel and keys move it, ours follows.
        connect(memo->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncScrollBar(); });
        connect(memo->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { syncScrollBar(); });
    } else {
        edit = new Tedit(this);
        ce = edit;
        edit->onChange = [this](QObject* s) { changeRule(s); };
    }
    // The filter is how key releases, focus changes and clicks on the inner control reach keyRule,
    // changeRule, onFinish and onClick.
    ce->installEventFilter(this);
    // The editor may already be showing (made with an owner): its parts show with it.
    ce->show();
    if (scroll)
        scroll->show();
    button = new TQVbutton(this);
    button->show();
    button->ch = QLatin1Char('A');
    button->widthLimit = 0.6;
    button->colour = Tos::FadeColour(clRed, clWhite, 85);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(os ? os->wd(QStringLiteral("styles"), QStringLiteral("Pick characters"))
                          : QStringLiteral("Pick characters"));
    button->onClick = [this](QObject*) { charPickClicked(); };
    setFontsize(os ? os->fontsize() : 8);
}

// A panel taller than 36 grown pixels becomes a memo; the editor then takes the panel's place and
// the panel is hidden.
TeditPlus::TeditPlus(TPanel& panel)
    : TeditPlus(panel.parentWidget(), panel.height() > (os ? os->growPixels(36) : 36))
{
    setGeometry(panel.geometry());
    panel.hide();
}

// The map's dismiss handler is cleared before the map closes, so closing it cannot call back into
// this half-destroyed editor.
TeditPlus::~TeditPlus()
{
    // A map still serving this editor closes without calling back into it.
    if (charPick && ce && charPick->field() == ce) {
        TcharPick* map = charPick;
        charPick = nullptr;
        if (TDismiss* d = map->dis) {
            d->onDismiss = nullptr;
            if (dismissMan)
                dismissMan->clear(d);
        }
        map->close();
        map->deleteLater();
    }
    // The inner control goes before the editor's own members it calls back into.
    if (ce)
        ce->removeEventFilter(this);
    delete ce;
    ce = nullptr;
    memo = nullptr;
    edit = nullptr;
}

QFont TeditPlus::font() const { return ce ? ce->font() : QWidget::font(); }

// In memo form every line is returned with a trailing break, and an empty memo gives an empty
// string. Example: "a\nb" reads back as "a\nb\n".
QString TeditPlus::text() const
{
    if (memo) {
        QString r;
        const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
        if (memo->toPlainText().isEmpty())
            return r;
        for (const QString& l : lines)
            r += l + QLatin1Char('\n');
        return r;
    }
    return edit->text();
}

void TeditPlus::setText(const QString& s)
{
    if (memo) {
        // Blocking the memo's signals keeps a programmatic change from reaching changeRule and
        // onChange.
        const QSignalBlocker block(memo);
        QString t = normaliseBreaks(s);
        // The text read back ends each line with a break; written again it gives the same lines.
        if (t.endsWith(QLatin1Char('\n')))
            t.chop(1);
        memo->setPlainText(t);
        syncScrollBar();
        memo->viewport()->update();
        return;
    }
    edit->setText(s);
    // In the edit form the status colours follow the new text, except in single-character mode.
    if (!singleChar)
        statusCheck();
}

void TeditPlus::setFontsize(int points)
{
    fsize = points;
    QFont f = uiFont(points);
    ce->setFont(f);
    if (memo)
        memo->rescale();
    if (edit) {
        edit->setFont(f);
        // The edit takes its natural height, and the editor stays 2 pixels taller than it.
        const int h = edit->sizeHint().height();
        edit->resize(edit->width(), h);
        resize(width(), h + 2);
    }
    layout();
}

void TeditPlus::setEnabled(bool on)
{
    fenabled = on;
    if (edit)
        edit->setEnabled(on);
    if (memo) {
        memo->setEnabled(on);
        syncScrollBar();
    }
    // The character-map button follows the enabled state only when it is in use.
    if (withCharPick)
        button->setEnabled(on);
    TCustomControl::setEnabled(on);
}

void TeditPlus::setHighlitLine(int line)
{
    if (line == fhighlit)
        return;
    fhighlit = line;
    update();
}

void TeditPlus::setWithLineNumbers(bool on)
{
    flineNum = on;
    layout();
    update();
}

// -1 shows the invalid colours, 1 the accepted colours, and any other value is stored as 0 with
// black on white. Only -1 makes the field invalid.
void TeditPlus::setStatus(int value)
{
    TColor font = clBlack, brush = clWhite;
    if (value == -1) {
        font = 0x0000A0;
        brush = invalidColour;
        fvalid = false;
    } else if (value == 1) {
        font = 0x00A000;
        brush = 0xEBFFEB;
        fvalid = true;
    } else {
        value = 0;
        fvalid = true;
    }
    fstatus = value;
    if (edit) {
        edit->setBrushColour(brush);
        edit->setTextColour(font);
    } else if (memo) {
        // The memo form takes the same colours (no caller sets a status there).
        QPalette p = memo->palette();
        p.setColor(QPalette::Base, qcolour(brush));
        p.setColor(QPalette::Text, qcolour(font));
        memo->setPalette(p);
    }
}

// Does nothing without a prohibited list. The checks run in this order: the permitted text wins
// even when it is listed, then a listed text is refused, then emptyallowed accepts anything else,
// and otherwise only empty text is refused. Example: with {"a","b"} prohibited and "a" permitted,
// "a" is accepted, "b" is refused and "" is refused.
void TeditPlus::statusCheck()
{
    if (!prohibited)
        return;
    const QString t = memo ? memo->toPlainText() : edit->text();
    if (t == permitted)
        setStatus(1);
    else if (prohibited->contains(t))
        setStatus(-1);
    else if (emptyallowed)
        setStatus(1);
    else
        setStatus(t.isEmpty() ? -1 : 1);
}

void TeditPlus::layout()
{
    if (!ce)
        return;
    // a is the width of the right-hand column that holds the scroll bar and buttons.
    const int a = uiPx(10);
    const int w = width(), h = height();
    if (memo) {
        const int p = uiPx(18);
        const int V = scrollBarExtent(memo);
        if (flineNum)
            memo->setGeometry(uiPx(18), 0, w - uiPx(12), h);
        else
            memo->setGeometry(0, 0, w + V - a + 2, h);
        scroll->setGeometry(w - a, 0, a, h - p);
        button->setGeometry(w - a, h - p, a, p);
        button->setVisible(withCharPick);
        return;
    }
    int b = 0;
    if (!pickList.isEmpty()) {
        // The predefined-text button is made on first need. Example: width 200, a = b = 10 and no
        // indent give an edit of 180, the map button at 180 and the text button at 190.
        if (!tokenBut) {
            tokenBut = new TQVbutton(this);
            tokenBut->option = 18;
            tokenBut->setToolTip(os ? os->wd(QStringLiteral("general"), QStringLiteral("Pick predefined text"))
                                    : QStringLiteral("Pick predefined text"));
            tokenBut->onClick = [this](QObject*) { pickToken(); };
            tokenBut->show();
        }
        b = a;
    }
    const int eh = edit->height();
    if (withCharPick) {
        edit->setGeometry(0, 0, w - a - b - customIndent, eh);
        button->setGeometry(w - a - b - customIndent, 0, a, eh - 1);
        button->show();
    } else {
        edit->setGeometry(0, 0, w - b - customIndent, eh);
        button->hide();
    }
    if (tokenBut)
        tokenBut->setGeometry(w - b - customIndent, 0, b, eh);
}

void TeditPlus::resizeEvent(QResizeEvent* e)
{
    TCustomControl::resizeEvent(e);
    layout();
}

void TeditPlus::syncScrollBar()
{
    if (!memo || !scroll)
        return;
    QScrollBar* mb = memo->verticalScrollBar();
    if (!memo->isEnabled()) {
        scroll->setEnabled(false);
    } else {
        // Blocked so that copying the memo's position does not come back through scrolled.
        const QSignalBlocker block(scroll);
        scroll->setRange(0, mb->maximum());
        scroll->setPageStep(mb->pageStep());
        scroll->setValue(mb->value());
        scroll->setEnabled(mb->maximum() > 0);
    }
    // The gutter is repainted only when the first visible line actually changed.
    if (flineNum && memo->TopLine() != ftopline) {
        ftopline = memo->TopLine();
        update();
    }
}

void TeditPlus::scrolled(int position)
{
    if (!memo)
        return;
    // Dragging our bar gives the memo the focus, so wheel and keys then move the same text.
    memo->setFocus();
    memo->verticalScrollBar()->setValue(position);
    memo->viewport()->update();
    if (flineNum) {
        ftopline = memo->TopLine();
        update();
    }
}

void TeditPlus::changeRule(QObject* sender)
{
    if (memo) {
        memo->viewport()->update();
        syncScrollBar();
        if (memo->onPostDraw)
            memo->onPostDraw(memo);
    }
    // In onFinish mode nothing is reported while typing; the report comes only when the focus
    // leaves.
    if (!onChange || onFinish)
        return;
    statusCheck();
    // Same delay scheme as Tedit::changeRule, but without a pending colour, since the status
    // colours are in use here.
    if (sender && sender == de.data()) {
        de = nullptr;
        onChange(this);
        return;
    }
    if (delay > 0) {
        if (de) {
            de->restart();
        } else {
            de = new TDelayedEvent(static_cast<unsigned>(delay), [this](QObject* s) { changeRule(s); });
            de->setParent(this);
        }
        return;
    }
    onChange(this);
}

void TeditPlus::keyRule(QKeyEvent* e)
{
    statusCheck();
    // A text that is currently refused is not reported as a change.
    if (fstatus != -1)
        changeRule(ce);
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (!enter)
        return;
    if (edit && onFinish)
        edit->clearFocus();   // the edit's exit then reports through onFinish
    else if (memo)
        memo->viewport()->update();
}

bool TeditPlus::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ce) {
        switch (e->type()) {
        case QEvent::KeyRelease:
            // Auto-repeated releases are skipped, so a held key is checked once, when it is
            // finally let go.
            if (!static_cast<QKeyEvent*>(e)->isAutoRepeat())
                keyRule(static_cast<QKeyEvent*>(e));
            break;
        case QEvent::FocusIn:
            // Entering the field runs the status check and a change report for the current text.
            changeRule(ce);
            break;
        case QEvent::FocusOut:
            if (onFinish)
                onFinish(this);
            break;
        case QEvent::MouseButtonRelease:
            if (onClick)
                onClick(this);
            break;
        default:
            break;
        }
    } else if (memo && watched == memo->viewport() && e->type() == QEvent::MouseButtonRelease && onClick) {
        onClick(this);
    }
    // Returns the base result, so the inner control still receives every event watched here.
    return TCustomControl::eventFilter(watched, e);
}

void TeditPlus::paintEvent(QPaintEvent*)
{
    if (!memo || !flineNum)
        return;
    QPainter p(this);
    const int gutter = memo->x();
    p.fillRect(0, 0, gutter, height(), Qt::white);
    const int h = QFontMetrics(memo->font()).height();
    if (h <= 0)
        return;
    // The memo learns the height used here, so its VisibleLines matches the gutter rows.
    memo->setLineHeight(h);
    p.setFont(uiFont(os ? os->fontsize(7.0) : 7));
    // Rows start where the memo's first line does, so each number sits beside its line.
    const int y0 = memo->y() + memo->frameWidth() + static_cast<int>(memo->document()->documentMargin());
    int k = 0;
    // Each row covers y - h to y, with a dividing line at its foot. Example: y0 = 3 and h = 16 put
    // the first row at 3 to 19, numbered ftopline + 1. Rows continue while any part of them lies
    // within the height.
    for (int y = y0 + h; y - h < height(); y += h, ++k) {
        const int line = ftopline + k;
        const QRect row(0, y - h, gutter, h);
        if (line == fhighlit)
            p.fillRect(row.adjusted(1, 1, -1, -1), Qt::yellow);
        p.setPen(Qt::black);
        if (y < height())
            p.drawLine(0, y, gutter, y);
        p.drawText(row.adjusted(uiPx(2), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::number(line + 1));
    }
}

// ---- TMemoPlus ----

TMemoPlus::TMemoPlus(QWidget* aowner) : TeditPlus(aowner, true) { memo->onPostDraw = [](QObject*) {}; }

// Lines are joined with '|' and an empty memo gives an empty string. Example: "a\nb" gives "a|b".
QString TMemoPlus::bartext() const
{
    if (memo->toPlainText().isEmpty())
        return QString();
    return memo->toPlainText().split(QLatin1Char('\n')).join(QLatin1Char('|'));
}

void TMemoPlus::setBartext(const QString& s)
{
    QStringList lines;
    QString rest = s;
    // Each '|'-separated piece is trimmed before it becomes a line.
    while (!rest.isEmpty())
        lines << Tos::GetnextEx(rest, QLatin1Char('|')).trimmed();
    const QSignalBlocker block(memo);
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    memo->viewport()->update();
    syncScrollBar();
}

void TMemoPlus::setList(const QStringList& lines)
{
    {
        const QSignalBlocker block(memo);
        memo->setPlainText(normaliseBreaks(lines.join(QLatin1Char('\n'))));
    }
    // The scroll reset follows the blocked block, so the new list shows from its first line and
    // both bars agree.
    memo->verticalScrollBar()->setValue(0);
    syncScrollBar();
    if (QScrollBar* s = scrollBar())
        s->update();
}

} // namespace widgets

namespace widgets {
void TeditPlus::pickToken()
{
    if (!edit || pickList.isEmpty())
        return;
    // Held through a QPointer because the popup runs while other code may free the list; both lb
    // and self are checked after it returns.
    QPointer<TListBox> lb = new TListBox(nullptr);
    for (const QString& s : pickList)
        lb->add(s, 0);
    QPointer<TeditPlus> self(this);
    // The field freed while its list is open: the list closes, as nothing is left to take its pick.
    TListBox* open = lb;
    // If the field is freed while its list is open, the destroyed signal closes that list.
    connect(this, &QObject::destroyed, open, [open] {
        if (open->dis && dismissMan)
            dismissMan->clear(open->dis);
    });
    const bool picked = lb->PopUp(tokenBut);
    const QString t = lb ? lb->result() : QString();
    // Deleting through the pointer does nothing when the list is already gone.
    delete lb.data();
    // The field may have gone while its list was open.
    if (!self || !edit || !picked || t.isEmpty())
        return;
    // Straight into the edit at the caret: the user's clipboard is left alone.
    edit->insert(t);
    edit->setFocus();
}
void TeditPlus::charPickClicked()
{
    if (!charPick)
        charPick = new TcharPick(nullptr);
    // A second click while the map is showing closes it instead of opening another.
    if (charPick->dis && charPick->dis->isVisible() && dismissMan) {
        dismissMan->clear(charPick->dis);
        return;
    }
    charPick->singlechar = singleChar;
    charPick->setFont(ce->font().family());
    charPick->show(ce);
    if (TDismiss* d = charPick->dis) {
        d->raise();
        // The editor's close handler: the field gets its events back first, then the map goes.
        d->onDismiss = [this](QObject*) {
            // charPick is cleared before the map closes, so the destructor and later clicks no
            // longer see a closing map.
            if (TcharPick* map = charPick) {
                charPick = nullptr;
                map->close();
                map->deleteLater();
            }
            if (onCharPickClose)
                onCharPickClose(this);
        };
    }
}
bool Tedit::event(QEvent* e)
{
    // The interface magnification changed: the control measures itself again.
    if (e->type() == QEvent::Type(rescaleEventType)) {
        // Handled here and not passed on, so the event ends with this control's own font update.
        rescale();
        return true;
    }
    return QLineEdit::event(e);
}

bool Tmemo::event(QEvent* e)
{
    // The interface magnification changed: the control measures itself again.
    if (e->type() == QEvent::Type(rescaleEventType)) {
        rescale();
        return true;
    }
    return QPlainTextEdit::event(e);
}

} // namespace widgets
