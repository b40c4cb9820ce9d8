/*
 * Implements a slider whose bar, companion edit and arrow strip all drive one position kept within
 * min..max, plus a vertical divider that reports sideways drags. The user changes the position in
 * three ways: pressing or dragging on the bar goes through valueAt and setPosition, typing in the
 * edit through editRule, and the arrows or the Up and Down keys through step. Each user change
 * ends in changed, which sets the continuing flag before calling onChange. setPosition itself only
 * updates the display and calls no handler. The divider keeps the press point and reports the
 * offset through onDrag while moving and through onDragged on release.
 */
#include "i_Edit_slider.h"
#include "i_Edit_fields.h"
#include "i_Edit_hint.h"
#include "i_Edit_wait.h"
#include "i_Font.h"
#include "i_base.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

QString hoursText(double value)
{
    // The whole hours come from truncation and the minutes from the fraction, so 7.5 gives "7:30".
    const int h = static_cast<int>(std::trunc(value));
    // A hair above the product: 7 h 5 min (7.08333...) times 60 falls just short of 5 in binary.
    const int m = static_cast<int>(std::trunc((value - h) * 60 + 1e-7));
    return QString::number(h) + QLatin1Char(':') + QStringLiteral("%1").arg(std::abs(m), 2, 10, QLatin1Char('0'));
}

// Accepts only a whole number in lo..hi, inclusive at both ends. v is written even when the answer
// is false.
bool wholeNumber(const QString& s, int lo, int hi, int& v)
{
    bool ok = false;
    v = s.trimmed().toInt(&ok);
    return ok && v >= lo && v <= hi;
}

} // namespace

// ---- Tslider ----

Tslider::Tslider(QWidget* aowner) : TCustomControl(aowner)
{
    cx = uiPx(40);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    // The edit is a child of the slider, and layout keeps it over the right-hand strip of width
    // cx.
    edit = new Tedit(this);
    edit->setFrame(false);
    edit->setText(QStringLiteral("50"));
    edit->onChange = [this](QObject*) { editRule(); };
    edit->installEventFilter(this);   // Up and Down in the number step it
    edit->show();
    // Matches the "50" already put in the edit, so the text and the position agree before anything
    // is set.
    fposition = 50;
    // Grown with the interface: at a larger magnification the edit's text would be cut off.
    resize(width(), uiPx(14));
    layout();
}

Tslider::Tslider(QWidget* aowner, QScrollBar* dummy)
    : Tslider(dummy && dummy->parentWidget() ? dummy->parentWidget() : aowner)
{
    if (!dummy)
        return;
    fscroll = dummy;
    setGeometry(dummy->geometry());
    dummy->hide();
    // fscroll is a QPointer, so if the scroll bar is destroyed it reads as null and the write is
    // skipped.
    onChange = [this](QObject*) {
        if (fscroll)
            fscroll->setValue(int(std::lround(fposition)));
    };
}

Tslider::~Tslider()
{
    // The hint is made with no parent, so Qt never deletes it and the slider must.
    delete ph;
    ph = nullptr;
}

void Tslider::setColour(TColor c)
{
    fcolour = c;
    edit->setBrushColour(c);
    update();
}

void Tslider::setVarious(bool on)
{
    fvarious = on;
    edit->setVarious(on);
    update();
}

QString Tslider::valueText(double value) const
{
    switch (format) {
    case 0:
        // Without os, each format falls back to QString::number, while readText then refuses every
        // format except hours.
        return os ? os->DoubleToStr(value, decplaces) : QString::number(value, 'f', decplaces);
    case 1:
        return hoursText(value);
    case 2:
        return (os ? os->DoubleToString(value, decplaces) : QString::number(value)) + QLatin1Char('%');
    default:
        return os ? os->DoubleToString(value, decplaces) : QString::number(value);
    }
}

bool Tslider::readText(const QString& raw, double& value) const
{
    QString s = raw.trimmed();
    switch (format) {
    case 0:
        return os && os->StrToDouble(s, value);
    case 1: {
        const qsizetype colon = s.indexOf(QLatin1Char(':'));
        int h = 0, m = 0;
        // The colon must come after at least one digit; hours run 0..23 and minutes 0..59, so
        // "7:30" reads as 7.5 and "24:00" or ":30" is refused.
        if (colon < 1 || !wholeNumber(s.left(colon), 0, 23, h) || !wholeNumber(s.mid(colon + 1), 0, 59, m))
            return false;
        value = h + m / 60.0;
        return true;
    }
    case 2:
        if (s.endsWith(QLatin1Char('%')))
            s.chop(1);
        return os && os->StrToDouble(s, value);
    // Formats other than 0, 1 and 2 can be shown but never typed back in.
    default:
        return false;
    }
}

