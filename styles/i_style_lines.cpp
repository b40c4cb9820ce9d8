// Line property records (one stroke, side effects, line ends, the compound line) and the value
// readings every property record shares.
#include "i_style_records.h"
#include "i_base.h"
#include "i_style.h"
#include "i_style_def.h"
#include <charconv>
#include <cmath>

namespace styleRecords {

// Joins a parent path and a sub key with a dot, so "line" and "start" give "line.start"; an empty
// parent gives the sub key alone.
QString subParent(const QString& parent, const char* sub)
{
    return parent.isEmpty() ? lit(sub) : parent + QLatin1Char('.') + QLatin1String(sub);
}

// The style set and object type of the record's style definition.
std::function<TsymbolStore*(const Tstyledef*)> styleSetOf = [](const Tstyledef* sd) -> TsymbolStore* {
    return sd ? sd->ssr : nullptr;
};
// A record with no style definition counts as object type 0, just as its style set counts as null.
std::function<int(const Tstyledef*)> objectTypeOf = [](const Tstyledef* sd) { return sd ? sd->obType : 0; };

// Reads in point notation whatever the locale. Empty text, text with an unparsed tail, a range
// error or a non-finite result all read as 0: "0.200000" gives 0.2, while "12abc" and "1e999" give
// 0.
double readNumber(const QString& s)
{
    const QByteArray t = s.trimmed().toLatin1();
    double d = 0;
    const auto res = std::from_chars(t.constData(), t.constData() + t.size(), d, std::chars_format::general);
    // The parse must consume the whole trimmed text; a partial parse is treated as unreadable
    // rather than as its leading number.
    if (t.isEmpty() || res.ec != std::errc() || res.ptr != t.constData() + t.size() || !std::isfinite(d))
        return 0;
    return d;
}

// Reads the text as a number, then rounds it with roundEven. A value outside the int range reads
// as 0, so "3e10" gives 0.
int readWhole(const QString& s)
{
    const double d = readNumber(s);
    // Checked before rounding, so the conversion to int never sees a value it cannot hold.
    if (d < -2147483648.0 || d > 2147483647.0)
        return 0;
    return roundEven(d);
}

bool readBool(const QString& s) { return Tos::StrAsBool(s.trimmed()); }

// The style manager's colourFromName fills both the colour and its tint from one text, such as
// "black:100".
void readColour(const QString& s, TColor& colour, int& tint) { ensureStyleMan()->colourFromName(s, colour, tint); }

// Six decimals with a point, the notation that readNumber reads back and that the key table's
// defaults use.
QString numberText(double d) { return Tos::DoubleToString(d, 6, QLatin1Char('.')); }

// Builds "parent.key=value", or "key=value" when there is no parent; ("line.start", "size", "3")
// gives "line.start.size=3".
QString keyLine(const QString& parent, const QString& key, const QString& value)
{
    return (parent.isEmpty() ? key : parent + QLatin1Char('.') + key) + QLatin1Char('=') + value;
}

// Splits at the first dot only: "right.effect.width" gives "right" and "effect.width". Without a
// dot it returns false and leaves both outputs untouched.
bool splitKey(const QString& key, QString& first, QString& rest)
{
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    first = key.left(dot);
    rest = key.mid(dot + 1);
    return true;
}

// Moves old towards value by percent: 0 keeps old and 100 gives value; old 2, value 6, percent 25
// gives 3.
double slideNumber(double old, double value, double percent) { return old + (value - old) * percent / 100; }

// The slid colour is computed by Tos::FadeColour from old towards target by percent.
TColor slideColour(TColor old, double value, double percent)
{
    // A colour value beyond the integer range is no colour.
    const TColor target = (value >= -2147483648.0 && value <= 2147483647.0) ? TColor(roundEven(value)) : TColor(-1);
    return Tos::FadeColour(old, target, percent);
}

}  // namespace styleRecords

using namespace styleRecords;

// ---- one stroke ----

void TLineData::clear()
{
    // Stroke defaults: the four lengths come from the style manager, and a dot colour of -1 means
    // no dot colour of its own.
    const TstyleMan* sm = ensureStyleMan();
    linetype = 20;
    colour = 0;
    tint = 100;
    dotcolour = -1;
    dottint = 100;
    width = sm->defLineWidth;
    dot = sm->defLineDot;
    gap = sm->defLineGap;
    dash = sm->defLineDash;
    spacing = 3.0;
    withBackLine = false;
    backcolour = 0;
    backtint = 100;
    backextrawidth = 0;
}

