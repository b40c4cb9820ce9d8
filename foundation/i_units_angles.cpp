// The second half of the units service: angle, latitude and longitude texts, coordinate pairs,
// British National Grid references, neat scales and grid spacings.
#include "i_units.h"

#include "foundationlog.h"
#include "i_units_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace unitsinternal;

namespace {

// A whole number as text, however large.
QString whole(double x) { return Tos::DoubleToStr(x, 0, QLatin1Char('.')); }

// The text of a minutes or seconds part, with a "0" in front when it shows below 10.
QString padded(double x, int decplaces)
{
    const QString s = Tos::DoubleToStr(x, decplaces, decimalSeparator());
    return shown(x, decplaces) < 10 ? QLatin1Char('0') + s : s;
}

}  // namespace

// ---- angles ----

QString Tunits::anglestr(double value, int decplaces, bool withUnits, int angleunits) const
{
    const QChar dec = decimalSeparator();
    switch (angleunits) {
    case 200:
        return Tos::DoubleToStr(value, decplaces, dec) + (withUnits ? QStringLiteral("°") : QString());
    case 203:
        return Tos::DoubleToStr(value * 0.017453292519943295, decplaces, dec) +
               (withUnits ? QLatin1Char(' ') + tr(QStringLiteral("radians")) : QString());
    case 206:
        return Tos::DoubleToStr(value * 400 / 360, decplaces, dec) +
               (withUnits ? QLatin1Char(' ') + tr(QStringLiteral("grads")) : QString());
    default:
        break;
    }

    // Degrees with minutes (and seconds) are built from the size of the angle with the sign in
    // front, and a part that would show as 60 is carried into the next larger one.
    const double a = std::fabs(value);
    double degrees = std::trunc(a);
    QString s;
    if (angleunits == 202) {
        const double m = (a - degrees) * 60;
        double minutes = std::trunc(m);
        double seconds = (m - minutes) * 60;
        if (shown(seconds, decplaces) >= 60) {
            seconds = 0;
            minutes += 1;
        }
        if (minutes >= 60) {
            minutes -= 60;
            degrees += 1;
        }
        const QString mm = (minutes < 10 ? QStringLiteral("0") : QString()) + whole(minutes);
        const QString ss = padded(seconds, decplaces);
        s = withUnits ? whole(degrees) + QStringLiteral("° ") + mm + QStringLiteral("' ") + ss + QLatin1Char('"')
                      : whole(degrees) + QLatin1Char(':') + mm + QLatin1Char(':') + ss;
    } else {
        double minutes = (a - degrees) * 60;
        if (shown(minutes, decplaces) >= 60) {
            minutes = 0;
            degrees += 1;
        }
        const QString mm = padded(minutes, decplaces);
        s = withUnits ? whole(degrees) + QStringLiteral("°") + mm + QLatin1Char('\'')
                      : whole(degrees) + QLatin1Char(':') + mm;
    }
    if (value < 0 && showsNonZero(s))
        s.prepend(QLatin1Char('-'));
    return s;
}

QString Tunits::angleStr(double value, int decplaces, bool withUnits) const
{
    return anglestr(value, decplaces, withUnits, angleUnits);
}

QString Tunits::anglestr(double value, bool withUnits) const
{
    return anglestr(value, angleDecPlaces, withUnits, angleUnits);
}

QString Tunits::latLongStr(double value, int latLongUnits, int decplaces, bool longformat, const char* plus,
                           const char* minus) const
{
    QString word = tr(QLatin1String(value >= 0 ? plus : minus));
    if (!longformat)
        word = word.left(1);
    return anglestr(std::fabs(value), decplaces, true, latLongUnits) + QLatin1Char(' ') + word;
}

QString Tunits::EastWestStr(double value, int latLongUnits, int decplaces, bool longformat) const
{
    return latLongStr(value, latLongUnits, decplaces, longformat, "East", "West");
}

QString Tunits::EastWestStr(double value) const { return EastWestStr(value, latlongUnits, latlongDecPlaces, false); }

QString Tunits::EastWestStr(double value, int decplaces) const
{
    return EastWestStr(value, latlongUnits, decplaces, false);
}

QString Tunits::NorthSouthStr(double value, int latLongUnits, int decplaces, bool longformat) const
{
    return latLongStr(value, latLongUnits, decplaces, longformat, "North", "South");
}