QString Tslider::hintText(double value) const
{
    if (format == 1)
        return hoursText(value);
    if (format != 0 && format != 2)
        return QString();
    const double range = max - min;
    // The decimals follow the range: a range of 100 gives 0, a range of 10 gives 1 and a range of
    // 2 gives 2.
    const int dec = range >= 20 ? 0 : range >= 5 ? 1 : 2;
    QString s = os ? os->DoubleToString(value, dec) : QString::number(value, 'f', dec);
    if (!units.isEmpty())
        s += QLatin1Char(' ') + units;
    else if (format == 2)
        s += QLatin1Char('%');
    return s;
}

double Tslider::valueAt(int x) const
{
    const int w = barRight();
    if (w <= 0)
        return min;
    // Linear over the bar and not clamped. For example, with min 0, max 100 and barRight 160, x 80
    // gives 50. Callers clamp x or rely on setPosition.
    return min + (max - min) * x / w;
}

void Tslider::setPosition(double value)
{
    if (value > max)
        value = max;
    if (value < min)
        value = min;
    fposition = value;
    // The edit's text is rewritten from the clamped value, so a typed number beyond the limits is
    // replaced.
    edit->setText(valueText(value));
    update();
    edit->update();
}

void Tslider::editRule()
{
    double v = 0;
    // Text that cannot be read is left as typed, and the position stays where it was.
    if (!readText(edit->text(), v))
        return;
    if (v > max)
        v = max;
    if (v < min)
        v = min;
    // The edit's text is not rewritten here, so a partly typed number is not disturbed while the
    // user types.
    fposition = v;
    update();
    // Only a typed change is the user's; one written by setPosition is not reported.
    if (edit->hasFocus())
        changed(keyRepeats);
}

void Tslider::layout()
{
    if (!edit)
        return;
    // For example, with cx 40 and uiPx at 1:1, the edit starts 36 px from the right and is 28 px
    // wide. That leaves the last 8 px for the arrows, which is the area onArrows tests.
    edit->setGeometry(uiPx(4) + width() - cx, 0, cx - uiPx(12), height());
}

void Tslider::refreshSize()
{
    cx = uiPx(45);
    edit->setFont(uiFont(os ? os->fontsize(8.0) : 8));
    layout();
}

void Tslider::rescale()
{
    // the value area as made, at the new magnification
    cx = uiPx(40);
    layout();
    edit->setFont(uiFont());
}

void Tslider::resizeEvent(QResizeEvent* e)
{
    TCustomControl::resizeEvent(e);
    layout();
}

void Tslider::showHint(int x, int y, const QString& text)
{
    if (text.isEmpty()) {
        hideHint();
        return;
    }
    if (!ph)
        ph = new TPopHint(nullptr);
    ph->show(this, x, y, text);
}

void Tslider::hideHint()
{
    if (ph)
        ph->hide();
}

void Tslider::mousePressEvent(QMouseEvent* e)
{
    const int x = e->position().toPoint().x(), y = e->position().toPoint().y();
    // A press on the bar sets the position without reporting it. The first move or the release
    // reports it instead, with dragReported telling whether a report has already gone out.
    if (onBar(x)) {
        // The hint is freed rather than hidden, so the next hover makes a new one.
        delete ph;
        ph = nullptr;
        pressedOnBar = true;
        dragReported = false;
        setPosition(valueAt(x));
        return;
    }
    if (onArrows(x)) {
        // The arrow strip has three zones: the top 35% steps up, the middle 35..70% jumps to max,
        // and the rest steps down. At a height of 14, y 4 steps up, y 9 jumps to max and y 11
        // steps down.
        if (y < 0.35 * height()) {
            step(1);
        } else if (y <= 0.7 * height()) {
            setPosition(max);
            changed(false);
        } else {
            step(-1);
        }
    }
}

void Tslider::step(int direction, bool goesOn)
{
    // One step is one unit in the last shown decimal: 1 with decplaces 0, 0.01 with decplaces 2.
    // setPosition clamps the result.
    setPosition(fposition + direction / std::pow(10.0, decplaces));
    changed(goesOn);
}

void Tslider::changed(bool goesOn)
{
    // nothing of the slider is touched after onChange: a message it shows may free the page
    fcontinuing = goesOn;
    if (onChange)
        onChange(this);
}

