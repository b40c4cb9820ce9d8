// The style manager's knowledge of style-text keys: the kind of value each key holds and the
// default text each key has, by group ("fill.", "line.", "symbol.", "text.", "caption.").
//
// Defaults are compared as text with stored lines (a line equal to its default is dropped), so
// they are written in one notation whatever the locale: numbers with a point, and numbers taken
// from the manager's defaults with exactly 6 decimals, as numbers of kind 6 are stored.
#include "i_style.h"
#include "i_base.h"
#include "i_style_records.h"
#include <array>
#include <initializer_list>
#include <utility>

using namespace styleRecords;

namespace {

// ---- value kinds ----

enum : int { kindText = 1, kindInteger = 3, kindYesNo = 5, kindNumber = 6, kindColour = 51 };

struct KindRule {
    int kind;
    bool whole;                         // the part must equal a word; else it must contain one
    std::array<const char*, 6> words;   // unused places are null
};

// Applied in this order, each later match overriding the earlier ones ("colour type" is text).
constexpr KindRule kindRules[] = {
    {kindColour, false, {"colour"}},
    {kindText, false, {"type", "attribute"}},
    {kindText, true, {"description", "caption", "location", "hjustify", "vjustify", "chart"}},
    {kindYesNo, false, {"back line", "has second symbol", "size on ground", "show in legend"}},
    {kindInteger, true, {"priority"}},
    {kindNumber, true, {"style number"}},
    {kindYesNo, false, {"edge graded", "has second", "spill"}},
    {kindYesNo, true, {"curved", "rectangular preview", "straight preview"}},
    {kindText, true, {"arrow", "arrow path"}},
    {kindYesNo, true, {"bold", "italic", "underline", "outline"}},
    {kindText, true, {"filename", "second fill", "font", "char"}},
    {kindInteger, false, {"opacity"}},
    {kindText, false, {"start", "finish", "orientation"}},
    {kindYesNo, true, {"transparent"}},
};

bool matches(const KindRule& rule, const QString& part)
{
    for (const char* w : rule.words) {
        if (!w)
            break;
        const QLatin1String word(w);
        if (rule.whole ? part == word : part.contains(word))
            return true;
    }
    return false;
}

// ---- defaults ----

using Defaults = std::initializer_list<std::pair<QLatin1String, QString>>;

// The default of key in the table; empty for keys it does not hold (dotted rests included).
QString pick(const QString& key, Defaults table)
{
    for (const auto& [k, v] : table)
        if (key == k)
            return v;
    return QString();
}

// A number of the manager's defaults, as kind-6 values are stored.
QString num6(double d) { return Tos::DoubleToStr(d, 6, QLatin1Char('.')); }

QString symbolKeys(const TstyleMan& sm, const QString& key)
{
    return pick(key, {{QLatin1String("type"), lit("solid circle")},
                      {QLatin1String("colour"), lit("black:100")},
                      {QLatin1String("size"), num6(sm.defSymbolSize)},
                      {QLatin1String("rotation"), lit("0")},
                      {QLatin1String("spacing"), lit("5")}});
}

QString effectKeys(const QString& key)
{
    return pick(key, {{QLatin1String("type"), lit("none")},
                      {QLatin1String("width"), num6(6)},
                      {QLatin1String("spacing"), num6(10)},
                      {QLatin1String("random width"), num6(0)},
                      {QLatin1String("random spacing"), num6(0)}});
}

// A line group: the stroke keys with the given type, and sub-groups at any depth, so that
// line.right.effect.width is found.
QString lineKeys(const TstyleMan& sm, const QString& key, const QString& type)
{
    QString sub, rest;
    if (splitKey(key, sub, rest)) {
        if (sub == QLatin1String("right") || sub == QLatin1String("left") || sub == QLatin1String("centre"))
            return lineKeys(sm, rest, lit("none"));
        if (sub == QLatin1String("effect"))
            return effectKeys(rest);
        if (sub == QLatin1String("symbol") || sub == QLatin1String("symbol2"))
            return symbolKeys(sm, rest);
        if (sub == QLatin1String("start") || sub == QLatin1String("finish"))
            return pick(rest, {{QLatin1String("type"), lit("none")}});
        return QString();
    }
    const QString black = lit("black:100");
    return pick(key, {{QLatin1String("type"), type},
                      {QLatin1String("colour"), black},
                      // No dot colour (dots in the stroke's colour), as the stroke record starts:
                      // a default that differs from the record's would drop a stored black.
                      {QLatin1String("dot colour"), lit("-1")},
                      {QLatin1String("back colour"), black},
                      {QLatin1String("width"), num6(sm.defLineWidth)},
                      {QLatin1String("dot"), num6(sm.defLineDot)},
                      {QLatin1String("gap"), num6(sm.defLineGap)},
                      {QLatin1String("dash"), num6(sm.defLineDash)},
                      {QLatin1String("spacing"), lit("3")},
                      {QLatin1String("back extra width"), lit("0")},
                      {QLatin1String("back line"), lit("no")},
                      {QLatin1String("symbol orientation"), lit("upright")},
                      {QLatin1String("has second symbol"), lit("no")},
                      {QLatin1String("curved"), lit("no")}});
}

QString fillKeys(const TstyleMan& sm, const QString& key)
{
    QString sub, rest;
    if (splitKey(key, sub, rest)) {
        if (sub == QLatin1String("hatch") || sub == QLatin1String("hatch2"))
            return lineKeys(sm, rest, lit("solid"));
        if (sub == QLatin1String("symbol") || sub == QLatin1String("symbol2"))
            return symbolKeys(sm, rest);
        return QString();
    }
    const QString no = lit("no");
    return pick(key, {{QLatin1String("type"), lit("solid")},
                      // A decimal integer, not a colour name: the fill's colour record reads both.
                      {QLatin1String("colour"), QString::number(sm.defaultColour)},
                      {QLatin1String("opacity"), QString::number(sm.defOpacity)},
                      {QLatin1String("randomness"), lit("0")},
                      {QLatin1String("dot size"), lit("0.3")},
                      {QLatin1String("dot size randomness"), lit("0")},
                      {QLatin1String("dot space randomness"), lit("0")},
                      {QLatin1String("dot colour"), lit("black:100")},
                      {QLatin1String("dot spacing"), lit("1")},
                      {QLatin1String("edge width"), lit("0")},
                      {QLatin1String("edge colour"), lit("green:100")},
                      {QLatin1String("edge opacity"), lit("10")},
                      {QLatin1String("edge graded"), no},
                      {QLatin1String("symbols spill out"), no},
                      {QLatin1String("has second hatch"), no},
                      {QLatin1String("has second symbol"), no}});
}

QString textKeys(const TstyleMan& sm, int obtype, const QString& key)
{
    const QString no = lit("no"), zero = lit("0"), black = lit("black:100");
    return pick(key, {{QLatin1String("font"), sm.defFontName},
                      {QLatin1String("bold"), no},
                      {QLatin1String("italic"), no},
                      {QLatin1String("outline"), no},
                      {QLatin1String("underline"), no},
                      {QLatin1String("colour"), black},
                      {QLatin1String("opacity"), lit("100")},
                      {QLatin1String("outline colour"), black},
                      {QLatin1String("outline width"), lit("3")},
                      {QLatin1String("height"), num6(sm.defFontSize)},
                      {QLatin1String("hjustify"), lit("centre")},
                      {QLatin1String("vjustify"), lit("centre")},
                      {QLatin1String("location"), lit("horizontal label")},
                      {QLatin1String("offset x"), zero},
                      // Point labels sit above their symbol.
                      {QLatin1String("offset y"), obtype == 1 ? lit("-8") : zero},
                      {QLatin1String("arrow x"), zero},
                      {QLatin1String("arrow y"), zero},
                      {QLatin1String("line justify"), lit("50")},
                      {QLatin1String("arrow"), lit("none")},
                      {QLatin1String("arrow path"), lit("curved line")},
                      // The caption record's own default: were the two to differ, a style
                      // setting this value would have its line dropped as a default and then
                      // read back as the record's other value.
                      {QLatin1String("tip size"), lit("3.5")}});
}

QString panelKeys(const TstyleMan& sm, const QString& key)
{
    QString sub, rest;
    if (splitKey(key, sub, rest))
        return sub == QLatin1String("border") ? lineKeys(sm, rest, lit("solid")) : QString();
    return pick(key, {{QLatin1String("colour"), lit("white")},
                      {QLatin1String("opacity"), lit("100")},
                      {QLatin1String("vmargin"), lit("0.8")},
                      {QLatin1String("hmargin"), lit("1.5")},
                      {QLatin1String("type"), lit("rectangular panel")}});
}

QString captionKeys(const TstyleMan& sm, int obtype, const QString& key)
{
    QString sub, rest;
    if (!splitKey(key, sub, rest))
        return textKeys(sm, obtype, key);
    return sub == QLatin1String("panel") ? panelKeys(sm, rest) : QString();
}

QString plainKeys(int obtype, const QString& key)
{
    QString preview;
    if (obtype == 2)
        preview = lit("no");
    else if (obtype == 6)
        preview = lit("yes");
    return pick(key, {{QLatin1String("based on"), lit("none")},
                      {QLatin1String("type"), lit("polygon")},
                      {QLatin1String("size on ground"), lit("no")},
                      {QLatin1String("show in legend"), lit("yes")},
                      {QLatin1String("priority"), lit("0")},
                      {QLatin1String("style number"), lit("0")},
                      {QLatin1String("preview scale"), lit("10000")},
                      {QLatin1String("rectangular preview"), preview}});
}

}  // namespace

