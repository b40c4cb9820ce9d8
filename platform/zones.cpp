#include "zones.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <deque>
#include <limits>
#include <set>

// ---------------------------------------------------------------- calendar arithmetic

std::int64_t civilToDays(int year, int month, int day)
{
    std::int64_t y = year;
    y -= month <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void daysToCivil(std::int64_t days, int& year, int& month, int& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2));
}

int weekdayOfDays(std::int64_t days)
{
    std::int64_t w = (days + 4) % 7;   // 1970-01-01 was a Thursday
    return int(w < 0 ? w + 7 : w);
}

int gregorianDaysInMonth(int year, int month)
{
    static const int dim[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) return 29;
    return dim[month - 1];
}

namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int yearOfMs(std::int64_t ms)
{
    int y, m, d;
    daysToCivil(floorDiv(ms, msPerDay), y, m, d);
    return y;
}

// The change date of a record in a given year, as local milliseconds.
std::int64_t changeMs(const SYSTEMTIME& rule, int year)
{
    const int month = rule.wMonth;
    const std::int64_t first = civilToDays(year, month, 1);
    const int n = std::clamp<int>(rule.wDay, 1, 5);
    int day = 1 + (int(rule.wDayOfWeek) - weekdayOfDays(first) + 7) % 7 + 7 * (n - 1);
    const int dim = gregorianDaysInMonth(year, month);
    while (day > dim) day -= 7;
    return (first + day - 1) * msPerDay
           + ((std::int64_t(rule.wHour) * 60 + rule.wMinute) * 60 + rule.wSecond) * 1000 + rule.wMilliseconds;
}

// A local time as a change date of the "n-th weekday of the month" form.
SYSTEMTIME ruleDate(std::int64_t wallMs)
{
    const std::int64_t days = floorDiv(wallMs, msPerDay);
    std::int64_t rest = wallMs - days * msPerDay;
    int y, m, d;
    daysToCivil(days, y, m, d);
    SYSTEMTIME st;
    st.wYear = 0;
    st.wMonth = std::uint16_t(m);
    st.wDay = std::uint16_t((d - 1) / 7 + 1);
    st.wDayOfWeek = std::uint16_t(weekdayOfDays(days));
    st.wHour = std::uint16_t(rest / 3600000);
    rest %= 3600000;
    st.wMinute = std::uint16_t(rest / 60000);
    rest %= 60000;
    st.wSecond = std::uint16_t(rest / 1000);
    st.wMilliseconds = std::uint16_t(rest % 1000);
    return st;
}

} // namespace

// ---------------------------------------------------------------- the record's rule

bool tziHasDaylight(const TIME_ZONE_INFORMATION& tzi)
{
    return tzi.StandardDate.wMonth != 0 && tzi.DaylightDate.wMonth != 0;
}

namespace {
// Daylight time runs from DaylightDate (on the standard clock) to StandardDate (on the daylight
// clock); when the daylight date comes later in the year (southern hemisphere) the period spans the
// turn of the year. Both dates are taken in the given year.
bool inDaylight(const TIME_ZONE_INFORMATION& tzi, int year, std::int64_t standardClock, std::int64_t daylightClock)
{
    const std::int64_t daylightStart = changeMs(tzi.DaylightDate, year);
    const std::int64_t standardStart = changeMs(tzi.StandardDate, year);
    const bool afterDaylight = standardClock >= daylightStart;
    const bool beforeStandard = daylightClock < standardStart;
    return daylightStart < standardStart ? (afterDaylight && beforeStandard) : (afterDaylight || beforeStandard);
}
} // namespace

// The change dates are taken in the year of the standard clock.
std::int64_t tziUtcToLocal(const TIME_ZONE_INFORMATION& tzi, std::int64_t utcMs)
{
    const std::int64_t stdLocal = utcMs - std::int64_t(tzi.Bias + tzi.StandardBias) * 60000;
    if (!tziHasDaylight(tzi)) return stdLocal;
    const std::int64_t dstLocal = utcMs - std::int64_t(tzi.Bias + tzi.DaylightBias) * 60000;
    return inDaylight(tzi, yearOfMs(stdLocal), stdLocal, dstLocal) ? dstLocal : stdLocal;
}

