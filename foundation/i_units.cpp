#include "i_units.h"

#include "foundationlog.h"
#include "i_units_internal.h"

#include <QStringList>

#include <cmath>

using namespace unitsinternal;

namespace {

constexpr double kYard = 0.9144;             // metres
constexpr double kMile = kYard * 1760;       // 1609.344 m
constexpr double kSquareYard = 0.83612736;   // square metres
constexpr double kSurveyFoot = 0.304800609;
constexpr double kSquareSurveyFoot = 0.092903411;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRad = 0.017453292519943295;

const QString kQuote = QStringLiteral("\"");

struct UnitRow {
    int code;
    const char* one;     // LongUnitName; translated
    const char* many;    // LongUnitsName; translated unless the row says otherwise
    const char* symbol;  // shortUnitName; empty: the long name
    bool manyAsIs;       // the plural is never translated
};

// The vocabulary of unit codes. Names are UTF-8.
const UnitRow kUnits[] = {
    {0, "metric (automatic)", "", "m", false},
    {1, "Kilometre", "Kilometres", "Km", false},
    {2, "metre", "metres", "m", false},
    {3, "centimetre", "centimetres", "cm", false},
    {4, "millimetre", "millimetres", "mm", false},
    {5, "micrometre", "micrometres", "µm", false},
    {6, "nanometre", "nanometres", "nm", false},
    {7, "picometre", "picometres", "pm", false},
    {50, "imperial (automatic)", "", "", false},
    {51, "mile", "miles", "miles", false},
    {52, "yard", "yards", "yd", false},
    {53, "foot", "feet", "ft", false},
    {54, "inch", "inches", "inches", false},
    {55, "point", "points", "pt", false},
    {56, "", "feet and inches", "", false},
    {57, "", "yards and inches", "", false},
    {58, "", "miles and yards", "", false},
    {59, "", "miles and feet", "", false},
    {60, "", "miles, feet and inches", "", false},
    {61, "", "miles, yards and inches", "", false},
    {62, "US survey foot", "US survey feet", "survey ft", false},
    {63, "chain", "chains", "chains", false},
    {80, "", "uk national grid - km", "", true},
    {81, "", "uk national grid - 100m", "", false},
    {82, "", "uk national grid - 10m", "", false},
    {83, "", "uk national grid - metres", "", false},
    {84, "", "ordnance survey land parcel", "", false},
    {101, "square kilometre", "square kilometres", "Km²", false},
    {102, "hectare", "hectares", "Ha", false},
    {103, "square metre", "square metres", "m²", false},
    {104, "square centimetre", "square centimetres", "cm²", false},
    {105, "square millimetre", "square millimetres", "mm²", false},
    {106, "square micrometre", "square micrometres", "µm²", false},
    {107, "square nanometre", "square nanometres", "nm²", false},
    {151, "square mile", "square miles", "mile²", false},
    {152, "acre", "acres", "acre", false},
    {153, "square yard", "square yards", "yd²", false},
    {154, "square foot", "square feet", "ft²", false},
    {155, "square inch", "square inches", "inch²", false},
    {156, "square survey foot", "square survey feet", "survey ft²", false},
    {200, "degree", "degrees", "°", true},
    {201, "degrees and minutes", "degrees and minutes", "", true},
    {202, "degrees, minutes, and seconds", "degrees, minutes and seconds", "", true},
    {203, "radian", "radians", "rad", true},
    {204, "minute", "minutes", "'", true},
    {205, "second", "seconds", "\"", true},
    {206, "grad", "grads", "gon", true},
    {250, "object", "objects", "object", false},
};

const UnitRow* findUnit(int code)
{
    for (const UnitRow& r : kUnits)
        if (r.code == code)
            return &r;
    return nullptr;
}

// Symbols that read the same in every language.
bool isFixedSymbol(const QString& s)
{
    return s == QStringLiteral("°") || s == QStringLiteral("rad") || s == QStringLiteral("'") || s == kQuote ||
           s == QStringLiteral("gon");
}

QString trSymbol(const QString& s) { return isFixedSymbol(s) ? s : tr(s); }

// The English plural, as the settings text holds it.
QString englishPlural(int code, const Tunits& u)
{
    if (code == 79)
        return u.customLengthUnit;
    if (code == 199)
        return u.customAreaUnit;
    if (code >= 1000) {
        const UnitRow* r = findUnit(code - 1000);
        return r && *r->one ? QStringLiteral("per ") + QString::fromUtf8(r->one) : QString();
    }
    const UnitRow* r = findUnit(code);
    return r ? QString::fromUtf8(r->many) : QString();
}

// Blanks and control characters off both ends.
QString trimControls(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a).unicode() <= ' ')
        ++a;
    while (b > a && s.at(b - 1).unicode() <= ' ')
        --b;
    return s.mid(a, b - a);
}