QString Tunits::NorthSouthStr(double value) const
{
    return NorthSouthStr(value, latlongUnits, latlongDecPlaces, false);
}

QString Tunits::NorthSouthStr(double value, int decplaces) const
{
    return NorthSouthStr(value, latlongUnits, decplaces, false);
}

// ---- coordinates ----

QString Tunits::CoordStr(double x, double y, double scale, int format, bool withunits, int decplaces)
{
    const int saved = LinearDecPlaces;
    if (decplaces != 0)
        LinearDecPlaces = decplaces;
    else if (scale != 0)
        LinearDecPlaces = appropriateDecPlaces(scale);
    LinearDecPlaces = std::max(0, LinearDecPlaces);

    QString s;
    if (format >= 80 && format <= 86)
        s = OrdnanceSurveyStr(x, y, format);
    else if (format >= 200 && format <= 202)
        s = EastWestStr(x, format, latlongDecPlaces, false) + QStringLiteral(",  ") +
            NorthSouthStr(y, format, latlongDecPlaces, false);
    else
        s = LengthStr(x, withunits) + QStringLiteral(", ") + LengthStr(y, withunits);

    LinearDecPlaces = saved;
    return s;
}

QString Tunits::CoordStr(double x, double y, double scale, int format, bool withunits)
{
    return CoordStr(x, y, scale, format, withunits, 0);
}

QString Tunits::CoordStr(double x, double y, int format, bool withunits)
{
    return CoordStr(x, y, 0.0, format, withunits, 0);
}

QString Tunits::CoordStr(double x, double y, bool withunits)
{
    return CoordStr(x, y, 0.0, coordinateFormat, withunits, 0);
}

QString Tunits::CoordStr(double x, double y) { return CoordStr(x, y, 0.0, coordinateFormat, true, 0); }

QString Tunits::CoordStr(double x, double y, int decplaces)
{
    return CoordStr(x, y, 0.0, coordinateFormat, true, decplaces);
}

// ---- British National Grid ----

namespace {

// The 100 km squares, row by row from the north (j = 4) to the south (j = 0), west to east.
const char kSquares[] = "ABCDEFGHJKLMNOPQRSTUVWXYZ";

}  // namespace

QString Tunits::OrdnanceSurveyStr(double x, double y, int format)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return QString();
    int digits = 5;
    switch (format) {
    case 80: digits = 2; break;
    case 81: case 85: digits = 3; break;
    case 82: case 86: digits = 4; break;
    default: break;
    }
    const double unit = std::pow(10.0, 5 - digits);

    // The position is rounded to the reference's precision before the squares are picked, so a
    // point just short of a square's edge names the next square rather than digits such as "100".
    const double a = std::nearbyint(std::fabs(x) / unit) * unit;
    const double b = std::nearbyint(std::fabs(y) / unit) * unit;

    QString r;
    if (a >= 500000)
        r += QLatin1Char(b >= 1000000 ? 'J' : b >= 500000 ? 'O' : 'T');
    else
        r += QLatin1Char(b >= 1000000 ? 'H' : b >= 500000 ? 'N' : 'S');
    const double ra = std::fmod(a, 500000), rb = std::fmod(b, 500000);
    const int i = int(ra / 100000), j = int(rb / 100000);
    r += QLatin1Char(kSquares[(4 - j) * 5 + i]);

    const auto e = qint64(std::fmod(ra, 100000) / unit), n = qint64(std::fmod(rb, 100000) / unit);
    const QString es = QString::number(e).rightJustified(digits, QLatin1Char('0'));
    const QString ns = QString::number(n).rightJustified(digits, QLatin1Char('0'));

    if (format == 84)
        r = es.mid(2, 2) + ns.mid(2, 2);
    else if (format == 85 || format == 86)
        r += QLatin1Char(' ') + es + QLatin1Char(' ') + ns;
    else
        r += es + ns;
    // The grid has no negative squares: a point west or south of its origin is marked once, in
    // front, rather than with signs among the digits.
    if ((x < 0 && a > 0) || (y < 0 && b > 0))
        r.prepend(QLatin1Char('-'));
    return r;
}

