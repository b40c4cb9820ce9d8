/*
 * Maps a glyph to its face name, to a one-character string for a canvas in that face, and to the
 * Unicode sign found by symbolGlyph. Drawing goes through the font manager. The toolkit's glyph
 * list is built once, on first use.
 */
#include "i_Edit_glyphs.h"

#include "fontnames.h"
#include "i_Font.h"

#include <QPainter>
#include <QRect>

namespace widgets {

QString faceName(Tface face)
{
    return face == Tface::wingdings ? QStringLiteral("Wingdings") : QStringLiteral("Webdings");
}

QString glyphCode(const Tglyph& g)
{
    // The code becomes a single UTF-16 unit, so it must fit in 16 bits; every listed code is below
    // 256.
    return QString(QChar(char16_t(g.code)));
}

QString glyphSign(const Tglyph& g)
{
    const char32_t sign = symbolGlyph(faceName(g.face), g.code);
    // A zero from the table means no sign, which gives an empty string.
    return sign ? QString::fromUcs4(&sign, 1) : QString();
}

void drawGlyphInBox(QPainter* canvas, const Tglyph& g, const QRect& box)
{
    if (canvas && fontMan)
        fontMan->drawCharInBox(canvas, glyphCode(g), faceName(g.face), box);
}

const std::vector<Tglyph>& toolkitGlyphs()
{
    // A function-local static, built on the first call and shared by every later call.
    static const std::vector<Tglyph> all = [] {
        std::vector<Tglyph> v;
        for (int code : {48, 51, 52, 110, 161, 164, 165, 168, 176, 195, 196, 197, 199, 202, 240, 248, 251, 252, 253,
                         254})
            v.push_back({Tface::wingdings, code});
        for (int code : {51, 52, 53, 54, 57, 58, 59, 64, 72, 105, 113, 114, 115, 126, 202, 0xA5, 0xAD, 0xAF, 0xB8})
            v.push_back({Tface::webdings, code});
        return v;
    }();
    return all;
}

} // namespace widgets
