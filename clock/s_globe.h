#pragma once
// A small day/night globe seen from straight above home, set in a compass dial; the globe's
// rim is home's horizon, and the day's paths of the sun and the moon are drawn over it.
#include "types.h"
#include <QImage>
#include <QWidget>
#include <functional>

class QPainter;

class TglobeDial : public QWidget {
public:
    explicit TglobeDial(QWidget* aowner = nullptr);
    ~TglobeDial() override;

    void redraw();
    // One drawing step into the picture: 0 the globe, 1..15 the rim brightening, 16 the dial.
    void doStep(int width, int height, int step);
    // The final copy, clipped to the circle inside the box.
    void doStep(QPainter* canvas, int x, int y, int width, int height, int step);
    const QImage& picture() const { return bm; }

    double startx = 0, starty = 0, finishx = 0, finishy = 0;
    const QImage* mini = nullptr;          // the texture; not owned
    TColor backColour = -1;
    TColor moonfontcolour = 0x808080;
    TColor sunfontcolour = 0xFFFFFF;
    TColor dialcolour = -1;
    TColor lineColour = 0xFFFFFF;
    TColor redringcolour = 0x000080;
    TColor qiblahColour = 0x00FF00;
    std::function<void(bool left)> onMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage bm;
    double r = 0;
    double offsetlong = 0;
    double meccax = 0, meccay = 0;
};
