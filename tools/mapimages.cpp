#include "mapimages.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "jpegcodec.h"

namespace databuilder {

QImage mapImage(const QString& path, int width, QString* error)
{
    QImage img;
    if (!decodeJpegFile(path, img)) img = QImageReader(path).read();
    if (img.isNull() || img.width() != 2 * img.height()) {
        if (error) *error = QStringLiteral("%1 is no plate carree map").arg(path);
        return {};
    }
    return img.convertToFormat(QImage::Format_RGB32)
        .scaled(width, width / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage previewPicture(const QImage& day, const QImage& night, int width)
{
    const int height = width * 3 / 4;
    const int mapH = width / 2;
    const QImage d = day.scaled(width, mapH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QImage n = night.scaled(width, mapH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(Qt::black);

    // The sun over the Indian Ocean in the northern summer: the day side shows Europe, Africa
    // and Asia, the night side the lights of the Americas.
    const double rad = M_PI / 180.0;
    const double sunLon = 60.0 * rad, sunLat = 18.0 * rad;
    const int top = (height - mapH) / 2;
    for (int y = 0; y < mapH; ++y) {
        const double lat = (90.0 - (y + 0.5) * 180.0 / mapH) * rad;
        const QRgb* dl = reinterpret_cast<const QRgb*>(d.constScanLine(y));
        const QRgb* nl = reinterpret_cast<const QRgb*>(n.constScanLine(y));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(top + y));
        for (int x = 0; x < width; ++x) {
            const double lon = (-180.0 + (x + 0.5) * 360.0 / width) * rad;
            const double cosZ = std::sin(lat) * std::sin(sunLat) + std::cos(lat) * std::cos(sunLat) * std::cos(lon - sunLon);
            const double light = std::clamp((cosZ + 0.08) / 0.16, 0.0, 1.0);
            auto mix = [&](int dc, int nc) {
                const double dark = std::min(255.0, dc * 0.35 + nc);
                return int(std::lround(dc * light + dark * (1.0 - light)));
            };
            o[x] = qRgb(mix(qRed(dl[x]), qRed(nl[x])), mix(qGreen(dl[x]), qGreen(nl[x])), mix(qBlue(dl[x]), qBlue(nl[x])));
        }
    }
    return out;
}

QImage moonPicture(const QString& path, QString* error)
{
    QImageReader reader(path);
    const QImage img = reader.read();
    if (img.isNull() || img.width() != img.height()) {
        if (error) *error = QStringLiteral("%1 is no square moon picture: %2").arg(path, reader.errorString());
        return {};
    }
    QImage out(img.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    p.drawImage(0, 0, img);
    p.end();
    return out;
}

std::vector<std::pair<QString, QImage>> placeSymbols()
{
    // Drawn without smoothing: every pixel is either the transparent colour or a colour of the
    // symbol, so no fringe of the transparent colour shows.
    const int s = 32;
    const QColor key(255, 0, 255);
    auto canvas = [&]() {
        QImage img(s, s, QImage::Format_RGB32);
        img.fill(key);
        return img;
    };
    std::vector<std::pair<QString, QImage>> out;

    {
        QImage img = canvas();
        QPainter p(&img);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(220, 20, 20));
        QPainterPath pin;
        pin.moveTo(16, 31);
        pin.lineTo(7, 15);
        pin.arcTo(6, 2, 20, 20, 210, -240);
        pin.closeSubpath();
        p.drawPath(pin);
        p.setBrush(Qt::white);
        p.drawEllipse(QPoint(16, 12), 4, 4);
        out.emplace_back(QStringLiteral("pin.bmp"), img);
    }
    {
        QImage img = canvas();
        QPainter p(&img);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(250, 240, 210));
        p.drawRect(7, 14, 18, 15);
        p.setBrush(QColor(190, 40, 30));
        p.drawPolygon(QPolygon({QPoint(3, 15), QPoint(16, 3), QPoint(29, 15)}));
        p.setBrush(QColor(120, 70, 30));
        p.drawRect(14, 20, 5, 9);
        out.emplace_back(QStringLiteral("house.bmp"), img);
    }
    {
        QImage img = canvas();
        QPainter p(&img);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(90, 60, 30));
        p.drawRect(6, 2, 2, 28);
        p.setBrush(QColor(30, 80, 200));
        p.drawPolygon(QPolygon({QPoint(8, 3), QPoint(28, 8), QPoint(8, 15)}));
        out.emplace_back(QStringLiteral("flag.bmp"), img);
    }
    {
        QImage img = canvas();
        QPainter p(&img);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(160, 170, 190));
        p.drawRect(4, 10, 10, 20);
        p.drawRect(14, 3, 13, 27);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 230, 120));
        for (int y = 6; y < 27; y += 5)
            for (int x = 17; x < 26; x += 4) p.drawRect(x, y, 2, 3);
        for (int y = 13; y < 27; y += 5) p.drawRect(7, y, 4, 3);
        out.emplace_back(QStringLiteral("city.bmp"), img);
    }
    return out;
}

}  // namespace databuilder
