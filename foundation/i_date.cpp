/*
 * Converts between date-time values (days counted from 1899-12-30, with the time of day as the
 * fraction), Julian dates, the platform's SYSTEMTIME records and UTC milliseconds since 1970, and
 * turns dates into SQL stamps, long dates and clock texts. Most conversions go through
 * milliseconds since 1970 or through Parts, and a value that fails falls back to 2010-12-01 00:00.
 * TdateMan keeps the parts of its last decode or clock read in fyear..fsec; many calls overwrite
 * them, and EncodeJulian(), EncodeDateTime() and the argument-less stamps read them back. Its zone
 * list is filled at construction or on first use, and each zone's rules are built only when that
 * zone is first asked for. TlongTime holds one calendar date with an always / date / forever mode
 * and orders dates in that mode order.
 */
#include "i_date.h"
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>

// The shared manager that TlongTime::LongDateTimeStr asks for the a.m./p.m. choice; it may be
// null, and whatever it points to at exit is deleted by dateUnitEnd.
TdateMan* dateMan = nullptr;

namespace {

// The service is freed when the program ends, as its unit's finalisation did.
struct DateUnitEnd {
    ~DateUnitEnd()
    {
        // The global is cleared before the delete, so code run during the manager's destruction
        // finds no manager rather than a half-destroyed one.
        TdateMan* d = dateMan;
        dateMan = nullptr;
        delete d;
    }
} dateUnitEnd;

constexpr double kJDofDateTimeZero = 2415018.5;   // 1899-12-30 00:00
constexpr double kJDforever = 5373119.5;          // 9999-01-01 00:00
// Adding this turns the 1970-based day counts of civilToDays and daysToCivil into the date part of
// a date-time value; subtracting it does the reverse.
constexpr std::int64_t kDateTimeOfUnixDay0 = 25569;   // 1970-01-01 as a date-time value
// These bounds on the date part, checked in splitDateTime, keep every value within years 1 to
// 9999.
constexpr std::int64_t kMinDate = -693593;        // 0001-01-01
constexpr std::int64_t kMaxDate = 2958465;        // 9999-12-31

// ---------------------------------------------------------------- date-time values

struct Parts {
    // These defaults, 2010-12-01 00:00:00, are what decodeDT hands back for a value it cannot
    // split, the same date as kDefaultDate.
    int year = 2010, month = 12, day = 1, hour = 0, minute = 0, second = 0, msec = 0;
};

// A date-time value as whole days since 1970-01-01 and milliseconds of the day: the value is
// rounded to the millisecond, the date part counts toward zero and the time part away from it.
bool splitDateTime(TDateTime dt, std::int64_t& days, std::int64_t& msOfDay)
{
    // NaN and infinities are rejected before any conversion to an integer.
    if (!std::isfinite(dt)) return false;
    // Rounding the whole value once to milliseconds means the date and time parts come from one
    // integer and cannot disagree.
    const double total = std::nearbyint(dt * double(msPerDay));
    // The range test is done in double before the cast, so the conversion to int64 cannot
    // overflow.
    if (total <= double(kMinDate - 1) * msPerDay || total >= double(kMaxDate + 1) * msPerDay) return false;
    const std::int64_t t = std::int64_t(total);
    // Integer division truncates toward zero, so -1.25 gives date -1 and a time of a quarter day:
    // the date-time convention in which the time counts away from zero.
    const std::int64_t date = t / msPerDay;
    if (date < kMinDate || date > kMaxDate) return false;
    days = date - kDateTimeOfUnixDay0;
    // The absolute value keeps the time of day positive for negative values.
    msOfDay = (t < 0 ? -t : t) % msPerDay;
    return true;
}

TDateTime joinDateTime(std::int64_t days, std::int64_t msOfDay)
{
    const double date = double(days + kDateTimeOfUnixDay0);
    const double time = double(msOfDay) / double(msPerDay);
    // For a negative date part the time is subtracted: days -25570 (date part -1) and a quarter
    // day give -1.25, the inverse of splitDateTime.
    return date < 0 ? date - time : date + time;
}

// Hands the parts down to the second to a caller's six fields.
void unpack(const Parts& p, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    year = p.year;
    month = p.month;
    day = p.day;
    hour = p.hour;
    minute = p.minute;
    second = p.second;
}

void unpack(const SYSTEMTIME& s, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    year = s.wYear;
    month = s.wMonth;
    day = s.wDay;
    hour = s.wHour;
    minute = s.wMinute;
    second = s.wSecond;
}

bool decodeDT(TDateTime dt, Parts& p)
{
    std::int64_t days, ms;
    if (!splitDateTime(dt, days, ms)) {
        // On failure the caller gets the default parts, not left-over values.
        p = Parts();
        return false;
    }
    daysToCivil(days, p.year, p.month, p.day);
    p.hour = int(ms / 3600000);
    p.minute = int(ms / 60000 % 60);
    p.second = int(ms / 1000 % 60);
    p.msec = int(ms % 1000);
    return true;
}

bool validDate(int year, int month, int day)
{
    // The year range matches the range of date-time values accepted by splitDateTime.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1
           && day <= gregorianDaysInMonth(year, month);
}

bool validTime(int hour, int minute, int second, int msec)
{
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && msec >= 0
           && msec < 1000;
}

bool encodeDT(int year, int month, int day, int hour, int minute, int second, int msec, TDateTime& dt)
{
    // Invalid parts, such as 2021-02-29 or hour 24, return false and leave dt untouched.
    if (!validDate(year, month, day) || !validTime(hour, minute, second, msec)) return false;
    dt = joinDateTime(civilToDays(year, month, day),
                      ((std::int64_t(hour) * 60 + minute) * 60 + second) * 1000 + msec);
    return true;
}

// The fallback for conversions that fail: 2010-12-01 00:00 as a date-time value.
const TDateTime kDefaultDate = joinDateTime(civilToDays(2010, 12, 1), 0);

// UTC or local clock milliseconds since 1970 <-> the platform's records.
bool sysToMs(const SYSTEMTIME& s, std::int64_t& ms)
{
    // The milliseconds are included; the record's day of week is ignored.
    if (!validDate(s.wYear, s.wMonth, s.wDay) || !validTime(s.wHour, s.wMinute, s.wSecond, s.wMilliseconds))
        return false;
    ms = civilToDays(s.wYear, s.wMonth, s.wDay) * msPerDay
         + ((std::int64_t(s.wHour) * 60 + s.wMinute) * 60 + s.wSecond) * 1000 + s.wMilliseconds;
    return true;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    // C++ division truncates; this steps down one for a remainder with mixed signs, so
    // floorDiv(-7, 2) is -4 where -7 / 2 is -3.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

SYSTEMTIME msToSys(std::int64_t ms)
{
    // Flooring keeps the time of day positive before 1970: -1 ms gives 1969-12-31 23:59:59.999.
    const std::int64_t days = floorDiv(ms, msPerDay);
    const std::int64_t rest = ms - days * msPerDay;
    int y, m, d;
    daysToCivil(days, y, m, d);
    SYSTEMTIME s;
    // The year is clamped so that it cannot wrap the 16-bit field.
    s.wYear = std::uint16_t(std::clamp(y, 0, 65535));
    s.wMonth = std::uint16_t(m);
    s.wDay = std::uint16_t(d);
    s.wDayOfWeek = std::uint16_t(weekdayOfDays(days));
    s.wHour = std::uint16_t(rest / 3600000);
    s.wMinute = std::uint16_t(rest / 60000 % 60);
    s.wSecond = std::uint16_t(rest / 1000 % 60);
    s.wMilliseconds = std::uint16_t(rest % 1000);
    return s;
}

TDateTime msToDateTime(std::int64_t ms)
{
    const std::int64_t days = floorDiv(ms, msPerDay);
    return joinDateTime(days, ms - days * msPerDay);
}

bool dateTimeToMs(TDateTime dt, std::int64_t& ms)
{
    std::int64_t days, t;
    if (!splitDateTime(dt, days, t)) return false;
    ms = days * msPerDay + t;
    return true;
}

// ---------------------------------------------------------------- Julian dates

// Julian date of historical calendar parts: Julian calendar before 15 October 1582, Gregorian
// from then on.
double julianOf(int year, int month, int day, double hours)
{
    const int hyear = year, hmonth = month, hday = day;
    double y = year, m = month, d = day;
    // Historical years have no year 0, so year -1 becomes 0 in the arithmetic count.
    if (y < 0) y = y + 1;
    // Month 0 with day 0 is read as 31 December of the year before.
    if (m == 0 && d == 0) d = 31;
    // January and February count as months 13 and 14 of the year before, which puts any leap day
    // at the end of the counted year.
    if (m < 3) {
        m = m + 12;
        y = y - 1;
    }
    // For negative years 0.75 is taken off before truncating toward zero; y = -1 gives -366 where
    // plain truncation would give -365.
    const double C = y >= 0 ? std::trunc(365.25 * y) : std::trunc(365.25 * y - 0.75);
    const double D = std::trunc(30.6001 * (m + 1));
    double B = 0;
    // The calendar is chosen from the historical parts as given; dates before 15 October 1582 get
    // no century correction B.
    const bool gregorian = hyear > 1582 || (hyear == 1582 && (hmonth > 10 || (hmonth == 10 && hday >= 15)));
    if (gregorian) {
        const double A = std::trunc(y / 100);
        B = 2 - A + std::trunc(A / 4);
    }
    // Example: 2000-01-01 at hour 0 gives y 1999, m 13, C 730134, D 428 and B -13, and the sum is
    // 2451544.5.
    return B + C + D + d + 1720994.5 + hours / 24.0;
}

// Calendar parts of a Julian day number (the day that begins at its midnight).
void civilOfJulianDay(std::int64_t Z, int& year, int& month, int& day)
{
    double A = double(Z);
    // Day numbers above 2299160 get the Gregorian correction alpha; lower ones are read as Julian
    // calendar days.
    if (Z > 2299160) {
        const double alpha = std::floor((double(Z) - 1867216.25) / 36524.25);
        A = double(Z) + 1 + alpha - std::floor(alpha / 4);
    }
    const double B = A + 1524;
    const double C = std::floor((B - 122.1) / 365.25);
    const double D = std::floor(365.25 * C);
    const double E = std::floor((B - D) / 30.6001);
    // Example: Z 2451545 gives A 2451558, B 2453082, C 6715, D 2452653 and E 14, so day 1, month 1
    // and year 2000.
    day = int(B - D - std::floor(30.6001 * E));
    month = int(E < 13.5 ? E - 1 : E - 13);
    year = int(month > 2.5 ? C - 4716 : C - 4715);
    // Arithmetic year 0 and below move down by one, since historical years skip 0: arithmetic 0
    // reads as -1.
    if (year <= 0) year = year - 1;
}

// Parts of a Julian date, the time rounded to the whole second; a rounding up to midnight moves
// on to the next calendar day. Days are counted with floor, so dates before the epoch decode too.
bool decodeJD(double jd, Parts& p)
{
    // Very large magnitudes are rejected before the day number is cast to int64.
    if (!std::isfinite(jd) || std::fabs(jd) > 1e11) {
        p = Parts();
        return false;
    }
    // Julian dates begin at noon; the half-day shift makes Z the day that begins at the date's
    // midnight and F the fraction since that midnight.
    const double shifted = jd + 0.5;
    std::int64_t Z = std::int64_t(std::floor(shifted));
    const double F = shifted - std::floor(shifted);
    std::int64_t secs = std::int64_t(std::nearbyint(F * 86400.0));
    // Example: F * 86400 of 86399.6 rounds to 86400, which becomes 00:00:00 of day Z + 1.
    if (secs >= 86400) {
        ++Z;
        secs -= 86400;
    }
    civilOfJulianDay(Z, p.year, p.month, p.day);
    p.hour = int(secs / 3600);
    p.minute = int(secs / 60 % 60);
    p.second = int(secs % 60);
    // This path keeps only whole seconds.
    p.msec = 0;
    return true;
}

// ---------------------------------------------------------------- texts

QString two(int n)
{
    // Only one-character texts get a leading zero: 7 gives "07", while 12 and -5 are kept as they
    // are.
    QString s = QString::number(n);
    return s.size() == 1 ? QLatin1Char('0') + s : s;
}

QString stampText(int year, int month, int day, int hour, int minute, int second)
{
    // The year is not padded, so year 44 gives "44-03-15 00:00:00".
    return QString::number(year) + QLatin1Char('-') + two(month) + QLatin1Char('-') + two(day) + QLatin1Char(' ')
           + two(hour) + QLatin1Char(':') + two(minute) + QLatin1Char(':') + two(second);
}

QString dateStampText(int year, int month, int day)
{
    return QString::number(year) + QLatin1Char('-') + two(month) + QLatin1Char('-') + two(day);
}

// Cuts an SQL stamp field by field; a field that is no decimal integer stops the reading, and it
// and the fields after it keep their defaults.
void parseStamp(const QString& value, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    QString rest = value;
    // Returns the text up to the separator and drops it from rest; with no separator left, the
    // field is the whole remainder.
    auto field = [&rest](QChar sep) {
        const int p = rest.indexOf(sep);
        QString f;
        if (p < 0) {
            f = rest;
            rest.clear();
        } else {
            f = rest.left(p);
            rest = rest.mid(p + 1);
        }
        return f;
    };
    // The target is written only on a successful read, so a failed field keeps the caller's
    // default.
    auto number = [](const QString& f, int& target) {
        bool ok = false;
        const int v = f.toInt(&ok, 10);
        if (ok) target = v;
        return ok;
    };

    int y = 0;
    bool ok;
    // A leading minus is taken off first because '-' also separates the fields; "-0044-03-15"
    // gives year -44.
    if (rest.startsWith(QLatin1Char('-'))) {
        rest = rest.mid(1);
        ok = number(field(QLatin1Char('-')), y);
        y = -y;
    } else {
        ok = number(field(QLatin1Char('-')), y);
    }
    // The year is stored only after a good read, so a bad year leaves all six fields as they were.
    if (!ok) return;
    year = y;
    if (!number(field(QLatin1Char('-')), month)) return;
    // The day ends at the blank; in a date-only text such as "2021-03-04" the field is "04" and
    // rest becomes empty.
    if (!number(field(QLatin1Char(' ')), day)) return;
    // A date without a time stops here, so the time fields keep their defaults.
    if (rest.isEmpty()) return;
    if (!number(field(QLatin1Char(':')), hour)) return;
    if (!number(field(QLatin1Char(':')), minute)) return;
    // The second takes whatever text remains after the second colon.
    number(rest, second);
}

int partDaysInMonth(int year, int month)
{
    if (month < 1 || month > 12) return 0;
    // February has 29 days only in a non-negative year that gregorianDaysInMonth treats as leap;
    // the other months read their length from 2001, a non-leap year.
    if (month == 2) return year >= 0 && gregorianDaysInMonth(year, 2) == 29 ? 29 : 28;
    return gregorianDaysInMonth(2001, month);
}

QString timeText(int hour, int min, int sec, bool withSeconds, bool ampm)
{
    if (ampm) {
        QString s;
        // Twelve-hour clock: hour 0 gives "12:05 a.m.", hour 12 gives "12:05 p.m." and hour 13
        // gives "1:05 p.m."; the hour is not padded.
        if (hour < 12)
            s = QString::number(hour == 0 ? 12 : hour);
        else
            s = QString::number(hour < 13 ? hour : hour - 12);
        s += QLatin1Char(':') + two(min);
        if (withSeconds) s += QLatin1Char(':') + two(sec);
        return s + (hour < 12 ? QLatin1String(" a.m.") : QLatin1String(" p.m."));
    }
    // The 24-hour form pads the hour too, as in "09:05".
    QString s = two(hour) + QLatin1Char(':') + two(min);
    if (withSeconds) s += QLatin1Char(':') + two(sec);
    return s;
}

QString monthNameOf(int index)
{
    // The index is zero-based; out of range gives an empty text.
    if (index < 0 || index > 11) return QString();
    return QLocale().standaloneMonthName(index + 1, QLocale::LongFormat);
}

QString longDateText(int year, int month, int day)
{
    // Day, locale month name and year, unpadded, such as "4 March 2021" in an English locale.
    return QString::number(day) + QLatin1Char(' ') + monthNameOf(month - 1) + QLatin1Char(' ') + QString::number(year);
}

int currentUtcYear()
{
    return QDateTime::currentDateTimeUtc().date().year();
}

} // namespace

// ======================================================================== Ttz

Ttz::Ttz(const QByteArray& ianaId)
    : frules(ianaId)
{
}

// ======================================================================== TdateMan

TdateMan::TdateMan()
    : TdateMan(std::vector<TwindowsZone>())
{
    // The delegated constructor's setList marked the empty list as ready; clearing the flag makes
    // ensureList fetch windowsZones() on first use, and makes findZone take its per-name path
    // until then.
    flistReady = false;
}

TdateMan::TdateMan(const std::vector<TwindowsZone>& zones)
{
    defaultdate = kDefaultDate;

    // Fixed at construction: every zone built by zoneAt takes its record and display name for this
    // year, however long the manager lives.
    fzoneYear = currentUtcYear();
    setList(zones);
    futc = new Ttz(QByteArray());
    fmachine = new Ttz(systemZoneId());
    fTZname = systemZoneKey();

    // Owned by the manager and reused by each call of localNow.
    flocal = new TlongTime();

    static const struct {
        const char* name;
        int sm, sd, em, ed;
    } signs[12] = {
        {"Aries", 3, 21, 4, 19},       {"Taurus", 4, 20, 5, 20},     {"Gemini", 5, 21, 6, 20},
        {"Cancer", 6, 21, 7, 22},      {"Leo", 7, 23, 8, 22},        {"Virgo", 8, 23, 9, 22},
        {"Libra", 9, 23, 10, 23},      {"Scorpio", 10, 24, 11, 21},  {"Sagittarius", 11, 22, 12, 21},
        {"Capricorn", 12, 22, 1, 19},  {"Aquarius", 1, 20, 2, 18},   {"Pisces", 2, 19, 3, 20},
    };
    // Twelve signs in table order; each symbol is the next code point after the previous sign's.
    for (int i = 0; i < 12; ++i) {
        Tzodiac* z = new Tzodiac;
        z->name = QString::fromLatin1(signs[i].name);
        z->ch = QChar(char16_t(0x2648 + i));
        z->startmonth = signs[i].sm;
        z->startday = signs[i].sd;
        z->endmonth = signs[i].em;
        z->endday = signs[i].ed;
        fzodiac.push_back(z);
    }
}

// Only the names here: a zone's rules are built when it is first used.
void TdateMan::setList(const std::vector<TwindowsZone>& zones) const
{
    // fzoneIds, ftimezones and fzones are parallel, and findex maps each lowercased key to their
    // shared index; the fzones slots start null and are filled by zoneAt.
    fzoneIds.reserve(zones.size());
    for (const TwindowsZone& z : zones) {
        findex.insert(z.key.toLower(), int(fzoneIds.size()));
        ftimezones << z.key;
        fzoneIds.push_back(z.ianaId);
    }
    fzones.assign(fzoneIds.size(), nullptr);
    // The release store pairs with the acquire loads in ensureList and findZone, so a reader that
    // sees the flag also sees the filled containers.
    flistReady.store(true, std::memory_order_release);
}

void TdateMan::ensureList() const
{
    // Once the list is ready, no lock is taken.
    if (flistReady.load(std::memory_order_acquire)) return;
    std::call_once(flistOnce, [this] {
        // The flag is checked again because a list given to the constructor may already be in
        // place.
        if (!flistReady.load()) setList(windowsZones());
    });
}

const QStringList& TdateMan::TimeZones() const
{
    ensureList();
    return ftimezones;
}

TdateMan::~TdateMan()
{
    // fnamed is not walked: its entries point at zones owned by fbyKey or at futc, both freed
    // here.
    for (Ttz* t : fzones) delete t;
    for (Ttz* t : fbyKey) delete t;
    for (Tzodiac* z : fzodiac) delete z;
    delete futc;
    delete fmachine;
    delete flocal;
}

// ---- current time ----

SYSTEMTIME TdateMan::gmtSystemTime()
{
    // Also overwrites fyear..fsec with the current UTC parts.
    const SYSTEMTIME s = msToSys(QDateTime::currentMSecsSinceEpoch());
    unpack(s, fyear, fmonth, fday, fhour, fmin, fsec);
    return s;
}

TDateTime TdateMan::GMT()
{
    // SysTimeToDateTime encodes without milliseconds, so this value has whole seconds only.
    return SysTimeToDateTime(gmtSystemTime());
}

TDateTime TdateMan::LocalTime()
{
    // The machine zone's rules turn UTC milliseconds into local ones; unlike GMT, the milliseconds
    // are kept in the result.
    const std::int64_t local = fmachine->rules().utcToLocal(QDateTime::currentMSecsSinceEpoch());
    const SYSTEMTIME s = msToSys(local);
    unpack(s, fyear, fmonth, fday, fhour, fmin, fsec);
    return msToDateTime(local);
}

TlongTime* TdateMan::localNow()
{
    // Callers get the manager's own object, overwritten by every call, and must not delete it.
    flocal->setDateTime(LocalTime());
    return flocal;
}

double TdateMan::NowJD()
{
    // The parts fields are overwritten twice: first by GMT, then by DateTimeToJulian.
    return DateTimeToJulian(GMT());
}

const Ttz* TdateMan::TimeZoneObject(int index) const
{
    ensureList();
    if (index < 0 || index >= int(fzones.size())) return nullptr;
    return zoneAt(index);
}

Ttz* TdateMan::zoneAt(int index) const
{
    // A reference into fzones, so the new zone fills the cache slot; there is no bounds check
    // here, so callers must pass a valid index.
    Ttz*& t = fzones[size_t(index)];
    if (!t) {
        t = new Ttz(fzoneIds[size_t(index)]);
        t->index = index;
        t->tzi = t->rules().record(fzoneYear);
        t->zone = zoneDisplayName(ftimezones.at(index), t->rules(), fzoneYear);
    }
    return t;
}

// ---- names ----

QString TdateMan::DayName(int index) const
{
    // Negative indexes wrap, so -1 gives 6; Qt numbers days from 1 = Monday, so index 0 is Monday
    // and 6 is Sunday.
    const int i = ((index % 7) + 7) % 7;
    return QLocale().standaloneDayName(i + 1, QLocale::LongFormat);
}

QString TdateMan::MonthName(int index) const
{
    return monthNameOf(index);
}

int TdateMan::StrToMonthNumber(const QString& s) const
{
    // Matches the first three letters of the locale's month names, ignoring case, so "mar" gives
    // 3; no match gives -1.
    const QString key = s.left(3).toLower();
    for (int m = 1; m <= 12; ++m)
        if (MonthName(m - 1).left(3).toLower() == key) return m;
    return -1;
}

// ---- calendar ----

int TdateMan::DaysInMonth(int year, int month) const
{
    return partDaysInMonth(year, month);
}

int TdateMan::dayOfWeek(int year, int month, int day) const
{
    // Example: 2000-01-01 at hour 11 is JD 2451544.958; adding 1.5 and taking the remainder after
    // sevens gives 6.458, which rounds to 6 (Saturday, with 0 for Sunday); the eleven hours keep
    // the fraction under 0.5.
    const double jd = julianOf(year, month, day, 11);
    const double x = (jd + 1.5) / 7;
    int w = int(std::nearbyint((x - std::floor(x)) * 7));
    return w == 7 ? 0 : w;
}

// A midnight to the second, as the decoding would show it.
bool TdateMan::WholeDay(double jd) const
{
    Parts p;
    // A decoded time of 23:59:59.6 rounds to the next midnight and therefore counts as a whole
    // day.
    return decodeJD(jd, p) && p.hour == 0 && p.minute == 0 && p.second == 0;
}

bool TdateMan::wholeday(const TlongTime& longtime) const
{
    // Unlike WholeDay, the milliseconds must be zero too.
    return longtime.hour == 0 && longtime.minute == 0 && longtime.second == 0 && longtime.millisecond == 0;
}

// ---- conversions ----

double TdateMan::DateTimeToJulian(TDateTime dt)
{
    Parts p;
    // An invalid value gives the 2010-12-01 parts; either way fyear..fsec are overwritten.
    decodeDT(dt, p);
    unpack(p, fyear, fmonth, fday, fhour, fmin, fsec);
    return julianOf(p.year, p.month, p.day, p.hour + p.minute / 60.0 + p.second / 3600.0 + p.msec / 3600000.0);
}

TDateTime TdateMan::DateTimeFromJulian(double jd) const
{
    // Plain subtraction: JD 2451545.0 gives 36525.5 (2000-01-01 12:00); any JD before the
    // date-time zero gives 0.
    const double dt = jd - kJDofDateTimeZero;
    return dt < 0 ? 0 : dt;
}

void TdateMan::decodeJulianParts(double jd, int& year, int& month, int& day, int& hour, int& minute,
                                 int& second) const
{
    Parts p;
    // A failed decode hands back the default parts.
    decodeJD(jd, p);
    unpack(p, year, month, day, hour, minute, second);
}

void TdateMan::DecodeJulian(double jd, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    decodeJulianParts(jd, year, month, day, hour, minute, second);
    fyear = year;
    fmonth = month;
    fday = day;
    fhour = hour;
    fmin = minute;
    fsec = second;
}

void TdateMan::DecodeJulian(double jd)
{
    int y, m, d, h, mi, s;
    DecodeJulian(jd, y, m, d, h, mi, s);
}

// The calendar date of the Julian date plus its unrounded time of day; before 1899-12-30 the time
// counts away from zero, as date-time values do.
void TdateMan::DecodeJulian(double jd, TDateTime& dt)
{
    // Bad input leaves the default date.
    dt = defaultdate;
    if (!std::isfinite(jd) || std::fabs(jd) > 1e11) return;
    const double shifted = jd + 0.5;
    const double Z = std::floor(shifted);
    const double F = shifted - Z;
    int y, m, d;
    civilOfJulianDay(std::int64_t(Z), y, m, d);
    // Years outside 1 to 9999 keep the default date.
    if (!validDate(y, m, d)) return;
    const double date = double(civilToDays(y, m, d) + kDateTimeOfUnixDay0);
    // Example: JD 2415017.75 gives day 1899-12-29 (date part -1) with F 0.25, so dt is -1.25.
    dt = date < 0 ? date - F : date + F;
}

void TdateMan::DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& minute,
                              int& second) const
{
    Parts p;
    decodeDT(dt, p);
    unpack(p, year, month, day, hour, minute, second);
}

