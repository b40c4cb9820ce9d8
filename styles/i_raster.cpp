// The raster manager: loads image files into bitmaps and finds where they lie in the world.
#include "i_raster.h"
#include "i_raster_addons.h"
#include "i_base.h"
#include "bitmap.h"
#include "bmpcodec.h"
#include "folders.h"
#include "i_sqlite.h"
#include "rasterops.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cmath>
#include <random>

// The single manager that finalizeRaster frees. It is cleared before the delete, so a later call
// finds nullptr and deletes nothing.
TrasterMan* rasterMan = nullptr;

namespace {

// Empty without os, so the add-on paths built from it, such as "MrSid/", become relative.
QString addonFolder()
{
    return os ? os->addonDir : QString();
}

// 0 without os. No switch in this file has a case for 0, so rasterInfo and readImage then return
// false.
int fileType(const QString& filename)
{
    return os ? os->getFileType(filename) : 0;
}

// The position of the dot that starts the extension of the file name (not of a folder); -1 when none.
int extensionDot(const QString& filename)
{
    // Only a dot after the last slash of either kind counts. For example, "a.b/c" has its dot at 1
    // and its slash at 3, which gives -1.
    int dot = int(filename.lastIndexOf(QLatin1Char('.')));
    int slash = int(qMax(filename.lastIndexOf(QLatin1Char('/')), filename.lastIndexOf(QLatin1Char('\\'))));
    return dot > slash ? dot : -1;
}

// Local time now, on the scale of the file dates.
TDateTime nowLocal()
{
    const QDateTime t = QDateTime::currentDateTime();
    // Local milliseconds since the Unix epoch (the UTC offset is added) are turned into days of
    // 86,400,000 ms and shifted by the constant 25569. Whole units are therefore days, which is
    // why the cache's age test subtracts 15 from this.
    return 25569.0 + double(t.toMSecsSinceEpoch() + qint64(t.offsetFromUtc()) * 1000) / 86400000.0;
}

// The image cache lives in the library's own database, which only a program that opens it has.
bool cacheUsable()
{
    // All three links must exist and the database must report itself valid; otherwise readImage
    // decodes each time and imageCacheAlias returns -1.
    return libraryIni && libraryIni->db && libraryIni->db->valid();
}

QString col(const char* name)
{
    // Column names are quoted so that names holding a blank, such as "file date" and "last
    // access", can stand in the SQL conditions built below.
    return TsqlBase::quoteName(QString::fromLatin1(name));
}

QString withoutFolder(const QString& filename)
{
    // With no slash of either kind, slash is -1 and mid(0) returns the whole name.
    int slash = int(qMax(filename.lastIndexOf(QLatin1Char('/')), filename.lastIndexOf(QLatin1Char('\\'))));
    return filename.mid(slash + 1);
}

// Control characters and blanks off both ends.
QString trimLow(const QString& s)
{
    int a = 0, b = int(s.size());
    while (a < b && s[a].unicode() < 33) ++a;
    while (b > a && s[b - 1].unicode() < 33) --b;
    return s.mid(a, b - a);
}

// The digit helper on the next line assumes this test has passed; it does no check of its own.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
int digit(QChar c) { return c.unicode() - '0'; }

// Channels of one pixel of the bitmap formats in use (others through Qt, slowly).
inline void readPixel(const QImage& bm, int x, int y, int& r, int& g, int& b)
{
    // The fast paths read the scan line directly; every other format, and mono with a different
    // palette, goes through QImage::pixel.
    switch (bm.format()) {
    case QImage::Format_BGR888: {
        // Format_BGR888 stores three bytes a pixel in blue, green, red order. constScanLine
        // already accounts for row padding.
        const uchar* p = bm.constScanLine(y) + 3 * x;
        b = p[0];
        g = p[1];
        r = p[2];
        return;
    }
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32: {
        // Both 32-bit formats are read as one QRgb. Alpha is ignored, so a transparent ARGB pixel
        // gives its stored colour.
        QRgb c = reinterpret_cast<const QRgb*>(bm.constScanLine(y))[x];
        r = qRed(c);
        g = qGreen(c);
        b = qBlue(c);
        return;
    }
    case QImage::Format_Mono:
        // The bit can be taken as the colour only when index 0 is exactly black and index 1
        // exactly white; any other two-entry palette falls through to the palette lookup in
        // QImage::pixel.
        if (bm.colorCount() == 2 && bm.color(0) == qRgb(0, 0, 0) && bm.color(1) == qRgb(255, 255, 255)) {
            r = g = b = monoBit(bm.constScanLine(y), x) ? 255 : 0;
            return;
        }
        [[fallthrough]];
    default: {
        QRgb c = bm.pixel(x, y);
        r = qRed(c);
        g = qGreen(c);
        b = qBlue(c);
    }
    }
}

}  // namespace