bool Tslider::eventFilter(QObject* watched, QEvent* e)
{
    // Only a real release ends a held key, since auto-repeat also sends release events.
    if (watched == edit && e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat())
        keyRepeats = false;
    if (watched == edit && e->type() == QEvent::KeyPress && isEnabled()) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // a key held down goes on with the gesture its first press began
        keyRepeats = k->isAutoRepeat();
        // The keypad modifier is ignored, so the keypad's arrow keys also step the value.
        const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
            // A number typed but not yet taken is the one stepped from.
            double typed = 0;
            if (edit->text() != valueText(fposition) && readText(edit->text(), typed))
                fposition = std::clamp(typed, min, max);
            step(k->key() == Qt::Key_Up ? 1 : -1, keyRepeats);
            // The key is consumed, so the edit never sees Up or Down.
            return true;
        }
    }
    return TCustomControl::eventFilter(watched, e);
}

void Tslider::mouseMoveEvent(QMouseEvent* e)
{
    int x = e->position().toPoint().x();
    const int y = e->position().toPoint().y();
    const bool left = e->buttons() & Qt::LeftButton;
    // A drag that began on the bar stays on it, as if the cursor were kept inside the bar.
    if (left && pressedOnBar)
        x = qBound(0, x, qMax(0, barRight() - 1));
    // The drag flag is set only while the left button is down over the bar.
    fdragging = left && onBar(x);
    if (onBar(x)) {
        if (left) {
            hideHint();
            if (pressedOnBar) {
                setPosition(valueAt(x));
                // The first move of a drag reports a new gesture, and every later move reports a
                // continuing one.
                const bool goesOn = dragReported;
                dragReported = true;
                changed(goesOn);
            }
        } else {
            // The hover hint follows the value under the cursor. An empty text from hintText hides
            // it.
            showHint(x + 8, y - uiPx(12), hintText(valueAt(x)));
        }
        return;
    }
    if (onArrows(x)) {
        if (y < 0.35 * height() && fposition < max)
            showHint(x + 8, y - 4, os ? os->wd(QStringLiteral("general"), QStringLiteral("Up")) : QStringLiteral("Up"));
        else if (y > 0.7 * height() && fposition > min)
            showHint(x + 8, y - 4,
                     os ? os->wd(QStringLiteral("general"), QStringLiteral("Down")) : QStringLiteral("Down"));
        else if (fposition < max)
            showHint(x + 8, y - 4, QStringLiteral("Max: ") + hintText(max));
        else
            hideHint();
        return;
    }
    hideHint();
}

void Tslider::mouseReleaseEvent(QMouseEvent* e)
{
    hideHint();
    fdragging = false;
    // A release that ends an arrow click or a press outside the bar reports nothing.
    if (!pressedOnBar)
        return;
    pressedOnBar = false;
    const int x = qBound(0, e->position().toPoint().x(), qMax(0, barRight() - 1));
    setPosition(valueAt(x));
    // The release continues the gesture only when a move has already reported. A press and release
    // with no move therefore reports once, as a new change.
    changed(dragReported);
}

void Tslider::changeEvent(QEvent* e)
{
    // The edit's text takes the arrows' colour.
    if (e->type() == QEvent::EnabledChange && !fvarious)
        edit->setTextColour(isEnabled() ? clBlack : clSilver);
    TCustomControl::changeEvent(e);
}

void Tslider::leaveEvent(QEvent* e)
{
    hideHint();
    TCustomControl::leaveEvent(e);
}