// A local time in the hour skipped by the spring change counts as daylight time; one in the hour
// repeated in autumn counts as its first (daylight) occurrence.
std::int64_t tziLocalToUtc(const TIME_ZONE_INFORMATION& tzi, std::int64_t localMs)
{
    if (!tziHasDaylight(tzi)) return localMs + std::int64_t(tzi.Bias + tzi.StandardBias) * 60000;
    const bool dst = inDaylight(tzi, yearOfMs(localMs), localMs, localMs);
    return localMs + std::int64_t(tzi.Bias + (dst ? tzi.DaylightBias : tzi.StandardBias)) * 60000;
}

// ---------------------------------------------------------------- one zone's rules

namespace {
struct Entry {
    TIME_ZONE_INFORMATION tzi;
    bool exact = true;
};

struct State {
    int off = 0;   // seconds east of UTC
    int std = 0;   // standard offset, seconds
    bool daylight() const { return off != std; }
    int delta() const { return off - std; }
};

struct Change {
    std::int64_t utcMs;
    std::int64_t wallMs;   // on the clock before the change
    State before, after;
};

State stateOf(const QTimeZone::OffsetData& d)
{
    return State{d.offsetFromUtc, d.standardTimeOffset};
}
}

struct TzoneRules::Data {
    QTimeZone tz;
    QByteArray id;
    bool valid = true;
    // The records made, by year: a zone is asked for a year or two, and some hundred zones are
    // open at once, so a short list rather than a hash table of its own for each.
    mutable std::deque<std::pair<int, Entry>> cache;

    Entry build(int year) const;
    State stateAt(const QDateTime& t) const
    {
        State st = stateOf(tz.offsetData(t));
        if (st.off == std::numeric_limits<int>::min() || st.std == std::numeric_limits<int>::min())
            st = State{tz.offsetFromUtc(t), tz.standardTimeOffset(t)};
        return st;
    }
    std::vector<std::pair<std::int64_t, State>> changesBetween(const QDateTime& from, const QDateTime& to,
                                                               const State& first) const;
    const Entry& entry(int year) const
    {
        for (const auto& [y, e] : cache)
            if (y == year) return e;
        if (cache.size() > 64) cache.clear();
        // a deque keeps the records already given out where they are
        return cache.emplace_back(year, build(year)).second;
    }
    std::int64_t tzUtcToLocal(std::int64_t utcMs) const
    {
        return utcMs + std::int64_t(tz.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utcMs, QTimeZone::utc()))) * 1000;
    }
};

// The zone's changes after from up to to. Qt lists them from the zone file, which holds explicit
// changes only up to January 2038; later ones follow from the zone's rule, which Qt applies to a
// single moment but does not list. There the offsets are sampled daily and each change is narrowed
// down to the second.
std::vector<std::pair<std::int64_t, State>> TzoneRules::Data::changesBetween(const QDateTime& from, const QDateTime& to,
                                                                           const State& first) const
{
    std::vector<std::pair<std::int64_t, State>> list;
    const std::int64_t start = from.toMSecsSinceEpoch(), end = to.toMSecsSinceEpoch();
    constexpr std::int64_t listedUntil = std::int64_t(2147483647) * 1000;
    if (end <= listedUntil) {
        for (const QTimeZone::OffsetData& t : tz.transitions(from, to)) {
            const std::int64_t at = t.atUtc.toMSecsSinceEpoch();
            if (at > start) list.emplace_back(at, stateOf(t));
        }
        return list;
    }
    auto at = [this](std::int64_t ms) { return stateAt(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())); };
    auto same = [](const State& a, const State& b) { return a.off == b.off && a.std == b.std; };
    State prev = first;
    for (std::int64_t t = start; t < end;) {
        const std::int64_t next = std::min(t + msPerDay, end);
        const State s = at(next);
        if (!same(s, prev)) {
            std::int64_t lo = t, hi = next;
            while (hi - lo > 1000) {
                const std::int64_t mid = lo + (hi - lo) / 2000 * 1000;
                if (same(at(mid), prev))
                    lo = mid;
                else
                    hi = mid;
            }
            const State after = at(hi);
            list.emplace_back(hi, after);
            prev = after;
            t = hi;
            continue;
        }
        t = next;
    }
    return list;
}

