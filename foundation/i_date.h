#pragma once
// The date service: the machine's and named zones' local times, Julian dates (days from
// 1 January 4713 BC, Julian calendar, 12:00 UT), calendar parts, SQL timestamp texts, the texts
// the user sees, seasons and the zodiac. Years are historical: no year 0, negative = BC.
// Zones are named by their Windows key names ("GMT Standard Time").
#include "types.h"
#include "zones.h"
#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <vector>

class TlongTime;

// One zone of the list: its record for the year the list was loaded, its position and display name.
class Ttz {
public:
    explicit Ttz(const QByteArray& ianaId);
    TIME_ZONE_INFORMATION tzi;
    int index = 0;
    QString zone;
    const TzoneRules& rules() const { return frules; }

private:
    TzoneRules frules;
};

class Tzodiac {
public:
    QString name;
    QChar ch;   // the sign's character (U+2648 Aries .. U+2653 Pisces)
    int startmonth = 0, startday = 0, endmonth = 0, endday = 0;
};

class TdateMan {
public:
    TdateMan();
    // The same over a given zone list (the default one is every zone the system has).
    explicit TdateMan(const std::vector<TwindowsZone>& zones);
    virtual ~TdateMan();
    TdateMan(const TdateMan&) = delete;
    TdateMan& operator=(const TdateMan&) = delete;

    bool useAmPm = false;          // every time text in the 12-hour form
    int lastDaylightBias = 0;      // minutes; of the zone last tested by isDaylightSaving
    // Calendar parts last decoded, read right after the call that filled them.
    int fyear = 0, fmonth = 0, fday = 0, fhour = 0, fmin = 0, fsec = 0;

    // ---- current time ----
    TDateTime LocalTime();
    TDateTime GMT();
    SYSTEMTIME gmtSystemTime();
    TlongTime* localNow();
    double NowJD();

    // ---- zone list ----
    const QStringList& TimeZones() const;
    const Ttz* TimeZoneObject(int index) const;   // the record attached to an item of TimeZones
    QString TimeZone() const { return fTZname; }

    // ---- names ----
    QString DayName(int index) const;     // 0 = Monday
    QString MonthName(int index) const;   // 0 = January; empty outside 0..11
    int StrToMonthNumber(const QString& s) const;

    // ---- calendar ----
    int DaysInMonth(int year, int month) const;
    int dayOfWeek(int year, int month, int day) const;   // 0 = Sunday
    bool WholeDay(double jd) const;
    bool wholeday(const TlongTime& longtime) const;

    // ---- conversions ----
    double DateTimeToJulian(TDateTime dt);
    TDateTime DateTimeFromJulian(double jd) const;
    void DecodeJulian(double jd, int& year, int& month, int& day, int& hour, int& minute, int& second);
    void DecodeJulian(double jd, TDateTime& dt);
    void DecodeJulian(double jd);
    void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& minute, int& second) const;
    void DecodeDateTime(TDateTime dt);
    double EncodeJulian(int year, int month, int day, int hour, int minute, int second) const;
    // Needs no calendar state: also usable before the service is set up.
    static double EncodeJulian(int year, int month, int day, double gmt);
    double EncodeJulian() const;
    TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second) const;
    TDateTime EncodeDateTime() const;
    SYSTEMTIME DateTimeToSysTime(TDateTime dt) const;
    TDateTime SysTimeToDateTime(const SYSTEMTIME& sys) const;
    TDateTime SysTimeToLocalTime(const SYSTEMTIME& sys) const;

    // ---- zones ----
    TDateTime localtimeFromName(const QString& windowsname, const SYSTEMTIME& sys) const;
    TDateTime localtimeFromName(const QString& windowsname, TDateTime gmtDt) const;
    TDateTime localtimeFromNameJ(const QString& windowsname, double gmtJ) const;   // from a Julian date
    TDateTime LocalTimeFromGMT(TDateTime gmtDT) const;
    TDateTime GMTfromLocalTime(const QString& windowsname, TDateTime localDT) const;
    bool isDaylightSaving(const QString& windowsname);
    bool isDaylightSaving(const QString& windowsname, const SYSTEMTIME& gmt);
    bool isDaylightSaving(const QString& windowsname, const SYSTEMTIME& gmt, double& timeDiffHrs);
    TIME_ZONE_INFORMATION getTzi(const QString& value) const;   // the record of the current year

    // ---- SQL stamps ----
    QString SQLtimestamp(int year, int month, int day, int hour, int minute, int second) const;
    QString SQLtimestamp(double julianDate);
    QString SQLtimestampDT(TDateTime dt) const;
    QString SQLtimestamp();
    QString SQLtimestamp2(double julianDate);
    QString SQLdatestamp();
    QString SQLdatestamp(double jd);
    QString SQLdatestamp2(double jd);
    double SQLtime(const QString& value);
    void SQLdate(const QString& value, int& year, int& month, int& day, int& hour, int& minute, int& second) const;
    TDateTime SQLtimeDT(const QString& value);
    QString SQLfriendly(const QString& SQLstamp) const;

    // ---- long dates and times ----
    QString LongDateStr(int year, int month, int day) const;
    QString LongDateStr(double jd);
    QString LongDateStrDT(TDateTime dt) const;
    QString LongDateTimestr(int year, int month, int day, int hour, int minute, int second) const;
    QString LongDateTimestr(int year, int month, int day, int hour, int minute) const;
    QString LongDateTimestr(double jd);
    QString LongDateTimestrDT(TDateTime dt, bool withseconds) const;
    QString LongDateTimestrDT(TDateTime dt) const;
    QString TimeStr(int hour, int min, int sec) const;
    QString TimeStr(int hour, int min) const;
    QString TimeStr(double jd);
    QString TimeStrAMPM(int hour, int min, int sec) const;
    QString TimeStrAMPM(int hour, int min) const;
    QString TimeStrDT(TDateTime dt, bool withseconds) const;
    QString TimeStrDT(TDateTime dt) const;
    QString TimeStrDTampm(TDateTime dt, bool withseconds) const;
    QString TimeStrDTampm(TDateTime dt) const;

    // ---- seasons and signs ----
    double springEquiox(int year) const;
    double summerSolstice(int year) const;
    double autumnEquiox(int year) const;
    double winterSolstice(int year) const;
    int ZodiacFromDate(int month, int day) const;
    const Tzodiac* getZodiac(int index) const;

    // 1 December 2010 00:00: the value wherever a date cannot be encoded or decoded.
    TDateTime defaultdate = 0;