void TdateMan::DecodeDateTime(TDateTime dt)
{
    DecodeDateTime(dt, fyear, fmonth, fday, fhour, fmin, fsec);
}

double TdateMan::EncodeJulian(int year, int month, int day, int hour, int minute, int second) const
{
    // Whole seconds only; there is no millisecond argument.
    return julianOf(year, month, day, hour + minute / 60.0 + second / 3600.0);
}

double TdateMan::EncodeJulian(int year, int month, int day, double gmt)
{
    return julianOf(year, month, day, gmt);
}

double TdateMan::EncodeJulian() const
{
    // Encodes whatever the last decode, clock read or SQLtime left in the fields.
    return EncodeJulian(fyear, fmonth, fday, fhour, fmin, fsec);
}

TDateTime TdateMan::EncodeDateTime(int year, int month, int day, int hour, int minute, int second) const
{
    TDateTime dt = 0;
    // Invalid parts, such as 2021-02-30, give defaultdate; the milliseconds are always 0.
    return encodeDT(year, month, day, hour, minute, second, 0, dt) ? dt : defaultdate;
}

TDateTime TdateMan::EncodeDateTime() const
{
    return EncodeDateTime(fyear, fmonth, fday, fhour, fmin, fsec);
}

SYSTEMTIME TdateMan::DateTimeToSysTime(TDateTime dt) const
{
    std::int64_t ms;
    // A value that cannot be split is replaced by the default date's record.
    if (!dateTimeToMs(dt, ms)) dateTimeToMs(defaultdate, ms);
    return msToSys(ms);
}