Entry TzoneRules::Data::build(int year) const
{
    const std::int64_t yearStart = civilToDays(year, 1, 1) * msPerDay;
    const std::int64_t yearEnd = civilToDays(year + 1, 1, 1) * msPerDay;
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(yearStart - 2 * msPerDay, QTimeZone::utc());
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(yearEnd + 2 * msPerDay, QTimeZone::utc());

    const State windowStart = stateAt(from);
    const auto listed = changesBetween(from, to, windowStart);
    State prev = windowStart;
    State atStart = prev;
    std::vector<Change> changes;
    for (const auto& [at, now] : listed) {
        const std::int64_t wall = at + std::int64_t(prev.off) * 1000;
        const int wy = yearOfMs(wall);
        const bool noop = now.off == prev.off && now.daylight() == prev.daylight();
        if (wy < year) {
            atStart = now;
        } else if (wy == year) {
            if (!noop) changes.push_back(Change{at, wall, prev, now});
        } else {
            break;
        }
        prev = now;
    }

    Entry e;
    bool exact = true;
    int standard = atStart.off;
    int delta = 0;
    bool haveDaylight = false;
    std::int64_t daylightWall = yearStart, standardWall = yearStart;

    if (changes.empty()) {
        // one offset all year, whatever tzdata calls it
    } else if (changes.size() == 1) {
        const Change& c = changes[0];
        if (!c.before.daylight() && c.after.daylight() && c.before.std == c.after.std) {
            // daylight begins and lasts into the next year
            standard = c.before.off;
            delta = c.after.delta();
            daylightWall = c.wallMs;
            haveDaylight = true;
        } else if (c.before.daylight() && !c.after.daylight() && c.before.std == c.after.std) {
            // daylight from the previous year ends
            standard = c.after.off;
            delta = c.before.delta();
            standardWall = c.wallMs;
            haveDaylight = true;
        } else {
            exact = false;
        }
    } else if (changes.size() == 2) {
        const State& s0 = changes[0].before;
        const State& s1 = changes[0].after;
        const State& s2 = changes[1].after;
        if (!s0.daylight() && s1.daylight() && !s2.daylight() && s0.off == s2.off && s0.std == s1.std) {
            standard = s0.off;
            delta = s1.delta();
            daylightWall = changes[0].wallMs;
            standardWall = changes[1].wallMs;
            haveDaylight = true;
        } else if (s0.daylight() && !s1.daylight() && s2.daylight() && s0.off == s2.off && s0.std == s1.std) {
            standard = s1.off;
            delta = s0.delta();
            standardWall = changes[0].wallMs;
            daylightWall = changes[1].wallMs;
            haveDaylight = true;
        } else {
            exact = false;
        }
    } else {
        exact = false;
    }

    if (!exact) {
        // Best description for the record's readers; conversions of this year use tzdata itself.
        const State last = changes.back().after;
        standard = last.std;
        delta = 0;
        haveDaylight = false;
        bool seenStart = false, seenEnd = false;
        for (const Change& c : changes) {
            if (c.after.daylight() && !c.before.daylight() && !seenStart) {
                seenStart = true;
                daylightWall = c.wallMs;
                if (delta == 0) delta = c.after.delta();
            } else if (c.before.daylight() && !c.after.daylight() && !seenEnd) {
                seenEnd = true;
                standardWall = c.wallMs;
                if (delta == 0) delta = c.before.delta();
            }
        }
        if (delta == 0 && atStart.daylight()) delta = atStart.delta();
        haveDaylight = delta != 0;
    }

    if (standard % 60 != 0 || delta % 60 != 0) exact = false;
    e.tzi.Bias = -standard / 60;
    e.tzi.StandardBias = 0;
    e.tzi.DaylightBias = -delta / 60;
    if (haveDaylight) {
        e.tzi.DaylightDate = ruleDate(daylightWall);
        e.tzi.StandardDate = ruleDate(standardWall);
    }

    // The record has to give back every offset of the times it is used for (those whose standard
    // clock is in this year); otherwise tzdata answers directly. A change near the turn of the year
    // may belong to the neighbouring year's record and still fall into this range.
    if (exact) {
        auto offsetOk = [&](std::int64_t utcMs, int expected) {
            return tziUtcToLocal(e.tzi, utcMs) - utcMs == std::int64_t(expected) * 1000;
        };
        auto stateAtMs = [&](std::int64_t t) {
            State st = windowStart;
            for (const auto& [at, now] : listed) {
                if (at > t) break;
                st = now;
            }
            return st;
        };
        const std::int64_t first = yearStart - std::int64_t(standard) * 1000;
        const std::int64_t last = yearEnd - std::int64_t(standard) * 1000 - 1;
        exact = offsetOk(first, stateAtMs(first).off) && offsetOk(last, stateAtMs(last).off);
        State before = windowStart;
        for (const auto& [at, now] : listed) {
            if (!exact) break;
            if (at > first && at <= last) exact = offsetOk(at - 1, before.off) && offsetOk(at, now.off);
            before = now;
        }
    }
    e.exact = exact;
    return e;
}