// pfDevice, pf15bit and pfCustom have no case and return def unchanged.
int bitsPerPixel(int def, TPixelFormat format)
{
    switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return def;
    }
}

// ---- calibration sources ----

double real48ToDouble(const uchar* b)
{
    // A zero exponent byte means zero, whatever the other bytes hold.
    if (b[0] == 0) return 0;
    // Bytes 1 to 4 and the low seven bits of byte 5 form the 39-bit fraction, least significant
    // first. The top bit of byte 5 is kept apart as the sign.
    quint64 f = quint64(b[1]) | (quint64(b[2]) << 8) | (quint64(b[3]) << 16) | (quint64(b[4]) << 24) |
                (quint64(b[5] & 0x7F) << 32);
    // The value is (1 + fraction / 2^39) * 2^(exponent - 129). An exponent byte of 129 with a zero
    // fraction gives 1.0, and 130 gives 2.0.
    double v = std::ldexp(1.0 + std::ldexp(double(f), -39), int(b[0]) - 129);
    return (b[5] & 0x80) ? -v : v;
}

bool readWorldFile(const QString& filename, const QString& ext, int width, int height, double& minx, double& miny,
                   double& maxx, double& maxy, double& mp)
{
    // The base keeps the dot, so "map.tif" with ext "tfw" looks for "map.tfw", then "map.TFW".
    int dot = extensionDot(filename);
    if (dot < 0) return false;
    QString base = filename.left(dot + 1);
    QFile f(base + ext);
    if (!f.exists()) f.setFileName(base + ext.toUpper());
    if (!f.open(QIODevice::ReadOnly)) return false;
    QStringList lines;
    QTextStream in(&f);
    while (!in.atEnd() && lines.size() < 6) lines.append(in.readLine());
    if (lines.size() < 6) return false;
    bool ok = false;
    double p = trimLow(lines[0]).toDouble(&ok);
    if (!ok || !(p > 0) || !std::isfinite(p)) p = 1;
    bool okx = false, oky = false;
    double x = trimLow(lines[4]).toDouble(&okx);
    double y = trimLow(lines[5]).toDouble(&oky);
    if (!okx || !oky || !std::isfinite(x) || !std::isfinite(y)) return false;
    // 0.3048 metres a foot. Size and position are converted together so the extent stays
    // consistent.
    if (os && os->worldfilesinfeet) {
        p *= 0.3048;
        x *= 0.3048;
        y *= 0.3048;
    }
    // The position is taken as the top-left corner, and the extent grows right and down. For a
    // 1000 x 800 image, p 0.5, x 100 and y 2000, this gives maxx 600 and miny 1600.
    mp = p;
    minx = x;
    maxy = y;
    maxx = width * mp + minx;
    miny = maxy - height * mp;
    return true;
}

bool readCalibrationTrailer(const QString& filename, int width, int height, double& minx, double& miny,
                            double& maxx, double& maxy, double& mp)
{
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const qint64 size = f.size();
    // Kind 3 ends the file with 22 bytes, kind 4 with 24; other kinds have no defined layout.
    uchar t[24];
    // The trailer's last two bytes are a kind byte followed by the marker 0xED. Only kinds 3 and 4
    // have a known length, so they are checked before the full trailer is read.
    if (size < 22 || !f.seek(size - 2) || f.read(reinterpret_cast<char*>(t), 2) != 2) return false;
    const int kind = t[0];
    if (t[1] != 0xED || (kind != 3 && kind != 4)) return false;
    const int len = kind == 3 ? 22 : 24;
    // The whole trailer is read again from its start at size - len.
    if (size < len || !f.seek(size - len) || f.read(reinterpret_cast<char*>(t), len) != len) return false;
    // There are three 6-byte reals at offsets 0, 6 and 12, followed by a little-endian 16-bit D at
    // bytes 18 and 19. D = 0 is refused because it is a divisor.
    const double X = real48ToDouble(t), Y = real48ToDouble(t + 6), S = real48ToDouble(t + 12);
    const int D = t[18] | (t[19] << 8);
    if (D == 0) return false;
    // For example, S = 1000 and D = 254 give (1000 / 1000) * (25.4 / 254) = 0.1 per pixel.
    const double p = (S / 1000) * (25.4 / D);
    if (!(p > 0) || !std::isfinite(p)) return false;
    mp = p;
    minx = X;
    // Kind 4's Y is the top edge. Kind 3's Y is the bottom edge, so the top is Y + height * mp,
    // and miny on the next lines comes back to Y.
    maxy = kind == 4 ? Y : Y + height * mp;
    maxx = width * mp + minx;
    miny = maxy - height * mp;
    return true;
}

