// Georeference tags of TIFF files: reading them (either byte order, odd chains), writing them into
// the image's own directory, and the raster manager's use of them.
#include "i_raster.h"
#include "i_raster_addons.h"
#include "test_images.h"
#include "i_base.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <tiffio.h>

namespace {

const TIFFFieldInfo kGeoTags[] = {
    {33550, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("ModelPixelScaleTag")},
    {33922, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("ModelTiepointTag")},
};

struct Geo {
    double scale = 0;                 // 0: no scale tag
    std::vector<double> tie;          // empty: no tie point
};

// A 4 x 3 grey TIFF written by libtiff, with the georeference tags asked for.
QByteArray geoTiff(const QString& path, const Geo& geo, bool bigEndian)
{
    TIFF* t = newTiff(path, 4, 3, 1, 8, PHOTOMETRIC_MINISBLACK, bigEndian);
    TIFFMergeFieldInfo(t, kGeoTags, 2);
    if (geo.scale > 0) {
        const double s[3] = {geo.scale, geo.scale, 0};
        TIFFSetField(t, 33550, 3, s);
    }
    if (!geo.tie.empty()) TIFFSetField(t, 33922, int(geo.tie.size()), geo.tie.data());
    for (int y = 0; y < 3; ++y) {
        uint8_t row[4] = {uint8_t(y * 80), 10, 20, 30};
        TIFFWriteScanline(t, row, y, 0);
    }
    return closeTiff(t, path);
}

void put16(QByteArray& b, int at, quint16 v) { b[at] = char(v & 0xFF); b[at + 1] = char(v >> 8); }
void put32(QByteArray& b, int at, quint32 v) { put16(b, at, v & 0xFFFF); put16(b, at + 2, v >> 16); }

// Appends a directory holding only the two tags to a little-endian TIFF and links the last
// directory of the chain to it: the way calibrations used to be added to existing files.
QByteArray appendCalibration(QByteArray f, double mp, double x1, double y2)
{
    quint32 ifd = quint32(uchar(f[4]) | (uchar(f[5]) << 8) | (uchar(f[6]) << 16) | (uchar(f[7]) << 24));
    int nextAt = 0;
    while (ifd) {
        const int n = uchar(f[ifd]) | (uchar(f[ifd + 1]) << 8);
        nextAt = int(ifd) + 2 + 12 * n;
        ifd = quint32(uchar(f[nextAt]) | (uchar(f[nextAt + 1]) << 8) | (uchar(f[nextAt + 2]) << 16) |
                      (uchar(f[nextAt + 3]) << 24));
    }
    const int s = int(f.size());
    put32(f, nextAt, quint32(s));
    QByteArray d(2 + 24 + 4 + 24 + 48, '\0');
    put16(d, 0, 2);
    put16(d, 2, 33550); put16(d, 4, 12); put32(d, 6, 3); put32(d, 10, quint32(s + 30));
    put16(d, 14, 33922); put16(d, 16, 12); put32(d, 18, 6); put32(d, 22, quint32(s + 54));
    const double v[9] = {mp, mp, 0, 0, 0, 0, x1, y2, 0};
    std::memcpy(d.data() + 30, v, sizeof v);
    return f + d;
}

class GeoTiffTest : public ImageFiles {
protected:
    static void SetUpTestSuite()
    {
        if (!os) os = new Tos();
    }
    struct Result { bool ok; double mp, x1, y2; };
    static Result read(const QString& path)
    {
        Result r{false, -9, -9, -9};
        r.ok = TgeoTiff().getcalibration(path, r.mp, r.x1, r.y2);
        return r;
    }
};

}  // namespace

