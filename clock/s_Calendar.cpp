// The calendar page: the choice of year, month (or the whole year), first day of the week and
// printer; the calendar drawn to the landscape paper's proportions on screen, and printed.
// Drawing units are tenths of a millimetre on the paper.
#include "s_Calendar.h"

#include "clocklog.h"
#include "i_Edit_lists.h"
#include "i_Font.h"
#include "i_Sun.h"
#include "i_base.h"
#include "i_date.h"
#include "i_message.h"
#include "i_print.h"
#include "i_trans.h"
#include "s_base.h"

#include <QPainter>
#include <QPen>
#include <QRectF>
#include <algorithm>
#include <cmath>

using widgets::TcomboBox;

namespace {

// The distances below are in the drawing units used by Draw. The margin and day-cell band are used
// by drawMonth, and the margin also by drawYear.
constexpr double kMargin = 100;    // round the paper
constexpr double kHeading = 80;    // the month view's heading band
constexpr double kBand = 50;       // the black band at the top of a day's cell
constexpr double kMoonRadius = 20;
// drawYear turns the day names by minus this angle so that they read upwards.
constexpr double kHalfPi = 1.57079632679489661923;
constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kGrey = 0x808080;
constexpr TColor kLightGrey = 0xDCDCDC;
// These are the years offered in the year box, so a box index is the year minus kFirstYear. A year
// outside the range leaves the box with no selection (-1).
constexpr int kFirstYear = 2000, kLastYear = 2100;

// Scales a pixel amount through the os service; without it the amount is used as it stands.
int gp(int pixels) { return os ? os->gp(pixels) : pixels; }

// Keeps the result in 0..6 even for negative input, e.g. mod7(-3) = ((-3 % 7) + 7) % 7 = 4.
int mod7(int v) { return ((v % 7) + 7) % 7; }

// The date service's day name of a weekday numbered from Sunday (its own names start on Monday).
QString dayName(int weekday) { return dateMan ? dateMan->DayName(mod7(weekday + 6)) : QString(); }

// The translated word of the os service; without the service, the term itself.
QString word(const char* group, const char* term)
{
    const QString t = QString::fromLatin1(term);
    return os ? os->wd(QString::fromLatin1(group), t) : t;
}

// Width 2 is 0.2 mm on the paper; square caps and mitre joins keep the cell corners sharp.
QPen blackPen() { return QPen(QColor(Qt::black), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin); }

// Text placed by its capitals, in the pen's colour; nothing without the font service.
void topText(QPainter* canvas, double x, double y, const QString& s)
{
    // The font service takes whole coordinates, so positions are rounded with roundEven first.
    if (fontMan) fontMan->TopTextOut(canvas, roundEven(x), roundEven(y), s);
}

void baseText(QPainter* canvas, double x, double y, const QString& s)
{
    if (fontMan) fontMan->BaseTextOut(canvas, roundEven(x), roundEven(y), s);
}

void centredText(QPainter* canvas, double x, double y, const QString& s)
{
    if (fontMan) fontMan->VCentredText(canvas, roundEven(x), roundEven(y), s);
}

} // namespace

// Creates the shared date service if there is none yet, and starts on the present local year and
// month with weeks from Sunday (0). All four boxes and the button share one handler, click, which
// tells them apart by sender.
TCalendar::TCalendar(QWidget* aowner) : TCustomControl(aowner)
{
    if (!dateMan) dateMan = new TdateMan();
    ensurePrint();
    int d = 0, h = 0, mi = 0, s = 0;
    dateMan->DecodeDateTime(dateMan->LocalTime(), year, month, d, h, mi, s);
    startDay = 0;

    const widgets::TNotifyEvent handler = [this](QObject* sender) { click(sender); };
    yearBox = new TcomboBox(this);
    monthBox = new TcomboBox(this);
    startDayBox = new TcomboBox(this);
    printersBox = new TcomboBox(this);
    for (TcomboBox* box : {yearBox, monthBox, startDayBox, printersBox}) box->onClick = handler;
    printBut = new widgets::Tbutton(this);
    printBut->autoSize = true;
    printBut->setCaption(word("general", "Print to"));
    printBut->onClick = handler;
}

TCalendar::~TCalendar() = default;

void TCalendar::resizeEvent(QResizeEvent* event)
{
    TCustomControl::resizeEvent(event);
    layout();
}