// The file name loses its folder and everything from its first dot, and is upper-cased. Only
// references of 2, 4 or 6 characters are read.
bool gridTileOrigin(const QString& name, double& x, double& y, double& size)
{
    QString s = withoutFolder(name);
    int dot = int(s.indexOf(QLatin1Char('.')));
    if (dot >= 0) s.truncate(dot);
    s = s.toUpper();
    const int n = int(s.size());
    if (n != 2 && n != 4 && n != 6) return false;
    // The first letter picks a 500 km square's corner in metres. S is the origin, T lies east of
    // it, N north and H a further 500 km north.
    switch (s[0].unicode()) {
    case 'S': x = 0; y = 0; break;
    case 'T': x = 500000; y = 0; break;
    case 'N': x = 0; y = 500000; break;
    case 'H': x = 0; y = 1000000; break;
    default: return false;
    }
    // Index k counts rows from the top of a 5 x 5 block, so y gets (4 - row) * 100 km and x gets
    // column * 100 km. For example, "TQ" has Q at 15 (row 3, column 0), which gives (500000,
    // 100000).
    static const QString letters = QStringLiteral("ABCDEFGHJKLMNOPQRSTUVWXYZ");   // 5 x 5, without I
    int k = int(letters.indexOf(s[1]));
    if (k < 0) return false;
    y += (4 - k / 5) * 100000.0;
    x += (k % 5) * 100000.0;
    auto ns = [](QChar c) { return c == QLatin1Char('N') || c == QLatin1Char('S'); };
    auto ew = [](QChar c) { return c == QLatin1Char('E') || c == QLatin1Char('W'); };
    if (n == 2) {
        size = 100000;
    } else if (n == 4) {
        // Two digits give a 10 km square: "SV12" lies at (10000, 20000). N/S then E/W letters
        // instead pick a 50 km quarter.
        if (isDigit(s[2])) {
            if (!isDigit(s[3])) return false;
            x += digit(s[2]) * 10000.0;
            y += digit(s[3]) * 10000.0;
            size = 10000;
        } else {
            if (!ns(s[2]) || !ew(s[3])) return false;
            if (s[3] == QLatin1Char('E')) x += 50000;
            if (s[2] == QLatin1Char('N')) y += 50000;
            size = 50000;
        }
    } else {
        // Four digits give a 1 km square, the first two for x and the last two for y. Two digits
        // followed by N/S and E/W letters pick a 5 km quarter of the 10 km square.
        if (!isDigit(s[2]) || !isDigit(s[3])) return false;
        if (isDigit(s[4])) {
            if (!isDigit(s[5])) return false;
            x += digit(s[2]) * 10000.0 + digit(s[3]) * 1000.0;
            y += digit(s[4]) * 10000.0 + digit(s[5]) * 1000.0;
            size = 1000;
        } else {
            if (!ns(s[4]) || !ew(s[5])) return false;
            x += digit(s[2]) * 10000.0;
            y += digit(s[3]) * 10000.0;
            if (s[4] == QLatin1Char('N')) y += 5000;
            if (s[5] == QLatin1Char('E')) x += 5000;
            size = 5000;
        }
    }
    return true;
}