private:
    // The system's list is gathered when first asked for: naming a zone needs only that zone.
    // Zone objects are made on the calling thread, as the date service is used from the main one.
    mutable std::once_flag flistOnce;
    mutable std::atomic<bool> flistReady{false};
    mutable QStringList ftimezones;
    mutable std::vector<QByteArray> fzoneIds;     // the IANA zone of each item of ftimezones
    mutable std::vector<Ttz*> fzones;     // the object of each item, made when first asked for
    int fzoneYear = 0;                    // the year of the records in the objects
    mutable QHash<QString, int> findex;      // lowered key name -> item
    // Zones named before the system's list was gathered: lowered key -> zone, and each name
    // asked for -> the zone standing for it (its own, or the stand-in of an unknown name).
    mutable QHash<QString, Ttz*> fbyKey;
    mutable QHash<QString, const Ttz*> fnamed;
    QString fTZname;
    std::vector<Tzodiac*> fzodiac;
    TlongTime* flocal = nullptr;
    Ttz* futc = nullptr;             // stands in when neither the name nor the default zone is known
    Ttz* fmachine = nullptr;         // the machine's own zone

    void setList(const std::vector<TwindowsZone>& zones) const;
    void ensureList() const;
    const Ttz& findZone(const QString& name) const;
    const Ttz* namedZone(const QString& key) const;
    Ttz* zoneAt(int index) const;
    void decodeJulianParts(double jd, int& year, int& month, int& day, int& hour, int& minute, int& second) const;
};

extern TdateMan* dateMan;

// An offset from GMT in minutes as "GMT+5:30" or "GMT-3:00": the sign "-" only below zero, the
// minutes always in two digits.
QString gmtOffsetText(int minutes);

// A date-time value that may also be "always" (before every date), "forever" (after every date)
// or undefined; its calendar parts reach beyond the platform's date range.
class TlongTime {
public:
    TlongTime();   // now, UTC

    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    double timeZone = 0;   // hours by which the parts are ahead of UT

    bool always() const { return mode == 0; }
    void setAlways(bool value);
    bool forever() const { return mode == 2; }
    void setForever(bool value);
    bool undefined() const { return fundefined; }
    void setUndefined(bool value) { fundefined = value; }
    QString timestamp() const;
    void setTimestamp(const QString& value);
    TDateTime dateTime() const;
    void setDateTime(TDateTime value);
    double julian() const;
    void setJulian(double value);

    void asSysTime(SYSTEMTIME& sys) const;
    QString LongDateTimeStr() const;
    QString LongDateStr() const;
    void assign(const TlongTime* source);
    bool Greater(const TlongTime& a) const;
    bool GreaterOrEqual(const TlongTime& a) const;
    double DaysGreaterThan(const TlongTime& a) const;
    void addTime(double days);
    void addMonth(int months);
    double timeInHours() const;

private:
    int mode = 1;   // 0 always, 1 normal, 2 forever
    bool fundefined = false;
    int compareParts(const TlongTime& a) const;
};