TDateTime TdateMan::SysTimeToDateTime(const SYSTEMTIME& sys) const
{
    TDateTime dt = 0;
    // The record's milliseconds are dropped.
    return encodeDT(sys.wYear, sys.wMonth, sys.wDay, sys.wHour, sys.wMinute, sys.wSecond, 0, dt) ? dt : defaultdate;
}

TDateTime TdateMan::SysTimeToLocalTime(const SYSTEMTIME& sys) const
{
    std::int64_t ms;
    // The record is read as UTC and converted with the machine zone; the milliseconds are kept.
    if (!sysToMs(sys, ms)) return defaultdate;
    return msToDateTime(fmachine->rules().utcToLocal(ms));
}

// ---- zones ----

// The zone of a key name, without regard to case. The clock's name for a UTC home stands for UTC;
// an unknown name falls back to "GMT Standard Time", and to UTC when that is missing too.
const Ttz& TdateMan::findZone(const QString& name) const
{
    QString key = name.toLower();
    // Before the list is ready, a name is looked up on its own and the result is cached in fnamed,
    // so the whole list is not gathered for one name.
    if (!flistReady.load(std::memory_order_acquire)) {
        auto known = fnamed.constFind(key);
        if (known != fnamed.constEnd()) return **known;
        const Ttz* t = nullptr;
        // A zone found on this path lives in fbyKey and is a separate object from the one zoneAt
        // later builds for the same key.
        if (key == QLatin1String("utc- zulu time"))
            t = namedZone(QStringLiteral("UTC"));
        else if (!(t = namedZone(name)))
            t = namedZone(QStringLiteral("GMT Standard Time"));
        if (!t) t = futc;
        // an unknown name is remembered only while few are: callers may pass any text
        if (fnamed.size() < 4096) fnamed.insert(key, t);
        return *t;
    }
    // After the list is ready, the clock's UTC name resolves through the "utc" key.
    if (key == QLatin1String("utc- zulu time")) {
        auto it = findex.constFind(QStringLiteral("utc"));
        return it != findex.constEnd() ? *zoneAt(*it) : *futc;
    }
    auto it = findex.constFind(key);
    if (it == findex.constEnd()) it = findex.constFind(QStringLiteral("gmt standard time"));
    if (it == findex.constEnd()) return *futc;
    return *zoneAt(*it);
}