bool gridTileBounds(const QString& name, double& x, double& y, double& size)
{
    if (name.isEmpty()) return false;
    const int n = int(name.size());
    // An all-digit name must have exactly eight digits, four for x and four for y, in hundreds of
    // metres. For example, "12345678" gives (123400, 567800) with size 1000.
    if (isDigit(name[0])) {
        if (n != 8) return false;
        for (QChar c : name)
            if (!isDigit(c)) return false;
        x = name.left(4).toInt() * 100.0;
        y = name.mid(4).toInt() * 100.0;
        size = 1000;
        return true;
    }
    if (!name[0].isLetter()) return false;
    // The first six characters must form a valid reference on their own. A seventh or eighth
    // character then refines that origin.
    if (!gridTileOrigin(name.left(6), x, y, size)) return false;
    switch (n) {
    case 2: size = 100000; break;
    // These cases only set the size again. The 4- and 6-character quarter forms keep the 50000 and
    // 5000 sizes that gridTileOrigin set.
    case 4: if (isDigit(name[2])) size = 10000; break;
    case 6: if (isDigit(name[5])) size = 1000; break;
    case 7: {
        QChar q = name[6];
        if (!isDigit(q)) return false;
        size = 500;
        // The seventh digit picks a 500 m quarter: 1 and 3 move east, 2 and 3 move north, and any
        // other digit leaves the corner where it is.
        if (q == QLatin1Char('1') || q == QLatin1Char('3')) x += 500;
        if (q == QLatin1Char('2') || q == QLatin1Char('3')) y += 500;
        break;
    }
    case 8: {
        QChar c7 = name[6], c8 = name[7];
        // A digit 0 to 3 followed by a digit gives 250 m cells: "…12" moves 250 east and 500
        // north. Otherwise the last two characters are read as N and E letters, in either case,
        // since this name was not upper-cased.
        if (c7 >= QLatin1Char('0') && c7 <= QLatin1Char('3')) {
            if (!isDigit(c8)) return false;
            x += digit(c7) * 250.0;
            y += digit(c8) * 250.0;
            size = 250;
        } else {
            size = 500;
            if (c8.toUpper() == QLatin1Char('E')) x += 500;
            if (c7.toUpper() == QLatin1Char('N')) y += 500;
        }
        break;
    }
    default: return false;
    }
    return true;
}

bool gridTileCalibration(const QString& filename, int width, double& minx, double& miny, double& maxx,
                         double& maxy, double& mp)
{
    // The folder and only the last extension are stripped. The tile is taken as square, so mp =
    // size / width: a 1 km tile 4000 pixels wide gives 0.25, and height is not needed.
    if (width <= 0) return false;
    QString name = withoutFolder(filename);
    int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot >= 0) name.truncate(dot);
    double x, y, size;
    if (!gridTileBounds(name, x, y, size)) return false;
    minx = x;
    miny = y;
    maxx = x + size;
    maxy = y + size;
    mp = (maxx - minx) / width;
    return true;
}

// ---- the manager ----

TrasterMan::TrasterMan()
{
    // The add-ons are probed once. The two flags gate the ECW and MrSID branches of rasterInfo and
    // the ECW branch of readImage.
    Tecw ecw;
    ecwPresent = ecw.present();
    Tsid sid(addonFolder() + QStringLiteral("MrSid/"));
    sidPresent = sid.valid();
}

TrasterMan::~TrasterMan()
{
    // Both objects are made on first use, so either may still be null here.
    delete cacheRead;
    cacheRead = nullptr;
    delete wicReader;
    wicReader = nullptr;
}

