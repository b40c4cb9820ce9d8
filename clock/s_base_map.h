#pragma once
// The pixel work of the day/night map, apart from the clock state that drives it: cloud
// brightening, grid lines, zone tint colours, zone outlines to pixels, and the day masks with
// their shift to the sub-solar or sub-lunar longitude. Maps are plate carree: x grows east from
// 180 W, y south from 90 N.
#include "types.h"
#include <QImage>
#include <functional>

namespace sunmap {

// Lightens the day image by the first (blue) byte of the cloud image: a cloud value c gives
// k = max(0, round(c / 255 x 295 - 40)) and each byte v of the day pixel moves k/255 of the way
// to 255, so values up to 35 change nothing and 255 turns the pixel white. Only the rows and
// columns both images have are touched. The clouds may also be the 8-bit plane cloudValues made;
// false when the day is not 24 or 32 bit, or the clouds none of those.
bool applyClouds(QImage& day, const QImage& clouds);

// The one byte of a 24- or 32-bit cloud image that applyClouds reads, as an 8-bit plane: the
// same clouds in a quarter of the memory. Null for other depths.
QImage cloudValues(const QImage& clouds);

// The grid at full strength (the caller blends it in): 24 meridians and 11 parallels in light
// grey, the equator red and two pixels wide, the tropics yellow, the polar circles lime.
void drawGridLines(QImage& bm);

// The grid of drawGridLines blended in at the opacity (0..255) where its pixels are, the rest
// of the map untouched: the same pixels as the grid drawn on a copy and the copy blended in.
void blendGridLines(QImage& bm, int opacity);

// Tint of a zone, for x = offset in hours + 25: whole hours cycle yellow, red, lime, blue by
// x modulo 4 (so UTC is red and neighbouring zones never match); part hours are magenta.
TColor zoneTintColour(double x);

// A zone outline (degrees: x longitude, y latitude) in pixels of a view of mp degrees per pixel
// whose box (0, 0, w, h) is centred on 0 E 0 N: every part's points, and the parts' lengths.
void outlineToPixels(const TpolyXyValues& xy, double mp, int w, int h, Tpoints& pts, TiList& counts);
// Fills a zone outline without smoothing (one polygon, or a poly-polygon under the alternate
// rule), so that a filled pixel holds exactly the colour given.
void fillOutline(QImage& bm, const TpolyXyValues& xy, double mp, TColor colour);

// The point 90 degrees of arc from a centre in a bearing (degrees clockwise from north).
using TrimPoint = std::function<void(double bearing, double& lon, double& lat)>;
// The day mask of a declination d (degrees), w x w/2, centred on longitude 0: white where the
// body is above the horizon. rim gives the horizon circle about (0, d). Null for w < 2.
QImage dayMask(int w, double d, const TrimPoint& rim);

// The columns by which a mask centred on longitude 0 moves east to centre on a longitude:
// round(w x longitude reduced into 0..360 / 360), so 0..w.
int maskShift(int w, double longitude);
// target := mask moved a columns east, wrapping round (as the mask drawn at (a, 0) and at
// (a - w, 0)); with orInto it is ORed into the target, which must then have the mask's size.
void shiftMask(QImage& target, const QImage& mask, int a, bool orInto);

// The night of the map in one pass, on 32-bit day and night images of one size and masks of that
// size (white where the body is up). Where the sun is down, the day pixel is blended with the
// night image at moonOpacity where the moon is down too (up: the sun's or the moon's mask; null
// for no moonlight), then at nightOpacity, then ORed with the night image, which lays the lights
// in; opacities 0..255. The same pixels as those three passes made one after the other. False
// (nothing done) when the formats or sizes do not fit.
bool darkenNight(QImage& day, const QImage& night, const QImage& sunUp, const QImage* up, int moonOpacity,
                 int nightOpacity);

// Pixel of a point on a map whose top edge is latitude maxLat and that has width/360 pixels per
// degree both ways: x brought into 0..width by whole widths.
void mapPixel(int width, double maxLat, double lon, double lat, int& xi, int& yi);

} // namespace sunmap
