#include "i_view.h"
#include "i_base.h"
#include "i_date.h"
#include "i_units.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kMinScale = 0.1;

double screenPpmm()
{
    const double p = os ? os->screenPPMM() : 0;
    return p > 0 && std::isfinite(p) ? p : 96.0 / 25.4;
}

// Turns (x, y) about (cx, cy) by `radians`, clockwise seen with y up, keeping the distance.
void turnAbout(double cx, double cy, double radians, double& x, double& y)
{
    const double dx = x - cx, dy = y - cy;
    const double r = std::hypot(dx, dy);
    const double theta = std::atan2(dx, dy);   // bearing: clockwise from +y
    x = cx + r * std::sin(theta + radians);
    y = cy + r * std::cos(theta + radians);
}

} // namespace

Tview::Tview()
{
    fppmm = screenPpmm();
    fIsScreen = true;
    setScale(10000);
    units = ::units;
}

Tview::~Tview()
{
    clear();
}

void Tview::clear()
{
    views.clear();
    xyValues.clear();
    extent = boxrec{};
    fLongTime.reset();
}

void Tview::setScale(double x)
{
    if (std::isnan(x) || std::isinf(x)) {
        qCInfo(lcFoundation) << "view: a scale of" << x << "was refused";
        return;
    }
    fscale = x < kMinScale ? kMinScale : x;
    if (neatScale)
        fscale = Tunits::NeatScale(fscale);
    fmp = fscale / (fppmm * 1000);
    mpy = 0;
    if (onScale) {
        recordView();
        onScale(this);
    }
}

void Tview::setMp(double x)
{
    fmp = x;
    setScale(x * 1000 * fppmm);
}

void Tview::setPpmm(double x)
{
    // Every metres-per-pixel figure divides by it: no size is taken for no size.
    if (!(x > 0) || std::isinf(x)) {
        qCInfo(lcFoundation) << "view: pixels per millimetre of" << x << "taken as the screen's";
        x = screenPpmm();
    }
    fppmm = x;
    fIsScreen = x == screenPpmm();
    setScale(fscale);
}

TlongTime* Tview::LongTime()
{
    if (!fLongTime)
        fLongTime = std::make_unique<TlongTime>();
    return fLongTime.get();
}

double Tview::leftx() const { return centrex - width() / 2.0 * fmp; }
double Tview::rightx() const { return centrex + width() / 2.0 * fmp; }
double Tview::topy() const { return centrey + height() / 2.0 * mpyOrMp(); }
double Tview::bottomy() const { return centrey - height() / 2.0 * mpyOrMp(); }

void Tview::rotateXY(double& x, double& y) const
{
    if (rotation != 0)
        turnAbout(centrex, centrey, -rotation * kDegToRad, x, y);
}

void Tview::worldXY(double& x, double& y, double xi, double yi) const
{
    x = leftx() + (xi - box.left()) * fmp;
    y = topy() - (yi - box.top()) * mpyOrMp();
    rotateXY(x, y);
}

void Tview::screenXYd(double x, double y, double& xd, double& yd) const
{
    if (rotation != 0)
        turnAbout(centrex, centrey, rotation * kDegToRad, x, y);
    const double my = mpyOrMp();
    xd = fmp != 0 ? (x - leftx()) / fmp + box.left() : box.left();
    yd = my != 0 ? (topy() - y) / my + box.top() : box.top();
}

void Tview::screenXYd(const Txyvalues& world, Txyvalues& screen) const
{
    screen.resize(world.size());
    for (size_t i = 0; i < world.size(); ++i)
        screenXYd(world[i].x, world[i].y, screen[i].x, screen[i].y);
}

void Tview::screenXY(double x, double y, int& xi, int& yi) const
{
    double xd = 0, yd = 0;
    screenXYd(x, y, xd, yd);
    xi = roundEven(xd);
    yi = roundEven(yd);
}

bool Tview::screenXY(const TpolyXyValues& xy, int& xi, int& yi) const
{
    if (xy.empty() || xy.front().empty())
        return false;
    screenXY(xy.front().front().x, xy.front().front().y, xi, yi);
    return true;
}