// Whole and fractional parts of a compound length, with the fraction carried into the whole part
// when its text would show a full unit ("5 ft 12.00"" becomes "6 ft 0.00"").
void splitCarry(double value, double per, int decplaces, double& whole, double& part)
{
    whole = std::trunc(value);
    part = (value - whole) * per;
    if (shown(part, decplaces) >= per) {
        whole += 1;
        part = 0;
    }
}

}  // namespace

Tunits::Tunits() { setDefinition(QString()); }

Tunits::~Tunits() = default;

// ---- settings text ----

namespace {
struct Setting {
    const char* name;
    int Tunits::*field;
    int def;
    bool isUnit;
};
const Setting kSettings[] = {
    {"linear", &Tunits::LinearUnits, 2, true},       {"linear places", &Tunits::LinearDecPlaces, 3, false},
    {"area", &Tunits::AreaUnits, 102, true},         {"area places", &Tunits::areaDecPlaces, 2, false},
    {"angle", &Tunits::angleUnits, 200, true},       {"angle places", &Tunits::angleDecPlaces, 2, false},
    {"latlong", &Tunits::latlongUnits, 200, true},   {"latlong places", &Tunits::latlongDecPlaces, 6, false},
    {"paper", &Tunits::PaperUnits, 4, true},         {"paper places", &Tunits::PaperDecplaces, 2, false},
    {"font", &Tunits::FontUnits, 4, true},           {"font places", &Tunits::FontDecPlaces, 2, false},
    {"altitude", &Tunits::altitudeUnits, 2, true},   {"altitude places", &Tunits::altitudeDecPlaces, 3, false},
};
}  // namespace

// Units are written by their English plural so that unitNameToCode reads them back whatever the
// user's language; a unit without such a name (the automatic ones) is written as its code.
QString Tunits::definition() const
{
    QString text;
    for (const Setting& s : kSettings) {
        const int v = this->*s.field;
        if (v == s.def)
            continue;
        QString value = QString::number(v);
        if (s.isUnit) {
            const QString name = englishPlural(v, *this);
            if (!name.isEmpty() && unitNameToCode(name) == v)
                value = name;
        }
        text += QLatin1String(s.name) + QLatin1Char('=') + value + QLatin1Char('\n');
    }
    return text;
}

void Tunits::setDefinition(const QString& text)
{
    for (const Setting& s : kSettings)
        this->*s.field = s.def;
    fixedDecimal = true;

    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        for (const Setting& s : kSettings) {
            if (name != QLatin1String(s.name))
                continue;
            bool numeric = false;
            const int n = trimControls(value).toInt(&numeric);
            int code = n;
            if (s.isUnit && !numeric)
                code = unitNameToCode(value);
            if (code == -1000 || (!s.isUnit && !numeric)) {
                // A setting that cannot be read keeps its default rather than a nonsense code.
                qCInfo(lcFoundation) << "units: unreadable setting" << line << "- the default stays";
                break;
            }
            this->*s.field = code;
            break;
        }
    }
}

// ---- names ----

// The user's own name of a custom unit; none for the other codes.
const QString* Tunits::customName(int code) const
{
    return code == 79 ? &customLengthUnit : code == 199 ? &customAreaUnit : nullptr;
}

QString Tunits::LongUnitName(int unittype) const
{
    if (const QString* custom = customName(unittype))
        return *custom;
    const UnitRow* r = findUnit(unittype);
    if (!r || !*r->one)
        return QString();
    return tr(QString::fromUtf8(r->one));
}