// The zone of a key of the system's list, found without gathering the list where Qt's table
// allows; nullptr when the list has no such key.
const Ttz* TdateMan::namedZone(const QString& key) const
{
    TwindowsZone z;
    if (!findWindowsZone(key, z)) return nullptr;
    // fbyKey is keyed by the found zone's own lowercased key, so different spellings share one
    // zone; only its rules are set, not index, tzi or zone.
    Ttz*& t = fbyKey[z.key.toLower()];
    if (!t) t = new Ttz(z.ianaId);
    return t;
}

TDateTime TdateMan::localtimeFromName(const QString& windowsname, const SYSTEMTIME& sys) const
{
    std::int64_t ms;
    // The record is read as UTC.
    if (!sysToMs(sys, ms)) return defaultdate;
    return msToDateTime(findZone(windowsname).rules().utcToLocal(ms));
}

TDateTime TdateMan::localtimeFromName(const QString& windowsname, TDateTime gmtDt) const
{
    // The milliseconds survive the round trip through the record.
    return localtimeFromName(windowsname, DateTimeToSysTime(gmtDt));
}

TDateTime TdateMan::localtimeFromNameJ(const QString& windowsname, double gmtJ) const
{
    // Julian dates before the date-time zero become date-time 0 in DateTimeFromJulian.
    return localtimeFromName(windowsname, DateTimeFromJulian(gmtJ));
}

