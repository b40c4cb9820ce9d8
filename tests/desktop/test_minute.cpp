// The wallpaper program's minute: the bitmap file written for other tools.
#include "VantrelMain.h"
#include "bmpcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every pixel different, so a wrong row order or channel order shows.
QImage pattern(QSize size, int seed)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb((x + seed) % 256, (y * 3 + seed) % 256, (x + 2 * y) % 256));
    return img;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class WallpaperFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("w.bmp");
    }
    QTemporaryDir dir;
    QString path;
};

} // namespace

// The file is the bitmap writer's file to the byte, from the frame's rows or (other formats)
// through the writer itself; a new minute replaces it whole, the one before becoming the spare.
TEST_F(WallpaperFile, SameBytesAsTheBitmapWriterAndReplacedWhole)
{
    const QImage first = pattern(QSize(37, 11), 0);
    ASSERT_TRUE(writeWallpaperFile(first, path));
    EXPECT_EQ(contents(path), writeBmp(first));

    const QImage second = pattern(QSize(37, 11), 99);
    ASSERT_TRUE(writeWallpaperFile(second, path));
    EXPECT_EQ(contents(path), writeBmp(second));
    QImage back;
    ASSERT_TRUE(readBmpFile(path, back));
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), second);

    // A smaller frame into the larger spare: nothing of the old one is left at the end.
    const QImage small = pattern(QSize(5, 3), 7);
    ASSERT_TRUE(writeWallpaperFile(small, path));
    EXPECT_EQ(contents(path), writeBmp(small));
    const QImage wide = pattern(QSize(6, 2), 3).convertToFormat(QImage::Format_BGR888);
    ASSERT_TRUE(writeWallpaperFile(wide, path));
    EXPECT_EQ(contents(path), writeBmp(wide));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.bmp"}, QDir::Files), QStringList{"w.bmp"});

    removeWallpaperFile(path);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// A file that cannot be written leaves the last one as it was.
TEST_F(WallpaperFile, FailureKeepsTheLastFile)
{
    const QImage first = pattern(QSize(8, 4), 0);
    ASSERT_TRUE(writeWallpaperFile(first, path));
    ASSERT_TRUE(writeWallpaperFile(first, path));   // the first one's file is now the spare
    ASSERT_TRUE(QFile::remove(path + ".next"));
    ASSERT_TRUE(QDir().mkdir(path + ".next"));      // and cannot be opened
    EXPECT_FALSE(writeWallpaperFile(pattern(QSize(8, 4), 5), path));
    EXPECT_EQ(contents(path), writeBmp(first));

    EXPECT_FALSE(writeWallpaperFile(first, dir.filePath("missing/w.bmp")));
    EXPECT_FALSE(writeWallpaperFile(QImage(), path));
    EXPECT_FALSE(writeWallpaperFile(first, QString()));
    EXPECT_EQ(contents(path), writeBmp(first));
}