QString Tunits::LongUnitsName(int unittype) const
{
    if (const QString* custom = customName(unittype))
        return *custom;
    if (unittype >= 1000) {
        const QString one = LongUnitName(unittype - 1000);
        return one.isEmpty() ? QString() : QStringLiteral("per ") + one;
    }
    const UnitRow* r = findUnit(unittype);
    if (!r || !*r->many)
        return QString();
    const QString many = QString::fromUtf8(r->many);
    return r->manyAsIs ? many : tr(many);
}

QString Tunits::shortUnitName(int unittype) const
{
    if (const QString* custom = customName(unittype))
        return *custom;
    const UnitRow* r = findUnit(unittype);
    if (r && *r->symbol)
        return trSymbol(QString::fromUtf8(r->symbol));
    return LongUnitName(unittype);
}

int Tunits::unitNameToCode(const QString& name) const
{
    const QString low = name.toLower();
    if (low.startsWith(QStringLiteral("per "))) {
        const QString rest = low.mid(4);
        if (rest == QStringLiteral("foot")) return 1053;
        if (rest == QStringLiteral("square foot")) return 1154;
        if (rest == QStringLiteral("square survey foot")) return 1156;
        if (rest == QStringLiteral("inch")) return 1054;
        if (rest == QStringLiteral("square inch")) return 1155;
        const int code = unitNameToCode(rest + QLatin1Char('s'));
        // "per" an unknown unit is unknown too, not automatic metres (1000 - 1000).
        return code == -1000 ? -1000 : 1000 + code;
    }

    const qsizetype colon = low.indexOf(QLatin1Char(':'));
    const QString n = trimControls(colon < 0 ? low : low.mid(colon + 1));
    // Custom names match in any case, and only when there is one.
    auto custom = [&n](const QString& c) { return !c.isEmpty() && n == c.toLower(); };

    static const struct {
        const char* names[3];
        int code;
    } before[] = {
        {{"objects", "none"}, 250},           {{"square kilometres"}, 101},  {{"hectares", "ha"}, 102},
        {{"square metres"}, 103},             {{"square centimetres"}, 104}, {{"square millimetres"}, 105},
        {{"square micrometres"}, 106},        {{"square nanometres"}, 107},  {{"square miles"}, 151},
        {{"acres"}, 152},                     {{"square yards"}, 153},       {{"square feet"}, 154},
        {{"square survey feet"}, 156},        {{"square inches"}, 155},
    };
    static const struct {
        const char* names[3];
        int code;
    } middle[] = {
        {{"kilometres", "km"}, 1},
        {{"metres", "m"}, 2},
        {{"centimetres", "cm"}, 3},
        {{"millimetres", "mm"}, 4},
        {{"micrometres"}, 5},
        {{"nanometres"}, 6},
        {{"picometres"}, 7},
        {{"miles"}, 51},
        {{"yards", "yd"}, 52},
        {{"feet", "ft", "'"}, 53},
        {{"inches", "\""}, 54},
        {{"points", "pt"}, 55},
        {{"feet and inches"}, 56},
        {{"yards and inches"}, 57},
        {{"miles and yards"}, 58},
        {{"miles and feet"}, 59},
        {{"miles, feet and inches"}, 60},
        {{"miles, yards and inches"}, 61},
        {{"us survey feet"}, 62},
        {{"uk national grid - metres"}, 83},
        {{"uk national grid - 10m"}, 82},
        {{"uk national grid - 100m"}, 81},
        {{"uk national grid - km"}, 80},
        {{"ordnance survey land parcel"}, 84},
    };
    static const struct {
        const char* name;
        int code;
    } after[] = {
        {"degrees", 200},
        {"minutes", 204},
        {"seconds", 205},
        {"degrees and minutes", 201},
        {"degrees, minutes and seconds", 202},
        {"radians", 203},
        {"grads", 206},
    };

    for (const auto& e : before)
        for (const char* s : e.names)
            if (s && n == QLatin1String(s))
                return e.code;
    if (custom(customAreaUnit))
        return 199;
    for (const auto& e : middle)
        for (const char* s : e.names)
            if (s && n == QLatin1String(s))
                return e.code;
    if (custom(customLengthUnit))
        return 79;
    for (const auto& e : after)
        if (n == QLatin1String(e.name))
            return e.code;
    return -1000;
}

