#include "s_MouseHint.h"

#include "i_Font.h"
#include "i_base.h"
#include "s_base.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

TMouseHint* MouseHint = nullptr;

namespace {

const QColor bubbleColour(255, 255, 220);   // light yellow
const QColor outlineColour(128, 128, 128);  // grey
const QColor textColour(1, 0, 0);           // colour 1: almost black, so it stays opaque
constexpr int pointerDrop = 10;             // the body hangs this far below the top, and ends this far from the right

} // namespace

TMouseHint::TMouseHint(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("MouseHint"));
    // Shown under the pointer without taking the keyboard from the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(208, 148);
    FormCreate();
}

TMouseHint::~TMouseHint()
{
    if (MouseHint == this)
        MouseHint = nullptr;
}

void TMouseHint::FormCreate()
{
    bm = QImage(300, 200, QImage::Format_RGB32);
    bm.fill(bubbleColour);
    list.clear();
}

void TMouseHint::setTimestr(const QString& value)
{
    ftime = value;
    if (bm.isNull())
        return;

    // The interface font at 70 percent of the map's label size.
    const int percent = sunBase ? sunBase->mapFontPercent : 100;
    const int size = os ? std::max(1, os->fontsize(percent / 10.0 * 0.7)) : 7;
    const int L = roundEven(size * 1.4);
    const auto gp = [](int pixels) { return os ? os->gp(pixels) : pixels; };

    QPainter p(&bm);
    p.setFont(makeFont(os ? os->fontname() : QString(), size));
    p.fillRect(bm.rect(), bubbleColour);

    QString rest = value;
    const QString time = Tos::GetnextEx(rest, QLatin1Char(','));
    list = QStringList{sunBase ? sunBase->place() : QString(), time, rest};

    int y = gp(3);
    int W = 0;
    p.setPen(textColour);
    for (int i = 0; i < list.size(); ++i) {
        if (fontMan)
            fontMan->TopTextOut(&p, gp(3), y, list[i]);
        y += i == 0 ? roundEven(1.2 * L) : L;
        W = std::max(W, p.fontMetrics().horizontalAdvance(list[i]));
    }
    W += gp(6);
    y += gp(2);

    // The outline; the top edge stays open near the right corner, where the pointer joins.
    p.setPen(outlineColour);
    p.drawPolyline(QPolygon({QPoint(W - 1, 1), QPoint(W - 1, y - 1), QPoint(0, y - 1), QPoint(0, 0),
                             QPoint(W - pointerDrop, 0)}));
    p.end();

    resize(W + pointerDrop, y + pointerDrop);
    updateShape();
    update();
}

void TMouseHint::paintBubble(QPainter& p) const
{
    const int w = width(), h = height();
    p.fillRect(rect(), Qt::black);
    p.setPen(outlineColour);
    p.setBrush(bubbleColour);
    p.drawPolygon(QPolygon({QPoint(w, 0), QPoint(w - pointerDrop, pointerDrop), QPoint(w - 21, pointerDrop)}));
    if (!bm.isNull() && w > pointerDrop && h > pointerDrop)
        p.drawImage(QPoint(0, pointerDrop), bm, QRect(0, 0, w - pointerDrop, h - pointerDrop));
}

QImage TMouseHint::picture() const
{
    QImage img(size(), QImage::Format_RGB32);
    if (img.isNull())
        return img;
    QPainter p(&img);
    paintBubble(p);
    return img;
}

void TMouseHint::updateShape()
{
    // Black is see-through: the window keeps only the bubble's pixels.
    const QImage img = picture();
    if (img.isNull())
        return;
    setMask(QBitmap::fromImage(img.createMaskFromColor(qRgb(0, 0, 0), Qt::MaskInColor)));
}

void TMouseHint::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBubble(p);
}

void TMouseHint::resizeEvent(QResizeEvent*)
{
    updateShape();
}

void TMouseHint::mouseMoveEvent(QMouseEvent*)
{
    // The bubble never stays under the pointer.
    hide();
}

void TMouseHint::keyPressEvent(QKeyEvent* event)
{
    if (onKeyDown)
        onKeyDown(event);
    else
        QWidget::keyPressEvent(event);
}
