// The style manager's vocabulary: the words style texts store for enumerated choices, the unit
// helpers of style sizes and the size caption of style editors.
#include "i_style.h"
#include "i_base.h"
#include "i_Font.h"
#include "i_units.h"
#include <QLocale>
#include <QPainter>
#include <QWidget>
#include <array>
#include <span>

namespace {

// One entry of a vocabulary table: the code stored in style data and the word style texts store
// for it. Codes in one table need not be contiguous; kLine, for instance, runs from 19 to 34 with
// gaps.
struct CodeWord {
    int code;
    const char* word;
};

// One code<->word table with its answers for what it does not hold (otherWord nullptr: the empty
// text). Aliases are read by the code operation only, after the table.
struct Vocabulary {
    // nameOf and codeOf both scan this table in order and keep the last match, so a later
    // duplicate code or word overrides an earlier one.
    std::span<const CodeWord> words;
    // The word nameOf gives for a code the table lacks. It need not appear in the table, as with
    // vChart's "single pie".
    const char* otherWord;
    // The code codeOf gives for a text matched by neither words nor aliases. It can also be a
    // listed code: vLine's 19 is "none" in kLine.
    int otherCode;
    // Extra words that read to codes but are never written. vRelation writes 8 as "entirely or
    // partially inside" yet also reads "inside" as 8.
    std::span<const CodeWord> aliases = {};
    // When true, codeOf lowercases the incoming text before comparing. Table words are compared as
    // written, so such a table matches only its lower-case words.
    bool anyCase = false;
};

// Scans every entry rather than stopping at the first hit. nameOf(vArrow, 7) finds no 7 in kArrow
// and returns "none". nameOf(vArrowPath, 7) returns an empty QString because vArrowPath's
// otherWord is null.
QString nameOf(const Vocabulary& v, int code)
{
    const char* found = v.otherWord;
    for (const CodeWord& e : v.words)
        if (e.code == code) found = e.word;   // the last equal entry wins
    // A null otherWord yields an empty QString and is never read as a C string.
    return found ? QString::fromLatin1(found) : QString();
}

// Matching is exact apart from anyCase. Aliases are scanned after the table, so an alias wins over
// an equal table word. codeOf(vAnchor, "none") returns 0 from kAnchorAliases, while an unmatched
// text such as "middle" gives the other code, 1.
int codeOf(const Vocabulary& v, const QString& text)
{
    // Only the incoming text is lowered, so vTree reads "Globe" as 1.
    const QString s = v.anyCase ? text.toLower() : text;
    int found = v.otherCode;
    for (auto table : {v.words, v.aliases})
        for (const CodeWord& e : table)
            if (s == QLatin1String(e.word)) found = e.code;
    return found;
}

constexpr CodeWord kArrow[] = {{1, "simple"}, {2, "bubble"}, {3, "sharp arrow"}, {4, "blob"}, {5, "ring"}};

constexpr CodeWord kArrowPath[] = {
    {0, "straight line"},
    {1, "orthogonal line with horizontal arrow"},
    {2, "orthogonal line with vertical arrow"},
    {3, "curved line with horizontal arrow"},
    {4, "curved line with vertical arrow"},
    {5, "curved line"},
    {6, "orthogonal line"},
};

constexpr CodeWord kCaptionBack[] = {{0, "none"}, {1, "rectangular panel"}, {2, "round cornered panel"}};

constexpr CodeWord kCaptionFill[] = {
    {0, "none"}, {1, "solid"}, {2, "transparent"}, {3, "with shadow"}, {4, "translucent"},
};

constexpr CodeWord kCaption[] = {
    {1, "normal"}, {2, "split circle"}, {3, "road name"}, {10, "id"}, {11, "caption"}, {12, "data"},
};

constexpr CodeWord kCaptionChoice[] = {
    {0, "none"},
    {1, "default caption"},
    {2, "object ID"},
    {3, "area"},
    {4, "line length"},
    {5, "default caption + area"},
    {6, "object id + area"},
    {9, "style name"},
    {10, "coordinate"},
    {11, "Ordnance Survey grid ref (10-figure)"},
    {12, "Ordnance Survey grid ref (8-figure)"},
    {13, "Ordnance Survey grid ref (6-figure)"},
    {14, "Ordnance Survey field number"},
    {16, "object type"},
};

constexpr CodeWord kLine[] = {
    {19, "none"},   {20, "solid"},  {21, "dashed"},       {22, "dots"},      {23, "dot dash"},
    {24, "dot dot dash"}, {25, "symbol"}, {26, "zig-zag"}, {27, "wavy"},     {29, "random wavy"},
    {30, "custom"}, {32, "arrow"},  {33, "perpendicular arrow"}, {34, "ladder"},
};

constexpr CodeWord kAlignment[] = {
    {0, "upright"}, {1, "vertical axis follows line"}, {2, "horizontal axis follows line"},
};

constexpr CodeWord kFill[] = {
    {0, "empty"},         {1, "solid"},          {2, "left hatch"},       {3, "right hatch"},
    {4, "diamond hatch"}, {5, "vertical hatch"}, {6, "horizontal hatch"}, {7, "cross hatch"},
    {8, "offset horizontal hatch"}, {9, "symbols"}, {10, "dots"},         {11, "bitmap"},
    {20, "deciduous"},    {21, "conifer"},       {22, "orchard"},         {23, "mixed woodland"},
    {24, "pasture"},      {25, "rocks"},         {26, "marsh"},           {27, "sand"},
};
constexpr CodeWord kFillAliases[] = {{-1, ""}};

constexpr CodeWord kJustify[] = {
    {0, "centre"}, {1, "left"}, {2, "right"}, {100, "bottom"}, {500, "top"}, {1000, "stretched"}, {9999, "default"},
};

constexpr CodeWord kLineJustify[] = {
    {0, "no label"},    {1, "horizontal label"}, {2, "label centred on line"}, {3, "label above"},
    {4, "label below"}, {5, "label to the left"}, {6, "label to the right"},
};

constexpr CodeWord kText[] = {{0, "solid"}, {1, "outline"}, {2, "outline with fill"}};

constexpr CodeWord kEndType[] = {
    {1, "blob"},        {2, "ring"},      {3, "arrow"},        {4, "squat arrow"},
    {5, "medium arrow"}, {6, "fine arrow"}, {7, "junction"},   {8, "road junction"},
    {9, "roundabout"},  {10, "hammerhead"}, {11, "tail"},
};

constexpr CodeWord kAnchor[] = {{1, "top left"}, {2, "top right"}, {3, "bottom left"}, {4, "bottom right"}};
constexpr CodeWord kAnchorAliases[] = {{0, "none"}};

constexpr CodeWord kBorder[] = {{0, "none"}, {1, "single line"}, {2, "double line"}, {3, "asymetric double line"}};

constexpr CodeWord kFurniture[] = {
    {0, "none"}, {1, "simple text"}, {2, "enhanced metafile"}, {3, "bitmap file"}, {4, "main map"},
};

constexpr CodeWord kPaper[] = {
    {0, "custom"},       {1, "A4 landscape"}, {2, "A4 portrait"}, {3, "A3 landscape"},
    {4, "A3 portrait"},  {5, "A2 landscape"}, {6, "A2 portrait"}, {7, "A1 landscape"},
    {8, "A1 portrait"},  {9, "A0 landscape"}, {10, "A0 portrait"},
};

constexpr CodeWord kTree[] = {{0, "conic"}, {1, "globe"}, {2, "bell"}, {3, "spreading"}};

constexpr CodeWord kMod[] = {
    {1, "fill colour"},     {2, "hatch colour"}, {4, "line colour"},  {5, "symbol colour"},
    {6, "text colour"},     {51, "hatch spacing"}, {52, "hatch width"}, {53, "line width"},
    {54, "symbol size"},    {55, "symbol spacing"}, {56, "text height"},
};

constexpr CodeWord kLabel[] = {
    {0, "none"},   {1, "caption"},  {2, "uid"},    {3, "area"},             {4, "length"},
    {5, "data"},   {6, "external data"}, {7, "chart"}, {8, "style"},       {9, "os field number"},
    {10, "os grid ref"}, {11, "os grid ref 10m"}, {12, "os grid ref 100m"},
};

constexpr CodeWord kEffect[] = {
    {0, "none"},        {1, "zigzag"},           {2, "diamonds"},   {3, "zipper"},
    {4, "beads"},       {5, "crosses"},          {6, "diagonal crosses"}, {7, "hedge"},
    {8, "arrow head"},  {20, "band"},            {21, "variable band"}, {22, "embankment"},
    {23, "variable embankment"}, {24, "lines"},  {25, "random lines"}, {26, "sloped lines"},
    {27, "dots"},       {28, "footsteps"},
};

constexpr CodeWord kSize[] = {{0, "metres"}, {1, "feet"}, {2, "mm"}, {3, "inch"}, {4, "point"}};

constexpr CodeWord kCriteria[] = {
    {0, "all"},  {1, "id"},     {2, "caption"}, {3, "style name"}, {4, "area"},
    {5, "length"}, {6, "shape"}, {7, "object type"}, {8, "name"}, {9, "distance"},
};

constexpr CodeWord kRelation[] = {
    {0, "equal"},     {1, "less than"},  {2, "more than"},   {3, "less than or equal"},
    {4, "more than or equal"}, {5, "not equal"}, {6, "starts with"}, {7, "contains"},
    {8, "entirely or partially inside"}, {9, "entirely inside"},
};
constexpr CodeWord kRelationAliases[] = {{8, "inside"}, {9, "all inside"}};

constexpr CodeWord kFind[] = {{0, "criteria"}, {1, "NOT"}, {2, "AND"}, {3, "OR"}, {4, "SQL query"}};

constexpr CodeWord kCollar[] = {{1, "simple"}, {2, "broad"}};

constexpr CodeWord kGrid[] = {{1, "simple grid"}, {2, "major and minor grid"}};

constexpr CodeWord kTime[] = {
    {0, "permanent"}, {1, "valid from"}, {2, "valid until"}, {3, "valid between"}, {4, "annual"},
    {5, "weekly"},    {6, "daily"},      {7, "never"},       {10, "now"},          {11, "fixed"},
};

constexpr CodeWord kOperator[] = {
    {0, "none"},  {1, "contains"}, {4, "="},     {5, "<>"},           {11, ">"},
    {12, ">="},   {13, "<"},       {14, "<="},   {15, "not none"},    {20, "inside"},
    {21, "all inside"}, {22, "closer than"}, {23, "not closer than"}, {24, "intersects"},
};

constexpr CodeWord kDataRule[] = {
    {0, "none"}, {1, "add"}, {2, "average"}, {3, "highest"}, {4, "lowest"}, {5, "area"}, {6, "length"},
};

constexpr CodeWord kToken[] = {
    {1, "latlong"},        {2, "projection"},         {3, "scale"},        {4, "author"},
    {5, "project copyright"}, {6, "project description"}, {7, "project name"}, {8, "map copyright"},
    {9, "map description"}, {10, "map name"},         {11, "today"},       {12, "root"},
};

constexpr CodeWord kRule[] = {
    {0, "no change"},  {1, "empty"},   {2, "average"},      {3, "sum"},       {4, "highest"},
    {5, "lowest"},     {6, "weighted"}, {7, "fixed"},       {8, "fixed rate"}, {9, "append"},
    {10, "proportional"}, {11, "hierarchy"}, {12, "first"}, {13, "largest"},
};

constexpr CodeWord kBasicStyle[] = {
    {1, "land"},          {2, "agriculture"}, {3, "woodland"},    {4, "man-made surface"},
    {5, "building"},      {6, "water"},       {7, "highlit area"}, {10, "road"},
    {11, "minor road"},   {12, "path"},       {13, "river"},      {14, "general line"},
    {15, "dashed line"},  {16, "dot line"},   {20, "red circle"}, {21, "blue square"},
    {22, "green triangle"}, {23, "text"},
};

constexpr CodeWord kChart[] = {
    {1, "table"}, {2, "shop label"}, {3, "pie"}, {4, "histogram"},
    {5, "unit histogram"}, {6, "graph"}, {7, "rose"}, {8, "split circle"},
};

constexpr CodeWord kObject[] = {
    {0, "empty"},   {1, "point"},  {2, "line"},   {6, "polygon"},  {14, "range"},
    {15, "chart"},  {16, "legend"}, {17, "symbol"}, {18, "atlas"}, {20, "text"},
    {53, "compound style"}, {54, "attribute"}, {101, "header"},
};
constexpr CodeWord kObjectAliases[] = {{6, "fill"}};
constexpr CodeWord kObjects[] = {{1, "points"}, {2, "lines"}, {6, "polygons"}, {20, "text"}};

constexpr CodeWord kSymbol[] = {
    {1, "solid circle"},     {2, "empty circle"},     {3, "solid square"},      {4, "empty square"},
    {5, "solid triangle"},   {6, "empty triangle"},   {7, "solid star"},        {8, "empty star"},
    {9, "arrow"},            {10, "narrow arrow 75%"}, {11, "narrow arrow 50%"}, {12, "narrow arrow 25%"},
    {13, "arrow head"},      {14, "question mark"},   {15, "font"},             {16, "target"},
    {17, "diagonal cross"},  {18, "bitmap"},          {19, "style symbol"},     {20, "split circle"},
    {100, "deciduous tree"}, {101, "deciduous tree group"}, {102, "coniferous tree"},
    {103, "coniferous tree group"}, {104, "pasture"}, {105, "pasture group"},  {106, "rock"},
    {107, "rock group"},     {108, "marsh"},          {109, "marsh group"},     {110, "radio tower"},
    {111, "lighthouse"},     {112, "wind generator"}, {113, "mound"},           {114, "airstrip"},
    {115, "airport"},        {116, "heliport"},       {117, "lightship"},       {118, "windmill"},
    {119, "battle"},         {120, "benchmark"},      {121, "flow arrow"},      {122, "cross"},
    {123, "boundary post"},  {124, "pylon"},          {125, "flow direction"},  {1000, "none"},
};

// Each vocabulary is built as {table, word for an unknown code, code for an unknown text, aliases,
// anyCase}. The two fallbacks need not agree: vChart names an unknown code "single pie" and reads
// that word back as 3, which the table calls "pie".
const Vocabulary vArrow{kArrow, "none", 0};
const Vocabulary vArrowPath{kArrowPath, nullptr, 5};
const Vocabulary vCaptionBack{kCaptionBack, nullptr, 0};
const Vocabulary vCaptionFill{kCaptionFill, nullptr, 0};
const Vocabulary vCaption{kCaption, "none", 0};
const Vocabulary vCaptionChoice{kCaptionChoice, "default caption", 1};
const Vocabulary vLine{kLine, "none", 19};
const Vocabulary vAlignment{kAlignment, nullptr, 0};
const Vocabulary vFill{kFill, nullptr, 0, kFillAliases};
// An unknown justification word reads as 1 ("left"), while an unknown code gives the empty text.
const Vocabulary vJustify{kJustify, nullptr, 1};
const Vocabulary vLineJustify{kLineJustify, nullptr, 1};
const Vocabulary vText{kText, nullptr, 0};
const Vocabulary vEndType{kEndType, "none", 0};
const Vocabulary vAnchor{kAnchor, "none", 1, kAnchorAliases};
const Vocabulary vBorder{kBorder, nullptr, 1};
const Vocabulary vFurniture{kFurniture, nullptr, 0};
const Vocabulary vPaper{kPaper, nullptr, 0};
const Vocabulary vTree{kTree, nullptr, 0, {}, true};
const Vocabulary vMod{kMod, "fill colour", 1};
const Vocabulary vLabel{kLabel, "caption", 1};
const Vocabulary vEffect{kEffect, nullptr, 0};
const Vocabulary vSize{kSize, "metres", 0};
// vCriteria and vRelation answer -1 for unknown text, a code none of their table entries use, and
// write "invalid" for unknown codes.
const Vocabulary vCriteria{kCriteria, "invalid", -1};
const Vocabulary vRelation{kRelation, "invalid", -1, kRelationAliases};
const Vocabulary vFind{kFind, "criteria", 0};
const Vocabulary vCollar{kCollar, "none", 0};
const Vocabulary vGrid{kGrid, "none", 0};
const Vocabulary vTime{kTime, nullptr, 0};
const Vocabulary vOperator{kOperator, "=", 4};
const Vocabulary vDataRule{kDataRule, "none", 0};
const Vocabulary vToken{kToken, nullptr, 0};
const Vocabulary vRule{kRule, "no change", 0};
const Vocabulary vBasicStyle{kBasicStyle, nullptr, 0};
const Vocabulary vChart{kChart, "single pie", 3};
// vObject reads "fill" as 6, the polygon code, and reads any unknown text as 6 too.
const Vocabulary vObject{kObject, nullptr, 6, kObjectAliases};
const Vocabulary vObjects{kObjects, nullptr, 6};
// vSymbol reads case-insensitively, so "Solid Circle" gives 1. Unknown text gives 3, "solid
// square".
const Vocabulary vSymbol{kSymbol, nullptr, 3, {}, true};

// A number typed by the user, read as the service object reads numbers (its decimal separator).
double readNumber(const QString& s)
{
    // With the service object present, its own parser decides. Otherwise the text is trimmed and
    // read in the C locale, so '.' is the decimal separator, and an unparsable text such as "abc"
    // gives 0.
    if (os) return os->StrToDouble(s);
    bool ok = false;
    const double d = QLocale::c().toDouble(s.trimmed(), &ok);
    return ok ? d : 0;
}

QString writeNumber(double d, int decplaces)
{
    // Without the service object the fixed '.' separator is used, matching readNumber's fallback
    // so that a written value reads back.
    return os ? os->DoubleToStr(d, decplaces) : Tos::DoubleToStr(d, decplaces, QLatin1Char('.'));
}

// The user's units; metres and millimetres until the service object has made them.
Tunits& currentUnits()
{
    // A function-local static built on first use and kept for the program's life. It is returned
    // whenever the global units pointer is null, so callers get a usable object either way.
    static Tunits defaults;
    return units ? *units : defaults;
}

}  // namespace