// Only places the boxes and the button; their lists are filled on the first layout, when the year
// box is still empty.
void TCalendar::layout()
{
    const int top = gp(2), h = gp(20);
    yearBox->setGeometry(gp(2), top, gp(60), h);
    monthBox->setGeometry(yearBox->x() + yearBox->width() + gp(2), top, gp(110), h);
    startDayBox->setGeometry(monthBox->x() + monthBox->width() + gp(100), top, gp(80), h);
    printersBox->setGeometry(width() - gp(250), top, gp(248), h);
    const int w = printBut->captionWidth();
    // The print button sits just left of the printers box and is as wide as its caption.
    printBut->setGeometry(printersBox->x() - gp(2) - w, top, w, h);
    if (yearBox->count() == 0) fillBoxes();
}

void TCalendar::fillBoxes()
{
    const QStringList printers = TPrint::printerNames();
    const QString current = print ? print->printername() : QString();
    for (int i = 0; i < printers.size(); ++i) printersBox->add(printers.at(i), i);
    // indexOf gives -1 when the current printer is not in the list, leaving the box with no
    // selection.
    printersBox->setCurrentIndex(int(printers.indexOf(current)));

    for (int y = kFirstYear; y <= kLastYear; ++y) yearBox->add(QString::number(y), y);
    yearBox->setCurrentIndex(year >= kFirstYear && year <= kLastYear ? year - kFirstYear : -1);

    monthBox->add(word("units", "All year"), 0);
    for (int m = 1; m <= 12; ++m) monthBox->add(dateMan->MonthName(m - 1), m);
    // Index 0 is "All year" and indexes 1..12 equal the month numbers, so the month selects its
    // own entry.
    monthBox->setCurrentIndex(option == 1 ? 0 : month);

    // Index equals the weekday numbered from Sunday, the same numbering startDay and dayOfWeek
    // use.
    for (int w = 0; w < 7; ++w) startDayBox->add(dayName(w), w);
    startDayBox->setCurrentIndex(startDay);
}

// A box with no selection (-1) changes nothing. A new year, month view or start day repaints the
// page; choosing a printer only renames the print job's printer.
void TCalendar::click(QObject* sender)
{
    if (sender == yearBox) {
        if (yearBox->currentIndex() < 0) return;
        year = kFirstYear + yearBox->currentIndex();
        update();
    } else if (sender == monthBox) {
        const int i = monthBox->currentIndex();
        if (i < 0) return;
        if (i == 0) {
            option = 1;
        } else {
            option = 0;
            month = i;
        }
        update();
    } else if (sender == startDayBox) {
        if (startDayBox->currentIndex() < 0) return;
        startDay = startDayBox->currentIndex();
        update();
    } else if (sender == printersBox) {
        if (printersBox->currentIndex() >= 0) ensurePrint()->setPrintername(printersBox->text());
    } else if (sender == printBut) {
        printCalendar();
    }
}

// Prints in landscape; with dpmm 10, Draw's factor dpmm / 10 is 1. Both failures report the
// printer's name on a second line when it has one, and return false.
bool TCalendar::printCalendar()
{
    TPrint* p = ensurePrint();
    p->setLandscape(true);
    QPainter* canvas = p->startEX(10);
    const QString name = p->printername();
    if (!canvas) {
        errorMessage(word("general", "The calendar could not be printed: the printer did not start a page.") +
                     (name.isEmpty() ? QString() : QStringLiteral("\n") + name));
        return false;
    }
    Draw(canvas, 0, 0, 10);
    if (p->finish())
        return true;
    errorMessage(word("general", "The calendar could not be printed: the print job did not end well.") +
                 (name.isEmpty() ? QString() : QStringLiteral("\n") + name));
    return false;
}

void TCalendar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Background in the os level colour, white without the service.
    p.fillRect(rect(), widgets::qcolour(os ? os->levelcolour(1) : clWhite));
    if (os) p.setFont(makeFont(os->fontname(), os->fontsize()));
    p.setPen(Qt::black);
    if (fontMan) fontMan->CaptionL(&p, startDayBox, word("units", "Week start day"));

    TPrint* pr = ensurePrint();
    // The preview is forced to landscape so it has the printed calendar's shape.
    if (!pr->landscape()) pr->setLandscape(true);
    const double pw = pr->paperWidth(), ph = pr->paperHeight();
    if (!(pw > 0 && ph > 0)) return;
    // Pixels per millimetre that fit the paper below the boxes. E.g. a 1000 x 700 widget at gp of
    // 1 with 297 x 210 mm paper gives min(666 / 210, 980 / 297) = min(3.171, 3.300) = 3.171, and
    // the paper is centred at x = (1000 - 941.9) / 2, about 29.
    const double scale = std::min((height() - gp(34)) / ph, (width() - gp(20)) / pw);
    if (!(scale > 0)) return;
    Draw(&p, (width() - pw * scale) / 2, gp(24), scale);
}

