#pragma once
// Raster imagery: image sizes from file headers, the image decoder front (Twic) and the raster
// manager that loads any supported image into a bitmap and tells where it lies in the world.
#include "imagelimits.h"
#include "types.h"
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>

class QIODevice;
class TliteRead;

// Pixel formats of bitmaps, in the order and with the codes the stored depths use.
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// Bits per pixel of a format (1, 4, 8, 16, 24, 32); `def` for any other (15 bit included).
int bitsPerPixel(int def, TPixelFormat format);

// ---- image sizes from file headers ----
// Each opens the file read-only, reads a few bytes and closes it. A file that cannot be opened,
// is too short or holds no size gives "unknown": false, with width and height left as passed in
// (-1 from tiffSize).

// Two bytes as a big-endian 16-bit value; -1 when the stream has no two bytes left.
int readWordBE(QIODevice& stream);
bool jpegSize(const QString& filename, int& width, int& height);
bool pngSize(const QString& filename, int& width, int& height);
// bits = samples per pixel x bits per sample (1 when the tags are missing); either byte order.
bool tiffSize(const QString& filename, int& width, int& height, int& bits);
// Windows bitmap header: width, height (top-down files give a positive height) and bits (24 when 0).
bool bmpSize(const QString& filename, int& width, int& height, int& bits);

// Colour over a white ground, as 24 bit (Format_BGR888): how transparent images are shown.
QImage flattenOnWhite(const QImage& img);

// ---- image decoder ----
// Reads an image file (PNG, JPEG, Windows bitmap, TIFF and whatever else Qt reads) and copies
// rectangles of it into a bitmap of the image's own pixel format:
//   pf1bit   black-and-white images, as a mask (Format_Mono, bit 1 = white)
//   pf4bit   palette images of up to 4 bits: Format_Indexed8 with the palette (one index a byte;
//            the rows in `buf` and from getLine are packed, two pixels a byte, the first high)
//   pf8bit   8-bit palette images, and grey ones (16-bit grey narrowed): Format_Indexed8 with the
//            palette, or the grey ramp
//   pf15bit, pf16bit  5-5-5 and 5-6-5 pixels (Format_RGB555, Format_RGB16)
//   pf24bit  everything else (Format_BGR888) with its colours as they are, transparency laid onto
//            white; also two-colour images that are not black and white, and what the platform's
//            BMP and JPEG decoders give (always 24 bit)
// Also writes a bitmap as BMP, TIFF, JPEG, PNG or GIF.
class Twic {
public:
    Twic();
    virtual ~Twic();
    Twic(const Twic&) = delete;
    Twic& operator=(const Twic&) = delete;

    void clear();
    // False when the file is missing (the previous image stays), cannot be decoded or has no pixels.
    bool loadFromFile(const QString& filename);
    // Clears, then decodes the data when given.
    bool loadFromStream(const QByteArray* mem);

    // Copies the rectangle (clipped to the image) into rows 0.. of bm; bm grows to fit, never shrinks.
    bool extract(int x, int y, int width, int height);
    bool extract(const QRect& box);
    // The pixels of one image row (full width) as the format stores them (packed for pf4bit);
    // nullptr outside the image. Valid until the next call.
    const uchar* getLine(int row);

    // Writes bm in the format of the file name's type (BMP, TIFF, JPEG, PNG, GIF); false on any error.
    bool saveAs(const QImage& bm, const QString& filename);
    bool saveAs(const QImage& bm, int format, QByteArray& mem);

    int width() const { return fwid; }
    int height() const { return fhei; }
    TPixelFormat pixelFormat() const { return fformat; }
    QImage* bm() { return fbm; }

    QByteArray buf;                                 // one row in transit while onProcessLine runs
    std::function<void(Twic* sender)> onProcessLine;
    // Caps on the file read and the image decoded; a larger image is refused before it is allocated.
    ImageLimits limits = kDefaultImageLimits;

private:
    bool analyse(QImage decoded, bool blackAndWhite, int indexBits);

    QImage* wic = nullptr;                          // the decoded image
    double PixelSize = 0;                           // bytes per pixel
    int fwid = 0;
    int fhei = 0;
    TPixelFormat fformat = pfCustom;
    QImage* fbm = nullptr;                          // target of extract
    QByteArray line;                                // a packed row handed out by getLine
};

// ---- raster manager ----

class TrasterMan {
public:
    TrasterMan();
    ~TrasterMan();
    TrasterMan(const TrasterMan&) = delete;
    TrasterMan& operator=(const TrasterMan&) = delete;

    // Loads the file into bitmap at its own size. False (bitmap unchanged) when the type is not
    // read here or the file is missing or cannot be decoded; never raises.
    bool loadBitmap(QImage& bitmap, const QString& filename);
    // The same, optionally scaled; gives the south-west corner and the ground size of a pixel.
    bool loadBitmapScaled(QImage& bitmap, const QString& filename, double& minx, double& miny, double& mp,
                          double scale, bool resample);

    // Size, depth and extent of an image file; the result says whether a calibration was found.
    bool rasterInfo(const QString& filename, int& width, int& height, int& bits, double& minx, double& miny,
                    double& maxx, double& maxy, double& mp);
    bool rasterInfo(const QString& filename, int& width, int& height, double& minx, double& miny, double& maxx,
                    double& maxy, double& mp);
    bool rasterInfo(const QString& filename, double& minx, double& miny, double& maxx, double& maxy, double& mp);

    // Colour at (x, y); white outside the bitmap. Bilinear blends the four neighbours, taking a
    // neighbour outside from the nearest edge (the opposite edge with wrap).
    static TColor pixelAt(const QImage* bitmap, bool bilinear, double x, double y, bool wrap);
    static TColor bilinearPixel(const QImage* bitmap, double x, double y);

    // The alias naming the cached bitmap of an image file, converting it when needed; -1 on failure.
    int imageCacheAlias(const QString& filename);

    TliteRead* cacheRead = nullptr;                 // cursor on the cache table, made on first use
    QString cacheFolder;                            // folder of the cached bitmaps, set on first use
    Twic* wicReader = nullptr;
    bool ecwPresent = false;
    bool sidPresent = false;
    // Called with the target during scaled loading and with nullptr when a scaled load ends.
    std::function<void(QImage* sender)> onProgress;

private:
    bool readImage(QImage& bitmap, const QString& filename, int ftype);
    bool readDecoded(QImage& bitmap, const QString& filename);
    QImage decodedBitmap(const QString& filename);
};

// Calibration sources, usable on their own. Values are in world units (normally metres).
// World file beside the image (its name with the given extension in place of the image's).
bool readWorldFile(const QString& filename, const QString& ext, int width, int height, double& minx, double& miny,
                   double& maxx, double& maxy, double& mp);
// Trailer at the end of the file (kinds 3 and 4).
bool readCalibrationTrailer(const QString& filename, int width, int height, double& minx, double& miny,
                            double& maxx, double& maxy, double& mp);
// British national grid tile name in the file name.
bool gridTileCalibration(const QString& filename, int width, double& minx, double& miny, double& maxx,
                         double& maxy, double& mp);
bool gridTileBounds(const QString& name, double& x, double& y, double& size);
bool gridTileOrigin(const QString& name, double& x, double& y, double& size);
// A 6-byte real (exponent byte first, biased by 129; 39-bit fraction; sign in the top bit).
double real48ToDouble(const uchar* b);

extern TrasterMan* rasterMan;
// The unit's end: frees rasterMan (also run at exit when the program did not).
void finalizeRaster();
