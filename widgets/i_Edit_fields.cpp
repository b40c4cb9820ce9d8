#include "i_Edit_fields.h"
#include "bitmap.h"
#include "i_Font.h"
#include "i_base.h"
#include "i_base_run.h"
#include "widgetslog.h"
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>

namespace tk {

QColor qcolour(TColor c) { return QColor::fromRgb(toQRgb(c)); }

QString normaliseBreaks(const QString& s)
{
    QString r = s;
    r.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    r.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return r;
}

namespace {

QFont interfaceFont(int points)
{
    QFont f = makeFont(os ? os->fontname() : QString(), points > 0 ? points : 8);
    return f;
}

int interfaceSize() { return os ? os->fontsize() : 8; }

void paintColours(QWidget* w, TColor brush, TColor font)
{
    QPalette p = w->palette();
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
    setFont(interfaceFont(interfaceSize()));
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
    if (on == fvalid)
        return;
    fvalid = on;
    setBrushColour(on ? clWhite : invalidColour);
}

void Tedit::setVarious(bool on)
{
    if (!fvarious) {
        colour = fbrush;
        fontcolour = ffont;
    }
    fvarious = on;
    if (on) {
        ffont = 0x000080;   // maroon
        fbrush = variousColourValue;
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

void Tedit::rescale() { setFont(interfaceFont(os ? os->ArialFontSize(8) : 8)); }

void Tedit::changeRule(QObject* sender)
{
    if (!onChange)
        return;
    if (sender && sender == de.data()) {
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
    fchanged = true;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter never reaches the line edit, so it neither beeps nor passes on to a dialog.
        e->accept();
        if (onReturn) {
            if (QWidget* p = parentWidget())
                p->setFocus(Qt::OtherFocusReason);
            onReturn(this);
        }
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void Tedit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (onReturn && fchanged) {
        fchanged = false;
        onReturn(this);
    }
}

// ---- Tmemo ----

Tmemo::Tmemo(QWidget* aowner) : QPlainTextEdit(aowner)
{
    setFont(interfaceFont(interfaceSize()));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    measure();
    setBrush(clWhite);
}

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
    setBrush(on ? variousColourValue : fcolour);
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

int Tmemo::lineCount() const { return document()->blockCount(); }

int Tmemo::TopLine() const { return firstVisibleBlock().blockNumber(); }

void Tmemo::ScrollToTop()
{
    if (TopLine() > 0)
        verticalScrollBar()->setValue(0);
}

int Tmemo::VisibleLines() const { return flineheight > 0 ? height() / flineheight : 0; }

int Tmemo::LastLine() const
{
    const int last = lineCount() - 1;
    const int l = TopLine() + VisibleLines() - 1;
    return l < last ? l : last;
}

int Tmemo::NaturalHeight() const
{
    int h = (lineCount() + 1) * flineheight;
    if (horizontalScrollBar()->isVisible())
        h += horizontalScrollBar()->height();
    return h + 2 * frameWidth() + 2;
}

void Tmemo::rescale()
{
    setFont(interfaceFont(interfaceSize()));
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
    QPlainTextEdit::insertFromMimeData(source);
    if (onPostPaste)
        onPostPaste(this);
}

} // namespace tk