bool Tunits::isMetric(int unitType)
{
    int m = unitType % 100;
    if (m < 0)
        m += 100;
    return m < 50;
}

// ---- conversions ----

double Tunits::FromMetric(double value, int unitType)
{
    // Automatic codes pick the unit by the size of the value, whatever its sign.
    const double a = std::fabs(value);
    switch (unitType) {
    case 0:
        unitType = a >= 1000 ? 1 : a >= 1 ? 2 : a >= 0.001 ? 4 : a >= 1e-6 ? 5 : a >= 1e-9 ? 6 : a >= 1e-12 ? 7 : 0;
        defaultUnit = unitType;
        break;
    case 100:
        unitType = a >= 1e6 ? 101 : a >= 1e4 ? 102 : a >= 1 ? 103 : a >= 1e-6 ? 105 : 106;
        defaultUnit = unitType;
        break;
    case 50:
        // The thresholds are one mile, yard and foot in metres.
        unitType = a >= kMile ? 51 : a >= kYard ? 52 : a >= kYard / 3 ? 53 : 54;
        defaultUnit = unitType;
        break;
    case 150:
        unitType = a >= kSquareYard * 3097600 ? 151 : a >= kSquareYard * 4840 ? 152 : a >= kSquareYard ? 153
                 : a >= kSquareYard / 9 ? 154 : 155;
        defaultUnit = unitType;
        break;
    default:
        break;
    }

    switch (unitType) {
    case 1: return value / 1000;
    case 3: return value * 100;
    case 4: return value * 1000;
    case 5: case 105: return value * 1e6;
    case 6: return value * 1e9;
    case 7: case 106: return value * 1e12;
    case 51: case 58: case 59: case 60: case 61: return value / kMile;
    case 52: case 57: return value / kYard;
    case 53: case 56: return value * 3 / kYard;
    case 54: return value * 36 / kYard;
    case 55: return value * 36 * 72 / kYard;
    case 62: return value / kSurveyFoot;
    case 63: return value / 20.1168;
    case 79: return value * customLengthFactor;
    case 101: return value / 1e6;
    case 102: return value / 1e4;
    case 104: return value * 1e4;
    case 151: return value / 2589988.110336;
    case 152: return value / 4046.8564224;
    case 153: return value / kSquareYard;
    case 154: return value * 9 / kSquareYard;
    case 155: return value * 1296 / kSquareYard;
    case 156: return value / kSquareSurveyFoot;
    case 199: return value * customAreaFactor;
    case 203: return value * kDegToRad;
    case 206: return value * 400 / 360;
    default: return value;
    }
}

double Tunits::ToMetric(double value, int unitType) const
{
    switch (unitType) {
    case 1: return value * 1000;
    case 3: return value / 100;
    case 4: return value / 1000;
    case 5: case 105: return value / 1e6;
    case 6: return value / 1e9;
    case 7: case 106: return value / 1e12;
    case 51: case 58: case 59: case 60: case 61: return value * kYard * 1760;
    case 52: case 57: return value * kYard;
    case 53: case 56: return value * kYard / 3;
    case 54: return value * kYard / 36;
    case 55: return value * kYard / 2592;
    case 62: return value * kSurveyFoot;
    case 63: return value * kYard * 22;
    case 101: return value * 1e6;
    case 102: return value * 1e4;
    case 104: return value / 1e4;
    case 151: return value * kSquareYard * 3097600;
    case 152: return value * kSquareYard * 4840;
    case 153: return value * kSquareYard;
    case 154: return value * kSquareYard / 9;
    case 155: return value * kSquareYard / 1296;
    case 156: return value * kSquareSurveyFoot;
    case 203: return value * kRadToDeg;
    case 206: return value * 360 / 400;
    default: return value;
    }
}

// ---- number texts ----