TzoneRules::TzoneRules(const QByteArray& ianaId)
    : d(std::make_unique<Data>())
{
    if (!ianaId.isEmpty()) d->tz = QTimeZone(ianaId);
    if (!d->tz.isValid()) {
        d->valid = ianaId.isEmpty();
        d->tz = QTimeZone::utc();
    }
    d->id = d->valid && !ianaId.isEmpty() ? ianaId : d->tz.id();
}

TzoneRules::~TzoneRules() = default;

QByteArray TzoneRules::ianaId() const { return d->id; }
bool TzoneRules::isValid() const { return d->valid; }

TIME_ZONE_INFORMATION TzoneRules::record(int year, bool* exact) const
{
    const Entry& e = d->entry(year);
    if (exact) *exact = e.exact;
    return e.tzi;
}

std::int64_t TzoneRules::utcToLocal(std::int64_t utcMs) const
{
    // the record of the year on the zone's standard clock, as the record was checked for
    auto standardYear = [utcMs](const Entry& e) {
        return yearOfMs(utcMs - std::int64_t(e.tzi.Bias + e.tzi.StandardBias) * 60000);
    };
    const int utcYear = yearOfMs(utcMs);
    const Entry* e = &d->entry(utcYear);
    const int year = standardYear(*e);
    if (year != utcYear) {
        e = &d->entry(year);
        if (standardYear(*e) != year) return d->tzUtcToLocal(utcMs);
    }
    if (e->exact) return tziUtcToLocal(e->tzi, utcMs);
    return d->tzUtcToLocal(utcMs);
}

std::int64_t TzoneRules::localToUtc(std::int64_t localMs) const
{
    const Entry& e = d->entry(yearOfMs(localMs));
    if (e.exact) return tziLocalToUtc(e.tzi, localMs);
    const std::int64_t days = floorDiv(localMs, msPerDay);
    int y, m, dd;
    daysToCivil(days, y, m, dd);
    const QDateTime local(QDate(y, m, dd), QTime::fromMSecsSinceStartOfDay(int(localMs - days * msPerDay)), d->tz);
    if (!local.isValid()) return localMs - std::int64_t(d->tz.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(localMs, QTimeZone::utc()))) * 1000;
    return local.toMSecsSinceEpoch();
}

// ---------------------------------------------------------------- the zone list

namespace {

QString zoneInfoDir()
{
    QString dir = qEnvironmentVariable("TZDIR");
    if (!dir.isEmpty() && QDir(dir).exists()) return QDir(dir).absolutePath() + QLatin1Char('/');
    for (const char* p : {"/usr/share/zoneinfo/", "/usr/lib/zoneinfo/", "/usr/share/lib/zoneinfo/"})
        if (QDir(QLatin1String(p)).exists()) return QLatin1String(p);
    return QString();
}

// The zone files under the zone folder, as ids ("Europe/Berlin"), without the "posix/" and
// "right/" copies of the whole tree.
void listZoneFiles(const QString& root, const QString& sub, std::set<QByteArray>& ids)
{
    const QDir dir(root + sub);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString id = sub + f.fileName();
        if (f.isDir()) {
            if (id != QLatin1String("posix") && id != QLatin1String("right"))
                listZoneFiles(root, id + QLatin1Char('/'), ids);
        } else if (!id.contains(QLatin1Char('.'))) {
            ids.insert(id.toUtf8());
        }
    }
}

