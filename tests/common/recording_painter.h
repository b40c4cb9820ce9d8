#pragma once
// A paint device that records what a QPainter was asked to draw: each call with its geometry and
// the pen and brush in force, so renderer tests can check point lists, pen widths and call order
// without comparing pixels.
#include <QBrush>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTextItem>
#include <QTransform>
#include <memory>
#include <vector>

struct RecordedCall {
    enum Kind { Path, Polygon, Polyline, Lines, Rects, Ellipse, Points, Text, Image };
    Kind kind = Path;
    QPolygonF points;      // device coordinates (the painter's transform applied)
    QPainterPath path;     // for paths, in device coordinates
    QRectF rect;           // ellipse, image target or the bounding rect of rects
    QString text;
    QPen pen;
    QBrush brush;
    QTransform transform;  // the painter's transform at the call
    bool hasClip = false;
};

class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& s) override
    {
        if (s.state() & DirtyPen) pen = s.pen();
        if (s.state() & DirtyBrush) brush = s.brush();
        if (s.state() & DirtyTransform) transform = s.transform();
        if (s.state() & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) hasClip = s.isClipEnabled();
    }
    void drawPath(const QPainterPath& p) override
    {
        RecordedCall c = make(RecordedCall::Path);
        c.path = transform.map(p);
        c.rect = c.path.boundingRect();
        calls.push_back(c);
    }
    void drawPolygon(const QPointF* pts, int n, PolygonDrawMode mode) override
    {
        RecordedCall c = make(mode == PolylineMode ? RecordedCall::Polyline : RecordedCall::Polygon);
        for (int i = 0; i < n; ++i) c.points << transform.map(pts[i]);
        c.rect = c.points.boundingRect();
        calls.push_back(c);
    }
    void drawPolygon(const QPoint* pts, int n, PolygonDrawMode mode) override
    {
        std::vector<QPointF> f(pts, pts + n);
        drawPolygon(f.data(), n, mode);
    }
    void drawLines(const QLineF* lines, int n) override
    {
        RecordedCall c = make(RecordedCall::Lines);
        for (int i = 0; i < n; ++i) c.points << transform.map(lines[i].p1()) << transform.map(lines[i].p2());
        calls.push_back(c);
    }
    void drawLines(const QLine* lines, int n) override
    {
        for (int i = 0; i < n; ++i) {
            QLineF l(lines[i]);
            drawLines(&l, 1);
        }
    }
    void drawRects(const QRectF* rects, int n) override
    {
        RecordedCall c = make(RecordedCall::Rects);
        for (int i = 0; i < n; ++i) {
            const QPolygonF q = transform.map(QPolygonF(rects[i]));
            c.points << q;
            c.rect = c.rect.united(q.boundingRect());
        }
        calls.push_back(c);
    }
    void drawRects(const QRect* rects, int n) override
    {
        for (int i = 0; i < n; ++i) {
            QRectF r(rects[i]);
            drawRects(&r, 1);
        }
    }
    void drawEllipse(const QRectF& r) override
    {
        RecordedCall c = make(RecordedCall::Ellipse);
        c.rect = transform.mapRect(r);
        calls.push_back(c);
    }
    void drawEllipse(const QRect& r) override { drawEllipse(QRectF(r)); }
    void drawPoints(const QPointF* pts, int n) override
    {
        RecordedCall c = make(RecordedCall::Points);
        for (int i = 0; i < n; ++i) c.points << transform.map(pts[i]);
        calls.push_back(c);
    }
    void drawPoints(const QPoint* pts, int n) override
    {
        std::vector<QPointF> f(pts, pts + n);
        drawPoints(f.data(), n);
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        RecordedCall c = make(RecordedCall::Text);
        c.text = item.text();
        c.points << transform.map(p);
        // the text's box: its advance, from the ascent above the baseline to the descent below
        c.rect = transform.mapRect(QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
        calls.push_back(c);
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
    {
        RecordedCall c = make(RecordedCall::Image);
        c.rect = transform.mapRect(r);
        calls.push_back(c);
    }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        RecordedCall c = make(RecordedCall::Image);
        c.rect = transform.mapRect(r);
        calls.push_back(c);
    }
    void drawTiledPixmap(const QRectF& r, const QPixmap&, const QPointF&) override
    {
        RecordedCall c = make(RecordedCall::Image);
        c.rect = transform.mapRect(r);
        calls.push_back(c);
    }

    std::vector<RecordedCall> calls;
    QPen pen;
    QBrush brush;
    QTransform transform;
    bool hasClip = false;

private:
    RecordedCall make(RecordedCall::Kind k) const
    {
        RecordedCall c;
        c.kind = k;
        c.pen = pen;
        c.brush = brush;
        c.transform = transform;
        c.hasClip = hasClip;
        return c;
    }
};

// Draw on it with QPainter p(&device); read device.calls() afterwards.
class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(int width = 400, int height = 300, int dpi = 96) : w(width), h(height), fdpi(dpi) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    const std::vector<RecordedCall>& calls() const { return engine.calls; }
    void clear() { engine.calls.clear(); }
    // The calls of one kind, in order.
    std::vector<RecordedCall> callsOf(RecordedCall::Kind k) const
    {
        std::vector<RecordedCall> out;
        for (const auto& c : engine.calls)
            if (c.kind == k) out.push_back(c);
        return out;
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return w;
        case PdmHeight: return h;
        case PdmWidthMM: return w * 254 / (fdpi * 10);
        case PdmHeightMM: return h * 254 / (fdpi * 10);
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return fdpi;
        case PdmDepth: return 32;
        case PdmNumColors: return 0x7fffffff;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    int w, h, fdpi;
    mutable RecordingEngine engine;
};
