/*
 * The calendar picker keeps the edited value in ftime and draws the month grid into an image that
 * paintEvent copies to the screen. execute sizes the picker, puts it in a fresh TpopDialogue, runs
 * that modally and frees it. The dialogue's show calls build, which makes the controls once,
 * places them, and then calls drawCalendar and synchronise. Each control change goes through
 * changeRule, which updates ftime, redraws where needed and marks the dialogue changed.
 * synchronise writes ftime back into the controls with syncing set, so their change handlers
 * return at once. Mouse presses and arrow keys pick days through the cell rectangles kept in
 * fdays.
 */
#include "i_Edit_date.h"

#include "i_Edit_check.h"
#include "i_Edit_dialog.h"
#include "i_Edit_fields.h"
#include "i_Edit_lists.h"
#include "i_Font.h"
#include "i_base.h"
#include "i_dismiss.h"

#include <QDate>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace widgets {

namespace {

// Looks the term up in the "data" word group of os; with no os the term is returned as it is.
QString dataWord(const char* term)
{
    const QString t = QString::fromLatin1(term);
    return os ? os->wd(QStringLiteral("data"), t) : t;
}

// Panel background: level colour 1 of os, or a fixed light colour when there is no os.
TColor shade1() { return os ? os->levelcolour(1) : TColor(0xFFF0E0); }

QString twoDigits(int i) { return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')); }

// Weekday of a date with 0 = Sunday (Zeller's congruence, Gregorian calendar), used when there
// is no calendar service.
int weekday(int y, int m, int d)
{
    if (dateMan)
        return dateMan->dayOfWeek(y, m, d);
    // Zeller's formula counts January and February as months 13 and 14 of the year before.
    if (m < 3) {
        m += 12;
        --y;
    }
    // Example: 2024-01-01 becomes m=13, y=2023, so k=23 and j=20, and h = (1+36+23+5+5+100) % 7 =
    // 2 (Monday with 0 = Saturday).
    const int k = y % 100, j = y / 100;
    const int h = (d + 13 * (m + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;   // 0 = Saturday
    // Shifts to 0 = Sunday: h=2 gives 1, Monday.
    return (h + 6) % 7;
}

int daysIn(int y, int m)
{
    if (dateMan)
        return dateMan->DaysInMonth(y, m);
    static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1..12 gets 30 days instead of reading past the table.
    if (m < 1 || m > 12)
        return 30;
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : n[m - 1];
}

} // namespace

TpickDate::TpickDate() : TCustomControl(nullptr)
{
    // Mouse tracking lets mouseMoveEvent change the cursor over day cells without a button held.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// freeDialogue unparents the picker before deleting the dialogue, so the picker is not deleted
// along with it.
TpickDate::~TpickDate() { freeDialogue(pd, this); }

TlongTime TpickDate::longTime() const
{
    TlongTime t = ftime;
    if (!wantTime && !alwaysWantTime) {
        t.hour = 0;
        t.minute = 0;
        t.second = 0;
        t.millisecond = 0;
    }
    return t;
}

void TpickDate::setLongTime(TlongTime& value)
{
    // Writes back through the reference, so the caller's value changes too. The date comes from a
    // default TlongTime and the time fields are cleared.
    if (!withAlways && (value.always() || value.forever())) {
        const TlongTime now;
        value = TlongTime();
        value.year = now.year;
        value.month = now.month;
        value.day = now.day;
        value.hour = value.minute = value.second = value.millisecond = 0;
    }
    ftime = value;
    // Because the value carries the flag, a value with a time of day opens with the time lists on.
    wantTime = ftime.timeInHours() > 0;
}

bool TpickDate::execute(QWidget* ownerCtl)
{
    // With no owner, a zero-size box at the screen centre: the dialogue centres itself on that x.
    if (!ownerCtl)
        return execute(QRect(screenRect().center(), QSize(0, 0)));
    return execute(QRect(ownerCtl->mapToGlobal(QPoint(0, 0)), ownerCtl->size()));
}

bool TpickDate::execute(const QRect& ownerBox)
{
    // 184 px for date only, 252 px with the time rows, and 16 px more for the always row.
    resize(uiPx(170), (asDate ? uiPx(184) : uiPx(252)) + (withAlways ? uiPx(16) : 0));
    // Any dialogue left from an earlier run is freed before a new one is made.
    freeDialogue(pd, this);
    pd = new TpopDialogue(nullptr);
    pd->setWithConfirm(withConfirm);
    pd->setWin(this);
    // The controls are built only when the dialogue shows, after the resize above, so the placing
    // in build sees the final width and height.
    pd->onShow = [this](QObject*) { build(); };
    // The keys work the calendar from the start.
    setFocusPolicy(Qt::StrongFocus);
    pd->focusControl = this;
    // Lets the code find out whether the picker was deleted during the modal run.
    QPointer<TpickDate> self(this);
    const bool ok = pd->showmodal(ownerBox);
    // Freed while it showed: its destructor took the dialogue along.
    if (!self)
        return false;
    freeDialogue(pd, this);
    // Without a confirm button, closing the dialogue counts as accepting the value.
    return ok || !withConfirm;
}

void TpickDate::build()
{
    const int y0 = uiPx(4);
    // The controls are made once; later shows only place and fill them again.
    if (!built) {
        built = true;
        alwaysBox = new TcheckBox(this);
        alwaysBox->setCaption(dataWord("Always or undefined"));
        alwaysBox->onClick = [this](QObject* s) { changeRule(s); };
        yrBox = new Tedit(this);
        yrBox->setFont(uiFont());
        yrBox->onChange = [this](QObject* s) { changeRule(s); };
        yrBox->show();
        const auto stepBut = [this](int option, const char* hint) {
            auto* b = new Tbutton(this);
            b->option = option;
            b->autoSize = false;
            b->setToolTip(dataWord(hint));
            b->onClick = [this](QObject* s) { changeRule(s); };
            return b;
        };
        yrminus = stepBut(3, "One year earlier");
        yrplus = stepBut(4, "One year later");
        monMinus = stepBut(3, "One month earlier");
        monPlus = stepBut(4, "One month later");
        withTimeBox = new TcheckBox(this);
        withTimeBox->setCaption(dataWord("Want time"));
        withTimeBox->onClick = [this](QObject* s) { changeRule(s); };
        // Item i has the caption of i in two digits, so the list index equals the value that
        // changeRule reads from currentIndex.
        const auto timeList = [this](int count) {
            auto* c = new TcomboBox(this);
            for (int i = 0; i < count; ++i)
                c->add(twoDigits(i), i);
            c->onClick = [this](QObject* s) { changeRule(s); };
            return c;
        };
        hrcombo = timeList(24);
        mincombo = timeList(60);
        seccombo = timeList(60);
    }
    int y = y0;
    alwaysBox->setVisible(withAlways);
    if (withAlways) {
        alwaysBox->setGeometry(uiPx(4), uiPx(2), alwaysBox->NaturalWidth(), uiPx(14));
        alwaysBox->setChecked(ftime.always() || ftime.forever());
        y += uiPx(16);
    }
    yrBox->setGeometry(uiPx(61), y, uiPx(48), uiPx(20));
    const int h = yrBox->height();
    // The year step buttons are squares the height of the year edit, one on each side of it.
    yrminus->setGeometry(yrBox->x() - h, y, h, h);
    yrplus->setGeometry(yrBox->x() + yrBox->width(), y, h, h);
    monMinus->setGeometry(uiPx(2), y + uiPx(18), h, h);
    monPlus->setGeometry(width() - uiPx(2) - h, y + uiPx(18), h, h);
    const bool timeShown = !asDate;
    withTimeBox->setVisible(timeShown && !alwaysWantTime);
    hrcombo->setVisible(timeShown);
    mincombo->setVisible(timeShown);
    seccombo->setVisible(timeShown);
    if (timeShown) {
        withTimeBox->setGeometry(uiPx(4), height() - uiPx(52), withTimeBox->NaturalWidth(), uiPx(14));
        withTimeBox->setChecked(wantTime);
        const int ly = height() - uiPx(20);
        hrcombo->setGeometry(uiPx(4), ly, uiPx(50), hrcombo->height());
        mincombo->setGeometry(uiPx(58), ly, uiPx(50), mincombo->height());
        seccombo->setGeometry(uiPx(112), ly, uiPx(50), seccombo->height());
    }
    // Must come after the geometry above: drawCalendar places the time labels from hrcombo's
    // position.
    drawCalendar();
    synchronise();
}

void TpickDate::synchronise()
{
    if (!built)
        return;
    syncing = true;
    // All date controls are disabled while the always box is checked.
    const bool free = !withAlways || !alwaysBox->checked();
    const bool timeOn = (wantTime || alwaysWantTime) && free;
    for (QWidget* w : {static_cast<QWidget*>(yrBox), static_cast<QWidget*>(yrminus), static_cast<QWidget*>(yrplus),
                       static_cast<QWidget*>(monMinus), static_cast<QWidget*>(monPlus)})
        w->setEnabled(free);
    yrminus->setEnabled(free);
    yrplus->setEnabled(free);
    monMinus->setEnabled(free);
    monPlus->setEnabled(free);
    // Filled while syncing is set, so these setters do not call changeRule back.
    yrBox->setText(QString::number(ftime.year));
    hrcombo->setSelId(ftime.hour);
    mincombo->setSelId(ftime.minute);
    seccombo->setSelId(ftime.second);
    hrcombo->setEnabled(timeOn);
    mincombo->setEnabled(timeOn);
    seccombo->setEnabled(timeOn);
    syncing = false;
}

void TpickDate::markChanged()
{
    if (pd)
        pd->setChanged(true);
}

void TpickDate::changeRule(QObject* sender)
{
    if (syncing)
        return;
    // Any edit leaves the "always" state.
    ftime.setAlways(false);
    if (sender == hrcombo) {
        ftime.hour = hrcombo->currentIndex();
    } else if (sender == mincombo) {
        ftime.minute = mincombo->currentIndex();
    } else if (sender == seccombo) {
        ftime.second = seccombo->currentIndex();
    } else if (sender == yrBox) {
        bool ok = false;
        // Text that is not a number leaves the year as it was.
        const int y = yrBox->text().trimmed().toInt(&ok);
        if (ok)
            ftime.year = y;
    } else if (sender == yrminus || sender == yrplus) {
        ftime.year += sender == yrplus ? 1 : -1;
        syncing = true;
        yrBox->setText(QString::number(ftime.year));
        syncing = false;
        drawCalendar();
    } else if (sender == monMinus || sender == monPlus) {
        ftime.addMonth(sender == monPlus ? 1 : -1);
        // The year edit is refreshed only when the step may have crossed a year: December 2024
        // plus one gives January 2025.
        if (ftime.month == 12 || ftime.month == 1) {
            syncing = true;
            yrBox->setText(QString::number(ftime.year));
            syncing = false;
        }
        drawCalendar();
    } else if (sender == alwaysBox) {
        // Unchecking resets to a default TlongTime. Checking sets forever when alwaysForward is
        // on, otherwise always.
        if (!alwaysBox->checked()) {
            ftime = TlongTime();
        } else if (alwaysForward) {
            ftime.setForever(true);
        } else {
            ftime.setAlways(true);
        }
        drawCalendar();
        synchronise();
    } else if (sender == withTimeBox) {
        wantTime = withTimeBox->checked();
        synchronise();
        drawCalendar();
    }
    markChanged();
}

void TpickDate::drawCalendar()
{
    // Nothing is drawn before the picker has a size.
    if (width() <= 0 || height() <= 0)
        return;
    bm = QImage(size(), QImage::Format_RGB32);
    QPainter p(&bm);
    p.fillRect(bm.rect(), qcolour(shade1()));
    const QFont f = uiFont();
    p.setFont(f);
    const QFontMetrics fm(f);
    const int W = width(), H = height();
    if (!asDate && built) {
        p.setPen(wantTime || alwaysWantTime ? Qt::black : Qt::gray);
        const int ty = hrcombo->y() - uiPx(16);
        p.drawText(hrcombo->x(), ty + fm.ascent(), dataWord("Hours"));
        p.drawText(mincombo->x(), ty + fm.ascent(), dataWord("Minutes"));
        p.drawText(seccombo->x(), ty + fm.ascent(), dataWord("Seconds"));
    }
    // Everything moves down 16 px when the always row is shown.
    const int t = withAlways ? uiPx(16) : 0;
    const QString monthName = dateMan ? dateMan->MonthName(ftime.month - 1) : QString::number(ftime.month);
    p.setPen(Qt::black);
    // Centred between the month buttons (below the year edit, which would cover it at gp(24)).
    const int nameY = built ? monMinus->y() + monMinus->height() / 2 : uiPx(24) + t;
    p.drawText(W / 2 - fm.horizontalAdvance(monthName) / 2, nameY - fm.height() / 2 + fm.ascent(), monthName);
    const int g = uiPx(48) + t;
    const int c = W / 7;
    // The space under the grid's top edge is split into six week rows. For example, date only with
    // H=184 and 1:1 pixels: (184-4-48)/6 = 22 px.
    const int r = (H - (asDate ? uiPx(4) : uiPx(58)) - g) / 6;
    const int y = ftime.year, m = ftime.month;
    const int n = daysIn(y, m);
    // Columns start on Monday: Sunday (0) maps to 6, Monday to 0, so columns 5 and 6 are the
    // weekend shaded below.
    const auto column = [&](int d) { return (weekday(y, m, d) + 6) % 7; };
    // Weekday letters in gray, covered afterwards by the cells of the month: they show in the
    // empty cells before the 1st and after the last day.
    p.setPen(qcolour(0xA0A0A0));
    // Days 1..7 fall in each column exactly once, so each column gets its letter. Without dateMan
    // the letters are empty.
    for (int d = 7; d >= 1; --d) {
        const int col = column(d);
        const QString name = dateMan ? dateMan->DayName(col) : QString();
        const QString letter = name.left(1);
        for (int row : {0, 5}) {
            const int top = g + row * r + uiPx(4);
            p.drawText(col * c + c / 2 - fm.horizontalAdvance(letter) / 2, top + fm.ascent(), letter);
        }
    }
    fdays.clear();
    // A day beyond the month's end highlights the last day: day 31 in a 30-day month marks the
    // 30th.
    const int selected = std::min(ftime.day, n);
    int col = column(1), row = 0;
    for (int d = 1; d <= n; ++d) {
        // Cells are one pixel larger, so neighbouring borders overlap. dayAt shrinks them back so
        // a shared edge belongs to a single cell.
        const QRect cell(col * c, g + row * r, c + 1, r + 1);
        TColor fill = col >= 5 ? TColor(0xDCDCDC) : TColor(0xFFFBF0);
        if (d == selected && !ftime.always() && !ftime.forever())
            fill = 0xDCDCFF;
        p.fillRect(cell, qcolour(fill));
        p.setPen(Qt::black);
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        const QString num = QString::number(d);
        p.drawText(cell.x() + cell.width() / 2 - fm.horizontalAdvance(num) / 2, cell.y() + uiPx(4) + fm.ascent(), num);
        // fdays[d-1] is day d, which is the mapping dayAt relies on.
        fdays.push_back(cell);
        if (++col == 7) {
            col = 0;
            ++row;
        }
    }
    p.end();
    update();
}

// Returns 1-based day numbers; 0 means the point is on no cell.
int TpickDate::dayAt(const QPoint& pt) const
{
    for (size_t i = 0; i < fdays.size(); ++i)
        if (fdays[i].adjusted(0, 0, -1, -1).contains(pt))
            return int(i) + 1;
    return 0;
}

void TpickDate::mousePressEvent(QMouseEvent* e)
{
    const int d = dayAt(e->position().toPoint());
    if (d == 0)
        return;
    // A click picks the day in the month already shown; the month and year stay.
    ftime.setAlways(false);
    ftime.day = d;
    markChanged();
    drawCalendar();
}

void TpickDate::keyPressEvent(QKeyEvent* e)
{
    // Ctrl and Alt combinations go to the base class for shortcuts.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        TCustomControl::keyPressEvent(e);
        return;
    }
    int days = 0;
    switch (e->key()) {
    case Qt::Key_Left: days = -1; break;
    case Qt::Key_Right: days = 1; break;
    case Qt::Key_Up: days = -7; break;
    case Qt::Key_Down: days = 7; break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Page keys step the month only while the month buttons are enabled, that is, while the
        // always box is not checked.
        if (built && monMinus->isEnabled())
            changeRule(e->key() == Qt::Key_PageUp ? monMinus : monPlus);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter takes the date shown, changed or not.
        if (pd && pd->withConfirm())
            pd->doConfirm(pd->but);
        else if (pd)
            pd->close(mrConfirmed);
        return;
    default:
        TCustomControl::keyPressEvent(e);
        return;
    }
    // Arrows do nothing while the always box holds the value.
    if (withAlways && built && alwaysBox->checked())
        return;
    // From the day shown (the month's last when the value's day is larger), across months.
    const QDate from(ftime.year, ftime.month, std::min(ftime.day, daysIn(ftime.year, ftime.month)));
    const QDate to = from.addDays(days);
    // A date that QDate cannot represent leaves the value unchanged.
    if (!to.isValid())
        return;
    ftime.setAlways(false);
    ftime.year = to.year();
    ftime.month = to.month();
    ftime.day = to.day();
    if (built) {
        syncing = true;
        // Only the year edit needs refreshing; drawCalendar below draws the month name.
        yrBox->setText(QString::number(ftime.year));
        syncing = false;
    }
    markChanged();
    drawCalendar();
}

void TpickDate::mouseMoveEvent(QMouseEvent* e)
{
    setCursor(dayAt(e->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TpickDate::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Before the first drawCalendar the picker shows just the background.
    if (bm.isNull())
        p.fillRect(rect(), qcolour(shade1()));
    else
        p.drawImage(0, 0, bm);
}

} // namespace widgets