void Tslider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect bar(0, 3, barRight(), height() - 6);
    // Everything but the bar and the edit takes the background.
    QRegion back(rect());
    // The bar and the edit paint themselves, so the background fill is clipped away from them.
    back -= QRegion(bar);
    back -= QRegion(edit->geometry());
    p.setClipRegion(back);
    p.fillRect(rect(), qcolour(fcolour));
    p.setClipping(false);

    const bool on = isEnabled();
    const TColor arrow = on ? clBlack : clSilver;
    const double a = qBound(min, fposition, max);
    QFont f = makeFont(QStringLiteral("Arial"), os ? os->ArialFontSize(6) : 6);
    p.setFont(f);
    const int ax = width() - uiPx(3);
    const QFontMetrics fm(f);
    // An arrow turns silver when its limit is reached, and also when the control is disabled.
    p.setPen(qcolour(on && a == max ? clSilver : arrow));
    p.drawText(QRect(ax - 10, 0, 20, fm.height()), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("\u25B2"));
    p.setPen(qcolour(on && a == min ? clSilver : arrow));
    p.drawText(QRect(ax - 10, height() - uiPx(8), 20, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("\u25BC"));

    const TColor face = fvarious ? variousColour : on ? clWhite : TColor(0xF5F5F5);
    p.setPen(Qt::black);
    p.setBrush(qcolour(face));
    p.drawRect(bar.adjusted(0, 0, -1, -1));
    if (fvarious)
        return;
    const double span = max - min;
    // For example, with barRight 160 the inner width is 158, so a value of 25 in 0..100 fills to x
    // 40 (39.5 rounded).
    const int f1 = span != 0 ? static_cast<int>(std::lround((a - min) / span * (barRight() - 2))) : 0;
    p.fillRect(QRect(QPoint(1, 4), QPoint(f1, height() - 5)), qcolour(on ? barcolour : clSilver));
    // A thumb marks the value: without it a value at the minimum is an empty bar, one at the
    // maximum a full one, and neither shows where the value stands. It stays inside the bar.
    const int tw = std::max(3, uiPx(4));
    const int inner = barRight() - 2;
    if (inner >= tw) {
        // The thumb is centred on the fill's end but kept inside the bar. With tw 4 and inner 158,
        // a value at max puts the thumb's left edge at 155, not at 156.
        const int left = std::clamp(f1 - tw / 2, 1, inner - tw + 1);
        p.fillRect(QRect(left, 4, tw, height() - 8),
                   qcolour(on ? Tos::FadeColour(barcolour, clBlack, 45) : TColor(0xA0A0A0)));
    }
}

// ---- TVsplit ----

TVsplit::TVsplit(QWidget* aowner) : TCustomControl(aowner)
{
    // Without an owner, the divider takes a height of 100.
    setGeometry(0, 0, uiPx(4), aowner ? aowner->height() : 100);
    setCursor(Qt::SplitHCursor);
}

void TVsplit::mousePressEvent(QMouseEvent* e)
{
    // onDrag fires even when the divider is disabled, but moves are followed only when it is
    // enabled.
    fdragging = isEnabled();
    startx = e->position().toPoint().x();
    fdx = 0;
    if (onDrag)
        onDrag(this);
}

void TVsplit::mouseMoveEvent(QMouseEvent* e)
{
    if (!fdragging)
        return;
    int x = e->position().toPoint().x();
    // The range is in screen coordinates, so the global x is clamped and then mapped back into the
    // divider's own coordinates.
    if (range && range->isValid()) {
        // The drag is kept inside the range, as the cursor was.
        const int gx = qBound(range->left(), static_cast<int>(e->globalPosition().x()), range->right());
        x = mapFromGlobal(QPoint(gx, 0)).x();
    }
    // fdx is measured from the press point in the divider's own coordinates.
    fdx = x - startx;
    if (onDrag)
        onDrag(this);
}

void TVsplit::mouseReleaseEvent(QMouseEvent*)
{
    if (!fdragging)
        return;
    fdragging = false;
    // The end of a drag gets a last onDrag with dragging() now false, followed by onDragged.
    if (onDrag)
        onDrag(this);
    if (onDragged)
        onDragged(this);
}

void TVsplit::paintEvent(QPaintEvent*)
{
    colour = 0xDCDCDC;
    QPainter p(this);
    p.fillRect(rect(), qcolour(colour));
    const int w = width();
    // The light left edge is drawn only when the divider is wider than its three dark right
    // columns plus one.
    if (w > 4) {
        p.setPen(qcolour(Tos::FadeColour(colour, clWhite, 70)));
        p.drawLine(0, 0, 0, height() - 1);
    }
    TColor last = colour;
    const int shades[] = {5, 15, 25};
    // The three right-hand columns darken step by step, by 5, 15 and 25.
    for (int i = 0; i < 3; ++i) {
        last = Tos::FadeColour(colour, clBlack, shades[i]);
        p.setPen(qcolour(last));
        p.drawLine(w - 3 + i, 0, w - 3 + i, height() - 1);
    }
    // The bottom line uses the darkest shade, the last one the loop produced.
    p.setPen(qcolour(last));
    p.drawLine(0, height() - 1, w - 1, height() - 1);
}

bool Tslider::event(QEvent* e)
{
    // The interface magnification changed: the control measures itself again.
    if (e->type() == QEvent::Type(rescaleEventType)) {
        // The event is consumed here and not passed to TCustomControl.
        rescale();
        return true;
    }
    return TCustomControl::event(e);
}

} // namespace widgets