// Defines both members for one vocabulary. The first name takes a code and returns its word; the
// second takes a text and returns its code. So TreeFromCode returns a word and TreeFromName a
// code.
#define VOCABULARY(nameOp, codeOp, table)                                      \
    QString TstyleMan::nameOp(int code) { return nameOf(table, code); }        \
    int TstyleMan::codeOp(const QString& s) { return codeOf(table, s); }

VOCABULARY(arrowName, arrowCode, vArrow)
VOCABULARY(arrowPathName, arrowPathCode, vArrowPath)
VOCABULARY(captionbackName, captionbackCode, vCaptionBack)
VOCABULARY(captionfillName, captionfillCode, vCaptionFill)
VOCABULARY(captionName, captionCode, vCaption)
VOCABULARY(captionChoiceName, captionChoiceCode, vCaptionChoice)
VOCABULARY(lineName, lineCode, vLine)
VOCABULARY(alignmentName, alignmentCode, vAlignment)
VOCABULARY(FillName, FillCode, vFill)
VOCABULARY(JustifyName, JustifyCode, vJustify)
VOCABULARY(lineJustifyName, lineJustifyCode, vLineJustify)
VOCABULARY(textName, textCode, vText)
VOCABULARY(endtypeName, endtypeCode, vEndType)
VOCABULARY(anchorName, anchorCode, vAnchor)
VOCABULARY(borderName, borderCode, vBorder)
VOCABULARY(furnitureName, furnitureCode, vFurniture)
VOCABULARY(paperName, paperCode, vPaper)
VOCABULARY(TreeFromCode, TreeFromName, vTree)
VOCABULARY(ModName, ModCode, vMod)
VOCABULARY(labelName, labelCode, vLabel)
VOCABULARY(EffectFromCode, EffectFromName, vEffect)
VOCABULARY(sizeFromCode, sizeFromName, vSize)
VOCABULARY(criteriaFromCode, criteriaFromName, vCriteria)
VOCABULARY(RelationFromCode, RelationFromName, vRelation)
VOCABULARY(FindFromCode, FindFromName, vFind)
VOCABULARY(NameFromCollar, CollarFromName, vCollar)
VOCABULARY(NameFromGrid, gridFromName, vGrid)
VOCABULARY(NameFromTime, TimeFromName, vTime)
VOCABULARY(opStr, OpCode, vOperator)
VOCABULARY(DataRuleName, DataRuleCode, vDataRule)
VOCABULARY(TokenName, TokenCode, vToken)
VOCABULARY(ruleName, ruleCode, vRule)
VOCABULARY(BasicStyleName, BasicStyleCode, vBasicStyle)
VOCABULARY(ChartName, ChartCode, vChart)
VOCABULARY(ObjectName, ObjectCode, vObject)
VOCABULARY(SymbolName, SymbolCode, vSymbol)

