#include "i_Edit_latlong.h"

#include "i_Edit_check.h"
#include "i_Edit_dialog.h"
#include "i_Edit_fields.h"
#include "i_Font.h"
#include "i_base.h"
#include "i_dismiss.h"
#include "i_units.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace widgets {

namespace {

QString word(const char* group, const char* term)
{
    const QString t = QString::fromLatin1(term);
    return os ? os->wd(QString::fromLatin1(group), t) : t;
}

bool readNumber(const QString& s, double& v)
{
    if (os)
        return os->StrToDouble(s, v);
    bool ok = false;
    v = s.toDouble(&ok);
    return ok;
}

QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

// An angle typed whole into the degrees edit: up to three numbers (degrees, minutes, seconds)
// apart by blanks or the marks ° ' ", with a compass letter before or after them: "37 21 E",
// "S 33 52 10.5". sign: +1 or -1 from the letter, 0 without one. False when the text is not
// such an angle (a lone number is left to the plain rule).
bool readTypedAngle(QString text, bool northSouth, double& value, int& sign)
{
    text = text.trimmed().toUpper();
    sign = 0;
    const QString letters = northSouth ? QStringLiteral("NS") : QStringLiteral("EW");
    const QString other = northSouth ? QStringLiteral("EW") : QStringLiteral("NS");
    for (const QChar end : {text.isEmpty() ? QChar() : text.front(), text.isEmpty() ? QChar() : text.back()}) {
        if (end.isNull() || sign != 0)
            continue;
        if (other.contains(end))
            return false;
        if (letters.contains(end)) {
            sign = end == letters.front() ? 1 : -1;
            text.remove(text.indexOf(end), 1);
        }
    }
    static const QRegularExpression apart(QStringLiteral("[\\s\u00B0'\"]+"));
    const QStringList parts = text.split(apart, Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 3 || (parts.size() == 1 && sign == 0))
        return false;
    double v[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!readNumber(parts[i], v[i]) || v[i] < 0 || (i > 0 && v[i] >= 60))
            return false;
    }
    value = v[0] + v[1] / 60 + v[2] / 3600;
    return value <= (northSouth ? 90 : 180);
}

} // namespace

TPickLatLong::TPickLatLong(QWidget* aowner) : TCustomControl(aowner)
{
    setHandpoint(true);
    // Reached by Tab like the edits around it; Space or Enter opens it as a click does.
    setFocusPolicy(Qt::TabFocus);
    trackFocusFrame(this);
    degEdit = new Tedit(this);
    minedit = new Tedit(this);
    secEdit = new Tedit(this);
    minusBox = new TcheckBox(this);
    minusBox->setColour(os ? os->levelcolour(1) : TColor(0xFFF0E0));
    for (Tedit* e : {degEdit, minedit, secEdit}) {
        e->setFont(uiFont());
        e->onChange = [this](QObject* s) { changeRule(s); };
        e->installEventFilter(this);
        e->hide();
    }
    minusBox->onClick = [this](QObject* s) { changeRule(s); };
    minusBox->hide();
    setAngle(0);
    layout();
}

void TPickLatLong::setAngle(double value)
{
    fpositive = value >= 0;
    fdecdegrees = value;
    // Thousandths of an arc second, halves to even.
    const long long n = std::llround(std::nearbyint(std::fabs(value) * 3600000.0));
    fseconds = double(n % 60000) / 1000.0;
    fdecMinutes = double(n % 3600000) / 60000.0;
    fminutes = int((n / 60000) % 60);
    fdegrees = int(n / 3600000);
    if (minusBox)
        minusBox->setChecked(value < 0);
}

// Out of line: the header knows the pop-up dialog's class by name only.
bool TPickLatLong::isOpen() const { return pd != nullptr; }

void TPickLatLong::setNorthSouth(bool value)
{
    fNS = value;
    layout();
    update();
}

void TPickLatLong::setFormat(int value)
{
    fformat = value;
    layout();
    update();
}

void TPickLatLong::setEnabled(bool value)
{
    fenabled = value;
    QWidget::setEnabled(value);
    update();
}

void TPickLatLong::setbounds(int left, int top, int w, int h)
{
    setGeometry(left, top, w, h);
    fbounds = QRect(left, top, w, h);
}