TDateTime TdateMan::LocalTimeFromGMT(TDateTime gmtDT) const
{
    return SysTimeToLocalTime(DateTimeToSysTime(gmtDT));
}

TDateTime TdateMan::GMTfromLocalTime(const QString& windowsname, TDateTime localDT) const
{
    std::int64_t ms;
    if (!sysToMs(DateTimeToSysTime(localDT), ms)) return defaultdate;
    // The local value is turned into UTC with the named zone's rules; the result drops its
    // milliseconds.
    return SysTimeToDateTime(msToSys(findZone(windowsname).rules().localToUtc(ms)));
}

bool TdateMan::isDaylightSaving(const QString& windowsname)
{
    // Uses the current UTC time and overwrites fyear..fsec.
    return isDaylightSaving(windowsname, gmtSystemTime());
}

bool TdateMan::isDaylightSaving(const QString& windowsname, const SYSTEMTIME& gmt)
{
    double diff;
    return isDaylightSaving(windowsname, gmt, diff);
}

// The zone's offset now against its record: daylight saving when the offset is the daylight one
// and the record has a daylight period at all.
bool TdateMan::isDaylightSaving(const QString& windowsname, const SYSTEMTIME& gmt, double& timeDiffHrs)
{
    const Ttz& zone = findZone(windowsname);
    std::int64_t utc;
    // An invalid record falls back to the default date's UTC time.
    if (!sysToMs(gmt, utc)) dateTimeToMs(defaultdate, utc);
    const std::int64_t local = zone.rules().utcToLocal(utc);
    // The offset is rounded to whole minutes; 90 minutes ahead gives timeDiffHrs 1.5.
    const int f = int(std::nearbyint(double(local - utc) / 60000.0));
    timeDiffHrs = f / 60.0;
    int y, m, d;
    // The record is taken for the local year.
    daysToCivil(floorDiv(local, msPerDay), y, m, d);
    const TIME_ZONE_INFORMATION tzi = zone.rules().record(y);
    lastDaylightBias = tzi.DaylightBias;
    // Bias counts minutes from local time to UTC, so it opposes the offset: a zone with Bias -60
    // and DaylightBias -60 that is 120 minutes ahead has -120 = -f and reports daylight saving.
    return tziHasDaylight(tzi) && tzi.Bias + tzi.DaylightBias == -f;
}