#undef VOCABULARY

QString TstyleMan::ObjectNames(int code) { return nameOf(vObjects, code); }

// Codes 2 to 8 are kFill's hatches, "left hatch" through "offset horizontal hatch". Empty, solid,
// symbols, bitmaps, textures and codes outside that range are not hatches.
bool TstyleMan::isHatchFill(int code) { return code >= 2 && code <= 8; }

QString TstyleMan::toolname(quint32 id) { return Tos::toolname(id); }

int TstyleMan::ToolCode(const QString& name) { return Tos::toolcode(name); }

// Reads the text in the user's linear (ground) units and returns it in metres with six decimals.
// If the linear unit is the foot, "10" gives 3.048.
QString TstyleMan::worldToMetric(const QString& s)
{
    Tunits& u = currentUnits();
    return writeNumber(u.ToMetric(readNumber(s), u.LinearUnits), 6);
}

// A paper size is read in paper units and converted to metres, then multiplied by 1000 so the
// result is millimetres, with six decimals. With inches as paper units, "1" gives 25.4.
QString TstyleMan::ToMetric(const QString& s)
{
    Tunits& u = currentUnits();
    return writeNumber(u.ToMetric(readNumber(s), u.PaperUnits) * 1000, 6);
}

// The inverse of worldToMetric, but with only two decimals, so a round trip can lose precision.
// 3.048 metres goes back to 10 feet, while 0.001 metres shows as 0.00.
QString TstyleMan::worldFromMetric(double metres)
{
    Tunits& u = currentUnits();
    return writeNumber(u.FromMetric(metres, u.LinearUnits), 2);
}