void TLineData::setProperty(const QString& key, const QString& value)
{
    // Out-of-range numbers get replacements of their own, not the defaults.
    if (key == QLatin1String("type"))
        linetype = TstyleMan::lineCode(value);
    else if (key == QLatin1String("colour"))
        readColour(value, colour, tint);
    else if (key == QLatin1String("dot colour"))
        readColour(value, dotcolour, dottint);
    else if (key == QLatin1String("width")) {
        // Unreadable text reads as 0, so it also ends up here as 0.1.
        width = readNumber(value);
        if (width <= 0)
            width = 0.1;
    } else if (key == QLatin1String("dot")) {
        // Dots have a floor of 0.1 rather than only having to be positive; back extra width below
        // has no floor at all.
        dot = readNumber(value);
        if (dot < 0.1)
            dot = 0.1;
    } else if (key == QLatin1String("gap")) {
        gap = readNumber(value);
        if (gap <= 0)
            gap = 1.5;
    } else if (key == QLatin1String("dash")) {
        dash = readNumber(value);
        if (dash <= 0)
            dash = 3.0;
    } else if (key == QLatin1String("spacing")) {
        spacing = readNumber(value);
        if (spacing <= 0)
            spacing = 2.0;
    } else if (key == QLatin1String("back line"))
        withBackLine = readBool(value);
    else if (key == QLatin1String("back colour"))
        readColour(value, backcolour, backtint);
    else if (key == QLatin1String("back extra width"))
        backextrawidth = readNumber(value);
}

// Lengths are slid through one pointer. The three colours go through slideColour, and any other
// key, such as type or back line, is ignored.
void TLineData::slideProperty(const QString& key, double value, double percent)
{
    double* number = nullptr;
    if (key == QLatin1String("width"))
        number = &width;
    else if (key == QLatin1String("dash"))
        number = &dash;
    else if (key == QLatin1String("dot"))
        number = &dot;
    else if (key == QLatin1String("spacing"))
        number = &spacing;
    else if (key == QLatin1String("back extra width"))
        number = &backextrawidth;
    else if (key == QLatin1String("gap"))
        number = &gap;
    if (number) {
        *number = slideNumber(*number, value, percent);
        return;
    }
    if (key == QLatin1String("colour"))
        colour = slideColour(colour, value, percent);
    else if (key == QLatin1String("back colour"))
        backcolour = slideColour(backcolour, value, percent);
    else if (key == QLatin1String("dot colour"))
        dotcolour = slideColour(dotcolour, value, percent);
}

void TLineData::properties(const QString& parent, QStringList& list)
{
    const TstyleMan* sm = ensureStyleMan();
    // Side strokes of a compound line start with no stroke and offer the simple kinds only.
    const QString dotted = QLatin1Char('.') + parent;
    // The leading dot lets a top-level parent such as "right" match ".right" as well as a nested
    // "line.right".
    QString type;
    if (dotted.contains(QLatin1String(".right")) || dotted.contains(QLatin1String(".left")) ||
        dotted.contains(QLatin1String(".centre")))
        type = lit("none (none, solid, dashed, dots, dot dash, dot dot dash)");
    else {
        QStringList names;
        // Codes 19 to 27 each add their name from lineName as one of the choices listed after the
        // default.
        for (int code = 19; code <= 27; ++code)
            names << TstyleMan::lineName(code);
        type = lit("solid (") + names.join(lit(", ")) + QLatin1Char(')');
    }
    list << keyLine(parent, lit("type"), type) << keyLine(parent, lit("width"), numberText(sm->defLineWidth))
         << keyLine(parent, lit("dash"), numberText(sm->defLineDash))
         << keyLine(parent, lit("gap"), numberText(sm->defLineGap))
         << keyLine(parent, lit("dot"), numberText(sm->defLineDot)) << keyLine(parent, lit("spacing"), lit("3"))
         << keyLine(parent, lit("back extra width"), lit("0")) << keyLine(parent, lit("colour"), lit("black"))
         << keyLine(parent, lit("back colour"), lit("black")) << keyLine(parent, lit("dot colour"), lit("-1"));
}

// ---- side effects ----

void TeffectData::clear()
{
    // Width 6 and spacing 10 match the effect defaults in the style-key table.
    effectType = 0;
    width = 6.0;
    spacing = 10.0;
    randomwidth = 0;
    randomspacing = 0;
}

