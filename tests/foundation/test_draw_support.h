#pragma once
// Small helpers for the drawing tests: white canvases and where ink landed.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

inline QImage whiteImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Pixels that are not the background (darker than `threshold` in any channel, for a white one).
inline bool inked(QRgb px, int threshold = 160)
{
    return qRed(px) < threshold || qGreen(px) < threshold || qBlue(px) < threshold;
}

// The bounding box of the inked pixels (empty when there are none).
inline QRect inkBox(const QImage& img, int threshold = 160)
{
    int l = img.width(), t = img.height(), r = -1, b = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (inked(img.pixel(x, y), threshold)) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

inline int inkCount(const QImage& img, const QRect& area, int threshold = 160)
{
    int n = 0;
    const QRect a = area.intersected(img.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (inked(img.pixel(x, y), threshold))
                ++n;
    return n;
}

// Pixels of a colour (within a tolerance per channel).
inline int colourCount(const QImage& img, QColor c, int tolerance = 40)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            if (std::abs(qRed(px) - c.red()) <= tolerance && std::abs(qGreen(px) - c.green()) <= tolerance
                && std::abs(qBlue(px) - c.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// The vertical extent of the darkest column (a letter's stem), its ends placed by the coverage of
// their rows: a sub-pixel measure of where the ink starts and ends.
struct Stem {
    double top = 0, bottom = 0;
    double height() const { return bottom - top; }
};
inline Stem stemExtent(const QImage& img)
{
    auto dark = [&](int x, int y) { return (255 - qGray(img.pixel(x, y))) / 255.0; };
    int best = -1;
    double bestSum = 0;
    for (int x = 0; x < img.width(); ++x) {
        double s = 0;
        for (int y = 0; y < img.height(); ++y)
            s += dark(x, y);
        if (s > bestSum) {
            bestSum = s;
            best = x;
        }
    }
    Stem st;
    if (best < 0)
        return st;
    // a thin stem never covers its column wholly: coverage is relative to the darkest row
    double full = 0;
    for (int y = 0; y < img.height(); ++y)
        full = std::max(full, dark(best, y));
    auto cover = [&](int y) { return std::min(1.0, dark(best, y) / full); };
    int first = -1, last = -1;
    for (int y = 0; y < img.height(); ++y)
        if (cover(y) > 0.05) {
            if (first < 0)
                first = y;
            last = y;
        }
    st.top = first + 1 - cover(first);
    st.bottom = last + cover(last);
    return st;
}
