#pragma once
// Smooth colour gradients: boxes shaded top to bottom or left to right, triangles shaded between
// their corner colours, polygons shaded from the edge to a seed point. Painting goes through one
// gradient-fill routine (`pt`); without it the boxes get a plain fill of the mixed colour and the
// triangles nothing, so callers never depend on the gradient being there.
#include "types.h"
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QImage;
class QPainter;

// A corner of a gradient: position and 16-bit channels (the 8-bit colour in the high byte).
struct TTRIVERTEX {
    std::int32_t x = 0, y = 0;
    std::uint16_t Red = 0, Green = 0, Blue = 0, Alpha = 0;
};
// Three vertex indices; a rectangle uses the first two (upper left, lower right).
using TGRADIENT_MESH = std::array<std::uint32_t, 3>;

enum TgradientMode { GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1, GRADIENT_FILL_TRIANGLE = 2 };

// The gradient-fill routine: true when it painted.
using TGradientFill = std::function<bool(QPainter& canvas, const std::vector<TTRIVERTEX>& vertices,
                                         const std::vector<TGRADIENT_MESH>& mesh, TgradientMode mode)>;

class Tgradient {
public:
    Tgradient();
    virtual ~Tgradient();
    Tgradient(const Tgradient&) = delete;
    Tgradient& operator=(const Tgradient&) = delete;

    // Boxes are filled over (left, top) .. (right, bottom), right and bottom excluded.
    // Vertical: colourTop along the top, colourBottom along the bottom; nothing for an empty height.
    void gradBox(QPainter& canvas, const QRect& box, TColor colourTop, TColor colourBottom);
    // Horizontal: colourLeft at the left edge, colourRight at the right edge.
    void gradBoxH(QPainter& canvas, const QRect& box, TColor colourLeft, TColor colourRight);
    void GradientTriangle(QPainter& canvas, int x1, int y1, TColor c1, int x2, int y2, TColor c2, int x3, int y3,
                          TColor c3);
    // A fan from the seed over consecutive corners (a closed outline repeats its first corner).
    void gradepoly(QPainter& canvas, const QPoint* buf, std::uint16_t NumOfPoints, int seedx, int seedy,
                   TColor edgecolour, TColor seedColour);

    // A colour as a vertex colour: each channel x 256, alpha $FF00.
    static TTRIVERTEX vertex(int x, int y, TColor colour);

    // The bound gradient-fill routine; empty stands for the missing entry point.
    TGradientFill pt;

private:
    bool callFill(QPainter& canvas, TgradientMode mode);

    std::vector<TTRIVERTEX> corners;   // scratch vertices of the current call
    std::vector<TGRADIENT_MESH> tri;   // scratch mesh of the current call
};

// The built-in gradient fill: rectangles through a linear gradient, triangles shaded per pixel
// (each pixel whose centre lies inside takes the corner colours weighted by its barycentric
// coordinates). Bad indices paint nothing and give false.
bool gradientFill(QPainter& canvas, const std::vector<TTRIVERTEX>& vertices, const std::vector<TGRADIENT_MESH>& mesh,
                  TgradientMode mode);
// The built-in fill's triangle written straight into a 32-bit image, only its pixels inside clip:
// each the very pixel gradientFill writes there through a plain painter. False (nothing written)
// for an image of another format.
bool shadeTriangle(QImage& image, const QRect& clip, const TTRIVERTEX& p, const TTRIVERTEX& q, const TTRIVERTEX& r);
// Whether grad's fill routine is the built-in one.
bool usesBuiltInFill(const Tgradient& grad);
