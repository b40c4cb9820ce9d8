#pragma once
// Semi-opaque drawing on a canvas: the area under a drawing is saved, the drawing made at full
// strength, and the saved pixels laid back over it (Tblend::PercentBlend), so the drawing shows
// at its opacity. That needs the canvas's own pixels: a raster painter on an unshared image,
// moved by whole pixels at most. On any other canvas (a picture, a recording device, a turned
// painter) the painter's opacity stands in; it gives the same pixels inside the saved area.
#include <QImage>
#include <QPoint>
#include <QRect>

class QPainter;

struct TsavedArea {
    QImage* image = nullptr;   // the canvas's pixels; null when the painter's opacity stands in
    QPoint offset;             // device = drawing units + offset
    QRect device;              // the saved area on the image (may be empty)
};

// The canvas's image and its offset when its pixels can be saved and blended back.
QImage* canvasPixels(QPainter* canvas, QPoint& offset);
// Saves the area (drawing units) of the canvas into store, cut to the image. saved.image stays null
// when the canvas has no pixels of its own; false only when the copy could not be made.
bool saveArea(QPainter* canvas, const QRect& area, QImage& store, TsavedArea& saved);
// Lays store back over the saved area at percent (the opacity of what is laid on top).
void restoreArea(const TsavedArea& saved, const QImage& store, double percent);