// Sizes are given for paper 210 mm high and scaled to this paper: h 65 on 279 mm paper is 65 x 279
// / 210 = 86.4, rounded to 86, never below 1.
void TCalendar::textHeight(QPainter* canvas, double h, double paperH) const
{
    setFontName(canvas, os ? os->fontname() : QStringLiteral("Open Sans"));
    Tos::setTextHeight(canvas, std::max(1, roundEven(h * paperH / 210)));
}

void TCalendar::Draw(QPainter* canvas, double x, double y, double dpmm)
{
    // Nothing is drawn without a painter, a positive dpmm or a known paper size.
    if (!canvas || !(dpmm > 0)) return;
    TPrint* pr = ensurePrint();
    const double pw = pr->paperWidth(), ph = pr->paperHeight();
    if (!(pw > 0 && ph > 0)) return;
    if (!trans) trans = new Ttrans();

    // The painter state is saved so the caller's pen, brush and transform come back after drawing.
    canvas->save();
    // Moves the origin to (x, y), unturned, with dpmm / 10 as the factor for the tenth-millimetre
    // units.
    trans->move(canvas, x, y, 0, 1, dpmm / 10);
    canvas->setRenderHint(QPainter::Antialiasing, true);
    canvas->setRenderHint(QPainter::TextAntialiasing, true);
    canvas->setPen(Tos::dottedpen(kSilver));
    canvas->setBrush(Qt::white);
    // The paper's edge, dotted in silver.
    canvas->drawRect(QRectF(0, 0, pw * 10, ph * 10));
    canvas->setPen(blackPen());
    if (option == 1)
        drawYear(canvas, pw, ph);
    else
        drawMonth(canvas, pw, ph);
    trans->clear();
    canvas->restore();
}

void TCalendar::drawMonth(QPainter* canvas, double pw, double ph)
{
    if (!dateMan || month < 1 || month > 12) return;
    const int days = dateMan->DaysInMonth(year, month);
    // One row, plus one for each later day falling on the week's start day. For a 31-day month
    // beginning on the start day, days 8, 15, 22 and 29 give 5 rows.
    int rows = 1;
    for (int d = 2; d <= days; ++d)
        if (dateMan->dayOfWeek(year, month, d) == startDay) ++rows;
    const double m = kMargin;
    const double cw = (pw * 10 - 2 * m) / 7;
    const double ch = (ph * 10 - 2 * m - kHeading) / rows;

    canvas->setPen(Qt::black);
    textHeight(canvas, 65, ph);
    topText(canvas, m, m, dateMan->MonthName(month - 1) + QStringLiteral("  ") + QString::number(year));

    // Without the clock state, the cells are drawn with no moon.
    const bool withMoon = moonPhases();
    Tsun* sun = withMoon ? sunBase->sun : nullptr;

    int row = 0;
    for (int d = 1; d <= days; ++d) {
        const int w = dateMan->dayOfWeek(year, month, d);
        if (d > 1 && w == startDay) ++row;
        // The column counts from the start day: with weeks from Monday (1), a Sunday (0) goes to
        // column mod7(-1) = 6.
        const double cx = m + mod7(w - startDay) * cw;
        const double cy = m + kHeading + row * ch;
        canvas->setPen(blackPen());
        canvas->setBrush(Qt::white);
        canvas->drawRect(QRectF(cx, cy, cw, ch));
        canvas->fillRect(QRectF(cx, cy, cw, kBand), Qt::black);

        canvas->setPen(Qt::white);
        textHeight(canvas, 35, ph);
        centredText(canvas, cx + 80, cy + kBand / 2, QString::number(d));
        textHeight(canvas, 27, ph);
        centredText(canvas, cx + 170, cy + kBand / 2, dayName(w));

        if (sun) {
            Tpoints lit;
            // The moon's lit part, radius 20, is centred in the black band near the cell's left
            // edge, left of the day number; phases holds one value per day of the month.
            sun->moonShade(lit, roundEven(cx + 35), roundEven(cy + 25), kMoonRadius, phases[size_t(d - 1)], 0, true);
            canvas->setPen(Qt::NoPen);
            canvas->setBrush(Qt::white);
            canvas->drawPolygon(lit.data(), int(lit.size()));
        }

        canvas->setPen(Tos::dottedpen(kGrey));
        // Five dotted lines divide the cell below the band into six writing lines.
        const double step = (ch - kBand) / 6;
        for (int k = 1; k <= 5; ++k) {
            const double ly = cy + kBand + k * step;
            canvas->drawLine(QLineF(cx, ly, cx + cw, ly));
        }
    }
    canvas->setPen(blackPen());
}

