#pragma once
// Time zones named by their Windows key names ("GMT Standard Time"), backed by tzdata through
// QTimeZone. A zone's Windows-style record (bias, standard and daylight bias, the two change dates
// as "n-th weekday of a month at a local time") is built from the IANA zone's changes of one year.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// The platform's calendar-time record.
struct SYSTEMTIME {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0;   // 0 = Sunday
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

// The platform's zone record. UTC = local + Bias (+ StandardBias or DaylightBias), in minutes.
// A date with wMonth 0 means the zone keeps no daylight period; otherwise wDay (1..5, 5 = last)
// picks the wDayOfWeek-th weekday of wMonth, and wHour..wMilliseconds the local time of the change
// (DaylightDate in standard time, StandardDate in daylight time).
struct TIME_ZONE_INFORMATION {
    std::int32_t Bias = 0;
    char16_t StandardName[32] = {};
    SYSTEMTIME StandardDate;
    std::int32_t StandardBias = 0;
    char16_t DaylightName[32] = {};
    SYSTEMTIME DaylightDate;
    std::int32_t DaylightBias = 0;
};

// Proleptic Gregorian calendar, days counted from 1970-01-01.
std::int64_t civilToDays(int year, int month, int day);
void daysToCivil(std::int64_t days, int& year, int& month, int& day);
int weekdayOfDays(std::int64_t days);   // 0 = Sunday
int gregorianDaysInMonth(int year, int month);

constexpr std::int64_t msPerDay = 86400000;

// The record's rule applied for the year of the given time. Times are milliseconds since
// 1970-01-01 00:00 on the UTC or the local clock.
bool tziHasDaylight(const TIME_ZONE_INFORMATION& tzi);
std::int64_t tziUtcToLocal(const TIME_ZONE_INFORMATION& tzi, std::int64_t utcMs);
std::int64_t tziLocalToUtc(const TIME_ZONE_INFORMATION& tzi, std::int64_t localMs);

// Rules of one IANA zone. Conversions go through the record of the year in question; a year whose
// changes no such record can express (a change of the standard offset, more than one daylight
// period) is converted straight from tzdata.
class TzoneRules {
public:
    explicit TzoneRules(const QByteArray& ianaId);   // empty or unknown id: UTC
    ~TzoneRules();
    TzoneRules(const TzoneRules&) = delete;
    TzoneRules& operator=(const TzoneRules&) = delete;

    QByteArray ianaId() const;
    bool isValid() const;   // false when the id was unknown and UTC stands in
    // The record of a calendar year of local time; exact tells whether it reproduces every change.
    TIME_ZONE_INFORMATION record(int year, bool* exact = nullptr) const;
    std::int64_t utcToLocal(std::int64_t utcMs) const;
    std::int64_t localToUtc(std::int64_t localMs) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

struct TwindowsZone {
    QString key;         // Windows key name
    QByteArray ianaId;   // the IANA zone that stands for it
};

// Every Windows key that maps to a zone this system has, in the registry's order (by name).
std::vector<TwindowsZone> windowsZones();
// Where findWindowsZone looks: the quickest (the list once it is gathered, before that Qt's table
// for the one key), Qt's table for the key whenever it knows the key as spelt, or the list itself.
enum class ZoneLookup { quickest, table, list };
// The entry of windowsZones() for a key, compared without regard to case; false when the list has
// no such key. Every way of looking gives the same answer; the table spares gathering the list.
bool findWindowsZone(const QString& key, TwindowsZone& zone, ZoneLookup how = ZoneLookup::quickest);
// "(UTC+hh:mm) " and the zone's place names; the offset is the standard offset of that year.
QString zoneDisplayName(const QString& key, const TzoneRules& rules, int year);
// The machine's zone: its IANA id and the Windows key name standing for it (empty when none).
QByteArray systemZoneId();
QString systemZoneKey();