TIME_ZONE_INFORMATION TdateMan::getTzi(const QString& value) const
{
    // Uses the current UTC year, not fzoneYear.
    return findZone(value).rules().record(currentUtcYear());
}

// ---- SQL stamps ----

QString TdateMan::SQLtimestamp(int year, int month, int day, int hour, int minute, int second) const
{
    return stampText(year, month, day, hour, minute, second);
}

QString TdateMan::SQLtimestamp(double julianDate)
{
    int y, m, d, h, mi, s;
    // Also overwrites fyear..fsec.
    DecodeJulian(julianDate, y, m, d, h, mi, s);
    return stampText(y, m, d, h, mi, s);
}

QString TdateMan::SQLtimestampDT(TDateTime dt) const
{
    Parts p;
    decodeDT(dt, p);
    return stampText(p.year, p.month, p.day, p.hour, p.minute, p.second);
}

QString TdateMan::SQLtimestamp()
{
    // Called only for its side effect of filling the fields with local time.
    LocalTime();
    return stampText(fyear, fmonth, fday, fhour, fmin, fsec);
}

QString TdateMan::SQLtimestamp2(double julianDate)
{
    // Only exact equality with 0 or kJDforever picks the words.
    if (julianDate == 0) return QStringLiteral("Always");
    if (julianDate == kJDforever) return QStringLiteral("Forever");
    return SQLtimestamp(julianDate);
}

QString TdateMan::SQLdatestamp()
{
    LocalTime();
    return dateStampText(fyear, fmonth, fday);
}

QString TdateMan::SQLdatestamp(double jd)
{
    int y, m, d, h, mi, s;
    DecodeJulian(jd, y, m, d, h, mi, s);
    return dateStampText(y, m, d);
}

QString TdateMan::SQLdatestamp2(double jd)
{
    if (jd == 0) return QStringLiteral("Always");
    if (jd == kJDforever) return QStringLiteral("Forever");
    return SQLdatestamp(jd);
}

double TdateMan::SQLtime(const QString& value)
{
    // Fields that parseStamp cannot read keep year 0, 1 January, 00:00:00.
    fyear = 0;
    fmonth = 1;
    fday = 1;
    fhour = fmin = fsec = 0;
    // The match is case-sensitive, so only lowercase "always" gives 0.
    if (value.isEmpty() || value == QLatin1String("always")) return 0;
    parseStamp(value, fyear, fmonth, fday, fhour, fmin, fsec);
    return EncodeJulian(fyear, fmonth, fday, fhour, fmin, fsec);
}

void TdateMan::SQLdate(const QString& value, int& year, int& month, int& day, int& hour, int& minute,
                       int& second) const
{
    year = 0;
    month = 1;
    day = 1;
    hour = minute = second = 0;
    if (value.isEmpty() || value == QLatin1String("always")) {
        // The sentinel years -9999 and 9999 stand for always and forever.
        year = -9999;
        return;
    }
    if (value == QLatin1String("forever")) {
        year = 9999;
        return;
    }
    parseStamp(value, year, month, day, hour, minute, second);
}

TDateTime TdateMan::SQLtimeDT(const QString& value)
{
    return DateTimeFromJulian(SQLtime(value));
}

QString TdateMan::SQLfriendly(const QString& SQLstamp) const
{
    // Only this exact text is replaced.
    if (SQLstamp == QLatin1String("-4713-01-01 12:00:00")) return QStringLiteral("Always");
    QString s = SQLstamp;
    // A midnight stamp keeps its date only: "2021-03-04 00:00:00" gives "2021-03-04".
    if (s.contains(QLatin1String("00:00:00"))) {
        const int blank = s.indexOf(QLatin1Char(' '));
        if (blank >= 0) s = s.left(blank);
        if (s == QLatin1String("9999-01-01")) return QStringLiteral("Forever");
    }
    return s;
}

// ---- long dates and times ----

QString TdateMan::LongDateStr(int year, int month, int day) const
{
    return longDateText(year, month, day);
}

QString TdateMan::LongDateStr(double jd)
{
    if (jd == 0) return QStringLiteral("Always");
    if (jd == kJDforever) return QStringLiteral("Forever");
    int y, m, d, h, mi, s;
    DecodeJulian(jd, y, m, d, h, mi, s);
    return LongDateStr(y, m, d);
}

QString TdateMan::LongDateStrDT(TDateTime dt) const
{
    Parts p;
    decodeDT(dt, p);
    return LongDateStr(p.year, p.month, p.day);
}

QString TdateMan::LongDateTimestr(int year, int month, int day, int hour, int minute, int second) const
{
    return LongDateStr(year, month, day) + QLatin1Char(' ') + TimeStr(hour, minute, second);
}

QString TdateMan::LongDateTimestr(int year, int month, int day, int hour, int minute) const
{
    return LongDateStr(year, month, day) + QLatin1Char(' ') + TimeStr(hour, minute);
}

QString TdateMan::LongDateTimestr(double jd)
{
    if (jd == 0) return QStringLiteral("Always");
    if (jd == kJDforever) return QStringLiteral("Forever");
    int y, m, d, h, mi, s;
    DecodeJulian(jd, y, m, d, h, mi, s);
    return LongDateTimestr(y, m, d, h, mi, s);
}

