/*
 * Finds the pixel image behind a painter, then saves and restores a rectangle of it so that a
 * drawing made at full strength can be blended back toward the pixels that were there before.
 * canvasPixels decides whether the canvas qualifies and supplies its whole-pixel offset. saveArea
 * fills a TsavedArea and a copied store. restoreArea passes both to the style manager's
 * PercentBlend. Callers run saveArea, then draw, then restoreArea with the same pair.
 */
#include "i_style_area.h"
#include "bitmap.h"
#include "i_blend.h"
#include "i_style.h"
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <cmath>

QImage* canvasPixels(QPainter* canvas, QPoint& offset)
{
    if (!canvas || !canvas->isActive() || !canvas->paintEngine() ||
        canvas->paintEngine()->type() != QPaintEngine::Raster)
        return nullptr;
    QImage* img = painterImage(*canvas);
    // A shared image would be copied by the first write, away from the buffer the painter holds.
    if (!img || img->isNull() || !img->isDetached() || bitmapBits(*img) < 24)
        return nullptr;
    const QTransform t = canvas->deviceTransform();
    // Only a pure translation by whole pixels maps drawing units straight onto image pixels: dx
    // 3.5 is refused, while dx 3 gives an offset of 3.
    if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()))
        return nullptr;
    offset = QPoint(int(t.dx()), int(t.dy()));
    return img;
}

bool saveArea(QPainter* canvas, const QRect& area, QImage& store, TsavedArea& saved)
{
    saved = TsavedArea();
    QPoint offset;
    QImage* img = canvasPixels(canvas, offset);
    // Success with saved.image left null tells the caller to use painter opacity instead.
    if (!img)
        return true;
    saved.image = img;
    saved.offset = offset;
    // Pixels beyond the canvas never change: a tip far away costs no memory.
    saved.device = area.translated(offset) & img->rect();
    if (saved.device.isEmpty())
        return true;
    store = img->copy(saved.device);
    if (store.isNull()) {
        saved = TsavedArea();
        return false;
    }
    return true;
}

void restoreArea(const TsavedArea& saved, const QImage& store, double percent)
{
    if (!saved.image || saved.device.isEmpty() || store.isNull())
        return;
    ensureStyleMan()->blend->PercentBlend(*saved.image, store, saved.device.left(), saved.device.top(),
                                          saved.device.width(), saved.device.height(), percent);
}
