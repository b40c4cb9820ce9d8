#include "s_credit.h"

#include "i_Font.h"
#include "i_base.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cstring>

QString defaultSiteUrl()
{
    return QStringLiteral("https://www.tolvern.example/");
}

bool isClockName(const QString& productName)
{
    return productName.isEmpty() || productName.compare(QLatin1String("Quorvel"), Qt::CaseInsensitive) == 0;
}

bool isDefaultProduct(const QString& productName)
{
    return isClockName(productName) || productName == shownProductName(QString());
}

QString shownProductName(const QString& productName)
{
    if (isClockName(productName))
        return QStringLiteral("Tolvern Brivane 7");
    return productName;
}

QString creditAddress(const QString& url)
{
    return url.left(4 * maxCreditAddress).trimmed().left(maxCreditAddress);
}

QString creditLine(const QString& productName, const QString& url)
{
    const QString name = shownProductName(productName);
    const QString address = creditAddress(url);
    if (address.isEmpty())
        return name;
    return name + QStringLiteral(" - ") + address;
}

namespace {

// The credit line as last drawn: the pixels of its box before and after, and what placed it.
struct CreditDrawn {
    QString text;
    QString font;   // the font's description: a QFont kept in a static would outlive the application
    QPoint at;
    QRect box;
    QImage before, after;
};

bool samePixels(const QImage& bm, const QRect& box, const QImage& part)
{
    if (part.size() != box.size() || part.format() != bm.format()) return false;
    const size_t bytes = size_t(box.width()) * size_t(bm.depth() / 8);
    for (int y = 0; y < box.height(); ++y)
        if (std::memcmp(bm.constScanLine(box.top() + y) + size_t(box.left()) * (bm.depth() / 8), part.constScanLine(y),
                        bytes) != 0)
            return false;
    return true;
}

} // namespace

void drawCreditLine(QImage& bm0, const QRect& freeArea, const QString& whole)
{
    if (bm0.isNull() || whole.isEmpty() || !os || !fontMan)
        return;
    const QRect area = freeArea.isValid() ? freeArea & bm0.rect() : bm0.rect();
    if (area.isEmpty())
        return;
    QPainter p(&bm0);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(makeFont(os->fontname(), std::max(6, os->fontsize(9.0))));
    p.setPen(QColor(255, 255, 255));
    const int h = roundEven(fontMan->VisualFontHeight(&p));
    // a capital's height clear of the edges leaves room for descenders and the outline
    const int margin = std::max(6, h);
    const QPoint at(area.right() + 1 - margin, area.bottom() + 1 - margin - h);
    // Cut to the room left of the point it ends at: a long address must not run off the map
    // (nor cost an outline of the whole of it).
    const QString text = p.fontMetrics().elidedText(whole, Qt::ElideRight, std::max(0, at.x() - area.left() - margin));
    if (text.isEmpty())
        return;

    // The same line on the same pixels as last time gives the same pixels: they are laid back
    // instead of stroking the outline again. The box holds the text with room for accents,
    // descenders and the outline's pen.
    static CreditDrawn last;
    const int advance = p.fontMetrics().horizontalAdvance(text);
    const QRect box = QRect(QPoint(at.x() - advance - 2 * h - 8, at.y() - 2 * h - 8), QPoint(at.x() + 2 * h + 8, at.y() + 3 * h + 8)) &
                      bm0.rect();
    const bool same = last.text == text && last.font == p.font().toString() && last.at == at && last.box == box &&
                      samePixels(bm0, box, last.before);
    if (same) {
        p.end();
        const size_t bytes = size_t(box.width()) * size_t(bm0.depth() / 8);
        for (int y = 0; y < box.height(); ++y)
            std::memcpy(bm0.scanLine(box.top() + y) + size_t(box.left()) * (bm0.depth() / 8), last.after.constScanLine(y),
                        bytes);
        return;
    }
    last = CreditDrawn();
    const QImage before = bm0.copy(box);
    const QString font = p.font().toString();
    setTextAlign(&p, TA_RIGHT | TA_TOP);
    fontMan->ShadowTopTextOut(&p, at.x(), at.y(), text);
    p.end();
    if (bm0.depth() != 32)
        return;
    last = CreditDrawn{text, font, at, box, before, bm0.copy(box)};
}