QString TdateMan::LongDateTimestrDT(TDateTime dt, bool withseconds) const
{
    Parts p;
    decodeDT(dt, p);
    return withseconds ? LongDateTimestr(p.year, p.month, p.day, p.hour, p.minute, p.second)
                       : LongDateTimestr(p.year, p.month, p.day, p.hour, p.minute);
}

QString TdateMan::LongDateTimestrDT(TDateTime dt) const
{
    return LongDateTimestrDT(dt, true);
}

QString TdateMan::TimeStr(int hour, int min, int sec) const
{
    return timeText(hour, min, sec, true, useAmPm);
}

QString TdateMan::TimeStr(int hour, int min) const
{
    return timeText(hour, min, 0, false, useAmPm);
}

QString TdateMan::TimeStr(double jd)
{
    int y, m, d, h, mi, s;
    DecodeJulian(jd, y, m, d, h, mi, s);
    return TimeStr(h, mi, s);
}

QString TdateMan::TimeStrAMPM(int hour, int min, int sec) const
{
    return timeText(hour, min, sec, true, true);
}

QString TdateMan::TimeStrAMPM(int hour, int min) const
{
    return timeText(hour, min, 0, false, true);
}

namespace {
// The time of day with the milliseconds rounded into the seconds.
void roundedTime(TDateTime dt, int& h, int& mi, int& s)
{
    Parts p;
    if (!decodeDT(dt, p)) p = Parts();
    h = p.hour;
    mi = p.minute;
    // The milliseconds round into the seconds: 10:15:59.6 gives 10:16:00.
    s = int(std::nearbyint(p.second + p.msec / 1000.0));
    // The carry stops at the hour, so 23:59:59.6 becomes 00:00:00 with no date to carry into.
    if (s == 60) {
        s = 0;
        if (++mi == 60) {
            mi = 0;
            if (++h == 24) h = 0;
        }
    }
}

// The seconds are rounded; without them the minute is not.
QString dateTimeText(TDateTime dt, bool withseconds, bool ampm)
{
    if (withseconds) {
        int h, mi, s;
        roundedTime(dt, h, mi, s);
        return timeText(h, mi, s, true, ampm);
    }
    Parts p;
    decodeDT(dt, p);
    // Without seconds the minute is truncated: 10:59:59.9 gives "10:59".
    return timeText(p.hour, p.minute, 0, false, ampm);
}
}

QString TdateMan::TimeStrDT(TDateTime dt, bool withseconds) const
{
    return dateTimeText(dt, withseconds, useAmPm);
}

QString TdateMan::TimeStrDT(TDateTime dt) const
{
    Parts p;
    decodeDT(dt, p);
    // Unlike TimeStrDT(dt, true), the seconds are truncated, not rounded.
    return TimeStr(p.hour, p.minute, p.second);
}

QString TdateMan::TimeStrDTampm(TDateTime dt, bool withseconds) const
{
    return dateTimeText(dt, withseconds, true);
}

QString TdateMan::TimeStrDTampm(TDateTime dt) const
{
    Parts p;
    decodeDT(dt, p);
    return TimeStrAMPM(p.hour, p.minute, p.second);
}

// ---- seasons and signs ----

double TdateMan::springEquiox(int year) const { return (year - 2010) * 365.2437 + 2455276.230555; }
// Each season is the 2010 Julian date moved by 365.2437 days per year, like springEquiox.
double TdateMan::summerSolstice(int year) const { return (year - 2010) * 365.2437 + 2455368.977777; }
double TdateMan::autumnEquiox(int year) const { return (year - 2010) * 365.2437 + 2455462.63125; }
double TdateMan::winterSolstice(int year) const { return (year - 2010) * 365.2437 + 2455552.484722; }

int TdateMan::ZodiacFromDate(int month, int day) const
{
    for (int i = 0; i < int(fzodiac.size()); ++i) {
        const Tzodiac* z = fzodiac[i];
        // Example: 25 March matches Aries (index 0) by its start; 10 March matches Pisces (index
        // 11) by its end. -1 comes back only when no sign fits, such as month 13.
        if ((month == z->startmonth && day >= z->startday) || (month == z->endmonth && day <= z->endday)) return i;
    }
    return -1;
}

const Tzodiac* TdateMan::getZodiac(int index) const
{
    if (index < 0 || index >= int(fzodiac.size())) return nullptr;
    return fzodiac[index];
}

// ======================================================================== TlongTime

TlongTime::TlongTime()
{
    // The parts are the current UTC time, milliseconds included.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    year = now.date().year();
    month = now.date().month();
    day = now.date().day();
    hour = now.time().hour();
    minute = now.time().minute();
    second = now.time().second();
    millisecond = now.time().msec();
}

void TlongTime::setAlways(bool value)
{
    // Mode 0 is always, 1 a plain date, 2 forever; passing false to either setter gives mode 1.
    mode = value ? 0 : 1;
    fundefined = false;
}

void TlongTime::setForever(bool value)
{
    mode = value ? 2 : 1;
    fundefined = false;
}

QString TlongTime::timestamp() const
{
    if (fundefined) return QString();
    switch (mode) {
    // Sentinel stamps, such as "-9999-01-01 00:00:00", which setTimestamp reads back into the same
    // mode.
    case 0: return stampText(-9999, 1, 1, 0, 0, 0);
    case 2: return stampText(9999, 1, 1, 0, 0, 0);
    default: return stampText(year, month, day, hour, minute, second);
    }
}

void TlongTime::setTimestamp(const QString& value)
{
    if (value.isEmpty()) {
        // Empty text makes the value undefined.
        fundefined = true;
        mode = 0;
        return;
    }
    fundefined = false;
    const QString v = value.toLower();
    // A text is checked by its prefix, so "9999-12-31 10:00:00" counts as forever.
    if (v == QLatin1String("always") || v.startsWith(QLatin1String("-9999"))) {
        mode = 0;
    } else if (v == QLatin1String("forever") || v.startsWith(QLatin1String("9999"))) {
        mode = 2;
    } else {
        // Fields that parseStamp cannot read keep these defaults.
        year = 0;
        month = 1;
        day = 1;
        hour = minute = second = 0;
        parseStamp(v, year, month, day, hour, minute, second);
        mode = 1;
    }
}

TDateTime TlongTime::dateTime() const
{
    TDateTime dt = 0;
    switch (mode) {
    // Always and forever encode as 1900-01-01 and 9999-01-01.
    case 0: encodeDT(1900, 1, 1, 0, 0, 0, 0, dt); return dt;
    case 2: encodeDT(9999, 1, 1, 0, 0, 0, 0, dt); return dt;
    // Parts outside the date-time range, such as historical years below 1, give kDefaultDate.
    default: return encodeDT(year, month, day, hour, minute, second, 0, dt) ? dt : kDefaultDate;
    }
}