QString Tunits::commaize(const QString& s) const
{
    if (s.size() <= 2)
        return s;
    const QChar sep = thousandSeparator();
    if (sep.isNull())
        return s;
    const bool negative = s.startsWith(QLatin1Char('-'));
    const QString t = negative ? s.mid(1) : s;
    qsizetype p = t.indexOf(decimalSeparator());   // 0-based; the decimals start after it
    if (p < 0)
        p = t.size();
    QString r;
    r.reserve(t.size() + t.size() / 3 + 1);
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (i > 0 && i < p && (p - i) % 3 == 0)
            r += sep;
        r += t.at(i);
    }
    return negative ? QLatin1Char('-') + r : r;
}

QString Tunits::scalestr(double scale) const
{
    const int d = scale >= 100 ? 0 : scale >= 40 ? 1 : scale >= 10 ? 2 : scale >= 4 ? 3 : scale >= 1 ? 4
                : scale >= 0.5 ? 5 : 6;
    return QStringLiteral("1: ") + commaize(Tos::DoubleToString(scale, d, decimalSeparator()));
}

// N(d, x) of the length texts: fixed or at most d decimals, grouped.
QString Tunits::number(double x, int decPlaces) const
{
    if (decPlaces < 0)
        decPlaces = Tos::getdecplaces(x, 10);
    const QString s = fixedDecimal ? Tos::DoubleToStr(x, decPlaces, decimalSeparator())
                                   : Tos::DoubleToString(x, decPlaces, decimalSeparator());
    return commaize(s);
}

// Exactly decPlaces decimals with the program's decimal mark, grouped.
QString Tunits::fixedNumber(double x, int decPlaces) const
{
    return commaize(Tos::DoubleToStr(x, decPlaces, decimalSeparator()));
}

// ---- lengths ----

QString Tunits::LengthStrEx(double value, int decPlaces, int linearUnits, bool withUnits)
{
    const double v = std::fabs(value);
    const int d = decPlaces;
    auto U = [withUnits](const QString& symbol) {
        return withUnits ? QLatin1Char(' ') + trSymbol(symbol) : QString();
    };
    auto N = [this](int places, double x) { return number(x, places); };
    const QString ft = trSymbol(QStringLiteral("ft")), yd = trSymbol(QStringLiteral("yd")),
                  miles = trSymbol(QStringLiteral("miles")), blank = QStringLiteral(" ");
    const QString sep = QStringLiteral(":");

    QString s;
    switch (linearUnits) {
    case 0:
        if (v >= 100000) s = N(0, v / 1000) + U(QStringLiteral("km"));
        else if (v >= 1000) s = N(3, v / 1000) + U(QStringLiteral("km"));
        else if (v >= 1) s = N(d, v) + U(QStringLiteral("m"));
        else if (v >= 0.001) s = N(d, v * 1000) + U(QStringLiteral("mm"));
        else if (v >= 1e-6) s = N(d, v * 1e6) + U(QStringLiteral("µm"));
        else if (v >= 1e-9) s = N(d, v * 1e9) + U(QStringLiteral("nm"));
        else if (v >= 1e-12) s = N(d, v * 1e12) + U(QStringLiteral("pm"));
        else s = N(d, v) + U(QStringLiteral("m"));   // zero (or next to it) is still a length
        break;
    case 50: {
        const double y = v / kYard;
        if (y >= 176000) s = N(0, y / 1760) + U(QStringLiteral("miles"));
        else if (y >= 1760) s = N(d, y / 1760) + U(QStringLiteral("miles"));
        else if (3 * y >= 100) s = N(d, y) + U(QStringLiteral("yds"));
        else if (3 * y >= 1) s = N(d, 3 * y) + U(QStringLiteral("ft"));
        else s = N(d, 36 * y) + U(kQuote);
        break;
    }
    case 1: case 2: case 3: case 4: case 5: case 6: case 7:
    case 51: case 52: case 53: case 54: case 55: case 62: {
        static const struct {
            int code;
            const char* symbol;
        } symbols[] = {{1, "km"}, {2, "m"}, {3, "cm"}, {4, "mm"}, {5, "µm"}, {6, "nm"}, {7, "pm"},
                       {51, "miles"}, {52, "yd"}, {53, "ft"}, {54, "\""}, {55, "pt"}, {62, "ft US"}};
        QString symbol;
        for (const auto& e : symbols)
            if (e.code == linearUnits)
                symbol = QString::fromUtf8(e.symbol);
        s = N(d, FromMetric(v, linearUnits)) + U(symbol);
        break;
    }
    case 63:
        s = N(d, v / 20.1168);
        break;
    case 79:
        s = fixedNumber(v * customLengthFactor, d);
        if (withUnits && !customLengthUnit.isEmpty())
            s += blank + customLengthUnit;
        break;
    case 56: {
        double whole, part;
        splitCarry(3 * v / kYard, 12, d, whole, part);
        s = withUnits ? N(0, whole) + blank + ft + blank + N(d, part) + blank + kQuote
                      : N(0, whole) + sep + N(d, part);
        break;
    }
    case 57: {
        double whole, part;
        splitCarry(v / kYard, 36, d, whole, part);
        s = N(0, whole) + blank + yd + blank + N(d, part) + blank + kQuote;
        break;
    }
    case 58: case 59: {
        const double per = linearUnits == 58 ? 1760 : 5280;
        double whole, part;
        splitCarry(v / kMile, per, d, whole, part);
        s = withUnits ? N(0, whole) + blank + miles + blank + N(d, part) + blank + (linearUnits == 58 ? yd : ft)
                      : N(0, whole) + sep + N(d, part);
        break;
    }
    case 60: case 61: {
        const bool feet = linearUnits == 60;
        const double per = feet ? 5280 : 1760, small = feet ? 12 : 36;
        double m = std::trunc(v / kMile);
        const double q = (v / kMile - m) * per;
        double qi, part;
        splitCarry(q, small, d, qi, part);   // the inches may fill a foot (yard) ...
        if (qi >= per) {                     // ... which may fill a mile
            m += 1;
            qi -= per;
        }
        s = withUnits ? N(0, m) + blank + miles + blank + N(0, qi) + blank + (feet ? ft : yd) + blank + N(d, part) +
                            blank + kQuote
                      : N(0, m) + sep + N(0, qi) + sep + N(d, part);
        break;
    }
    case 200: case 201: case 202:
        s = anglestr(v * kRadToDeg, d, withUnits, linearUnits);
        break;
    case 203: case 206:
        s = anglestr(v, d, withUnits, linearUnits);
        break;
    default:
        s = N(d, v);
        break;
    }
    if (value < 0 && showsNonZero(s))
        s.prepend(QLatin1Char('-'));
    return s;
}

