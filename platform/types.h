#pragma once
// Value types shared by every library of the system.
#include <cmath>
#include <cstdint>
#include <vector>
#include <set>
#include <QPoint>

// Days since 1899-12-30 00:00, fraction = time of day.
using TDateTime = double;

// Colour as 0x00BBGGRR (red in the low byte); the two special values below are not colours.
using TColor = std::int32_t;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clGray = 0x808080;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clYellow = 0x00FFFF;

constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }
constexpr TColor RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

struct xyrec { double x = 0, y = 0; };
struct xyzrec { double x = 0, y = 0, z = 0; };
struct boxrec { double left = 0, top = 0, right = 0, bottom = 0; };

using Txyvalues = std::vector<xyrec>;
using TpolyXyValues = std::vector<Txyvalues>;
using TpolyPolyXYvalues = std::vector<TpolyXyValues>;

using Tdlist = std::vector<double>;
using TiList = std::vector<std::int32_t>;
using TcList = std::vector<std::uint32_t>;
using TbList = std::vector<std::uint8_t>;
using TboolList = std::vector<bool>;
using Ttlist = std::vector<TDateTime>;
using Tpoints = std::vector<QPoint>;
using TpolyPoints = std::vector<Tpoints>;
using bSet = std::set<std::uint8_t>;

// Rounding to the nearest integer with halves to even, as every size and position rule expects.
inline int roundEven(double v)
{
    if (!std::isfinite(v)) return 0;
    double r = std::nearbyint(v);   // default rounding mode: to nearest, ties to even
    if (r > 2147483647.0) return 2147483647;
    if (r < -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(r);
}

// Truncation toward zero, guarded against values an int cannot hold.
inline int truncInt(double v)
{
    if (!std::isfinite(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}