// The inverse of ToMetric: the millimetres are divided by 1000 to get metres before conversion to
// paper units, with two decimals. 25.4 gives 1 when the paper unit is the inch.
QString TstyleMan::FromMetric(double millimetres)
{
    Tunits& u = currentUnits();
    return writeNumber(u.FromMetric(millimetres / 1000, u.PaperUnits), 2);
}

QString TstyleMan::worldUnitStr() { return currentUnits().LinearUnitStr(); }

// For sizes measured on the ground this gives the linear unit name, otherwise the paper unit name,
// matching the units worldToMetric and ToMetric read.
QString TstyleMan::UnitStr(bool sizeOnTheGround)
{
    const Tunits& u = currentUnits();
    return sizeOnTheGround ? u.LinearUnitStr() : u.PaperUnitStr();
}

// Labels a style editor's size field, with the caption at the left and the unit name at the right,
// both drawn through fontMan.
void TstyleMan::SizeCaption(QPainter* canvas, const QWidget* edit, const QString& caption, bool sizeOnGround)
{
    // Draws nothing without a canvas, an editor or the font manager. Missing units are not a
    // reason to stop, since currentUnits falls back to its defaults.
    if (!canvas || !edit || !fontMan) return;
    // With the service object present, the caption is passed through its wd lookup under "styles".
    // Without it, the caption is drawn as given.
    const QString text = os ? os->wd(QStringLiteral("styles"), caption) : caption;
    fontMan->CaptionL(canvas, edit, text);
    // The unit string comes from UnitStr, so it follows whichever units sizeOnGround selects,
    // linear or paper.
    fontMan->CaptionR(canvas, edit, UnitStr(sizeOnGround));
}