TEST_F(GeoTiffTest, ScaleAndTiePointInEitherByteOrder)
{
    struct Case { const char* what; Geo geo; Result want; } cases[] = {
        {"scale only", {2.5, {}}, {true, 2.5, 0, 0}},
        {"tie point (10, 20) at (1000, 5000)", {2, {10, 20, 0, 1000, 5000, 0}}, {true, 2, 980, 5040}},
        {"two tie points: the first counts", {1, {0, 0, 0, 7, 8, 0, 4, 3, 0, 11, 5, 0}}, {true, 1, 7, 8}},
        {"tie point without a scale", {0, {0, 0, 0, 7, 8, 0}}, {false, 1, 0, 0}},
        {"no tags", {}, {false, 1, 0, 0}},
    };
    for (bool be : {false, true})
        for (const Case& c : cases) {
            const QString path = dir.filePath(QStringLiteral("geo.tif"));
            geoTiff(path, c.geo, be);
            const Result r = read(path);
            EXPECT_EQ(r.ok, c.want.ok) << c.what << (be ? " big-endian" : "");
            EXPECT_DOUBLE_EQ(r.mp, c.want.mp) << c.what;
            EXPECT_DOUBLE_EQ(r.x1, c.want.x1) << c.what;
            EXPECT_DOUBLE_EQ(r.y2, c.want.y2) << c.what;
        }
}

// Directory chains that loop, run past the end or hold tags of the wrong kind end the walk with
// what was read; the file's own directory counts before appended ones.
TEST_F(GeoTiffTest, OddChainsAndTags)
{
    const QByteArray plain = geoTiff(dir.filePath("plain.tif"), {}, false);
    const QByteArray appended = appendCalibration(plain, 3, 100, 200);
    EXPECT_EQ(read(write("appended.tif", appended)).x1, 100);

    // the appended directory pointing back to the first: a loop
    QByteArray loop = appended;
    put32(loop, plain.size() + 26, quint32(uchar(plain[4]) | (uchar(plain[5]) << 8) | (uchar(plain[6]) << 16)));
    Result r = read(write("loop.tif", loop));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.mp, 3);
    // a directory that points to itself
    QByteArray self = appended;
    put32(self, plain.size() + 26, quint32(plain.size()));
    EXPECT_TRUE(read(write("self.tif", self)).ok);
    // next directory beyond the end of the file; values beyond the end
    QByteArray beyond = appended;
    put32(beyond, plain.size() + 26, 0x7FFFFFF0);
    EXPECT_TRUE(read(write("beyond.tif", beyond)).ok);
    EXPECT_FALSE(read(write("cut.tif", appended.left(plain.size() + 20))).ok) << "directory cut short";
    r = read(write("cut2.tif", appended.left(appended.size() - 60)));
    EXPECT_TRUE(r.ok) << "scale there, tie point cut short";
    EXPECT_EQ(r.x1, 0);
    // a scale stored as something other than doubles, and a scale that is not positive
    QByteArray shortType = appended;
    put16(shortType, plain.size() + 4, 3);
    EXPECT_FALSE(read(write("short.tif", shortType)).ok);
    EXPECT_FALSE(read(write("negative.tif", appendCalibration(plain, -2, 0, 0))).ok);
    // two calibrations: the directory of the image first, else the last one appended
    EXPECT_EQ(read(write("twice.tif", appendCalibration(appended, 5, 1, 2))).mp, 5);
    const QString own = dir.filePath("own.tif");
    QFile::remove(own);
    QFile f(own);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(appendCalibration(geoTiff(dir.filePath("own0.tif"), {4, {0, 0, 0, 1, 2, 0}}, false), 5, 1, 2));
    f.close();
    EXPECT_EQ(read(own).mp, 4);
    // not TIFF at all
    for (const QByteArray& junk : {QByteArray(), QByteArray("II"), QByteArray("II\x2b\x00\x08\x00\x00\x00", 8),
                                   QByteArray("XX\x2a\x00\x08\x00\x00\x00", 8), QByteArray("MM\x00\x2a\xff\xff\xff\xff", 8)})
        EXPECT_FALSE(read(write("junk.tif", junk)).ok);
    EXPECT_FALSE(read(dir.filePath("missing.tif")).ok);
}