// What Qt's Windows table knows, gathered once: the keys with the IANA ids that name them.
struct Catalogue {
    std::vector<TwindowsZone> zones;
    std::vector<std::pair<QByteArray, QString>> idKeys;   // every id with a key, and its key
};

// The ids Qt lists and the fixed offsets, which some systems keep no files for.
const std::set<QByteArray>& listedIds()
{
    static const std::set<QByteArray> listed = [] {
        std::set<QByteArray> ids;
        for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) ids.insert(id);
        ids.insert("Etc/UTC");
        ids.insert("Etc/GMT");
        for (int h = 1; h <= 14; ++h) {
            ids.insert("Etc/GMT-" + QByteArray::number(h));
            if (h <= 12) ids.insert("Etc/GMT+" + QByteArray::number(h));
        }
        return ids;
    }();
    return listed;
}

// Whether listZoneFiles would list the id.
bool isZoneFile(const QString& root, const QByteArray& id)
{
    if (root.isEmpty() || id.isEmpty() || id.contains('.') || id.startsWith('/') || id.startsWith("posix/")
        || id.startsWith("right/"))
        return false;
    const QFileInfo f(root + QString::fromUtf8(id));
    return !f.isDir() && (f.exists() || f.isSymLink());
}

std::atomic<bool> catalogueBuilt{false};

const Catalogue& catalogue()
{
    static const Catalogue cat = [] {
        Catalogue c;
        std::set<QByteArray> ids = listedIds();
        const QString root = zoneInfoDir();
        if (!root.isEmpty()) listZoneFiles(root, QString(), ids);

        QMap<QString, QByteArray> keys;   // key -> an id that named it
        for (const QByteArray& id : ids) {
            const QByteArray key = QTimeZone::ianaIdToWindowsId(id);
            if (key.isEmpty()) continue;
            if (!keys.contains(QString::fromUtf8(key))) keys.insert(QString::fromUtf8(key), id);
            c.idKeys.emplace_back(id, QString::fromUtf8(key));
        }
        for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
            const QByteArray key = it.key().toUtf8();
            QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(key);
            if (iana.isEmpty() || !QTimeZone(iana).isValid()) {
                iana.clear();
                for (const QByteArray& alt : QTimeZone::windowsIdToIanaIds(key))
                    if (QTimeZone(alt).isValid()) {
                        iana = alt;
                        break;
                    }
                if (iana.isEmpty() && QTimeZone(it.value()).isValid()) iana = it.value();
            }
            if (!iana.isEmpty()) c.zones.push_back(TwindowsZone{it.key(), iana});
        }
        std::sort(c.zones.begin(), c.zones.end(), [](const TwindowsZone& a, const TwindowsZone& b) {
            return QString::compare(a.key, b.key, Qt::CaseInsensitive) < 0;
        });
        return c;
    }();
    catalogueBuilt.store(true, std::memory_order_release);
    return cat;
}

// The catalogue's entry for one key, worked out from Qt's table for that key alone: the ids that
// can name a key are among the ids the table lists for it, so the first of them the system has
// and the table maps back to the key is the id the catalogue would have met first. Nothing when
// Qt's table does not know the key as spelt (the catalogue then answers).
enum class KeyFound { yes, no, unsure };
KeyFound zoneOfKey(const QString& key, TwindowsZone& zone)
{
    const QByteArray wkey = key.toUtf8();
    QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(wkey);
    if (iana.isEmpty()) return KeyFound::unsure;
    QList<QByteArray> candidates = QTimeZone::windowsIdToIanaIds(wkey);
    std::sort(candidates.begin(), candidates.end());
    const QString root = zoneInfoDir();
    QByteArray first;
    QString spelt;
    for (const QByteArray& id : candidates) {
        // the file first: Qt's list costs more than a look at one file
        if (!isZoneFile(root, id) && !listedIds().count(id)) continue;
        const QString named = QString::fromUtf8(QTimeZone::ianaIdToWindowsId(id));
        if (named.compare(key, Qt::CaseInsensitive) != 0) continue;
        first = id;
        spelt = named;
        break;
    }
    if (first.isEmpty()) return KeyFound::no;
    if (!QTimeZone(iana).isValid()) {
        iana.clear();
        for (const QByteArray& alt : QTimeZone::windowsIdToIanaIds(spelt.toUtf8()))
            if (QTimeZone(alt).isValid()) {
                iana = alt;
                break;
            }
        if (iana.isEmpty() && QTimeZone(first).isValid()) iana = first;
    }
    if (iana.isEmpty()) return KeyFound::no;
    zone = TwindowsZone{spelt, iana};
    return KeyFound::yes;
}