int TstyleMan::PropertyType(const QString& key)
{
    const QString part = key.mid(key.lastIndexOf(QLatin1Char('.')) + 1);
    int kind = kindNumber;
    for (const KindRule& rule : kindRules)
        if (matches(rule, part))
            kind = rule.kind;
    return kind;
}

QString TstyleMan::defProp(int obtype, const QString& key) const
{
    QString group, rest;
    if (!splitKey(key, group, rest))
        return plainKeys(obtype, key);
    if (group == QLatin1String("fill"))
        return fillKeys(*this, rest);
    if (group == QLatin1String("line"))
        return lineKeys(*this, rest, lit("solid"));
    if (group == QLatin1String("symbol"))
        return symbolKeys(*this, rest);
    if (group == QLatin1String("text"))
        return textKeys(*this, obtype, rest);
    if (group == QLatin1String("caption"))
        return captionKeys(*this, obtype, rest);
    return QString();
}

QString TstyleMan::defProp(int obtype, const QString& key, const QStringList& basedOn) const
{
    const int i = Tos::IndexOfKey(basedOn, key);
    if (i < 0)
        return defProp(obtype, key);
    const QString& line = basedOn.at(i);
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

// Defaults are written with a point, so they are read with one: the locale's reading would take
// the point of "0.200000" for a thousands separator.
int TstyleMan::defPropI(const QString& key) const { return readWhole(defProp(key)); }

double TstyleMan::defPropD(const QString& key) const { return readNumber(defProp(key)); }
