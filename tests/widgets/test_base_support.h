#pragma once
// Helpers of the toolkit tests: the service object at a chosen magnification, pixel probes and
// mouse actions on widgets (offscreen platform).
#include "i_Edit_base.h"
#include "i_base.h"

#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace wtest {

// The service object, at magnification m (restored to 1 by the fixture below).
inline Tos& services(double m = 1.0)
{
    if (!os)
        os = new Tos();
    os->setFontMagnification(m);
    return *os;
}

struct ToolkitTest : ::testing::Test {
    void SetUp() override { services(1.0); }
    void TearDown() override { services(1.0); }
};

// The widget as painted, and colours read from it.
inline QImage shot(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline TColor pixel(const QImage& img, int x, int y)
{
    return widgets::tcolour(QColor(img.pixel(x, y)));
}

inline bool near(TColor a, TColor b, int tolerance = 3)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// Pixels of the colour (within tolerance) inside the rectangle.
inline int count(const QImage& img, const QRect& r, TColor c, int tolerance = 8)
{
    int n = 0;
    const QRect box = r.intersected(img.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (near(pixel(img, x, y), c, tolerance))
                ++n;
    return n;
}

} // namespace wtest