bool catalogueZone(const QString& key, TwindowsZone& zone)
{
    const auto& zones = catalogue().zones;
    auto it = std::lower_bound(zones.begin(), zones.end(), key, [](const TwindowsZone& z, const QString& k) {
        return QString::compare(z.key, k, Qt::CaseInsensitive) < 0;
    });
    if (it == zones.end() || QString::compare(it->key, key, Qt::CaseInsensitive) != 0) return false;
    zone = *it;
    return true;
}

// The key of each canonical zone file (so that an id Qt's table spells differently still finds
// its key); gathered when first needed, which only the machine's zone under an unknown name is.
const QHash<QString, QString>& keysOfFiles()
{
    static const QHash<QString, QString> files = [] {
        QHash<QString, QString> h;
        const QString root = zoneInfoDir();
        if (root.isEmpty()) return h;
        for (const auto& [id, key] : catalogue().idKeys) {
            const QString file = QFileInfo(root + QString::fromUtf8(id)).canonicalFilePath();
            if (!file.isEmpty() && !h.contains(file)) h.insert(file, key);
        }
        return h;
    }();
    return files;
}

QString placeOf(const QByteArray& id)
{
    if (id.startsWith("Etc/") || !id.contains('/')) return QString();
    QString place = QString::fromUtf8(id.mid(id.lastIndexOf('/') + 1));
    place.replace(QLatin1Char('_'), QLatin1Char(' '));
    return place;
}

} // namespace

std::vector<TwindowsZone> windowsZones()
{
    return catalogue().zones;
}

bool findWindowsZone(const QString& key, TwindowsZone& zone, ZoneLookup how)
{
    if (how == ZoneLookup::table || (how == ZoneLookup::quickest && !catalogueBuilt.load(std::memory_order_acquire))) {
        const KeyFound found = zoneOfKey(key, zone);
        if (found != KeyFound::unsure) return found == KeyFound::yes;
    }
    return catalogueZone(key, zone);
}

QString zoneDisplayName(const QString& key, const TzoneRules& rules, int year)
{
    const int offset = -rules.record(year).Bias;
    const int a = std::abs(offset);
    QString text = QStringLiteral("(UTC%1%2:%3) ")
                       .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                       .arg(a / 60, 2, 10, QLatin1Char('0'))
                       .arg(a % 60, 2, 10, QLatin1Char('0'));

    const QByteArray wkey = key.toUtf8();
    QStringList places;
    const QString first = placeOf(QTimeZone::windowsIdToDefaultIanaId(wkey));
    QStringList others;
    for (const QByteArray& id : QTimeZone::windowsIdToIanaIds(wkey)) {
        const QString p = placeOf(id);
        if (!p.isEmpty() && p != first && !others.contains(p)) others << p;
    }
    others.sort(Qt::CaseInsensitive);
    if (!first.isEmpty()) places << first;
    for (const QString& p : others) {
        if (places.size() >= 5) break;
        places << p;
    }
    if (places.isEmpty())
        places << (key.compare(QLatin1String("UTC"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Coordinated Universal Time")
                                                                                : key);
    return text + places.join(QLatin1String(", "));
}

QByteArray systemZoneId()
{
    return QTimeZone::systemTimeZoneId();
}

QString systemZoneKey()
{
    const QByteArray id = systemZoneId();
    QByteArray key = QTimeZone::ianaIdToWindowsId(id);
    if (!key.isEmpty()) return QString::fromUtf8(key);
    const QString root = zoneInfoDir();
    if (!root.isEmpty()) {
        const QString file = QFileInfo(root + QString::fromUtf8(id)).canonicalFilePath();
        const auto& files = keysOfFiles();
        auto it = files.constFind(file);
        if (!file.isEmpty() && it != files.constEnd()) return *it;
    }
    const QTimeZone tz(id);
    if (tz.isValid() && !tz.hasTransitions() && tz.offsetFromUtc(QDateTime::currentDateTimeUtc()) == 0)
        return QStringLiteral("UTC");
    return QString();
}
