#pragma once
// Where world coordinates (metres, y up) land on the pixels of a box: centre, scale, rotation
// and the device's pixels per millimetre, with an optional history of views.
#include "types.h"

#include <QRect>
#include <QString>
#include <Qt>
#include <functional>
#include <memory>

class QImage;
class QPainter;
class QWidget;
class TlongTime;
class Tunits;

using Txyzvalues = std::vector<xyzrec>;

struct ViewRec {
    double centrex = 0, centrey = 0, rotation = 0, scale = 0, ppmm = 0;
    QRect box;
};

class Tview {
public:
    Tview();
    ~Tview();
    Tview(const Tview&) = delete;
    Tview& operator=(const Tview&) = delete;

    std::function<void(Tview* sender)> onScale;   // after every change of scale
    qintptr tag = 0;
    double centrex = 0, centrey = 0;
    double rotation = 0;   // degrees, the view turned about the centre; 0 = north up
    double mpy = 0;        // vertical metres per pixel when not 0; reset by every change of scale
    bool neatScale = false;
    // Pixels: right and bottom of the view are left + width and top + height (exclusive).
    QRect box;
    QRect* crop = nullptr;
    QPainter* canvas = nullptr;
    Tunits* units = nullptr;
    Tunits* units2 = nullptr;
    double centreLong = 0, centreLat = 0, worldx = 0, worldy = 0, lon = 0, lat = 0;
    boxrec extent;         // the data's world extent, top > bottom
    Txyvalues xyValues;
    int downx = 0, downy = 0, cursorx = 0, cursory = 0;
    int snapPixels = 3;
    int cursor = 0, tool = 0;
    Qt::KeyboardModifiers shiftState;
    Qt::MouseButton button = Qt::NoButton;
    // The extreme pixels of the last polyline converted (corners inclusive), clipped to box.
    QRect xyBox;
    QImage* bm = nullptr;
    bool recordViews = false;
    QString coordstr, shortCoordStr, latlongstr, coordstr2, projection;
    QWidget* win = nullptr;

    double ppmm() const { return fppmm; }
    void setPpmm(double x);
    double mp() const { return fmp; }
    void setMp(double x);
    double scale() const { return fscale; }
    void setScale(double x);
    TlongTime* LongTime();
    int width() const { return box.width(); }
    int height() const { return box.height(); }
    bool isScreen() const { return fIsScreen; }
    const Txyzvalues& history() const { return views; }

    void clear();

    double leftx() const;
    double rightx() const;
    double topy() const;
    double bottomy() const;

    void rotateXY(double& x, double& y) const;
    void worldXY(double& x, double& y, double xi, double yi) const;
    void screenXYd(double x, double y, double& xd, double& yd) const;
    void screenXYd(const Txyvalues& world, Txyvalues& screen) const;
    void screenXY(double x, double y, int& xi, int& yi) const;
    bool screenXY(const TpolyXyValues& xy, int& xi, int& yi) const;
    bool screenXY(const Txyvalues& xy, Tpoints& a);
    bool screenXY(const TpolyXyValues& xy, Tpoints& a, TiList& polys);

    bool InView(double x, double y, int marginPx) const;
    bool needsClip(double x1, double y1, double x2, double y2, int marginPx) const;
    void bounds(double& x1, double& y1, double& x2, double& y2) const;
    void RotatedExtent(double& x1, double& y1, double& x2, double& y2) const;

    void ZoomToExtent();
    void ZoomToExtentPlus();

    void recordView();
    void GoToPriorView();

    void saveView(ViewRec& v) const;
    void restoreView(const ViewRec& v);
    void assign(const Tview& source);

private:
    Txyzvalues views;   // x, y = centre, z = mp of each recorded view
    std::unique_ptr<TlongTime> fLongTime;
    double fscale = 0;
    double fmp = 0;
    double fppmm = 0;
    bool fIsScreen = false;

    double mpyOrMp() const { return mpy != 0 ? mpy : fmp; }
    void clipToBox(QRect& r) const;
};
