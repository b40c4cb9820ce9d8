// The style manager's defaults, pixel sizes and colour notation.
#include "i_style.h"
#include "i_base.h"
#include "i_colour_range.h"
#include "i_style_def.h"
#include "i_style_draw.h"
#include "i_style_filldraw.h"
#include "i_style_text.h"
#include "i_symbol.h"
#include "i_blend.h"
#include "i_trans.h"
#include "i_Font.h"
#include <QPainter>
#include <array>

TstyleMan* styleMan = nullptr;

namespace {

struct NamedColour {
    int code;
    const char* name;
    TColor value;
};

// Codes 2001..2023 in order; values are 0x00BBGGRR.
constexpr std::array<NamedColour, 23> kColours{{
    {2001, "blue", 0xFF0000},        {2002, "mid gray", 0x808080},   {2003, "gray", 0xC0C0C0},
    {2004, "light gray", 0xDCDCDC},  {2005, "dark gray", 0x404040},  {2006, "dark blue", 0x800000},
    {2007, "cyan", 0xFFFF00},        {2008, "light cyan", 0xFFFFDC}, {2009, "dark green", 0x008000},
    {2010, "green", 0x00FF00},       {2011, "light green", 0xDCFFDC}, {2012, "yellow", 0x00FFFF},
    {2013, "light yellow", 0xDCFFFF}, {2014, "blue gray", 0xEAC8AC}, {2015, "pale blue", 0xFFFFDC},
    {2016, "light blue", 0xFFF0DC},  {2017, "dark yellow", 0x008080}, {2018, "orange", 0xC8DCFF},
    {2019, "white", 0xFFFFFF},       {2020, "black", 0x000000},      {2021, "red", 0x0000FF},
    {2022, "dark red", 0x000080},    {2023, "purple", 0xFD03FE},
}};
constexpr int kLightGray = 2004;

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// The whole text as a 32-bit integer: leading blanks, a sign, then decimal digits or "$" / "0x"
// and hexadecimal ones (up to 8, wrapping into the sign as 32-bit values do).
bool wholeInteger(const QString& s, TColor& value)
{
    // Worked examples: "  -12" skips the blanks, takes the sign and gives -12; "$ff" and "0xFF"
    // both give 255; "-$1" negates in 32 bits and gives the bits 0xFFFFFFFF.
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
    int base = 10;
    if (i < s.size() && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Nothing left after the blanks, sign or prefix fails, so "", "-" and "$" are not numbers and
    // the caller goes on to the other notations.
    if (i >= s.size()) return false;
    quint64 v = 0;
    int digits = 0;
    for (; i < s.size(); ++i) {
        const int d = hexDigit(s[i]);
        if (d < 0 || d >= base) return false;
        v = v * quint64(base) + quint64(d);
        // The decimal limit is one above the largest int so that "-2147483648" is accepted;
        // hexadecimal may fill all 32 bits.
        if (++digits > 16 || (base == 10 && v > 2147483648ULL) || (base == 16 && v > 0xFFFFFFFFULL)) return false;
    }
    // A positive decimal must fit in an int: "2147483648" is rejected while "-2147483648" passes.
    if (base == 10 && !negative && v > 2147483647ULL) return false;
    const quint32 bits = quint32(v);
    // Negation happens in unsigned arithmetic, so it wraps instead of overflowing.
    value = TColor(negative ? quint32(0) - bits : bits);
    return true;
}

// The number at the start of the text (0 when there is none); digits past 9 are ignored once the
// value no longer fits.
int leadingInt(const QString& s, bool allowSign)
{
    // Reading stops at the first non-digit: "40%" gives 40, and "abc" or "" give 0.
    qsizetype i = 0;
    bool negative = false;
    if (allowSign && i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
    qint64 v = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i)
        if (v < 1000000000) v = v * 10 + (s[i].unicode() - '0');
    return int(negative ? -v : v);
}

}  // namespace

TstyleMan::TstyleMan()
{
    styleMan = this;   // first: the default style's clear reads the global
    defStyleDef = std::make_unique<Tstyledef>();
    Tstyledef* sd = defStyleDef.get();
    defLine = std::make_unique<TLineData>(sd);
    defBlankLine = std::make_unique<TLineData>(sd);
    // The blank line record takes code 19, the code the line type list below names "none".
    defBlankLine->linetype = 19;
    defFill = std::make_unique<TFillData>(sd);
    defSymbol = std::make_unique<TSymbolData>(sd);
    defFont = std::make_unique<TFontData>(sd);
    fstyleDef = sd;
    blend = std::make_unique<Tblend>();
    symbolMan = std::make_unique<TsymbolMan>();
    fsym = std::make_unique<Tsymbol>();
    // Fill types with a word of their own among codes 0..15, then "none" and the named line types.
    for (int code = 0; code <= 15; ++code)
        if (const QString w = FillName(code); !w.isEmpty()) ffilltypes.push_back({w, code});
    flinetypes.push_back({QStringLiteral("none"), 19});
    for (int code = 20; code <= 30; ++code)
        if (const QString w = lineName(code); w != QLatin1String("none")) flinetypes.push_back({w, code});
    fill = std::make_unique<TfillDraw>();
    line = std::make_unique<TlineDraw>();
    symbol = std::make_unique<TsymbolDraw>();
    text = std::make_unique<TtextDraw>();
    text->isTextObject = true;
    caption = std::make_unique<TcaptionDraw>();
    LineHierarchy = std::make_unique<ThierarchyLines>();
    // The hierarchy uses the line renderer and default style owned here, so both must exist before
    // this point.
    LineHierarchy->line = line.get();
    LineHierarchy->styledef = fstyleDef;
    loadBasicStyles();
    trans = std::make_unique<Ttrans>();
}

TstyleMan::~TstyleMan()
{
    // Renderers and records may read the default style while they go; it goes last.
    caption.reset();
    text.reset();
    symbol.reset();
    line.reset();
    fill.reset();
    LineHierarchy.reset();
    defFont.reset();
    defSymbol.reset();
    defFill.reset();
    defBlankLine.reset();
    defLine.reset();
    fsym.reset();
    symbolMan.reset();
    // The current-style pointer is emptied before the default style is freed, so it never points
    // at freed memory; blend and trans are freed with the members after this body.
    fstyleDef = nullptr;
    defStyleDef.reset();
}

// Example: a ground size of 10 m at currentMp 2 gives 5 px; a paper size of 0.2 mm at ppmm 4 gives
// 0.8, which is raised to min 1.
double TstyleMan::PixelWidthD(double size, double min)
{
    double result;
    if (fstyleDef && fstyleDef->sizeOnTheGround) {
        // A zero scale is replaced by 1, and the member keeps that value, so the division below
        // never divides by zero.
        if (currentMp == 0) currentMp = 1.0;
        result = size / currentMp;
    } else {
        result = size * ppmm;
    }
    // Zero and negative sizes are not raised, so a zero width stays 0 pixels.
    if (size > 0 && result < min) result = min;
    return result;
}

bool TstyleMan::colourFromName(const QString& name, TColor& colour, int& tint) const
{
    if (name == u"none") {
        // "none" returns before the grey conversion, so it stays -1 even when grayscale is on.
        colour = -1;
        tint = 100;
        return true;
    }
    QString part = name;
    tint = 100;
    if (const qsizetype colon = name.indexOf(u':'); colon >= 0) {
        // "red:" gives tint 0 and "red:-5" gives -5; the text after the colon is not checked any
        // further.
        tint = leadingInt(name.mid(colon + 1), true);
        part = name.left(colon);
    }
    // Example "red:40": the part "red" is not a number and has no comma, so it becomes code 2021
    // and the value 0x0000FF, with tint 40.
    if (!wholeInteger(part, colour)) {
        if (part.contains(u',')) {
            const QStringList items = part.split(u',');
            int rgb[3] = {0, 0, 0};
            // Missing items stay 0 and items past the third are ignored: "10,20" gives
            // RGB(10,20,0).
            for (int k = 0; k < 3 && k < items.size(); ++k) rgb[k] = leadingInt(items[k].trimmed(), false);
            colour = RGB(rgb[0], rgb[1], rgb[2]);
        } else {
            colour = colourFromCode(colourCodeFromName(part));
        }
    }
    if (grayscale) colour = colourToGray(colour);
    return true;
}

TColor TstyleMan::colourFromName(const QString& name) const
{
    TColor colour = 0;
    int tint = 100;
    colourFromName(name, colour, tint);
    // A tint of 100 or more leaves the colour unchanged, so "none" still comes back as -1.
    if (tint >= 100) return colour;
    return Tos::FadeColour(clWhite, colour, tint);
}

int TstyleMan::colourCodeFromName(const QString& name)
{
    // The whole table is scanned, so the last entry with an equal name wins; an unknown name gives
    // light gray (2004).
    int code = kLightGray;
    for (const auto& c : kColours)
        if (name == QLatin1String(c.name)) code = c.code;
    return code;
}

TColor TstyleMan::colourFromCode(int code)
{
    for (const auto& c : kColours)
        if (c.code == code) return c.value;
    // The fallback code is in the table, so this recursion ends after one step.
    return colourFromCode(kLightGray);
}

QString TstyleMan::colourNameFromCode(int code)
{
    for (const auto& c : kColours)
        if (c.code == code) return QLatin1String(c.name);
    return colourNameFromCode(kLightGray);
}

QString TstyleMan::colourNameFromRGB(TColor rgb)
{
    const int code = colourCodeFromRGB(rgb);
    // A value that is not in the table maps to light gray, whose value differs, so the decimal
    // text is used instead: 0x123456 gives "1193046".
    if (colourFromCode(code) == rgb) return colourNameFromCode(code);
    return QString::number(rgb);
}

int TstyleMan::colourCodeFromRGB(TColor rgb)
{
    // -1 marks "not found", since every code in the table is positive.
    int code = -1;
    for (const auto& c : kColours)
        if (c.value == rgb) code = c.code;
    return code < 0 ? kLightGray : code;
}

TColor TstyleMan::colourToGray(TColor rgb)
{
    // This is the plain mean of the three channels, so pure red (255,0,0) becomes grey 85.
    const int g = ((GetRValue(rgb) + GetGValue(rgb) + GetBValue(rgb)) / 3) & 0xFF;
    return RGB(g, g, g);
}

void TstyleMan::colourList(QStringList& strings)
{
    strings.clear();
    // Names come in table order, so entry k has code 2001+k.
    for (const auto& c : kColours) strings.append(QLatin1String(c.name));
}

TstyleMan* ensureStyleMan()
{
    // The constructor sets the global, so the result of new does not need to be kept here.
    if (!styleMan) new TstyleMan();   // stores itself in the global
    return styleMan;
}

void freeStyleMan()
{
    delete styleMan;
    // A second call finds the global null; deleting null does nothing.
    styleMan = nullptr;
}

void TstyleMan::DefaultCanvas(QPainter* canvas)
{
    if (!canvas)
        return;
    // Qt draws a pen of width 0 as a cosmetic pen, one pixel wide at any transform.
    canvas->setPen(QPen(Qt::black, 0, Qt::SolidLine));
    canvas->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    canvas->setFont(makeFont(QStringLiteral("Arial"), 9));
}