void TPickLatLong::resizeEvent(QResizeEvent*) { layout(); }

void TPickLatLong::layout()
{
    const int row0 = uiPx(20), step = uiPx(24), h = uiPx(20);
    degEdit->setGeometry(uiPx(4), row0, uiPx(80), h);
    minedit->setGeometry(uiPx(29), row0 + step, uiPx(55), h);
    // As wide as its text needs at least (the interface font is wider than the edit was made
    // for), its right edge in line with the others.
    const int secWidth = std::max(uiPx(30), QFontMetrics(secEdit->font()).horizontalAdvance(
                                                fixed(0, secDecimals()) + QStringLiteral("00")) + 8);
    secEdit->setGeometry(uiPx(84) - secWidth, row0 + 2 * step, secWidth, h);
    minusBox->setGeometry(uiPx(4), row0 + 3 * step, width() - uiPx(8), uiPx(18));
    minusBox->setCaption(fNS ? word("projection", "South") : word("projection", "West"));
    fh = row0 + 3 * step + uiPx(20);
    for (Tedit* e : {degEdit, minedit, secEdit})
        e->setValid(true);
    fill(true, true, true);
    const bool open = isOpen();
    degEdit->setVisible(open);
    minedit->setVisible(open);
    secEdit->setVisible(open && fformat == 202);
    minusBox->setVisible(open);
}

void TPickLatLong::fill(bool deg, bool min, bool sec)
{
    filling = true;
    if (deg)
        degEdit->setText(fixed(std::fabs(fdecdegrees), degDecimals()));
    if (min)
        minedit->setText(fixed(fdecMinutes, minDecimals()));
    if (sec)
        secEdit->setText(fixed(fseconds, secDecimals()));
    filling = false;
}

void TPickLatLong::changeRule(QObject* sender)
{
    if (filling)
        return;
    const double sign = minusBox->checked() ? -1 : 1;
    double v = 0;
    if (sender == degEdit) {
        int letter = 0;
        if (readTypedAngle(degEdit->text(), fNS, v, letter)) {
            setAngle((letter != 0 ? letter : sign) * v);
            fill(false, true, true);
            update();
            return;
        }
        if (!readNumber(degEdit->text(), v) || std::fabs(v) > (fNS ? 90 : 180))
            return;
        setAngle(sign * v);
        fill(false, true, true);
    } else if (sender == minedit) {
        if (!readNumber(minedit->text(), v) || v < 0 || v >= 60) {
            minedit->setValid(false);
            return;
        }
        minedit->setValid(true);
        setAngle(sign * (fdegrees + v / 60));
        fill(true, false, true);
    } else if (sender == secEdit) {
        if (!readNumber(secEdit->text(), v) || v < 0 || v >= 60)
            return;
        setAngle(sign * (fdegrees + fminutes / 60.0 + v / 3600));
        fill(true, true, false);
    } else if (sender == minusBox) {
        fpositive = !minusBox->checked();
        fdecdegrees = fpositive ? std::fabs(fdecdegrees) : -std::fabs(fdecdegrees);
    } else if (sender == this) {
        open();
        return;
    }
    update();
}

bool TPickLatLong::eventFilter(QObject* watched, QEvent* e)
{
    // Enter in any edit of the open picker takes the angle as it stands and closes it.
    if (e->type() == QEvent::KeyPress && pd && (watched == degEdit || watched == minedit || watched == secEdit)) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            pd->close(mrConfirmed);
            return true;
        }
    }
    return TCustomControl::eventFilter(watched, e);
}

void TPickLatLong::keyPressEvent(QKeyEvent* e)
{
    if (isPressKey(e) && !isOpen()) {
        changeRule(this);
        return;
    }
    TCustomControl::keyPressEvent(e);
}

void TPickLatLong::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        changeRule(this);
}

