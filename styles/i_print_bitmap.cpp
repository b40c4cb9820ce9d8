// The printing service's page bitmaps and pictures: sized within a memory cap, printed over the
// paper, saved as BMP or PDF, shown in the viewer.
#include "bmpcodec.h"
#include "i_base.h"
#include "i_pdf.h"
#include "i_print.h"
#include "styleslog.h"
#include "types.h"
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace {

// 300 dpi in dots per millimetre: page bitmaps are never finer.
constexpr double maxBitmapDpmm = 300 / 25.4;

// A 24-bit white bitmap; null when it cannot be had.
QImage whiteBitmap(int w, int h)
{
    if (w <= 0 || h <= 0)
        return {};
    QImage im(w, h, QImage::Format_RGB888);
    if (!im.isNull())
        im.fill(Qt::white);
    return im;
}

}  // namespace

double TPrint::bitmapdpmm(double dotsPermm, qint64 cap, double widthmm, double heightmm)
{
    if (!(widthmm > 0) || !(heightmm > 0) || !(dotsPermm > 0) || cap <= 0)
        return 0;
    double d = std::min(dotsPermm, maxBitmapDpmm);
    const double bytes = double(roundEven(widthmm * d)) * double(roundEven(heightmm * d)) * 3;
    if (bytes > double(cap))
        d = std::sqrt(double(cap) / (heightmm * widthmm * 3));
    return d;
}

void TPrint::endBitmapCanvas()
{
    if (bmcanvas) {
        bmcanvas->end();
        bmcanvas.reset();
    }
}

QPainter* TPrint::StartBM() { return StartBM(paperWidth(), paperHeight()); }

QPainter* TPrint::StartBM(double widthmm, double heightmm)
{
    endBitmapCanvas();
    const double d = bitmapdpmm(fdotsPerMM, maxBMsize, widthmm, heightmm);
    QImage im = d > 0 ? whiteBitmap(roundEven(widthmm * d), roundEven(heightmm * d)) : QImage();
    if (im.isNull()) {
        qCWarning(lcStyles) << "no page bitmap of" << widthmm << "x" << heightmm << "mm within" << maxBMsize << "bytes";
        return nullptr;
    }
    pbm = std::move(im);
    bmcanvas = std::make_unique<QPainter>(&pbm);
    bmcanvas->setBrush(Qt::white);
    if (debug) {
        bmcanvas->setPen(Qt::black);
        bmcanvas->setBrush(Qt::NoBrush);
        bmcanvas->drawRect(0, 0, pbm.width() - 1, pbm.height() - 1);
        bmcanvas->setBrush(Qt::white);
    }
    fprintdpmm = d;
    return bmcanvas.get();
}

QImage TPrint::PageBitmap(double dpmm)
{
    if (!(dpmm > 0))
        return {};
    QImage im = whiteBitmap(roundEven(paperWidth() * dpmm), roundEven(paperHeight() * dpmm));
    if (im.isNull())
        qCWarning(lcStyles) << "no page bitmap at" << dpmm << "dots per mm";
    else
        fprintdpmm = dpmm;
    return im;
}

void TPrint::PrintBitmap(const QRect& DestRect, const QImage& bitmap)
{
    if (!fcanvas || bitmap.isNull()) {
        qCWarning(lcStyles) << "bitmap not printed:" << (fcanvas ? "it is empty" : "no page is open");
        return;
    }
    fcanvas->drawImage(DestRect, bitmap);
}

void TPrint::PrintPageBitmap(const QImage& bitmap) { PrintPageBitmap(bitmap, paperWidth(), paperHeight()); }

// The open page's canvases measure from the paper's edge, so the bitmap starts at the corner and
// spans the size in the canvas's own units.
void TPrint::PrintPageBitmap(const QImage& bitmap, double widthmm, double heightmm)
{
    PrintBitmap(QRect(0, 0, roundEven(widthmm * fjobdpmm), roundEven(heightmm * fjobdpmm)), bitmap);
}

bool TPrint::PrintBM()
{
    if (debug) {
        displayBM();
        return true;
    }
    if (aborted)
        return false;
    endBitmapCanvas();
    if (pbm.isNull() || !(fprintdpmm > 0)) {
        qCWarning(lcStyles) << "no page bitmap to print";
        return false;
    }
    if (!startEX(fprintdpmm))
        return false;
    PrintPageBitmap(pbm);
    return finish();
}

void TPrint::displayBM()
{
    endBitmapCanvas();
    if (!os || pbm.isNull())
        return;
    const QString name = os->tempfiledir() + QStringLiteral("print.bmp");
    if (!writeBmpFile(name, pbm)) {
        qCWarning(lcStyles) << "the page bitmap could not be saved as" << name;
        return;
    }
    os->ViewFile(name);
}

bool TPrint::PrintBMtoFile(const QString& filename)
{
    endBitmapCanvas();
    const int type = os ? os->getFileType(filename) : 0;
    if (type != 3 && type != 33) {
        qCWarning(lcStyles) << "the page bitmap is written only as BMP or PDF, not as" << filename;
        return false;
    }
    if (pbm.isNull() || !(fprintdpmm > 0)) {
        qCWarning(lcStyles) << "no page bitmap to write to" << filename;
        return false;
    }
    if (type == 3) {
        if (!writeBmpFile(filename, pbm)) {
            qCWarning(lcStyles) << "the page bitmap could not be written to" << filename;
            return false;
        }
        return true;
    }
    TPDF pdf;
    return pdf.BMtoPDF(pbm, pbm.width() / fprintdpmm, filename);
}

void TPrint::printEMF(const QPicture& emf) { printEMF(emf, 0, 0); }

// The picture's frame is stretched over the paper, in device pixels from the paper's edge.
void TPrint::printEMF(const QPicture& emf, double dxmm, double dymm)
{
    QPainter* c = start();
    if (!c)
        return;
    const QRect frame = emf.boundingRect();
    const QRect dest(roundEven(dxmm * fdotsPerMM), roundEven(dymm * fdotsPerMM), roundEven(paperWidth() * fdotsPerMM),
                     roundEven(paperHeight() * fdotsPerMM));
    if (frame.width() > 0 && frame.height() > 0) {
        c->save();
        c->translate(dest.topLeft());
        c->scale(double(dest.width()) / frame.width(), double(dest.height()) / frame.height());
        c->translate(-frame.topLeft());
        // Qt plays a picture scaled by the device's resolution over the picture's own; the frame
        // already says how large it is to be.
        const int devX = c->device()->logicalDpiX(), devY = c->device()->logicalDpiY();
        if (devX > 0 && devY > 0)
            c->scale(double(emf.logicalDpiX()) / devX, double(emf.logicalDpiY()) / devY);
        c->drawPicture(0, 0, emf);
        c->restore();
    } else {
        qCWarning(lcStyles) << "an empty picture was printed as a blank page";
    }
    finish();
}