// Edges of r outside the box move to the box's edges (the box's right and bottom exclusive).
void Tview::clipToBox(QRect& r) const
{
    const int right = box.left() + box.width(), bottom = box.top() + box.height();
    int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
    if (l < box.left()) l = box.left();
    if (t < box.top()) t = box.top();
    if (rr > right) rr = right;
    if (b > bottom) b = bottom;
    r.setCoords(l, t, rr, b);
}

namespace {

void growBox(QRect& r, const QPoint& p, bool first)
{
    if (first) {
        r.setCoords(p.x(), p.y(), p.x(), p.y());
        return;
    }
    r.setCoords(std::min(r.left(), p.x()), std::min(r.top(), p.y()), std::max(r.right(), p.x()),
                std::max(r.bottom(), p.y()));
}

} // namespace

bool Tview::screenXY(const Txyvalues& xy, Tpoints& a)
{
    a.clear();
    a.reserve(xy.size());
    for (const xyrec& w : xy) {
        QPoint p;
        screenXY(w.x, w.y, p.rx(), p.ry());
        if (!a.empty() && a.back() == p)
            continue;
        growBox(xyBox, p, a.empty());
        a.push_back(p);
    }
    if (!a.empty())
        clipToBox(xyBox);
    return a.size() > 1;
}

bool Tview::screenXY(const TpolyXyValues& xy, Tpoints& a, TiList& polys)
{
    a.clear();
    polys.clear();
    size_t total = 0;
    for (const Txyvalues& part : xy)
        total += part.size();
    a.reserve(total);
    polys.reserve(xy.size());
    bool any = false;
    for (const Txyvalues& part : xy) {
        const size_t start = a.size();
        for (const xyrec& w : part) {
            QPoint p;
            screenXY(w.x, w.y, p.rx(), p.ry());
            if (!a.empty() && a.back() == p)
                continue;
            growBox(xyBox, p, !any);
            any = true;
            a.push_back(p);
        }
        const size_t kept = a.size() - start;
        // A part that collapsed to fewer than 4 pixels is too small to draw.
        if (kept < 4 && kept < part.size())
            a.resize(start);
        else
            polys.push_back(static_cast<std::int32_t>(kept));
    }
    if (any)
        clipToBox(xyBox);
    return !polys.empty();
}

bool Tview::InView(double x, double y, int marginPx) const
{
    int xi = 0, yi = 0;
    screenXY(x, y, xi, yi);
    return xi >= box.left() - marginPx && yi >= box.top() - marginPx
           && xi < box.left() + box.width() + marginPx && yi < box.top() + box.height() + marginPx;
}

bool Tview::needsClip(double x1, double y1, double x2, double y2, int marginPx) const
{
    if (rotation == 0) {
        const double c = marginPx * fmp;
        return !(x1 >= leftx() - c && y1 >= bottomy() - c && x2 <= rightx() + c && y2 <= topy() + c);
    }
    return !(InView(x1, y1, marginPx) && InView(x1, y2, marginPx) && InView(x2, y2, marginPx)
             && InView(x2, y1, marginPx));
}

namespace {

struct Span {
    double x1, y1, x2, y2;
    void add(double x, double y)
    {
        x1 = std::min(x1, x);
        x2 = std::max(x2, x);
        y1 = std::min(y1, y);
        y2 = std::max(y2, y);
    }
};

} // namespace

