#pragma once
// The symbol glyphs the toolkit draws: each use names its symbol face and character code, and the
// face's code goes through the one code-to-sign table of the platform (fontnames.h), drawn in
// DejaVu Sans. Canvas text in the face "Wingdings" or "Webdings" takes the same route, so the
// codes below can also be written straight onto a canvas whose font is the face.
#include <QString>
#include <vector>

class QPainter;
class QRect;

namespace widgets {

enum class Tface { wingdings, webdings };

struct Tglyph {
    Tface face;
    int code;
};

// "Wingdings" or "Webdings".
QString faceName(Tface face);
// The code as one character of the face (what a canvas in that face is given).
QString glyphCode(const Tglyph& g);
// The Unicode sign drawn for the glyph; empty when the table has none.
QString glyphSign(const Tglyph& g);
// Draws the glyph as large as fits the box, centred.
void drawGlyphInBox(QPainter* canvas, const Tglyph& g, const QRect& box);

// The glyphs of the toolkit by use.
namespace glyph {
constexpr Tglyph checkOff{Tface::wingdings, 168};
constexpr Tglyph checkOn{Tface::wingdings, 254};
constexpr Tglyph checkNegative{Tface::wingdings, 253};
constexpr Tglyph checkVarious{Tface::wingdings, 110};
constexpr Tglyph radioOff{Tface::wingdings, 161};
constexpr Tglyph radioOn{Tface::wingdings, 164};
constexpr Tglyph radioVarious{Tface::wingdings, 165};
constexpr Tglyph close{Tface::webdings, 'r'};
} // namespace glyph

// Every glyph any control of the toolkit draws (buttons, check marks, menus, lists, grid icons).
const std::vector<Tglyph>& toolkitGlyphs();

} // namespace widgets
