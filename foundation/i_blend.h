#pragma once
// Alpha blending, tinting and masking. A canvas is the bitmap drawn on (a QImage, see
// platform/bitmap.h); a painter open on that image may stay open. Boxes are QRects (position and
// size); masks are Format_Mono bitmaps (bit 1 = white). Percent is the opacity of the image laid on
// top, 0 to 100.
#include "rasterops.h"
#include "types.h"
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QVector>
#include <cstdint>
#include <functional>
#include <vector>

// Called with a scratch copy of the canvas to draw on (the sender of the original design).
using TdrawEvent = std::function<void(QImage& canvas)>;

// One strip of a strip transfer: target columns t .. t + w - 1 take source columns u .. v - 1.
struct Tstrip {
    int t = 0, w = 0, u = 0, v = 0;
    bool operator==(const Tstrip&) const = default;
};

class Tblend {
public:
    Tblend();
    virtual ~Tblend();
    Tblend(const Tblend&) = delete;
    Tblend& operator=(const Tblend&) = delete;

    // The opacity byte (0..255) the blends use for a percentage.
    static int opacity(double percent);

    // The largest number of pixels one strip holds.
    static constexpr std::uint32_t defaultMaxsize = 5000000;

    // The strips of a transfer of twidth x theight target pixels from swidth source columns.
    // No strips for a height of 0 or less; a height above maxsize gets strips of one column.
    std::vector<Tstrip> strips(int twidth, int theight, int swidth) const;

    // ---- strip transfers: true when every strip succeeded ----
    bool BitBlt(QImage& target, int left, int top, int width, int height, const QImage& source, int sourcex, int sourcey,
                raster::Rop3 copymode);
    bool CopyRect(QImage& target, const QImage& source, const QRect& targetBox, int sourcex, int sourcey);
    // Halftone when shrinking (width < swidth), else colour-on-colour.
    bool StretchBlt(QImage& target, int left, int top, int width, int height, const QImage& source, int sleft, int stop,
                    int swidth, int sheight, raster::Rop3 copymode);
    bool StretchBlt(QImage& target, int left, int top, int width, int height, const QImage& source, int sleft, int stop,
                    int swidth, int sheight, raster::Rop3 copymode, raster::StretchMode stretchMode);
    // copymode is a quaternary code (raster::makeRop4); the brush is that of the target canvas.
    bool MaskBlt(QImage& target, int left, int top, int width, int height, const QImage& source, int sourcex, int sourcey,
                 const QImage& MonoMask, int maskx, int masky, std::uint32_t copymode, TColor brush = clWhite);
    // The first three points: targets of the source's upper-left, upper-right and lower-left corners.
    bool PlgBlt(QImage& target, const Tpoints& targetPg, const QImage& source, int sleft, int stop, int swidth,
                int sheight, const QImage* MonoMask, int maskx, int masky);