// Phases are kept for one year and month and worked out again only when those change; false means
// there is no observer to compute with.
bool TCalendar::moonPhases()
{
    Tsun* sun = sunBase ? sunBase->sun : nullptr;
    Tobserver* ob = sun ? sun->ob : nullptr;
    if (!ob) {
        qCInfo(lcClock) << "The calendar has no clock state: it is drawn without the moon";
        return false;
    }
    if (phasesYear == year && phasesMonth == month && !phases.empty())
        return true;
    // The moon at 0 h UT of each day from the clock's calculator, its moment put back afterwards.
    const observerRec saved = ob->Observer();
    const int days = dateMan->DaysInMonth(year, month);
    phases.assign(size_t(std::max(days, 0)), 0.0);
    for (int d = 1; d <= days; ++d) {
        observerRec at = saved;
        at.year = year;
        at.month = month;
        at.day = d;
        at.gmt = 0;
        ob->setObserver(at);
        phases[size_t(d - 1)] = sun->Phase();
    }
    // The observer's own moment is restored, and sun and Moon are computed again, so the clock's
    // other pages see positions for its moment, not the calendar's last day.
    ob->setObserver(saved);
    // The calculator's public positions belong to the clock's moment again.
    sun->sun();
    sun->Moon();
    phasesYear = year;
    phasesMonth = month;
    return true;
}

void TCalendar::drawYear(QPainter* canvas, double pw, double ph)
{
    if (!dateMan) return;
    const double m = kMargin;
    textHeight(canvas, 20, ph);
    int widest = 0;
    for (int w = 0; w < 7; ++w) widest = std::max(widest, canvasTextWidth(canvas, dayName(w)));
    // The heading band is as tall as the widest day name is long, plus 10, because the names stand
    // upright.
    const double band = widest + 10;

    int offsets[12], lengths[12];
    int columns = 1;
    for (int i = 0; i < 12; ++i) {
        offsets[i] = mod7(dateMan->dayOfWeek(year, i + 1, 1) - startDay);
        lengths[i] = dateMan->DaysInMonth(year, i + 1);
        // Columns cover the furthest-reaching month: a 31-day month with offset 6 needs 37
        // columns.
        columns = std::max(columns, offsets[i] + lengths[i]);
    }
    const double cw = (pw * 10 - 2 * m) / columns;
    const double rh = (ph * 10 - 2 * m - band) / 12;

    // Day names turned to read upwards, over the columns clear of the heading.
    canvas->setPen(Qt::black);
    for (int c = 3; c < columns; ++c) {
        trans->move(canvas, m + (c + 0.5) * cw, m + band - 5, -kHalfPi);
        // dayName wraps through mod7, so columns past 7 repeat the weekdays from the start day.
        centredText(canvas, 0, 0, dayName(c + startDay));
        trans->clear();
    }
    textHeight(canvas, 65, ph);
    topText(canvas, m, m, QString::number(year));

    // Weeks start on the first grey cell; the week holding 1 January is the first when that day
    // falls on Sunday to Thursday, unless 1 January itself starts a week.
    const int jan1 = dateMan->dayOfWeek(year, 1, 1);
    // E.g. 1 January on a Wednesday (3) with weeks from Monday (1) gives 1, so the first Monday, 6
    // January, is numbered 2. On the start day itself, 1 January counts 0 and its grey cell prints
    // 1.
    int week = (jan1 != startDay && jan1 <= 4) ? 1 : 0;

    for (int i = 0; i < 12; ++i) {
        const double top = m + band + i * rh;
        const QString name = dateMan->MonthName(i).toUpper();
        canvas->setPen(Qt::black);
        textHeight(canvas, 35, ph);
        const int tw = canvasTextWidth(canvas, name);
        // One name a month: before the 1st where it fits, else after the last day.
        if (tw + 10 < offsets[i] * cw) centredText(canvas, m, top + rh / 2, name);
        else if (tw + 10 < (columns - offsets[i] - lengths[i]) * cw)
            centredText(canvas, pw * 10 - m - tw, top + rh / 2, name);

        for (int d = 1; d <= lengths[i]; ++d) {
            const double x = m + (offsets[i] + d - 1) * cw;
            // A grey cell marks each week's first day and carries the week number, raised before
            // it is printed.
            const bool grey = dateMan->dayOfWeek(year, i + 1, d) == startDay;
            canvas->setPen(blackPen());
            canvas->setBrush(widgets::qcolour(grey ? kLightGrey : clWhite));
            canvas->drawRect(QRectF(x, top, cw, rh));
            canvas->setPen(Qt::black);
            textHeight(canvas, 20, ph);
            topText(canvas, x + 10, top + 15, QString::number(d));
            if (grey) baseText(canvas, x + 10, top + rh - 15, QString::number(++week));
        }
    }
    canvas->setPen(blackPen());
}