void TlongTime::setDateTime(TDateTime value)
{
    mode = 1;
    Parts p;
    decodeDT(value, p);
    // The millisecond field is not written here and keeps its old value.
    unpack(p, year, month, day, hour, minute, second);
    fundefined = false;
}

double TlongTime::julian() const
{
    switch (mode) {
    case 0: return 0;
    case 2: return kJDforever;
    // The parts are local to timeZone hours: with timeZone 2, 12:00 gives the Julian date of
    // 10:00.
    default: return julianOf(year, month, day, hour + minute / 60.0 + second / 3600.0) - timeZone / 24.0;
    }
}

void TlongTime::setJulian(double value)
{
    mode = 1;
    Parts p;
    // The inverse of julian(); decodeJD rounds to the whole second.
    decodeJD(value + timeZone / 24.0, p);
    unpack(p, year, month, day, hour, minute, second);
    fundefined = false;
}

void TlongTime::asSysTime(SYSTEMTIME& sys) const
{
    Parts p;
    // With no offset, the parts are copied as they are, so years outside the date-time range reach
    // the record.
    if (timeZone == 0) {
        p.year = year;
        p.month = month;
        p.day = day;
        p.hour = hour;
        p.minute = minute;
        p.second = second;
    } else {
        TDateTime dt = 0;
        if (!encodeDT(year, month, day, hour, minute, second, 0, dt)) dt = kDefaultDate;
        // With an offset, timeZone hours are added as a fraction of a day.
        decodeDT(dt + timeZone / 24.0, p);
    }
    // Each field is clamped to the 16-bit range, so a negative year becomes 0.
    auto word = [](int v) { return std::uint16_t(std::clamp(v, 0, 65535)); };
    sys.wYear = word(p.year);
    sys.wMonth = word(p.month);
    sys.wDay = word(p.day);
    sys.wHour = word(p.hour);
    sys.wMinute = word(p.minute);
    sys.wSecond = word(p.second);
    sys.wMilliseconds = 0;
}

QString TlongTime::LongDateTimeStr() const
{
    if (fundefined) return QStringLiteral("undefined");
    if (mode == 0) return QStringLiteral("always");
    if (mode == 2) return QStringLiteral("forever");
    // Without a manager the 24-hour clock is used.
    const bool ampm = dateMan && dateMan->useAmPm;
    return longDateText(year, month, day) + QLatin1Char(' ') + timeText(hour, minute, second, true, ampm);
}

QString TlongTime::LongDateStr() const
{
    if (fundefined) return QStringLiteral("undefined");
    if (mode == 0) return QStringLiteral("always");
    if (mode == 2) return QStringLiteral("forever");
    return longDateText(year, month, day);
}

void TlongTime::assign(const TlongTime* source)
{
    // A null source does nothing; timeZone is not copied, so the target keeps its own offset.
    if (!source) return;
    year = source->year;
    month = source->month;
    day = source->day;
    hour = source->hour;
    minute = source->minute;
    second = source->second;
    millisecond = source->millisecond;
    mode = source->mode;
    fundefined = source->fundefined;
}

// Calendar order of the parts to the second; historical years order as numbers.
int TlongTime::compareParts(const TlongTime& a) const
{
    const int mine[6] = {year, month, day, hour, minute, second};
    const int theirs[6] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    // Milliseconds and mode are not compared.
    for (int i = 0; i < 6; ++i)
        if (mine[i] != theirs[i]) return mine[i] < theirs[i] ? -1 : 1;
    return 0;
}

// An undefined value is neither before nor after anything.
bool TlongTime::Greater(const TlongTime& a) const
{
    if (fundefined || a.fundefined) return false;
    // Modes order always < date < forever; forever is not greater than forever.
    if (mode == 0) return false;
    if (mode == 2) return a.mode != 2;
    if (a.mode == 0) return true;
    if (a.mode == 2) return false;
    return compareParts(a) > 0;
}

bool TlongTime::GreaterOrEqual(const TlongTime& a) const
{
    if (fundefined || a.fundefined) return false;
    // Always is equal only to always; forever is at least any defined value.
    if (mode == 0) return a.mode == 0;
    if (mode == 2) return true;
    if (Greater(a)) return true;
    return a.mode == 1 && compareParts(a) == 0;
}

double TlongTime::DaysGreaterThan(const TlongTime& a) const
{
    // Differences involving always or forever are the sentinels 0, 9999 and -9999; fundefined is
    // not checked here.
    if (mode == 0) return a.mode == 0 ? 0 : -9999;
    if (mode == 2) return a.mode == 2 ? 0 : 9999;
    if (a.mode == 0) return 9999;
    if (a.mode == 2) return -9999;
    // Years before 1900 are measured on the Julian scale, which subtracts timeZone.
    if (year < 1900 || a.year < 1900) return julian() - a.julian();
    return dateTime() - a.dateTime();
}

void TlongTime::addTime(double days)
{
    // Only plain dates move; always and forever stay as they are.
    if (mode != 1) return;
    // The timeZone shift of julian() is undone by setJulian, so it cancels out; that path rounds
    // to whole seconds.
    if (year < 1900)
        setJulian(julian() + days);
    else
        setDateTime(dateTime() + days);
}

// Carries into the year; the historical calendar has no year 0, so the carry steps over it.
void TlongTime::addMonth(int months)
{
    // Example: year -1, month 1 with months -1 gives y 0 and m 0, then m 12 and y -1, which maps
    // to -2: December of year -2.
    int y = year < 0 ? year + 1 : year;
    int m = month + months;
    while (m > 12) {
        m -= 12;
        ++y;
    }
    while (m <= 0) {
        m += 12;
        --y;
    }
    // Values at or below 0 move down one to step over year 0; a starting year of 0 is left
    // unmapped.
    if (year != 0) y = y <= 0 ? y - 1 : y;
    year = y;
    month = m;
    const int dim = partDaysInMonth(year, month);
    // The day is clamped to the new month's length: 31 January plus one month in 2021 gives 28
    // February.
    if (day > dim) day = dim;
}

double TlongTime::timeInHours() const
{
    // Milliseconds are left out.
    return hour + minute / 60.0 + second / 3600.0;
}

QString gmtOffsetText(int minutes)
{
    const int m = std::abs(minutes);
    // Example: -330 gives "GMT-5:30", 60 gives "GMT+1:00" and 0 gives "GMT+0:00".
    return QStringLiteral("GMT") + (minutes < 0 ? QLatin1Char('-') : QLatin1Char('+')) + QString::number(m / 60) +
           QLatin1Char(':') + QStringLiteral("%1").arg(m % 60, 2, 10, QLatin1Char('0'));
}
