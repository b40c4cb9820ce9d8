#include "i_trans.h"
#include "i_base.h"
#include "i_trig.h"

#include <QPainter>
#include <cmath>

Ttrans::Ttrans() = default;
Ttrans::~Ttrans() = default;

void Ttrans::move(QPainter* canvas, double dx, double dy, double sing, double cosg, double multiplyX,
                  double multiplyY)
{
    fcanvas = canvas;
    XformRec r;
    r.mode = canvas->worldMatrixEnabled() ? 2 : 1;
    r.form = canvas->worldTransform();
    a.push_back(r);
    canvas->setWorldMatrixEnabled(true);
    space = QTransform(cosg * multiplyX, sing * multiplyX, -sing * multiplyY, cosg * multiplyY, dx, dy);
    canvas->setWorldTransform(space, true);   // acts on the coordinates before the transform in force
    canvas->setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void Ttrans::move(QPainter* canvas, double dx, double dy, double sing, double cosg, double multiply)
{
    move(canvas, dx, dy, sing, cosg, multiply, multiply);
}

void Ttrans::move(QPainter* canvas, double dx, double dy, double sing, double cosg)
{
    move(canvas, dx, dy, sing, cosg, 1, 1);
}

void Ttrans::move(QPainter* canvas, double dx, double dy, double rotation)
{
    if (!trig)
        trig = new Ttrig();
    move(canvas, dx, dy, std::sin(rotation), std::cos(rotation), 1, 1);
}

bool Ttrans::clear()
{
    if (a.empty())
        return false;
    const XformRec r = a.back();
    a.pop_back();
    if (fcanvas) {
        fcanvas->setWorldTransform(r.form);
        fcanvas->setWorldMatrixEnabled(r.mode == 2);
    }
    return true;
}

namespace {

// The painter's clip in device coordinates (a painter's own clip accessors answer in drawing units).
Ttrans::dcRec saveState(QPainter* canvas)
{
    Ttrans::dcRec r;
    r.canvas = canvas;
    r.clipped = canvas->hasClipping();
    if (r.clipped)
        r.clip = canvas->worldTransform().map(canvas->clipPath());
    return r;
}

}  // namespace

void Ttrans::saveclip(QPainter* canvas) { dcr.push_back(saveState(canvas)); }

void Ttrans::clip(QPainter* canvas, int x1, int y1, int x2, int y2)
{
    saveclip(canvas);
    canvas->setClipRect(QRect(x1, y1, x2 - x1, y2 - y1), Qt::IntersectClip);
}

bool Ttrans::clipToPath(QPainter* canvas, const QPainterPath& path)
{
    if (path.isEmpty())
        return false;
    saveclip(canvas);
    canvas->setClipPath(path, Qt::IntersectClip);
    return true;
}

void Ttrans::unclip()
{
    if (dcr.empty())
        return;
    const dcRec r = dcr.back();
    dcr.pop_back();
    QPainter* p = r.canvas;
    if (!p || !p->isActive())
        return;
    if (!r.clipped) {
        p->setClipping(false);
        return;
    }
    const QTransform t = p->worldTransform();
    p->setWorldTransform(QTransform());
    p->setClipPath(r.clip, Qt::ReplaceClip);
    p->setWorldTransform(t);
}