void Tview::bounds(double& x1, double& y1, double& x2, double& y2) const
{
    if (rotation == 0) {
        x1 = leftx();
        y1 = bottomy();
        x2 = rightx();
        y2 = topy();
        return;
    }
    const int l = box.left(), t = box.top(), r = l + box.width(), b = t + box.height();
    const QPoint corners[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
    Span s{0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        double x = 0, y = 0;
        worldXY(x, y, corners[i].x(), corners[i].y());
        if (i == 0)
            s = Span{x, y, x, y};
        else
            s.add(x, y);
    }
    x1 = s.x1;
    y1 = s.y1;
    x2 = s.x2;
    y2 = s.y2;
}

void Tview::RotatedExtent(double& x1, double& y1, double& x2, double& y2) const
{
    Span s{centrex, centrey, centrex, centrey};
    const double xs[2] = {leftx(), rightx()}, ys[2] = {topy(), bottomy()};
    for (double cx : xs)
        for (double cy : ys) {
            double x = cx, y = cy;
            rotateXY(x, y);
            s.add(x, y);
        }
    x1 = s.x1;
    y1 = s.y1;
    x2 = s.x2;
    y2 = s.y2;
}

namespace {

// The larger of the two spans per pixel; axes of no pixels are left out, 0 when both are.
double fitRatio(double w, double h, int boxw, int boxh)
{
    double r = 0;
    if (boxh > 0) r = h / boxh;
    if (boxw > 0) r = std::max(r, w / boxw);
    return r;
}

} // namespace

void Tview::ZoomToExtent()
{
    if (!(extent.right > extent.left && extent.top > extent.bottom))
        return;
    const double r = fitRatio(extent.right - extent.left, extent.top - extent.bottom, width(), height());
    if (r <= 0) {
        qCInfo(lcFoundation) << "view: no zoom to the extent in a box of no size";
        return;
    }
    centrex = (extent.left + extent.right) / 2;
    centrey = (extent.top + extent.bottom) / 2;
    rotation = 0;
    setMp(r);
}

void Tview::ZoomToExtentPlus()
{
    if (!(extent.right > extent.left && extent.top > extent.bottom))
        return;
    double w = extent.right - extent.left, h = extent.top - extent.bottom;
    if (rotation != 0) {
        const double g = std::hypot(w, h);
        const double a = std::atan2(w, h);
        const double rot = rotation * kDegToRad;
        const double bearings[4] = {a, std::numbers::pi - a, std::numbers::pi + a, -a};
        Span s{0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            const double x = g / 2 * std::sin(bearings[i] + rot), y = g / 2 * std::cos(bearings[i] + rot);
            if (i == 0)
                s = Span{x, y, x, y};
            else
                s.add(x, y);
        }
        w = s.x2 - s.x1;
        h = s.y2 - s.y1;
    }
    const double r = fitRatio(w, h, width(), height());
    if (r <= 0) {
        qCInfo(lcFoundation) << "view: no zoom to the extent in a box of no size";
        return;
    }
    centrex = (extent.left + extent.right) / 2;
    centrey = (extent.top + extent.bottom) / 2;
    setScale(Tunits::NeatScale(r * fppmm * 1000));
}

void Tview::recordView()
{
    if (!recordViews)
        return;
    if (!views.empty()) {
        const xyzrec& last = views.back();
        if (last.x == centrex && last.y == centrey && last.z == fmp)
            return;
    }
    views.push_back(xyzrec{centrex, centrey, fmp});
}

void Tview::GoToPriorView()
{
    if (!recordViews || views.size() < 2)
        return;
    const xyzrec prior = views[views.size() - 2];
    centrex = prior.x;
    centrey = prior.y;
    views.resize(views.size() - 2);
    setMp(prior.z);
}

void Tview::saveView(ViewRec& v) const
{
    v.centrex = centrex;
    v.centrey = centrey;
    v.rotation = rotation;
    v.scale = fscale;
    v.ppmm = fppmm;
    v.box = box;
}

void Tview::restoreView(const ViewRec& v)
{
    centrex = v.centrex;
    centrey = v.centrey;
    rotation = v.rotation;
    setPpmm(v.ppmm);
    box = v.box;
    setScale(v.scale);
}

void Tview::assign(const Tview& source)
{
    if (&source == this)
        return;
    canvas = source.canvas;
    fppmm = source.fppmm != 0 ? source.fppmm : screenPpmm();
    fIsScreen = fppmm == screenPpmm();
    fmp = source.fmp != 0 ? source.fmp : source.fscale / (fppmm * 1000);
    fscale = source.fscale != 0 ? source.fscale : fmp * 1000 * fppmm;
    centrex = source.centrex;
    centrey = source.centrey;
    box = source.box;
    rotation = source.rotation;
    crop = source.crop;
    tag = source.tag;
    mpy = source.mpy;
    extent = source.extent;
    xyValues = source.xyValues;
    if (source.fLongTime)
        LongTime()->assign(source.fLongTime.get());
    else
        fLongTime.reset();
}
