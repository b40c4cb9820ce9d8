#pragma once
// The date and time texts of the map page and its strips, in the calendar's names.
#include "types.h"
#include <QString>

namespace mapText {
QString hintText(TDateTime t, bool use24);     // "14:05, 3 May" or "2:05 pm, 3 May"
QString stripTime(TDateTime t, bool use24);    // "14:05:09  Wednesday 3 May 2023" or "2:05:09 pm  ..."
QString longDate(TDateTime t);                 // "Wednesday, 3 May 2023"
} // namespace mapText
