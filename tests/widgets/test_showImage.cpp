// The image viewer: scratch files, what is opened and what is refused, stored lines drawn, the
// form's picture stretched to its size, and saving the picture.
#include "iu_showImage.h"
#include "test_panels_support.h"

#include <QDir>
#include <QFileInfo>
#include <limits>
#include <gtest/gtest.h>

using namespace widgets;
using wtest::PanelTest;

namespace {

using ShowImage = PanelTest;

void putI32(QByteArray& b, qint32 v)
{
    char c[4];
    // Four bytes in little-endian order, the layout the blob header and part counts use.
    qToLittleEndian(v, c);
    b.append(c, 4);
}

void putPoints(QByteArray& b, const QList<QPointF>& pts)
{
    // Each point takes 16 bytes, x then y as little-endian doubles, which is the record size of 16
    // written into every blob's header.
    for (const QPointF& p : pts) {
        char c[16];
        qToLittleEndian(p.x(), c);
        qToLittleEndian(p.y(), c + 8);
        b.append(c, 16);
    }
}

QByteArray lineBlob(const QList<QPointF>& pts)
{
    // Layout: record size, point count, then the points; two points give 8 + 2 * 16 = 40 bytes.
    QByteArray b;
    putI32(b, 16);
    putI32(b, qint32(pts.size()));
    putPoints(b, pts);
    return b;
}

QByteArray polyBlob(const QList<QList<QPointF>>& parts)
{
    // Layout: record size, part count, then for each part its point count followed by its points;
    // one part of two points gives 8 + 4 + 32 = 44 bytes.
    QByteArray b;
    putI32(b, 16);
    putI32(b, qint32(parts.size()));
    for (const auto& part : parts) {
        putI32(b, qint32(part.size()));
        putPoints(b, part);
    }
    return b;
}

} // namespace