// Cleared first, so a null source leaves the defaults.
void TeffectData::assign(const TeffectData* source)
{
    clear();
    if (!source)
        return;
    effectType = source->effectType;
    width = source->width;
    spacing = source->spacing;
    randomwidth = source->randomwidth;
    randomspacing = source->randomspacing;
}

// Random width and random spacing are read as whole numbers, while width and spacing are read as
// doubles.
void TeffectData::setProperty(const QString& key, const QString& value)
{
    if (key == QLatin1String("type"))
        effectType = TstyleMan::EffectFromName(value);
    else if (key == QLatin1String("width"))
        width = readNumber(value);
    else if (key == QLatin1String("spacing"))
        spacing = readNumber(value);
    else if (key == QLatin1String("random width"))
        randomwidth = readWhole(value);
    else if (key == QLatin1String("random spacing"))
        randomspacing = readWhole(value);
}

// Only the two lengths slide; the type and the random amounts stay as they are.
void TeffectData::slideProperty(const QString& key, double value, double percent)
{
    if (key == QLatin1String("width"))
        width = slideNumber(width, value, percent);
    else if (key == QLatin1String("spacing"))
        spacing = slideNumber(spacing, value, percent);
}

void TeffectData::properties(const QString& parent, QStringList& list)
{
    // A code has a name when its name reads back as that code (the table's fall-back word does not).
    QStringList names;
    for (int code = 0; code <= 28; ++code) {
        const QString name = TstyleMan::EffectFromCode(code);
        if (!name.isEmpty() && TstyleMan::EffectFromName(name) == code)
            names << name;
    }
    list << keyLine(parent, lit("type"), lit("none (") + names.join(lit(", ")) + QLatin1Char(')'))
         << keyLine(parent, lit("width"), lit("6")) << keyLine(parent, lit("spacing"), lit("10"))
         << keyLine(parent, lit("random width"), lit("0")) << keyLine(parent, lit("random spacing"), lit("0"));
}

// ---- line ends ----

void TlineEndData::clear()
{
    // No end shape, with a size of 3.
    endType = 0;
    size = 3.0;
}

void TlineEndData::setProperty(const QString& key, const QString& value)
{
    if (key == QLatin1String("type"))
        endType = TstyleMan::endtypeCode(value);
    else if (key == QLatin1String("size"))
        size = readNumber(value);
}

void TlineEndData::properties(const QString& parent, QStringList& list)
{
    list << keyLine(parent, lit("type"),
                    lit("none (none, blob, ring, arrow, squat arrow, fine arrow, medium arrow, junction, roundabout, "
                        "road junction, hammerhead)"))
         << keyLine(parent, lit("size"), lit("3"));
}

// ---- compound line ----

TFancyLineData::TFancyLineData(Tstyledef* sd) : TpropertyRecord(sd) { clear(); }

TFancyLineData::~TFancyLineData() = default;

// Every sub-record is released. setProperty and slideProperty recreate them on demand, so a
// cleared line has no base, sides, ends or symbols.
void TFancyLineData::clear()
{
    symbolOrientation = 0;
    curved = false;
    maxgap = 10.0;
    base.reset();
    right.reset();
    left.reset();
    centre.reset();
    righteffect.reset();
    lefteffect.reset();
    centreeffect.reset();
    startEnd.reset();
    finishEnd.reset();
    symbol.reset();
    symbol2.reset();
}

// Creates the base stroke on first use, tied to the same style definition.
TLineData& TFancyLineData::baseLine()
{
    if (!base)
        base = std::make_unique<TLineData>(fsd);
    return *base;
}

// Returns the address of the owning pointer so a caller can create the record in place; an unknown
// side name gives null.
std::unique_ptr<TLineData>* TFancyLineData::sideLine(const QString& side)
{
    if (side == QLatin1String("right"))
        return &right;
    if (side == QLatin1String("left"))
        return &left;
    if (side == QLatin1String("centre"))
        return &centre;
    return nullptr;
}

std::unique_ptr<TeffectData>* TFancyLineData::sideEffect(const QString& side)
{
    if (side == QLatin1String("right"))
        return &righteffect;
    if (side == QLatin1String("left"))
        return &lefteffect;
    if (side == QLatin1String("centre"))
        return &centreeffect;
    return nullptr;
}

