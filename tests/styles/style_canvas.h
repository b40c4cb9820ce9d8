#pragma once
// Shared set-up of the text, panel and caption tests: the service object (fonts), a fresh style
// manager, white canvases to probe, and the angle of a recorded transform.
#include "bitmap.h"
#include "i_base.h"
#include "i_style.h"
#include "style_test_util.h"
#include <QImage>
#include <QTransform>
#include <gtest/gtest.h>
#include <cmath>

class StyleCanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sm = freshStyleMan();
    }
    void TearDown() override { freeStyleMan(); }

    static TColor at(const QImage& img, int x, int y) { return pixelColour(img, x, y); }
    // The number of pixels in the box that differ from white.
    static int inked(const QImage& img, const QRect& box)
    {
        int n = 0;
        const QRect r = box & img.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += pixelColour(img, x, y) != clWhite;
        return n;
    }
    // The columns from the first to the last that hold a non-white pixel; empty when none.
    static QRect inkBox(const QImage& img)
    {
        QRect b;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (pixelColour(img, x, y) != clWhite) b |= QRect(x, y, 1, 1);
        return b;
    }
    static double angleOf(const QTransform& t) { return std::atan2(t.m12(), t.m11()); }

    TstyleMan* sm = nullptr;
};