TEST_F(ShowImage, AStreamIsWrittenUnderTheRightNameAndOpenedWithoutAShell)
{
    const QByteArray csv("a,b\r\n1,2\r\n");
    struct Case {
        const char* why;
        QByteArray value;
        QString filename;
        QString expectName;
        QByteArray expectBytes;
    } cases[] = {
        {"unknown bytes count as a JPEG picture", QByteArray("\x01\x02zzz", 5), {}, "attachment.jpg", QByteArray("\x01\x02zzz", 5)},
        {"a wrapped csv loses its header", wtest::wrapped("table.csv", csv), {}, "table.csv", csv},
        {"a wrapped name keeps no folders", wtest::wrapped("../../up.csv", csv), {}, "up.csv", csv},
        {"a given name wins and keeps no folders", QByteArray("%PDF-1.4"), "/home/x/report.pdf", "report.pdf", "%PDF-1.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // launched, messages and scratch belong to the PanelTest fixture; launched is cleared so
        // that each case sees only its own launch.
        launched.clear();
        TshowImage viewer;
        viewer.execute(&c.value, 0, c.filename);
        const QString path = viewer.lastScratchFile();
        EXPECT_EQ(QFileInfo(path).fileName(), c.expectName);
        // The file must be written inside the scratch folder; a name like "../../up.csv" in the
        // wrapped header must not lead the write anywhere else.
        EXPECT_TRUE(path.startsWith(scratch.path() + QLatin1Char('/')));
        EXPECT_EQ(wtest::readAll(path), c.expectBytes);
        ASSERT_EQ(launched.size(), 1);
        // The file is opened by running xdg-open directly with the path as its only argument, with
        // no shell in between.
        EXPECT_EQ(launched[0].program, QStringLiteral("xdg-open"));
        EXPECT_EQ(launched[0].args, QStringList{path});
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ShowImage, AnExistingScratchFileIsNeverReplaced)
{
    // A file already sits under the name unrecognised bytes would get, so the viewer has to choose
    // another name for the new picture.
    const QString taken = scratch.filePath(QStringLiteral("attachment.jpg"));
    wtest::writeFile(taken, "the user's own");
    const QByteArray value("\xFF\xD8new picture");
    TshowImage viewer;
    viewer.execute(&value, 0);
    EXPECT_EQ(wtest::readAll(taken), QByteArray("the user's own"));
    EXPECT_NE(viewer.lastScratchFile(), taken);
    EXPECT_TRUE(viewer.lastScratchFile().startsWith(scratch.path() + QLatin1Char('/')));
    EXPECT_EQ(wtest::readAll(viewer.lastScratchFile()), value);
}

TEST_F(ShowImage, ProgramsDesktopEntriesAndUnsafeNamesAreNeverOpened)
{
    TshowImage viewer;
    const QByteArray entry("[Desktop Entry]\nExec=sh -c evil\n");
    // A desktop entry is refused even though it arrives as data under a harmless-looking name, and
    // ".." is refused as a name.
    viewer.execute(&entry, 0, QStringLiteral("innocent.desktop"));
    const QByteArray dots("data");
    viewer.execute(&dots, 0, QStringLiteral(".."));

    const QString program = scratch.filePath(QStringLiteral("tool"));
    wtest::writeFile(program, "#!/bin/sh\n");
    // A file executable by its owner is refused when given by path, and a javascript: address is
    // refused as well.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    viewer.execute(program, 0);
    viewer.execute(QStringLiteral("javascript:alert(1)"), 0);
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_FALSE(openDocument(QStringLiteral("file://") + program));
    EXPECT_TRUE(launched.isEmpty());
}

TEST_F(ShowImage, AddressesGoOutAsTheyAreAndAMissingFileIsReported)
{
    TshowImage viewer;
    viewer.execute(QStringLiteral("https://example.org/a b"), 0);
    ASSERT_EQ(launched.size(), 1);
    // The address is launched with its space encoded as %20.
    EXPECT_EQ(launched[0].args, QStringList{QStringLiteral("https://example.org/a%20b")});

    viewer.execute(QStringLiteral("/no/such/file.txt"), 0);
    // A path to a file that does not exist launches nothing and gives one message naming the path
    // in quotes.
    EXPECT_EQ(launched.size(), 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("\"/no/such/file.txt\" does not exist")});

    // A plain document by path (it holds a "/", and is no address).
    const QString doc = scratch.filePath(QStringLiteral("notes.txt"));
    wtest::writeFile(doc, "text");
    viewer.execute(doc, 0);
    ASSERT_EQ(launched.size(), 2);
    EXPECT_EQ(launched[1].args, QStringList{doc});
}

TEST_F(ShowImage, ALineIsDrawnWithTheLongerSideAt300PixelsAndTheBandBelowKeptForTheBar)
{
    // The points span 600 by 150 units; the longer side is set to 300 pixels, 2 units a pixel, so
    // the drawing is 75 pixels high, and 20 extra in width and 50 in height give 320 by 125.
    const QImage pic = TshowImage::drawXY(lineBlob({{0, 0}, {600, 0}, {600, 150}}), false, false);
    ASSERT_EQ(pic.size(), QSize(320, 125));   // 2 units a pixel: 300 + 20 by 75 + 50
    // More than 300 pixels within 8 of black in the upper 95 rows show that the line was drawn.
    EXPECT_GT(wtest::count(pic, QRect(0, 0, 320, 95), clBlack, 8), 300);
    // Without the bar, the lowest 30 rows (95 to 124) stay white throughout; with the bar,
    // something is drawn in that band.
    EXPECT_EQ(wtest::count(pic, QRect(0, 95, 320, 30), clWhite, 0), 320 * 30);

    const QImage withBar = TshowImage::drawXY(lineBlob({{0, 0}, {600, 0}, {600, 150}}), false, true);
    EXPECT_LT(wtest::count(withBar, QRect(0, 95, 320, 30), clWhite, 0), 320 * 30);

    const QImage dot = TshowImage::drawXY(lineBlob({{5, 5}, {5, 5}}), false, false);
    // A line with no extent still gives the smallest picture, 20 by 50: only the margins.
    EXPECT_EQ(dot.size(), QSize(20, 50));

    const QImage poly = TshowImage::drawXY(polyBlob({{{0, 0}, {100, 0}}, {{0, 100}, {100, 100}}}), true, false);
    // An extent of 100 by 100 gives 300 pixels each way, 320 by 350 with the margins; the two
    // parts run along the top and bottom rows of the drawing.
    EXPECT_EQ(poly.size(), QSize(320, 350));
    EXPECT_GT(wtest::count(poly, QRect(0, 0, 320, 20), clBlack, 8), 250);    // top part
    EXPECT_GT(wtest::count(poly, QRect(0, 300, 320, 20), clBlack, 8), 250);  // bottom part
}

TEST_F(ShowImage, ADamagedCoordinateBlobIsRefusedWithAMessage)
{
    QByteArray wrongRecord = lineBlob({{0, 0}, {1, 1}});
    // The record size at offset 0 becomes 12.
    qToLittleEndian<qint32>(12, wrongRecord.data());
    QByteArray tooMany = lineBlob({{0, 0}, {1, 1}});
    // The point count at offset 4 claims a million points, far more than the bytes that follow.
    qToLittleEndian<qint32>(1000000, tooMany.data() + 4);
    QByteArray partTooLong = polyBlob({{{0, 0}, {1, 1}}});
    // In the polygon, the first part's count at offset 8 says 3 while only two points follow.
    qToLittleEndian<qint32>(3, partTooLong.data() + 8);
    struct Case {
        const char* why;
        QByteArray blob;
        bool isPoly;
    } cases[] = {
        {"record size other than 16", wrongRecord, false},
        {"more points than bytes", tooMany, false},
        {"a part longer than the value", partTooLong, true},
        {"a polygon of no parts", polyBlob({}), true},
        {"cut short", lineBlob({{0, 0}, {1, 1}}).left(20), false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        messages.clear();
        TshowImage viewer;
        // showXY must return false and give exactly one message for each damaged blob.
        EXPECT_FALSE(viewer.showXY(c.blob, c.isPoly, true));
        EXPECT_EQ(messages.size(), 1);
    }
    // None of the refused blobs launched anything.
    EXPECT_TRUE(launched.isEmpty());

    TshowImage viewer;
    EXPECT_TRUE(viewer.showXY(lineBlob({{0, 0}, {10, 10}}), false, true));
    ASSERT_EQ(launched.size(), 1);
    // An intact blob is shown by writing attachment.bmp to the scratch folder and launching it.
    EXPECT_EQ(QFileInfo(viewer.lastScratchFile()).fileName(), QStringLiteral("attachment.bmp"));
}

// Coordinates at the ends of what a double holds: points that span the largest doubles, extents
// far below any neat spacing, and values that are no numbers in either kind of blob. Each is
// drawn into a picture of at most 320 x 350 pixels, or refused; nothing overflows on the way
// (the sanitizer build runs this too).
TEST_F(ShowImage, ExtremeCoordinatesDrawIntoABoundedPictureOrAreRefused)
{
    const double big = std::numeric_limits<double>::max(), nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity(), tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        const char* why;
        QByteArray blob;
        bool isPoly;
        bool drawn;
    } cases[] = {
        {"a line across all doubles", lineBlob({{-big, -big}, {big, big}}), false, true},
        {"a polygon across all doubles", polyBlob({{{-big, 0}, {big, 0}}, {{0, -big}, {0, big}}}), true, true},
        {"a span of 1e308", lineBlob({{-5e307, 0}, {5e307, 1}}), false, true},
        {"an extent of 1e-12", lineBlob({{1, 1}, {1 + 1e-12, 1 + 1e-12}}), false, true},
        {"an extent of 1e-300", polyBlob({{{1e-300, 0}, {2e-300, 1e-300}}}), true, true},
        {"the smallest extent there is", lineBlob({{0, 0}, {tiny, tiny}}), false, true},
        {"far out and close together", lineBlob({{1e300, 1e300}, {1e300, 1e300}}), false, true},
        {"not a number in a line", lineBlob({{0, 0}, {nan, 1}}), false, false},
        {"infinity in a line", lineBlob({{0, inf}, {1, 1}}), false, false},
        {"not a number in a polygon", polyBlob({{{0, 0}, {1, 1}}, {{nan, 0}}}), true, false},
        {"minus infinity in a polygon", polyBlob({{{-inf, 0}, {1, 1}}}), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Every case is drawn both without and with the bar; any finite input must produce a
        // picture within 20..320 by 50..350, and any NaN or infinity must produce a null image.
        for (const bool bar : {false, true}) {
            const QImage pic = TshowImage::drawXY(c.blob, c.isPoly, bar);
            EXPECT_EQ(pic.isNull(), !c.drawn);
            if (pic.isNull())
                continue;
            EXPECT_GE(pic.width(), 20);
            EXPECT_LE(pic.width(), 320);
            EXPECT_GE(pic.height(), 50);
            EXPECT_LE(pic.height(), 350);
        }
    }
}

TEST_F(ShowImage, TheFormStretchesItsPictureOverThePaintBoxAsItGrows)
{
    TshowImage form;
    form.bm = QImage(2, 2, QImage::Format_RGB32);
    form.bm.setPixel(0, 0, qRgb(255, 0, 0));
    form.bm.setPixel(1, 0, qRgb(0, 255, 0));
    form.bm.setPixel(0, 1, qRgb(0, 0, 255));
    form.bm.setPixel(1, 1, qRgb(255, 255, 0));
    form.show();
    // Two sizes are tried, 410 by 287 and then 820 by 630, so the stretching is checked as the
    // form grows.
    for (QSize size : {QSize(410, 287), QSize(820, 630)}) {
        SCOPED_TRACE(size.width());
        form.resize(size);
        // The paint box takes the full width and all but the bottom 30 pixels, which hold the
        // button row.
        ASSERT_EQ(form.PaintBox1->size(), QSize(size.width(), size.height() - 30));
        const QImage shot = wtest::shot(form.PaintBox1);
        const int w = shot.width(), h = shot.height();
        // The 2 by 2 picture is stretched, so each corner pixel keeps the colour of the source
        // pixel in that corner, within 40; the expected values are in the byte order wtest::pixel
        // returns, with red in the lowest byte as the labels show.
        EXPECT_TRUE(wtest::near(wtest::pixel(shot, 2, 2), 0x0000FF, 40));                 // red
        EXPECT_TRUE(wtest::near(wtest::pixel(shot, w - 3, 2), 0x00FF00, 40));             // green
        EXPECT_TRUE(wtest::near(wtest::pixel(shot, 2, h - 3), 0xFF0000, 40));             // blue
        EXPECT_TRUE(wtest::near(wtest::pixel(shot, w - 3, h - 3), 0x00FFFF, 40));         // yellow
        // The OK button stays 5 pixels in from the right edge at each size.
        EXPECT_EQ(form.okbut->geometry().right(), size.width() - 5);
    }
}

TEST_F(ShowImage, SavingWritesThePictureByTypeAndNeverLosesTheOldFile)
{
    TshowImage form;
    const QString target = scratch.filePath(QStringLiteral("out.png"));
    // With no picture loaded, saving fails.
    EXPECT_FALSE(form.saveImage(target));   // nothing to save
    form.bm = QImage(4, 3, QImage::Format_RGB32);
    form.bm.fill(Qt::red);
    ASSERT_TRUE(form.saveImage(target));
    QImage back;
    // The saved bytes decode back into a picture of the same 4 by 3 size.
    ASSERT_TRUE(decodePicture(wtest::readAll(target), back));
    EXPECT_EQ(back.size(), QSize(4, 3));

    const QString text = scratch.filePath(QStringLiteral("keep.txt"));
    wtest::writeFile(text, "mine");
    // A target ending in .txt is refused, and the file already there keeps its bytes.
    EXPECT_FALSE(form.saveImage(text));
    EXPECT_EQ(wtest::readAll(text), QByteArray("mine"));
}