// An undotted key is either one of the compound line's own settings or a base stroke key. A dotted
// key goes to an end, a side stroke, a side effect or a symbol, each created on its first key. A
// dotted key with any other first part is ignored.
void TFancyLineData::setProperty(const QString& key, const QString& value)
{
    QString first, rest;
    if (!splitKey(key, first, rest)) {
        if (key == QLatin1String("symbol orientation"))
            symbolOrientation = TstyleMan::alignmentCode(value);
        else if (key == QLatin1String("has second symbol"))
            hassecondsymbol = readBool(value);
        else if (key == QLatin1String("curved"))
            curved = readBool(value);
        else if (key == QLatin1String("max gap"))
            maxgap = readNumber(value);
        else {
            // Any other undotted key goes to the base stroke, creating it when absent.
            baseLine().setProperty(key, value);
            // A stroke of symbols needs its symbol.
            if (base->linetype == 25 && !symbol)
                symbol = std::make_unique<TSymbolData>(fsd);
        }
        return;
    }
    if (first == QLatin1String("start") || first == QLatin1String("finish")) {
        // Both ends share one path; the key's first part selects which owning pointer is used.
        auto& end = first == QLatin1String("start") ? startEnd : finishEnd;
        if (!end)
            end = std::make_unique<TlineEndData>(fsd);
        end->setProperty(rest, value);
    } else if (auto* line = sideLine(first)) {
        // mid(7) drops "effect.", so "right.effect.width" reaches the effect record as "width".
        if (rest.startsWith(QLatin1String("effect."))) {
            auto* effect = sideEffect(first);
            if (!*effect)
                *effect = std::make_unique<TeffectData>(fsd);
            (*effect)->setProperty(rest.mid(7), value);
        } else {
            // A side stroke set by a key starts as no stroke, so one key does not draw a solid line.
            if (!*line) {
                *line = std::make_unique<TLineData>(fsd);
                (*line)->linetype = 19;
            }
            (*line)->setProperty(rest, value);
        }
    } else if (first == QLatin1String("symbol") || first == QLatin1String("symbol2")) {
        auto& sym = first == QLatin1String("symbol") ? symbol : symbol2;
        if (!sym)
            sym = std::make_unique<TSymbolData>(fsd);
        sym->setProperty(rest, value);
    }
}

// Undotted keys all slide the base stroke. Dotted start and finish keys, and keys of unknown
// groups, are ignored.
void TFancyLineData::slideProperty(const QString& key, double value, double percent)
{
    QString first, rest;
    if (!splitKey(key, first, rest)) {
        baseLine().slideProperty(key, value, percent);
        return;
    }
    if (auto* line = sideLine(first)) {
        if (rest.startsWith(QLatin1String("effect."))) {
            auto* effect = sideEffect(first);
            if (!*effect)
                *effect = std::make_unique<TeffectData>(fsd);
            (*effect)->slideProperty(rest.mid(7), value, percent);
        } else {
            // A side stroke created here keeps the cleared stroke type, unlike one created by
            // setProperty.
            if (!*line)
                *line = std::make_unique<TLineData>(fsd);
            (*line)->slideProperty(rest, value, percent);
        }
    } else if (first == QLatin1String("symbol") || first == QLatin1String("symbol2")) {
        auto& sym = first == QLatin1String("symbol") ? symbol : symbol2;
        if (!sym)
            sym = std::make_unique<TSymbolData>(fsd);
        sym->slideProperty(rest, value, percent);
    }
}

void TFancyLineData::properties(const QString& parent, QStringList& list)
{
    // The listing holds defaults only, so it is written from fresh records: listing a style must
    // not give it side strokes or ends it does not have.
    TLineData().properties(parent, list);
    list << keyLine(parent, lit("symbol orientation"),
                    lit("upright (upright, vertical axis follows line, horizontal axis follows line)"))
         << keyLine(parent, lit("max gap"), lit("10")) << keyLine(parent, lit("curved"), lit("no (yes, no)"));
    // One fresh end record lists both ends, as its lines differ only in their parent.
    TlineEndData end;
    end.properties(subParent(parent, "start"), list);
    end.properties(subParent(parent, "finish"), list);
    TLineData side;
    // subParent keeps the listing at top level when the parent is empty, giving "right.type"
    // rather than ".right.type".
    for (const char* s : {"right", "left", "centre"})
        side.properties(subParent(parent, s), list);
    TeffectData effect;
    // The two-part sub names join under the parent, so "line" gives "line.right.effect" and so on.
    for (const char* s : {"right.effect", "left.effect", "centre.effect"})
        effect.properties(subParent(parent, s), list);
    TSymbolData sym;
    sym.properties(subParent(parent, "symbol"), list);
    sym.properties(subParent(parent, "symbol2"), list);
}
