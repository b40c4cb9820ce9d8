// What the line and point renderers share.
#include "i_style_draw.h"
#include "i_style_drawkit.h"
#include "i_Geom.h"
#include "i_base.h"

namespace drawkit {

TColor tinted(TColor colour, int tint)
{
    // A tint of 100 or more keeps the colour as it is; lower tints are faded from white.
    if (tint >= 100)
        return colour;
    return Tos::FadeColour(clWhite, colour, tint);
}

QPen pixelPen(TColor colour, int width, bool flatEnds)
{
    // Widths of 1 or less give a cosmetic one-pixel pen, which keeps one pixel under any painter
    // transform.
    if (width <= 1) {
        QPen pen(qcolour(colour), 1, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
        pen.setCosmetic(true);
        return pen;
    }
    return QPen(qcolour(colour), width, Qt::SolidLine, flatEnds ? Qt::FlatCap : Qt::RoundCap, Qt::RoundJoin);
}

}   // namespace drawkit