bool Tunits::OrdnanceSurveyToXY(const QString& name, double& x, double& y)
{
    const QString s = name.toUpper().remove(QLatin1Char(' '));
    if (s.size() < 2)
        return false;
    double ox = 0, oy = 0;
    switch (s.at(0).unicode()) {
    case 'S': break;
    case 'T': ox = 500000; break;
    case 'N': oy = 500000; break;
    case 'O': ox = 500000; oy = 500000; break;
    case 'H': oy = 1000000; break;
    case 'J': ox = 500000; oy = 1000000; break;
    default: return false;
    }
    const char* hit = s.at(1).unicode() < 128 ? std::strchr(kSquares, char(s.at(1).unicode())) : nullptr;
    if (!hit || !*hit) {
        qCInfo(lcFoundation) << "units: no grid square in the reference" << name;
        return false;
    }
    const int index = int(hit - kSquares);
    ox += (index % 5) * 100000.0;
    oy += (4 - index / 5) * 100000.0;

    const QString rest = s.mid(2);
    const qsizetype k = rest.size() / 2;
    for (qsizetype c = 0; c < 2 * k; ++c)
        if (!rest.at(c).isDigit() || rest.at(c).unicode() > '9') {
            qCInfo(lcFoundation) << "units: the grid reference" << name << "holds more than digits";
            return false;
        }
    double easting = k > 0 ? rest.left(k).toDouble() : 0;
    double northing = k > 0 ? rest.mid(k, k).toDouble() : 0;
    const double factor = k == 2 ? 1000 : k == 3 ? 100 : k == 4 ? 10 : 1;
    x = easting * factor + ox;
    y = northing * factor + oy;
    return true;
}

// ---- neat scales and grids ----

double Tunits::NeatScale(double scale)
{
    static const double neat[] = {1, 1.25, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 7.5, 8, 9};
    // The neat values are made from their digits and a power of ten each time, so that no rounding
    // drifts in over the steps (0.0025 stays 0.0025, not 0.0024999...).
    int power = -3;
    int k = 0;
    double value = 0.001;
    while (value < scale) {
        if (++k == 14) {
            k = 0;
            ++power;
        }
        value = power >= 0 ? neat[k] * std::pow(10.0, power) : neat[k] / std::pow(10.0, -power);
        if (value >= 100)
            value = std::nearbyint(value);
    }
    return value;
}

double Tunits::appropriateGrid(double scale, double maxmm, int& subdivs)
{
    double spacing = 500000;
    subdivs = 5;
    // No spacing is short enough on paper for a scale of 0 (or below) or a length of 0 (or below).
    if (!(scale > 0) || !(maxmm > 0)) {
        qCInfo(lcFoundation) << "units: no grid for scale" << scale << "and" << maxmm << "mm; the widest spacing";
        return spacing;
    }
    for (int i = 0; spacing / scale * 1000 > maxmm; ++i) {
        double next = spacing;
        int sub = 5;
        switch (i % 4) {
        case 0: next = spacing / 2; sub = 5; break;
        case 1: next = spacing * 0.8; sub = 4; break;
        case 2: next = spacing / 2; sub = 10; break;
        default: next = spacing / 2; sub = 5; break;
        }
        if (!(next > 0))
            break;   // a scale far too small for any spacing: keep the finest there is
        spacing = next;
        subdivs = sub;
    }
    return spacing;
}

double Tunits::appropriateGrid(double scale, double maxmm)
{
    int subdivs = 0;
    return appropriateGrid(scale, maxmm, subdivs);
}

int Tunits::appropriateSubDivs(double step)
{
    // Without a size there is nothing to bring into range.
    if (!(step > 0) || !std::isfinite(step))
        return 1;
    while (step < 50)
        step *= 10;
    while (step >= 500)
        step /= 10;
    switch (roundEven(step)) {
    case 50: case 125: case 250: return 5;
    case 100: return 10;
    case 120: case 200: case 400: return 4;
    case 150: case 300: return 3;
    default: return 1;
    }
}

int Tunits::appropriateDecPlaces(double scale) const
{
    const int p = scale < 1 ? 4 : scale < 10 ? 3 : scale < 100 ? 2 : scale < 1000 ? 1 : 0;
    int r = p;
    switch (LinearUnits) {
    case 1: r = p + 3; break;
    case 3: r = p - 2; break;
    case 4: r = p - 3; break;
    case 53: r = p - 1; break;
    default: break;
    }
    return std::max(0, r);
}