QString Tunits::LengthStrEx(double value, int decPlaces, bool withUnits)
{
    return LengthStrEx(value, decPlaces, LinearUnits, withUnits);
}

QString Tunits::LengthStr(double value, bool withUnits)
{
    return LengthStrEx(value, LinearDecPlaces, LinearUnits, withUnits);
}

QString Tunits::LengthStrLeast(double value, bool withUnits)
{
    const QString s = LengthStr(value, withUnits);
    QString num = s, unit;
    if (withUnits) {
        const qsizetype blank = s.indexOf(QLatin1Char(' '));
        if (blank >= 0) {
            num = s.left(blank);
            unit = s.mid(blank + 1);
        }
    }
    const QChar dec = decimalSeparator();
    while (num.contains(dec) && (num.endsWith(QLatin1Char('0')) || num.endsWith(dec)))
        num.chop(1);
    if (LinearUnits == 2 && value > 0 && std::fmod(value, 1000) == 0) {
        // Written afresh rather than cut, so any grouping (or none) gives the whole kilometres.
        num = commaize(Tos::DoubleToStr(value / 1000, 0, dec));
        unit = tr(QStringLiteral("Km"));
    }
    return withUnits ? num + QLatin1Char(' ') + unit : num;
}

QString Tunits::altitudeStr(double value, int decplaces, bool withunits)
{
    return LengthStrEx(value, decplaces, altitudeUnits, withunits);
}

QString Tunits::altitudeStr(double value, bool withunits)
{
    return LengthStrEx(value, altitudeDecPlaces, altitudeUnits, withunits);
}

