#pragma once
// Shared set-up of the edit, list and picker tests: one service object, colour probes on a
// widget's own painting, and a shown, active top-level window to hold the controls.
#include "i_base.h"
#include "bitmap.h"
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace fieldstest {

inline Tos& service()
{
    if (!os)
        os = new Tos();
    return *os;
}

// The colour a widget paints at (x, y), as a TColor.
inline TColor probe(QWidget* w, int x, int y)
{
    const QImage img = w->grab().toImage();
    return fromQRgb(img.pixel(x, y));
}

// A top-level window, shown and active, so focus and keys reach its children.
struct Window {
    QWidget w;
    explicit Window(int width = 400, int height = 300)
    {
        service();
        w.resize(width, height);
        w.setFocusPolicy(Qt::StrongFocus);
        w.show();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

} // namespace fieldstest