void TPickLatLong::open()
{
    if (!fenabled || isOpen())
        return;
    const QPoint screenAt = mapToGlobal(QPoint(0, 0));
    const QPoint localAt = pos();
    const int oldWidth = width();
    const bool hadFocus = hasFocus();
    QPointer<QWidget> home = parentWidget();
    auto* d = new TpopDialogue(nullptr);
    d->setWithConfirm(false);
    pd = d;
    resize(uiPx(140), fh);
    d->setWin(this);
    layout();
    d->onShow = [home](QObject*) {
        if (home)
            home->update();
    };
    d->onDismissModal = [this](QObject*) { hide(); };
    // Typing starts in the degrees edit, over what it shows.
    d->focusControl = degEdit;
    degEdit->selectAll();
    // The page going away while the picker is open ends the run.
    QPointer<TpopDialogue> dialogue(d);
    const QMetaObject::Connection pageGone =
        home ? connect(home, &QObject::destroyed, d, [dialogue] {
                  if (dialogue && dialogue->host() && dismissMan)
                      dismissMan->clear(dialogue->host());
              })
             : QMetaObject::Connection();
    QPointer<TPickLatLong> self(this);
    // A box one pixel high whose bottom-left corner is the control's own place: the picker opens
    // over it.
    d->showmodal(QRect(screenAt.x(), screenAt.y() - 1, width(), 1));
    disconnect(pageGone);
    if (!self) {
        delete dialogue.data();
        return;
    }
    pd = nullptr;
    freeDialogue(d, this);
    if (!home) {
        // Nowhere to return to: the picker goes as its page did.
        deleteLater();
        return;
    }
    setParent(home);
    setbounds(localAt.x(), localAt.y(), oldWidth, uiPx(18));
    layout();
    show();
    // Opened from the keyboard, the keys go on from here.
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    // The page's own drawing around the control (its caption) comes back.
    home->update();
    if (onResult)
        onResult(this);
}

QString TPickLatLong::angleText() const
{
    const int dec = decplaces > 0 ? decplaces : fformat == 200 ? 6 : fformat == 201 ? 5 : 3;
    if (!units)
        return fixed(fdecdegrees, dec);
    return fNS ? units->NorthSouthStr(fdecdegrees, fformat, dec, true)
               : units->EastWestStr(fdecdegrees, fformat, dec, true);
}

void TPickLatLong::paintEvent(QPaintEvent*)
{
    try {
        QPainter p(this);
        const bool open = isOpen();
        p.fillRect(rect(), qcolour(open ? (os ? os->levelcolour(1) : TColor(0xFFF0E0)) : clWhite));
        QFont f = uiFont();
        p.setPen(fenabled ? Qt::black : QColor(0xC0, 0xC0, 0xC0));
        if (!open) {
            p.drawRect(rect().adjusted(0, 0, -1, -1));
            p.setFont(f);
        } else {
            f.setBold(true);
            p.setFont(f);
            p.setPen(qcolour(0x800000));
        }
        const QPoint at = open ? QPoint(uiPx(6), uiPx(5)) : QPoint(uiPx(4), uiPx(6));
        if (fontMan)
            fontMan->TopTextOut(&p, at.x(), at.y(), angleText());
        else
            p.drawText(at.x(), at.y() + p.fontMetrics().ascent(), angleText());
        if (!open) {
            if (showsFocusFrame(this))
                drawFocusFrame(p, rect());
            return;
        }
        p.setFont(uiFont());
        p.setPen(Qt::black);
        const auto right = [&](const QWidget* c, const QString& s) {
            if (!c->isVisible())
                return;
            p.drawText(QRect(c->x() + c->width() + uiPx(4), c->y(), width(), c->height()), Qt::AlignVCenter, s);
        };
        const auto left = [&](const QWidget* c, const QString& s) {
            if (!c->isVisible())
                return;
            const int w = p.fontMetrics().horizontalAdvance(s);
            p.drawText(QRect(c->x() - w - uiPx(3), c->y(), w, c->height()), Qt::AlignVCenter, s);
        };
        right(degEdit, word("units", "degrees"));
        right(minedit, word("units", "minutes"));
        right(secEdit, word("units", "seconds"));
        left(minedit, QString::number(fdegrees) + QChar(0x00B0));
        left(secEdit, QString::number(fdegrees) + QChar(0x00B0) + QLatin1Char(' ') +
                          QStringLiteral("%1").arg(fminutes, 2, 10, QLatin1Char('0')) + QLatin1Char('\''));
    } catch (...) {
        // Painting failures leave the last picture.
    }
}

} // namespace widgets