    // ---- blends ----
    // Constant opacity, the source rectangle stretched onto the target rectangle.
    bool PercentBlend(QImage& tdc, int tLeft, int tTop, int twidth, int theight, const QImage& sdc, int sleft, int sTop,
                      int swidth, int sheight, double percent);
    // Per-pixel alpha of a premultiplied 32-bit source.
    bool Blend32(QImage& tdc, int tLeft, int tTop, int twidth, int theight, const QImage& sdc, int sleft, int sTop,
                 int swidth, int sheight);
    // Canvas onto canvas at (0, 0, size) and at the box.
    bool PercentBlend(QImage& target, const QImage& source, QSize size, double percent);
    bool PercentBlend(QImage& target, const QImage& source, const QRect& box, double percent);
    // Bitmap onto canvas: the whole bitmap, or its (0, 0, width, height), at (x, y).
    bool PercentBlend(QImage& target, const QImage& source, int x, int y, double percent);
    bool PercentBlend(QImage& target, const QImage& source, int x, int y, int width, int height, double percent);
    // The masked blend: source and target both read at the box; the blended image shows where the
    // mask (read at the box's position) is white, or black with invertMask. Without a mask the
    // plain blend (of the grey source with grayscale).
    bool PercentBlend(QImage& target, const QImage& source, const QRect& box, double percent, const QImage* mask,
                      bool invertMask = false, bool grayscale = false);
    bool PercentBlend(QImage& target, const QImage& source, QSize size, double percent, const QImage* mask,
                      bool invertMask = false);
    // Bitmap forms of the masked blend: box (x, y, x + width, y + height), the size defaulting to the bitmap's.
    bool PercentBlend(QImage& target, const QImage& source, int x, int y, double percent, const QImage* mask,
                      bool invertMask);
    bool PercentBlend(QImage& target, const QImage& source, int x, int y, int width, int height, double percent,
                      const QImage* mask, bool invertMask);
    // Lets onDraw draw over a copy of (0, 0, width, height) of the target and lays it back at percent.
    bool PercentBlend(QImage& target, int width, int height, int percent, const TdrawEvent& onDraw);

    // ---- tints and masked draws ----
    // The colour over the box at percent; a negative colour (a system colour) turns the box grey
    // and lightens it instead.
    void Tint(QImage& canvas, const QRect& box, TColor colour, double percent);
    // Only where the mask (read at the box's position) is black, or white with invertmask.
    void Tint(QImage& canvas, const QRect& box, TColor colour, double percent, const QImage* mask, bool invertmask);
    void Tint(QImage& canvas, int width, int height, TColor colour, double percent, const QImage* mask,
              bool invertmask = false);
    // Paints the colour into the box where mono (read at the box's position) is black.
    void MonoAsColour(QImage& canvas, const QRect& box, TColor colour, const QImage& mono);
    // Draws bm (from its origin) into the box where the mask (from its origin) is black.
    bool MaskDraw(QImage& canvas, const QRect& box, const QImage& bm, const QImage& mask);
    // MaskDraw with a mask in which every pixel of the colour is transparent.
    bool ColourMaskDraw(QImage& canvas, const QRect& box, const QImage& bm, TColor colour);
    bool WhiteMaskDraw(QImage& canvas, const QRect& box, const QImage& bm);
    // A soft band of the colour along the inside of the polygon outlines (polys: points per ring).
    void FeatherEdge(QImage& canvas, int width, int height, const Tpoints& a, const TiList& polys, TColor colour,
                     int bandwidth, double percent, int steps);
    // Lets the caller draw over a copy, then keeps the drawing only inside the polygons at percent.
    void MaskPolygon(QImage& canvas, int width, int height, const Tpoints& a, const TiList& polys, double percent,
                     const TdrawEvent& onWantDraw);
    // monoBm := colourBm's size, white where colourBm has the colour, black elsewhere.
    void ColourToMono(const QImage& colourBm, QImage& monoBm, TColor colour);

    // Colour tables of 256 entries: grey (i, i, i), and black mapped to the colour with white kept.
    QVector<QRgb> graypalette() const;
    QVector<QRgb> tintPalette(int BlackRed, int BlackGreen, int BlackBlue) const;

private:
    bool alphaBlendStrips(QImage& tdc, int tLeft, int tTop, int twidth, int theight, const QImage& sdc, int sleft,
                          int sTop, int swidth, int sheight, int opacity, bool perPixel);
    void tintMasked(QImage& canvas, const QRect& box, TColor colour, double percent, const QImage& mask,
                    bool invertmask);
    void polygonMask(int width, int height, const Tpoints& a, const TiList& polys);
    void drawOutlines(const Tpoints& a, const TiList& polys, TColor colour, int penWidth);

    QImage temp;       // 24-bit scratch image, grown as the operations say
    QImage tempmask;   // mono scratch mask
    std::uint32_t maxsize = defaultMaxsize;
};