bool TrasterMan::rasterInfo(const QString& filename, int& width, int& height, int& bits, double& minx,
                            double& miny, double& maxx, double& maxy, double& mp)
{
    // Outputs are zeroed first, so an unhandled type returns false with size 0.
    bits = 0;
    width = 0;
    height = 0;
    bool found = false;
    // The world file needs width and height, so each case reads the header size before calling
    // this.
    auto world = [&](const char* ext) {
        return readWorldFile(filename, QString::fromLatin1(ext), width, height, minx, miny, maxx, maxy, mp);
    };
    // An unreadable header leaves the size unknown (0).
    auto unknown = [&](bool ok) {
        if (!ok) width = height = 0;
    };
    switch (fileType(filename)) {
    case 3:
        unknown(bmpSize(filename, width, height, bits));
        // The second extension is tried only when the first finds no readable file.
        found = world("bpw") || world("bmw");
        break;
    case 4: {
        unknown(tiffSize(filename, width, height, bits));
        found = world("tfw");
        if (!found) {
            TgeoTiff geo;
            // A GeoTIFF gives only the pixel size and top-left corner; the far edges are derived
            // from the header size.
            if (geo.getcalibration(filename, mp, minx, maxy)) {
                maxx = width * mp + minx;
                miny = maxy - height * mp;
                found = true;
            }
        }
        break;
    }
    case 5:
        unknown(jpegSize(filename, width, height));
        // JPEG and PNG always report 24 bits, whatever their header holds.
        bits = 24;
        found = world("jgw") || world("jpw");
        break;
    case 140:
        unknown(pngSize(filename, width, height));
        bits = 24;
        found = world("pgw");
        break;
    case 14:
    case 100: {
        // The add-on's own extent is returned as calibrated. The trailer and grid-tile fallbacks
        // are never tried for these types.
        if (!ecwPresent) return false;
        Tecw ecw;
        ecw.setFilename(filename);
        minx = ecw.x1();
        miny = ecw.y1();
        maxx = ecw.x2();
        maxy = ecw.y2();
        width = ecw.width();
        height = ecw.height();
        mp = ecw.mp();
        bits = 24;
        return true;
    }
    case 131: {
        if (!sidPresent) return false;
        Tsid sid(addonFolder() + QStringLiteral("MrSid/"));
        sid.setFilename(filename);
        minx = sid.minx();
        miny = sid.miny();
        maxx = sid.maxx();
        maxy = sid.maxy();
        mp = sid.mp();
        width = sid.width();
        height = sid.height();
        bits = 24;
        return true;
    }
    case 179: {
        // A web-map description: its extent in a settings table, drawn 500 pixels wide.
        if (!Tos::FileExists(filename) || !TsqlBase::isSQLite(filename)) return false;
        TliteDB db;
        if (!db.open(filename, TliteOpen::readOnly) || !db.tableExists(QStringLiteral("ini"))) return false;
        TliteIni ini(&db, QStringLiteral("ini"));
        minx = ini.readIniD(QStringLiteral("minx"), 0);
        miny = ini.readIniD(QStringLiteral("miny"), 0);
        maxx = ini.readIniD(QStringLiteral("maxx"), 100);
        maxy = ini.readIniD(QStringLiteral("maxy"), 100);
        width = 500;
        mp = (maxx - minx) / 500;
        // The height keeps the extent's aspect ratio: an extent 1000 wide and 500 high gives 250.
        // An empty width falls back to 500 instead of dividing by zero.
        height = maxx == minx ? 500 : roundEven((maxy - miny) / (maxx - minx) * 500);
        bits = 24;
        return true;
    }
    default: return false;
    }
    // Uncalibrated images get pixel coordinates at mp 1. The trailer and grid-tile sources write
    // only on success, so a false result still leaves this extent.
    if (found) return true;
    minx = 0;
    miny = 0;
    maxx = width;
    maxy = height;
    mp = 1;
    return readCalibrationTrailer(filename, width, height, minx, miny, maxx, maxy, mp) ||
           gridTileCalibration(filename, width, minx, miny, maxx, maxy, mp);
}

bool TrasterMan::rasterInfo(const QString& filename, int& width, int& height, double& minx, double& miny,
                            double& maxx, double& maxy, double& mp)
{
    // The bits value is read and then dropped.
    int bits;
    return rasterInfo(filename, width, height, bits, minx, miny, maxx, maxy, mp);
}

bool TrasterMan::rasterInfo(const QString& filename, double& minx, double& miny, double& maxx, double& maxy,
                            double& mp)
{
    int width, height, bits;
    return rasterInfo(filename, width, height, bits, minx, miny, maxx, maxy, mp);
}