QString Tunits::LinearDim(double metres, int decplaces) { return LengthStrEx(metres, decplaces, LinearUnits, false); }
QString Tunits::LinearDim(double metres) { return LengthStrEx(metres, LinearDecPlaces, LinearUnits, false); }
QString Tunits::PaperDim(double metres) { return LengthStrEx(metres, PaperDecplaces, PaperUnits, false); }
QString Tunits::FontDim(double metres) { return LengthStrEx(metres, FontDecPlaces, FontUnits, false); }

namespace {
double readNumber(const QString& s)
{
    if (os)
        return os->StrToDouble(s);
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok ? d : 0;
}
}  // namespace

double Tunits::LinearValue(const QString& s) const { return ToMetric(readNumber(s), LinearUnits); }
double Tunits::AreaValue(const QString& s) const { return ToMetric(readNumber(s), AreaUnits); }
double Tunits::PaperValue(const QString& s) const { return ToMetric(readNumber(s), PaperUnits); }
double Tunits::FontValue(const QString& s) const { return ToMetric(readNumber(s), FontUnits); }

// ---- areas ----

QString Tunits::areaStr(double value, bool withUnits) const { return areaStrEx(value, areaDecPlaces, withUnits); }

QString Tunits::areaStrEx(double value, int decplaces, bool withUnits) const
{
    // Signed areas (a loop's winding) are written by their size with the sign in front.
    const double v = std::fabs(value);
    const int d = decplaces;
    auto T = [this, withUnits](int places, double x, const char* symbol) {
        QString s = fixedNumber(x, places);
        if (withUnits)
            s += QLatin1Char(' ') + tr(QString::fromUtf8(symbol));
        return s;
    };

    QString s;
    switch (AreaUnits) {
    case 0: case 100:
        if (v >= 1e8) s = T(0, v / 1e6, "Km²");
        else if (v >= 1e6) s = T(2, v / 1e6, "Km²");
        else if (v >= 1000) s = T(d, v / 1e4, "Ha");
        else if (v >= 1) s = T(d, v, "m²");
        else if (v >= 1e-4) s = T(d, v * 1e4, "cm²");
        else if (v >= 1e-6) s = T(d, v * 1e6, "mm²");
        else if (v >= 1e-12) s = T(d, v * 1e12, "µm²");
        else if (v >= 1e-18) s = T(d, v * 1e18, "nm²");
        else s = T(d, v, "m²");   // zero is still an area
        break;
    case 50: case 150: {
        const double e = v / kSquareYard;
        if (e > 3.0976e8) s = T(0, e / 3097600, "mile²");
        else if (e > 3097600) s = T(2, e / 3097600, "mile²");
        else if (e > 4840) s = T(d, e / 4840, "acres");
        else if (e > 1) s = T(d, e, "yd²");
        else if (9 * e > 1) s = T(d, 9 * e, "ft²");
        else s = T(d, 1296 * e, "inch²");
        break;
    }
    case 101: s = T(d, v / 1e6, "Km²"); break;
    case 102: s = T(d, v / 1e4, "Ha"); break;
    case 103: s = T(d, v, "m²"); break;
    case 104: s = T(d, v * 1e4, "cm²"); break;
    case 105: s = T(d, v * 1e6, "mm²"); break;
    case 106: s = T(d, v * 1e12, "µm²"); break;
    case 107: s = T(d, v * 1e18, "nm²"); break;
    case 151: s = T(d, v / 2589988.110336, "mile²"); break;
    case 152: s = T(d, v / 4046.8564224, "acre"); break;
    case 153: s = T(d, v / kSquareYard, "yd²"); break;
    case 154: s = T(d, v * 9 / kSquareYard, "ft²"); break;
    case 155: s = T(d, v * 1296 / kSquareYard, "inch²"); break;
    case 156: s = T(d, v / kSquareSurveyFoot, "ft² US"); break;
    case 199:
        s = fixedNumber(v * customAreaFactor, d);
        if (withUnits && !customAreaUnit.isEmpty())
            s += QLatin1Char(' ') + customAreaUnit;
        break;
    default:
        return QString();
    }
    if (value < 0 && showsNonZero(s))
        s.prepend(QLatin1Char('-'));
    return s;
}
