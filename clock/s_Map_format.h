#pragma once
// The date and time texts of the map page and its strips, in the calendar's names.
#include "types.h"
#include <QString>

namespace mapText {
QString hintText(TDateTime t, bool use24);     // "14:05, 3 May" or "2:05 pm, 3 May"
QString stripTime(TDateTime t, bool use24);    // "14:05:09  Wednesday 3 May 2023" or "2:05:09 pm  ..."
QString longDate(TDateTime t);                 // "Wednesday, 3 May 2023"

// Home's local time of a UTC moment, by the clock state's zone rule: the home zone's own rules
// when the zone list knows the home id; otherwise the home offset, which is then the computer's.
// Needs sunBase.
TDateTime homeTime(TDateTime utc);
// An event's home date-time worked out with a fixed offset (hours ahead of UTC), given instead
// in the offset home's zone has at the event: a change of daylight saving may lie between now
// and the event. The same value where the two offsets agree. Needs sunBase.
TDateTime homeEventTime(TDateTime local, double zoneHours);
} // namespace mapText