TColor TrasterMan::pixelAt(const QImage* bitmap, bool bilinear, double x, double y, bool wrap)
{
    // A null or empty bitmap reads as white, the same as a point outside it.
    if (!bitmap || bitmap->isNull()) return clWhite;
    const int w = bitmap->width(), h = bitmap->height();
    // The negated tests also reject NaN coordinates.
    if (!(x >= 0) || x >= w || !(y >= 0) || y >= h) return clWhite;
    int r, g, b;
    if (!bilinear) {
        // Without blending, the coordinates are truncated to the pixel that holds them.
        readPixel(*bitmap, int(x), int(y), r, g, b);
        return RGB(r, g, b);
    }
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    // Since x < w, x0 + 1 is at most w. At the edge it becomes w - 1, or 0 with wrap.
    auto nx = [&](int v) { return v < w ? v : (wrap ? v - w : w - 1); };
    auto ny = [&](int v) { return v < h ? v : (wrap ? v - h : h - 1); };
    const int xs[4] = {x0, nx(x0 + 1), x0, nx(x0 + 1)};
    const int ys[4] = {y0, y0, ny(y0 + 1), ny(y0 + 1)};
    // The weights sum to 1. For x = 2.25 and y = 0.5 they are 0.375, 0.125, 0.375 and 0.125.
    const double wt[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    int sr = 0, sg = 0, sb = 0;
    double sw = 0;
    for (int k = 0; k < 4; ++k) {
        readPixel(*bitmap, xs[k], ys[k], r, g, b);
        // Each share is rounded before summing, so a sum can exceed 255. Four white neighbours at
        // those weights give 96 + 32 + 96 + 32 = 256, which ch clamps to 255.
        sr += roundEven(r * wt[k]);
        sg += roundEven(g * wt[k]);
        sb += roundEven(b * wt[k]);
        sw += wt[k];
    }
    if (sw <= 0) return clWhite;
    auto ch = [sw](int s) { return qMin(255, roundEven(s / sw)); };
    return RGB(ch(sr), ch(sg), ch(sb));
}

TColor TrasterMan::bilinearPixel(const QImage* bitmap, double x, double y)
{
    // No wrap, so samples past the right or bottom edge repeat the last column or row.
    return pixelAt(bitmap, true, x, y, false);
}

// The decoder's bitmap of the whole image in the formats the drawing code works with: a mask or
// 24 bit (palette, grey and 16-bit images are widened, as their cached copies are).
QImage TrasterMan::decodedBitmap(const QString& filename)
{
    // One decoder is kept and reused. imageCacheAlias reads its pixelFormat right after this call,
    // so it must describe the file just decoded.
    if (!wicReader) wicReader = new Twic();
    if (!wicReader->loadFromFile(filename)) return {};
    if (!wicReader->extract(0, 0, wicReader->width(), wicReader->height())) return {};
    // The copy is cut to the image's size because extract's target grows and never shrinks, so it
    // can be larger than this image.
    QImage bm = wicReader->bm()->copy(0, 0, wicReader->width(), wicReader->height());
    if (bm.format() != QImage::Format_Mono && bm.format() != QImage::Format_BGR888)
        bm = bm.convertToFormat(QImage::Format_BGR888);
    return bm;
}

bool TrasterMan::readDecoded(QImage& bitmap, const QString& filename)
{
    // The caller's bitmap is assigned only after a successful decode.
    QImage bm = decodedBitmap(filename);
    if (bm.isNull()) return false;
    bitmap = bm;
    return true;
}

bool TrasterMan::readImage(QImage& bitmap, const QString& filename, int ftype)
{
    switch (ftype) {
    case 3: {
        QImage img;
        // BMP files are read directly, never cached, and transparency is laid onto white.
        if (!readBmpFile(filename, img)) return false;
        bitmap = img.hasAlphaChannel() ? flattenOnWhite(img) : img;
        return !bitmap.isNull();
    }
    case 4:
    case 5:
    case 140: {
        // Without the library database each load decodes the file again. With it, the converted
        // BMP copy named by the alias is read instead.
        if (!cacheUsable()) return readDecoded(bitmap, filename);
        const int alias = imageCacheAlias(filename);
        if (alias < 0) return false;
        QImage img;
        if (!readBmpFile(cacheFolder + QString::number(alias) + QStringLiteral(".bmp"), img)) return false;
        bitmap = img;
        return true;
    }
    case 14:
    case 100: {
        // Without the library the reader has no size to draw at.
        if (!ecwPresent) return false;
        Tecw ecw;
        ecw.setFilename(filename);
        if (ecw.width() <= 0 || ecw.height() <= 0) return false;
        // A 24-bit target at the image's full size, drawn over its whole rectangle by the add-on.
        QImage img = newBitmap(ecw.width(), ecw.height(), 24);
        if (img.isNull() || !ecw.DrawToBMP(img, ecw.width(), ecw.height(), QRect(0, 0, ecw.width(), ecw.height())))
            return false;
        bitmap = img;
        return true;
    }
    case 131: {
        // This branch checks the library's own validity instead of sidPresent. It draws centred on
        // the extent at the native pixel size.
        Tsid sid(addonFolder() + QStringLiteral("MrSid/"));
        if (!sid.valid()) return false;
        sid.setFilename(filename);
        if (sid.width() <= 0 || sid.height() <= 0) return false;
        QImage img = newBitmap(sid.width(), sid.height(), 24);
        if (img.isNull() || !sid.DrawToBMP(img, (sid.minx() + sid.maxx()) / 2, (sid.miny() + sid.maxy()) / 2, sid.mp()))
            return false;
        bitmap = img;
        return true;
    }
    default: return false;
    }
}

bool TrasterMan::loadBitmap(QImage& bitmap, const QString& filename)
{
    double minx, miny, mp;
    // Scale 1 returns the decoded image as it is; the extent is discarded.
    return loadBitmapScaled(bitmap, filename, minx, miny, mp, 1, false);
}

bool TrasterMan::loadBitmapScaled(QImage& bitmap, const QString& filename, double& minx, double& miny, double& mp,
                                  double scale, bool resample)
{
    // Non-positive, NaN and infinite scales are refused before any file is read.
    if (!(scale > 0) || !std::isfinite(scale)) return false;
    const int ftype = fileType(filename);
    double maxx, maxy;
    // Without a calibration the bitmap is placed in pixel coordinates at mp 1.
    if (!rasterInfo(filename, minx, miny, maxx, maxy, mp)) {
        minx = 0;
        miny = 0;
        mp = 1;
    }
    QImage scratch;
    // On a read failure the caller's bitmap is left as it was.
    if (!readImage(scratch, filename, ftype)) return false;
    if (scale == 1) {
        bitmap = scratch;
        return true;
    }
    // For example, a 1000 x 600 image at scale 0.5 gives a 500 x 300 target.
    const int tw = roundEven(scale * scratch.width()), th = roundEven(scale * scratch.height());
    QImage target = newBitmap(tw, th, 24);
    // A scale small enough to round a side to 0 passes a null bitmap back as success.
    if (target.isNull() && tw > 0 && th > 0) return false;
    bitmap = target;
    // The ground size of a pixel shrinks as the image grows: mp 2 at scale 4 gives 0.5. The
    // south-west corner does not move.
    mp = mp / scale;
    // An enlargement with resample samples each target pixel bilinearly at (j / scale, i / scale)
    // and writes blue, green and red bytes in turn.
    if (scale >= 1 && resample) {
        // Progress is reported every twentieth of the rows: 600 rows give a step of 30, and fewer
        // than 20 rows a step of 1.
        const int step = qMax(1, th / 20);
        for (int i = 0; i < th; ++i) {
            uchar* row = bitmap.scanLine(i);
            for (int j = 0; j < tw; ++j) {
                TColor c = bilinearPixel(&scratch, j / scale, i / scale);
                row[3 * j] = uchar(GetBValue(c));
                row[3 * j + 1] = uchar(GetGValue(c));
                row[3 * j + 2] = uchar(GetRValue(c));
            }
            if (i % step == 0 && onProgress) onProgress(&bitmap);
        }
        if (onProgress) onProgress(&bitmap);
    } else {
        // Otherwise one stretch is done: colour-on-colour when enlarging, halftone when shrinking.
        raster::stretchBlt(bitmap, 0, 0, tw, th, scratch, 0, 0, scratch.width(), scratch.height(), raster::SRCCOPY,
                           scale >= 1 ? raster::StretchMode::colorOnColor : raster::StretchMode::halftone);
        if (onProgress) onProgress(&bitmap);
    }
    // nullptr tells the listener the scaled load has ended.
    if (onProgress) onProgress(nullptr);
    return true;
}

int TrasterMan::imageCacheAlias(const QString& filename)
{
    if (!cacheUsable()) return -1;
    TliteDB* db = libraryIni->db;
    const QString table = QStringLiteral("images");
    // For example, alias 42 names "42.bmp", and with suffix "-3" it names "42-3.bmp", in
    // cacheFolder.
    auto bmpName = [this](int alias, const QString& suffix = QString()) {
        return cacheFolder + QString::number(alias) + suffix + QStringLiteral(".bmp");
    };
    // The first call sets the folder, creates the table if it is missing and ages the cache.
    if (!cacheRead) {
        // The converted copies are a cache: they go to the user's cache folder.
        cacheFolder = folders::cacheHome() + QStringLiteral("Tolvern/image/");
        QDir().mkpath(cacheFolder);
        if (!db->tableExists(table)) {
            db->startTable(table);
            db->addField(QStringLiteral("filename"), 1);
            db->addField(QStringLiteral("alias"), 3);
            db->addField(QStringLiteral("file date"), 6);
            db->addField(QStringLiteral("last access"), 6);
            db->addField(QStringLiteral("width"), 3);
            db->addField(QStringLiteral("height"), 3);
            db->addField(QStringLiteral("depth"), 3);
            db->addField(QStringLiteral("format"), 3);
            db->finishTable();
        }
        cacheRead = new TliteRead(db, table);
        // Rows last accessed over 15 days ago: their copies are deleted, except for rows of type
        // 3, and then every such row is removed.
        const QString old = col("last access") + QStringLiteral(" < ") + QString::number(roundEven(nowLocal()) - 15);
        if (cacheRead->StartRead(old + QStringLiteral(" AND ") + col("format") + QStringLiteral(" <> 3"))) {
            while (cacheRead->nextRow()) Tos::deletefile(bmpName(cacheRead->getnamed(QStringLiteral("alias"))->i()));
        }
        cacheRead->Delete(old);
    }

    // Rows of this file; one whose image changed or whose copy went makes the file convert anew.
    const TDateTime date = Tos::FileDateTime(filename);
    const QString match = col("filename") + QStringLiteral(" = ") + TsqlBase::q(filename);
    int result = -1;
    bool bad = false;
    std::vector<std::pair<int, int>> rows;   // alias, format
    if (cacheRead->StartRead(match)) {
        while (cacheRead->nextRow()) {
            const int alias = cacheRead->getnamed(QStringLiteral("alias"))->i();
            const int format = cacheRead->getnamed(QStringLiteral("format"))->i();
            const double fileDate = cacheRead->getnamed(QStringLiteral("file date"))->d();
            rows.emplace_back(alias, format);
            // A stored date older than the file's current date by more than 0.000001 day means the
            // image changed. Its suffixed copies -1 to -5 are deleted too.
            if (fileDate < date - 0.000001) {
                for (int k = 1; k <= 5; ++k) Tos::deletefile(bmpName(alias, QLatin1Char('-') + QString::number(k)));
                bad = true;
            } else if (format != 3 && !Tos::FileExists(bmpName(alias))) {
                bad = true;
            } else {
                result = alias;
            }
        }
    }
    // One stale or copy-less row drops every row of this file and its non-type-3 copies, so the
    // file is converted once afresh.
    if (bad) {
        for (auto& r : rows)
            if (r.second != 3) Tos::deletefile(bmpName(r.first));
        cacheRead->Delete(match);
        result = -1;
    }
    // When several rows are good, the last one read is used. Its last access is refreshed so the
    // 15-day ageing skips it.
    if (result != -1) {
        cacheRead->clearvalues();
        cacheRead->getnamed(QStringLiteral("last access"))->setD(nowLocal());
        cacheRead->update(match);
        return result;
    }

    // A new entry: the image converted to a plain bitmap under a fresh random name.
    const QImage bm = decodedBitmap(filename);
    if (bm.isNull()) return -1;
    // The generator is seeded once per process and shared by every call.
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, 999999998);
    int alias = pick(random);
    // The alias is drawn again up to 100 times while its file exists. A name still taken after
    // that gives -1.
    for (int tries = 0; Tos::FileExists(bmpName(alias)) && tries < 100; ++tries) alias = pick(random);
    if (bm.isNull() || Tos::FileExists(bmpName(alias)) || !writeBmpFile(bmpName(alias), bm)) return -1;
    // bm was widened to 24 bit, so the stored depth comes from the decoder's view of the source,
    // or 1 for a mask.
    const int depth = bm.format() == QImage::Format_Mono ? 1 : bitsPerPixel(int(wicReader->pixelFormat()), wicReader->pixelFormat());
    const TDateTime now = nowLocal();
    cacheRead->clearvalues();
    cacheRead->getnamed(QStringLiteral("filename"))->setS(filename);
    cacheRead->getnamed(QStringLiteral("alias"))->setI(alias);
    cacheRead->getnamed(QStringLiteral("file date"))->setD(date);
    cacheRead->getnamed(QStringLiteral("last access"))->setD(now);
    cacheRead->getnamed(QStringLiteral("width"))->setI(bm.width());
    cacheRead->getnamed(QStringLiteral("height"))->setI(bm.height());
    cacheRead->getnamed(QStringLiteral("depth"))->setI(depth);
    // The file's type code is stored, and it is what the format checks against 3 above compare.
    cacheRead->getnamed(QStringLiteral("format"))->setI(fileType(filename));
    cacheRead->insertNew();
    return alias;
}

void finalizeRaster()
{
    // The pointer is cleared before the delete, so a repeated call finds nullptr.
    TrasterMan* r = rasterMan;
    rasterMan = nullptr;
    delete r;
}

namespace {
// Its destructor runs at static destruction, freeing the manager at exit even when finalizeRaster
// was never called.
struct RasterUnitEnd {
    ~RasterUnitEnd() { finalizeRaster(); }
} rasterUnitEnd;
}  // namespace