// Written calibrations go into the image's own directory, in the file's byte order: libtiff still
// reads the image and sees one directory holding the tags.
TEST_F(GeoTiffTest, WrittenCalibrationIsPartOfTheImage)
{
    for (bool be : {false, true}) {
        SCOPED_TRACE(be ? "big-endian" : "little-endian");
        const QString path = dir.filePath(be ? "be.tif" : "le.tif");
        geoTiff(path, {9, {0, 0, 0, 1, 1, 0}}, be);
        ASSERT_TRUE(TgeoTiff().setcalibration(path, 2, 980, 5040));
        Result r = read(path);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.mp, 2);
        EXPECT_EQ(r.x1, 980);
        EXPECT_EQ(r.y2, 5040);

        TIFFSetWarningHandler(nullptr);
        TIFF* t = TIFFOpen(path.toLocal8Bit().constData(), "r");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(TIFFNumberOfDirectories(t), 1);
        uint32_t count = 0;
        double* scale = nullptr;
        TIFFMergeFieldInfo(t, kGeoTags, 2);
        TIFFReadDirectory(t);   // again, now that the tags are known
        TIFFSetDirectory(t, 0);
        ASSERT_TRUE(TIFFGetField(t, 33550, &count, &scale));
        EXPECT_EQ(count, 3u);
        EXPECT_EQ(scale[0], 2);
        uint8_t row[4];
        ASSERT_EQ(TIFFReadScanline(t, row, 2, 0), 1);
        EXPECT_EQ(row[0], 160);
        TIFFClose(t);
    }
    EXPECT_FALSE(TgeoTiff().setcalibration(write("not.tif", "not a tiff"), 1, 0, 0));
    EXPECT_FALSE(TgeoTiff().setcalibration(dir.filePath("missing.tif"), 1, 0, 0));
}

// A TIFF without a world file takes its extent from the tags.
TEST_F(GeoTiffTest, RasterManagerUsesTheTags)
{
    const QString path = dir.filePath("map.tif");
    geoTiff(path, {2, {10, 20, 0, 1000, 5000, 0}}, true);
    TrasterMan man;
    int w, h, bits;
    double minx, miny, maxx, maxy, mp;
    ASSERT_TRUE(man.rasterInfo(path, w, h, bits, minx, miny, maxx, maxy, mp));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(mp, 2);
    EXPECT_EQ(minx, 980);
    EXPECT_EQ(maxy, 5040);
    EXPECT_EQ(maxx, 988);
    EXPECT_EQ(miny, 5034);
    // a world file beside it wins
    write("map.tfw", "1\n0\n0\n-1\n7\n9\n");
    ASSERT_TRUE(man.rasterInfo(path, w, h, bits, minx, miny, maxx, maxy, mp));
    EXPECT_EQ(minx, 7);
    EXPECT_EQ(mp, 1);
}

TEST_F(GeoTiffTest, AddonLibrariesAreLookedForInTheAddonFolderFirst)
{
    const QString base = dir.filePath("prog/"), addons = dir.filePath("add-ons/");
    QDir().mkpath(base);
    QDir().mkpath(addons + "ecw");
    const QString oldBase = os->basedir(), oldAddons = os->addonDir;
    os->setBasedir(base);
    os->addonDir = addons;
    QString path;
    EXPECT_FALSE(findAddonDll("ncsecw", path));
    EXPECT_EQ(path, base + "ncsecw.so");
    write("prog/ncsecw.so", "x");
    EXPECT_TRUE(findAddonDll("ncsecw", path));
    EXPECT_EQ(path, base + "ncsecw.so");
    write("add-ons/ecw/ncsecw.so", "x");
    EXPECT_TRUE(findAddonDll("ncsecw", path));
    EXPECT_EQ(path, addons + "ecw/ncsecw.so");
    os->setBasedir(oldBase);
    os->addonDir = oldAddons;
}
