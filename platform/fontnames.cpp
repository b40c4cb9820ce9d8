#include "fontnames.h"
#include <QList>

namespace {

struct SymbolSign {
    int code;
    char32_t sign;
};

// Wingdings codes the program draws, with the nearest sign DejaVu Sans has.
constexpr SymbolSign kWingdings[] = {
    {0x30, U'\u2750'},   // folder
    {0x33, U'\u25A4'},   // page with lines (an empty box would read as a missing sign)
    {0x34, U'\u2751'},   // stack of pages
    {0x5E, U'\u2648'}, {0x5F, U'\u2649'}, {0x60, U'\u264A'}, {0x61, U'\u264B'},   // zodiac,
    {0x62, U'\u264C'}, {0x63, U'\u264D'}, {0x64, U'\u264E'}, {0x65, U'\u264F'},   // Aries to Pisces
    {0x66, U'\u2650'}, {0x67, U'\u2651'}, {0x68, U'\u2652'}, {0x69, U'\u2653'},
    {0x6C, U'\u25CF'},   // black circle
    {0x6E, U'\u25A0'},   // black square (mixed check box)
    {0x6F, U'\u25A1'},   // white square
    {0xA1, U'\u25CB'},   // ring (radio off), the size of the radio-on sign
    {0xA4, U'\u25C9'},   // ring with button (radio on)
    {0xA5, U'\u25CE'},   // target (radio mixed)
    {0xA8, U'\u25FB'},   // box (check box off)
    {0xB0, U'\u2295'},   // position mark
    {0xC3, U'\u21B2'},   // ribbon arrows: down then left,
    {0xC4, U'\u21B3'},   // down then right,
    {0xC5, U'\u21B0'},   // up then left,
    {0xC6, U'\u21B1'},   // up then right,
    {0xC7, U'\u2B11'},   // left then up,
    {0xC8, U'\u2B0F'},   // right then up,
    {0xC9, U'\u2B10'},   // left then down,
    {0xCA, U'\u2B0E'},   // right then down
    {0xD7, U'\u25C0'}, {0xD8, U'\u25B6'}, {0xD9, U'\u25B2'}, {0xDA, U'\u25BC'},   // arrowheads
    {0xDF, U'\u2190'}, {0xE0, U'\u2192'}, {0xE1, U'\u2191'}, {0xE2, U'\u2193'},   // arrows
    {0xE7, U'\u2B05'}, {0xE8, U'\u27A1'}, {0xE9, U'\u2B06'}, {0xEA, U'\u2B07'},   // heavy arrows
    {0xEF, U'\u21E6'}, {0xF0, U'\u21E8'}, {0xF1, U'\u21E7'}, {0xF2, U'\u21E9'},   // white arrows
    {0xF5, U'\u2B00'}, {0xF6, U'\u2B01'}, {0xF7, U'\u2B03'}, {0xF8, U'\u2B02'},   // white diagonal arrows
    {0xFB, U'\u2718'},   // cross
    {0xFC, U'\u2714'},   // check mark
    {0xFD, U'\u2612'},   // box with cross
    {0xFE, U'\u2611'},   // box with check mark
};

// Webdings codes the program draws.
constexpr SymbolSign kWebdings[] = {
    {0x30, U'\u2581'},   // minimise
    {0x31, U'\u25A1'},   // maximise
    {0x32, U'\u2750'},   // restore
    {0x33, U'\u25C0'}, {0x34, U'\u25B6'}, {0x35, U'\u25B2'}, {0x36, U'\u25BC'},   // triangles
    {0x39, U'\u21E4'},   // to the first
    {0x3A, U'\u21E5'},   // to the last
    {0x3B, U'\u2016'},   // pause
    {0x40, U'\u2692'},   // tools
    {0x48, U'\u2302'},   // house
    {0x69, U'\u2139'},   // information
    {0x71, U'\u21BB'},   // refresh
    {0x72, U'\u2715'},   // close
    {0x73, U'?'},        // question
    {0x7E, U'\u21AF'},   // lightning
    {0xA5, U'\u25A4'},   // note pad (any other file)
    {0xAD, U'\u25A3'},   // framed picture (image file)
    {0xAF, U'\u266B'},   // notes (audio file)
    {0xB8, U'\u2707'},   // film reel (video file)
    {0xCA, U'\u25A6'},   // printer
};

enum class Symbols { none, wingdings, webdings };

Symbols symbolsOf(const QString& face)
{
    const QString f = face.trimmed();
    if (f.compare(QLatin1String("Wingdings"), Qt::CaseInsensitive) == 0) return Symbols::wingdings;
    if (f.compare(QLatin1String("Webdings"), Qt::CaseInsensitive) == 0) return Symbols::webdings;
    return Symbols::none;
}

template <size_t N> char32_t lookUp(const SymbolSign (&table)[N], int code)
{
    for (const SymbolSign& s : table)
        if (s.code == code) return s.sign;
    return 0;
}

} // namespace

QString platformFontFamily(const QString& face)
{
    struct Alias {
        const char* face;
        const char* family;
    };
    static const Alias aliases[] = {
        {"Open Sans", "Open Sans"},
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Tahoma", "DejaVu Sans"},
        {"Wingdings", "DejaVu Sans"},
        {"Webdings", "DejaVu Sans"},
    };
    const QString f = face.trimmed();
    for (const Alias& a : aliases)
        if (f.compare(QLatin1String(a.face), Qt::CaseInsensitive) == 0) return QString::fromLatin1(a.family);
    return face;
}

bool isSymbolFace(const QString& face) { return symbolsOf(face) != Symbols::none; }

char32_t symbolGlyph(const QString& face, int code)
{
    // symbol fonts are also addressed through the private-use range U+F020..U+F0FF
    if (code >= 0xF020 && code <= 0xF0FF) code -= 0xF000;
    switch (symbolsOf(face)) {
    case Symbols::wingdings: return lookUp(kWingdings, code);
    case Symbols::webdings: return lookUp(kWebdings, code);
    case Symbols::none: break;
    }
    return 0;
}

QString platformText(const QString& face, const QString& text)
{
    if (!isSymbolFace(face)) return text;
    QString out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        if (c == U' ') {
            out += QLatin1Char(' ');
            continue;
        }
        char32_t sign = symbolGlyph(face, int(c));
        if (!sign) sign = U'\u25A1';
        out += QString::fromUcs4(&sign, 1);
    }
    return out;
}
