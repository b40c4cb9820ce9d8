#pragma once
// The analogue clock at the left end of the map page's bottom strip: home's local time with
// the moon shaded to its phase in the dial's centre. The face is cached; each second only the
// hands are drawn over a copy of it.
#include "types.h"
#include <QImage>
#include <QWidget>

class TsunMap;

class Tanalogue : public QWidget {
public:
    explicit Tanalogue(QWidget* aowner);
    ~Tanalogue() override;

    TDateTime time() const { return ftime; }
    void setTime(TDateTime t);             // sets the hands and redraws them
    void redrawface();                     // face, then hands
    void setMap(TsunMap* value) { map = value; }

    TColor backcolour = -1;                // inner dial; -1: the page colour darkened
    TColor dialcolour = -1;                // outer ring; -1: navy lightened
    TColor redringcolour = 0x000080;       // ring outlines (maroon)

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void redrawHands();
    TsunMap* map = nullptr;
    TDateTime ftime = 0;
    double hour = 0, min = 0, r = 0;
    int sec = 0, cx = 0, cy = 0;
    QImage bm, facebm;
};
