#pragma once
// The sky page: the sky renderer's picture at the page's full size, redrawn every fifth second,
// with a selector for the direction of view behind the bearing line in the bottom right corner.
// In screen-saver and wall modes a left click closes the program, another button shows the
// set-up window, and with "quit on move" a mouse move of more than 4 pixels ends it.
#include "i_Edit_base.h"
#include "types.h"

#include <QImage>
#include <QPointer>
#include <memory>

class QObject;
class Tsky;

namespace widgets {
class TcomboBox;
}

class TskyView : public widgets::TCustomControl {
public:
    explicit TskyView(QWidget* aowner);
    ~TskyView() override;

    // Draws the sky into bm and shows it.
    void redraw();
    // The per-second step of the main timer: a redraw on the seconds of the clock divisible by 5.
    void dosecond(QObject* sender);
    // The same step for a given second of the minute.
    void dosecondAt(int second);
    // The view bearing (degrees) of an orientation id: -2 the moon's bearing now, -1 the sun's,
    // anything else the id itself.
    static double viewBearing(int id);
    // The orientations in the selector's order (also the set-up's): centred on the sun, on the
    // moon, then the eight compass points from north clockwise.
    static constexpr int orientations[10] = {-1, -2, 0, 45, 90, 135, 180, 225, 270, 315};

    QImage bm;                              // the finished picture, the size of the page; null while hidden
    widgets::TcomboBox* skyBox = nullptr;   // the orientation selector; hidden except while choosing
    int lastx = 0;                          // x of the last move in saver and wall modes; 0 = none yet
    widgets::TNotifyEvent onQuit;           // declared; nothing sets or calls it
    std::unique_ptr<Tsky> sky;              // the renderer
    QPointer<QWidget> setupwin;             // shown by a right click in saver and wall modes; not owned

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void drawPicture();   // the sky into bm, at the page's size
    void skyBoxClick(QObject* sender);
};
