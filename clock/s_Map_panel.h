#pragma once
// The panel of astronomical figures in the middle of the map page's bottom strip: UTC and
// Julian date, home and its position, sun and moon bearings, elevations, rise and set times,
// the moon's phase, and the distances to the sun and the moon with their rates.
#include "types.h"
#include <QImage>
#include <QString>
#include <QWidget>

class TsunMap;

class Tsplash : public QWidget {
public:
    explicit Tsplash(QWidget* aowner);
    ~Tsplash() override;

    void redraw();
    QString url() const { return furl; }
    void setUrl(const QString& value);
    void setMap(TsunMap* value) { map = value; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TsunMap* map = nullptr;
    QImage bm;
    QString furl;
    int lastday = 0, lastx = 0;
    bool moonUp = false;
    TDateTime moondt = 0;
    double lat = 0, flong = 0;
    double sunriseTime = 0, sunsetTime = 0;
};
