#pragma once
// The Windows raster operations the drawing code is written against, as pixel loops on bitmaps
// (see bitmap.h for the formats). Coordinates are device pixels of the images; a painter's
// transform does not apply.
//
// Conventions, as the Windows drawing layer has them:
// - A mono source drawn into a colour bitmap gives black for bit 0 and white for bit 1.
// - A colour source drawn into a mono bitmap gives white where it has the source background colour
//   (white unless given) and black elsewhere.
// - A brush (the P of the operations) drawn into a mono bitmap is white only when it is white.
// - 32-bit pixels take part with all four bytes; a Format_RGB32 target keeps its 0xFF byte.
// - Pixels outside the target, the source or (for mask blits) the mask are left alone.
#include "types.h"
#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>

namespace raster {

// Ternary raster operation codes (the index in bits 16..23 decides; every code works).
using Rop3 = std::uint32_t;
constexpr Rop3 BLACKNESS = 0x00000042;
constexpr Rop3 NOTSRCERASE = 0x001100A6;   // ~(S | D)
constexpr Rop3 DSna = 0x00220326;          // D & ~S
constexpr Rop3 NOTSRCCOPY = 0x00330008;    // ~S
constexpr Rop3 SRCERASE = 0x00440328;      // S & ~D
constexpr Rop3 DSTINVERT = 0x00550009;     // ~D
constexpr Rop3 PATINVERT = 0x005A0049;     // P ^ D
constexpr Rop3 SRCINVERT = 0x00660046;     // S ^ D
constexpr Rop3 SRCAND = 0x008800C6;        // S & D
constexpr Rop3 DSTCOPY = 0x00AA0029;       // D: keeps the destination
constexpr Rop3 MERGEPAINT = 0x00BB0226;    // ~S | D
constexpr Rop3 MERGECOPY = 0x00C000CA;     // P & S
constexpr Rop3 SRCCOPY = 0x00CC0020;       // S
constexpr Rop3 SRCPAINT = 0x00EE0086;      // S | D
constexpr Rop3 PATCOPY = 0x00F00021;       // P
constexpr Rop3 WHITENESS = 0x00FF0062;

// Quaternary operation of a mask blit: the foreground applies where the mask is white (bit 1),
// the background where it is black.
constexpr std::uint32_t makeRop4(Rop3 fore, Rop3 back) { return ((back << 8) & 0xFF000000u) | fore; }
constexpr std::uint8_t ropIndex(Rop3 rop) { return std::uint8_t((rop >> 16) & 0xFF); }
// The operation a ROP index stands for, as a full code usable with the functions below.
constexpr Rop3 ropFromIndex(std::uint8_t index) { return Rop3(index) << 16; }
constexpr Rop3 rop4Fore(std::uint32_t rop4) { return ropFromIndex(std::uint8_t((rop4 >> 16) & 0xFF)); }
constexpr Rop3 rop4Back(std::uint32_t rop4) { return ropFromIndex(std::uint8_t((rop4 >> 24) & 0xFF)); }

// One byte of an operation applied to pattern, source and destination bits.
std::uint8_t applyRop(std::uint8_t index, std::uint8_t p, std::uint8_t s, std::uint8_t d);

// BitBlt: the target rectangle (x, y, w, h) := rop(brush, source at (sx, sy), target).
// The source may be null (or the target itself) for operations that do not read it.
void bitBlt(QImage& dst, int x, int y, int w, int h, const QImage* src, int sx, int sy, Rop3 rop,
            TColor brush = clWhite, TColor srcBackground = clWhite);

// MaskBlt: like bitBlt with the foreground operation where the mask (read at (mx, my), advancing
// with the target) is white and the background operation where it is black. Pixels whose mask
// position lies outside the mask take the background operation.
void maskBlt(QImage& dst, int x, int y, int w, int h, const QImage* src, int sx, int sy,
             const QImage& mask, int mx, int my, Rop3 fore, Rop3 back,
             TColor brush = clWhite, TColor srcBackground = clWhite);

enum class StretchMode { colorOnColor, halftone };

// StretchBlt: the source rectangle scaled onto the target rectangle; colour-on-colour takes the
// nearest source pixel, halftone averages (smooth scaling). A negative width or height covers the
// pixels from x + w up to x - 1 and mirrors the image when the signs of target and source differ.
void stretchBlt(QImage& dst, int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh,
                Rop3 rop, StretchMode mode, TColor brush = clWhite, TColor srcBackground = clWhite);

// PlgBlt: the source rectangle onto the parallelogram whose first three points are the targets of
// its upper-left, upper-right and lower-left corners; nearest source pixel. With a mask (aligned
// with the source rectangle at (mx, my)) only the source pixels whose mask bit is white are drawn.
// False for a degenerate parallelogram or an empty source.
bool plgBlt(QImage& dst, const QPoint pts[3], const QImage& src, int sx, int sy, int sw, int sh,
            const QImage* mask = nullptr, int mx = 0, int my = 0);

// AlphaBlend with constant opacity (0..255): target := source × a + target × (255 − a), rounded,
// the source rectangle stretched onto the target rectangle (nearest pixel). False when the source
// rectangle is not wholly inside the source, when a size is negative or the target is mono.
bool alphaBlend(QImage& dst, int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh, int opacity);

// AlphaBlend with per-pixel alpha: target := source + target × (255 − source alpha) for a
// premultiplied 32-bit source (Format_ARGB32 is premultiplied first; Format_RGB32 is opaque).
// False for a source without 32 bits, and as alphaBlend.
bool alphaBlendPixels(QImage& dst, int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh);

// The arithmetic of alphaBlend on n bytes: d := (s × a + d × (255 − a)) / 255, rounded; a is 0..255.
void blendBytes(std::uint8_t* d, const std::uint8_t* s, int n, int a);

// The colour laid over a rectangle at the opacity (a stretched one-colour source).
void blendColour(QImage& dst, const QRect& r, TColor colour, int opacity);

// Blend of the source onto the target inside the box (both read at the box), only where the mask
// (read at the box's position) is white, or black when inverted; where the mask lies outside the
// box, nothing changes. With grey the blended pixels become grey (the mean of their channels).
void maskedBlend(QImage& dst, const QRect& box, const QImage& src, const QImage& mask, int opacity, bool invert,
                 bool grey = false);

// Grey of a pixel as the Windows palette mapping gives it: the nearest grey, round((r + g + b) / 3).
inline int greyOf(int r, int g, int b) { return (r + g + b + 1) / 3; }

// Polygon fills without antialiasing: a pixel is filled when its centre lies inside (alternate
// rule, or nonzero winding). `counts` gives the points of each ring of a poly-polygon; with fewer
// than two counts all points form one ring. Rings are closed implicitly.
void fillPolygon(QImage& dst, const Tpoints& pts, const TiList& counts, TColor colour, bool winding = false);
void fillPolygons(QImage& dst, const TpolyPoints& rings, TColor colour, bool winding = false);

} // namespace raster
