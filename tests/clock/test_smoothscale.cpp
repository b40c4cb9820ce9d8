// The partial smooth scale against Qt's own: every pixel of any part equals the pixel of
// QImage::scaled's whole picture, the rest of the destination is left alone, and a changed
// source pixel changes no destination pixel outside its reach.
#include "i_smoothscale.h"
#include "picture_difference.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <string>

namespace {

QImage qtScaled(const QImage& src, QSize to) { return src.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); }

// Noise with runs of white and black, whose sums reach the top of the 32-bit range.
QImage noise(QSize size, quint32 seed)
{
    QRandomGenerator rng(seed);
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const quint32 kind = rng.bounded(8u);
            line[x] = kind == 0 ? qRgb(255, 255, 255) : kind == 1 ? qRgb(0, 0, 0) : (rng.generate() | 0xff000000u);
        }
    }
    return img;
}

QRect randomBox(QRandomGenerator& rng, QSize size)
{
    const int x0 = int(rng.bounded(quint32(size.width()))), x1 = int(rng.bounded(quint32(size.width())));
    const int y0 = int(rng.bounded(quint32(size.height()))), y1 = int(rng.bounded(quint32(size.height())));
    return QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1)));
}

struct Ratio {
    QSize from, to;
};

// The clock's live sizes (1920 x 1080 and 1280 x 1024 screens), other ratios, odd sizes, a
// barely smaller image and a large reduction.
const Ratio kRatios[] = {
    {{857, 857}, {357, 357}}, {{624, 624}, {260, 260}}, {{857, 600}, {357, 250}}, {{200, 100}, {100, 50}},
    {{301, 77}, {7, 76}},     {{623, 101}, {622, 13}},  {{97, 1003}, {31, 29}},  {{1200, 40}, {20, 3}},
};

} // namespace

TEST(SmoothScale, EveryPartEqualsQtsWholeScale)
{
    QRandomGenerator rng(37);
    for (const Ratio& ratio : kRatios) {
        SCOPED_TRACE(std::to_string(ratio.from.width()) + "x" + std::to_string(ratio.from.height()) + " to " +
                     std::to_string(ratio.to.width()) + "x" + std::to_string(ratio.to.height()));
        const QImage src = noise(ratio.from, rng.generate());
        const QImage want = qtScaled(src, ratio.to);
        const TsmoothScale scale(ratio.from, ratio.to);
        QImage dest(ratio.to, QImage::Format_RGB32);
        ASSERT_TRUE(scale.covers(src, dest));
        dest.fill(0xff123456u);
        scale.scale(src, dest, dest.rect());
        EXPECT_TRUE(dest == want) << clocktest::firstDifference(dest, want);
        for (int i = 0; i < 25; ++i) {
            const QRect part = randomBox(rng, ratio.to);
            dest.fill(0xff123456u);
            scale.scale(src, dest, part);
            QImage expected(ratio.to, QImage::Format_RGB32);
            expected.fill(0xff123456u);
            for (int y = part.top(); y <= part.bottom(); ++y)
                for (int x = part.left(); x <= part.right(); ++x) expected.setPixel(x, y, want.pixel(x, y));
            ASSERT_TRUE(dest == expected) << "part " << part.x() << "," << part.y() << " " << part.width() << "x"
                                          << part.height() << ": " << clocktest::firstDifference(dest, expected);
        }
    }
}

// What a changed source box can alter in Qt's picture lies inside reach(box).
TEST(SmoothScale, ChangedSourceAltersOnlyItsReach)
{
    QRandomGenerator rng(11);
    for (const Ratio& ratio : kRatios) {
        SCOPED_TRACE(std::to_string(ratio.from.width()) + " to " + std::to_string(ratio.to.width()));
        const TsmoothScale scale(ratio.from, ratio.to);
        const QImage src = noise(ratio.from, rng.generate());
        const QImage before = qtScaled(src, ratio.to);
        for (int i = 0; i < 6; ++i) {
            // a single pixel, or a box of any size
            QRect box = randomBox(rng, ratio.from);
            if (i < 3) box = QRect(box.topLeft(), QSize(1, 1));
            QImage changed = src;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) changed.setPixel(x, y, ~changed.pixel(x, y) | 0xff000000u);
            const QImage after = qtScaled(changed, ratio.to);
            const QRect reach = scale.reach(box);
            ASSERT_FALSE(reach.isEmpty());
            for (int y = 0; y < ratio.to.height(); ++y)
                for (int x = 0; x < ratio.to.width(); ++x) {
                    if (before.pixel(x, y) != after.pixel(x, y)) {
                        ASSERT_TRUE(reach.contains(x, y)) << x << "," << y << " changed outside the reach";
                    }
                }
            // the reach is the windows', not the whole picture
            if (i < 3) {
                EXPECT_LE(reach.width(), 2 + ratio.from.width() / ratio.to.width());
            }
        }
    }
}

// Sizes and formats that Qt scales another way are left to Qt.
TEST(SmoothScale, OtherCasesAreLeftToQt)
{
    const struct {
        const char* what;
        QSize from, to;
        QImage::Format format;
    } cases[] = {
        {"wider", {100, 100}, {150, 50}, QImage::Format_RGB32},
        {"taller", {100, 100}, {50, 150}, QImage::Format_RGB32},
        {"the same width", {100, 100}, {100, 50}, QImage::Format_RGB32},
        {"larger", {100, 100}, {200, 200}, QImage::Format_RGB32},
        {"empty", {100, 100}, {0, 10}, QImage::Format_RGB32},
        {"with alpha", {100, 100}, {40, 40}, QImage::Format_ARGB32_Premultiplied},
        {"24 bits", {100, 100}, {40, 40}, QImage::Format_RGB888},
    };
    for (const auto& c : cases) {
        const TsmoothScale scale(c.from, c.to);
        const QImage src(c.from, c.format);
        const QImage dest(c.to, QImage::Format_RGB32);
        EXPECT_FALSE(scale.covers(src, dest)) << c.what;
    }
    const TsmoothScale scale(QSize(100, 100), QSize(40, 40));
    EXPECT_FALSE(scale.covers(QImage(QSize(100, 100), QImage::Format_RGB32), QImage(QSize(41, 40), QImage::Format_RGB32)))
        << "a destination of another size";
}
