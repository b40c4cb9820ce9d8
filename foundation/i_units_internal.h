#pragma once
// Helpers shared by the two halves of the units service (lengths and areas; angles and grids).
#include "i_base.h"

#include <QString>

namespace unitsinternal {

// The program's separators, or the English ones before the service object exists.
inline QChar decimalSeparator() { return os ? os->decimalseparator : QLatin1Char('.'); }
inline QChar thousandSeparator() { return os ? os->thousandseparator : QLatin1Char(','); }

// A unit word in the user's language (group "units").
inline QString tr(const QString& term) { return os ? os->wd(QStringLiteral("units"), term) : term; }

// The value as a text of decplaces decimals shows it, so that carries can be made before writing
// ("59.96" with one decimal shows as 60.0).
inline double shown(double value, int decplaces)
{
    return Tos::DoubleToStr(value, decplaces, QLatin1Char('.')).toDouble();
}

// True when the text shows some digit other than zero (a sign goes only in front of those).
inline bool showsNonZero(const QString& s)
{
    for (QChar c : s)
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return true;
    return false;
}

}  // namespace unitsinternal
