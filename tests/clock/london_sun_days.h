#pragma once
// London's sunrise and sunset on the days its clocks change and on ordinary days a few days
// before: the figures the pages that write the sun's times are held to.
#include "test_base_support.h"
#include <vector>

namespace clocktest {

struct TlondonSunDay {
    SYSTEMTIME t;                  // the clock's moment, UTC
    double rise, set;              // London's local minutes after midnight, in the offset of each
    const char* why;
};

// London (51.5074 N, 0.1278 W), by NOAA's solar calculator equations (the sun's upper limb at the
// horizon, 50' of refraction and half disc) with the zone's rules (Python's zoneinfo): 20 October
// 2026 07:32:54 and 17:56:48 BST; 25 October 06:41:34 and 16:46:43 GMT; 22 March 2027 05:59:21
// and 18:16:29 GMT; 28 March 06:45:40 and 19:26:36 BST. PyEphem gives the change days' within a
// minute. Each change is at 01:00 UTC: in the hour before it the day's events are in the other
// offset from the clock's.
inline std::vector<TlondonSunDay> londonSunDays()
{
    const auto at = [](int year, int month, int day, int hour, int minute, int second) {
        SYSTEMTIME t;
        t.wYear = year, t.wMonth = month, t.wDay = day;
        t.wHour = hour, t.wMinute = minute, t.wSecond = second;
        return t;
    };
    return {
        {at(2026, 10, 20, 12, 0, 0), 7 * 60 + 32.9, 17 * 60 + 56.8, "an ordinary day in summer time"},
        {at(2026, 10, 25, 0, 59, 0), 6 * 60 + 41.6, 16 * 60 + 46.7, "1:59 BST, the day's events in GMT"},
        {at(2027, 3, 22, 12, 0, 0), 5 * 60 + 59.4, 18 * 60 + 16.5, "an ordinary day in winter time"},
        {at(2027, 3, 28, 0, 59, 40), 6 * 60 + 45.7, 19 * 60 + 26.6, "0:59:40 GMT, the day's events in BST"},
    };
}

// Makes London home, in the 24-hour form. The fixture's zone table lists Gibraltar under London's
// id too, and the id's last row names home's zone: London's is named here.
inline void setLondonHome(TsunBase* s)
{
    setHome(s, QStringLiteral("GB|London"), QStringLiteral("GBR"), -0.1278, 51.5074);
    s->homeTZname = QStringLiteral("GMT Standard Time");
    s->use24 = true;
}

} // namespace clocktest
