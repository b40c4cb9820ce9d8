/*
 * Reads and writes the two TIFF georeference tags through TiffFile, and provides ECW and MrSID
 * readers that have no library behind them. getcalibration walks the directory chain and has
 * readTags turn each directory's raw entries into a Calibration. It prefers the first directory,
 * and otherwise takes the last directory that has a scale. setcalibration appends a rebuilt copy
 * of the first directory, carrying the two tags and their nine doubles, to the end of the file.
 * Only after that does it repoint the header's first-directory offset. findAddonDll locates a
 * library file, and the Tecw and Tsid members draw nothing.
 */
#include "i_raster_addons.h"
#include "i_raster_tifffile.h"
#include "i_base.h"
#include "styleslog.h"
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr quint16 kPixelScaleTag = 33550;
constexpr quint16 kTiePointTag = 33922;
// TIFF field type 12 is an 8-byte double, and it is the only type these tags are read or written
// as.
constexpr quint16 kDoubleType = 12;
// Far more directories than any real file holds; a crafted chain cannot run on for ever.
constexpr int kMaxDirectories = 4096;

// What one directory yields. scaled is set only for a finite positive x scale, held in mp. tied is
// set when six tie values were read, and tie holds them in file order: I, J, K, X, Y, Z.
struct Calibration {
    bool scaled = false;
    double mp = 1;
    bool tied = false;
    double tie[6] = {};
};

// The two tags of one directory, when they are what the format says: doubles, 3 scales, 6 tie values.
Calibration readTags(TiffFile& tf, const QByteArray& entries)
{
    Calibration c;
    const auto* e = reinterpret_cast<const uchar*>(entries.constData());
    // Each entry is 12 bytes: tag, type, count, then the value or its offset. When a tag appears
    // twice, a valid later entry overwrites an earlier one.
    for (qsizetype i = 0; i + 12 <= entries.size(); i += 12) {
        const quint16 tag = tf.u16(e + i), type = tf.u16(e + i + 2);
        const quint32 count = tf.u32(e + i + 4), at = tf.u32(e + i + 8);
        if (tag != kPixelScaleTag && tag != kTiePointTag) continue;
        if (type != kDoubleType || count < (tag == kPixelScaleTag ? 1u : 6u)) {
            qCInfo(lcStyles) << "GeoTIFF tag" << tag << "ignored: not doubles or too few values";
            continue;
        }
        if (tag == kPixelScaleTag) {
            double v = 0;
            // A double never fits the 4-byte value field, so it is always read at the offset. Only
            // the x scale is used.
            if (tf.doubles(at, &v, 1) && std::isfinite(v) && v > 0) {
                c.scaled = true;
                c.mp = v;
            } else {
                qCInfo(lcStyles) << "GeoTIFF pixel scale ignored: unreadable, not finite or not positive";
            }
        } else {
            double v[6];
            // Only the values used later (I, J, X and Y) must be finite; K and Z are copied as
            // they are.
            if (tf.doubles(at, v, 6) && std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[3]) && std::isfinite(v[4])) {
                c.tied = true;
                std::memcpy(c.tie, v, sizeof v);
            } else {
                qCInfo(lcStyles) << "GeoTIFF tie point ignored: unreadable or not finite";
            }
        }
    }
    return c;
}

}  // namespace

// The outputs are reset first, so a false return leaves 1, 0, 0. The walk ends at offset 0, at a
// repeated offset, at an unreadable directory, or after kMaxDirectories.
bool TgeoTiff::getcalibration(const QString& filename, double& mp, double& x1, double& y2)
{
    mp = 1;
    x1 = 0;
    y2 = 0;
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly)) return false;
    TiffFile tf(f);
    quint32 ifd = 0;
    if (!tf.open(ifd)) return false;
    Calibration first, last;
    QSet<quint32> seen;
    for (int n = 0; ifd != 0 && n < kMaxDirectories; ++n) {
        if (seen.contains(ifd)) {
            qCInfo(lcStyles) << "GeoTIFF directory chain loops back:" << filename;
            break;
        }
        seen.insert(ifd);
        QByteArray entries;
        quint32 next = 0;
        if (!tf.directory(ifd, entries, next)) {
            qCInfo(lcStyles) << "GeoTIFF directory beyond the end of the file:" << filename;
            break;
        }
        const Calibration c = readTags(tf, entries);
        // first holds the image's own directory whatever it contains. last is replaced by every
        // later scaled directory, so it ends as the last one. A tie point counts only from the
        // directory whose scale is chosen.
        if (n == 0) first = c;
        if (c.scaled) last = c;
        ifd = next;
    }
    const Calibration& c = first.scaled ? first : last;
    if (!c.scaled) return false;
    mp = c.mp;
    // Example: I 10, J 20, X 1000, Y 5000 and mp 2 give x1 = 1000 - 20 = 980 and y2 = 5000 + 40 =
    // 5040.
    if (c.tied) {
        // raster point (I, J) lies at model point (X, Y); the x scale serves both axes
        x1 = c.tie[3] - c.tie[0] * mp;
        y2 = c.tie[4] + c.tie[1] * mp;
    }
    return true;
}

// Nothing is written unless all three values are finite and the first directory reads. The old
// directory's bytes stay in the file untouched.
bool TgeoTiff::setcalibration(const QString& filename, double mp, double x1, double y2)
{
    if (!std::isfinite(mp) || !std::isfinite(x1) || !std::isfinite(y2)) return false;
    QFile f(filename);
    if (!f.open(QIODevice::ReadWrite)) return false;
    TiffFile tf(f);
    quint32 ifd = 0;
    QByteArray entries;
    quint32 next = 0;
    // An offset of 0 means the file has no directory to copy.
    if (!tf.open(ifd) || ifd == 0 || !tf.directory(ifd, entries, next)) {
        qCInfo(lcStyles) << "GeoTIFF calibration not written, not a readable TIFF:" << filename;
        return false;
    }
    // The directory's entries without old georeference tags, the two new ones in tag order.
    const qint64 base = f.size() + (f.size() & 1);   // directories start on a word boundary
    // Every entry except old scale and tie entries, as raw bytes in file order.
    std::vector<QByteArray> kept;
    const auto* e = reinterpret_cast<const uchar*>(entries.constData());
    for (qsizetype i = 0; i + 12 <= entries.size(); i += 12) {
        const quint16 tag = tf.u16(e + i);
        if (tag != kPixelScaleTag && tag != kTiePointTag) kept.push_back(entries.mid(i, 12));
    }
    // The entry count is a 16-bit field.
    if (kept.size() + 2 > 0xFFFF) return false;
    // Count, entries and next offset: with 10 kept entries, 2 + 12 × 12 + 4 = 150 bytes. The three
    // scale doubles (24 bytes) follow, then the six tie doubles (48 bytes).
    const qint64 dirBytes = 2 + 12 * qint64(kept.size() + 2) + 4;
    const qint64 scaleAt = base + dirBytes, tieAt = scaleAt + 24;
    // Offsets in a classic TIFF are 32-bit.
    if (tieAt + 48 > qint64(0xFFFFFFFF)) return false;
    auto entry = [&](quint16 tag, quint32 count, qint64 at) {
        QByteArray b(12, '\0');
        auto* p = reinterpret_cast<uchar*>(b.data());
        tf.put16(p, tag);
        tf.put16(p + 2, kDoubleType);
        tf.put32(p + 4, count);
        tf.put32(p + 8, quint32(at));
        return b;
    };
    // Each new entry goes before the first kept entry whose tag is not smaller, which keeps a
    // sorted directory sorted; the scale entry is inserted first and sorts before the tie entry.
    for (const QByteArray& add : {entry(kPixelScaleTag, 3, scaleAt), entry(kTiePointTag, 6, tieAt)}) {
        const quint16 tag = tf.u16(reinterpret_cast<const uchar*>(add.constData()));
        auto it = kept.begin();
        while (it != kept.end() && tf.u16(reinterpret_cast<const uchar*>(it->constData())) < tag) ++it;
        kept.insert(it, add);
    }
    // Covers the file's current end through the last tie double, including the pad byte. For
    // example, a size of 1001 gives base 1002, and the directory starts at out[1].
    QByteArray out(qsizetype(tieAt + 48 - f.size()), '\0');
    auto* p = reinterpret_cast<uchar*>(out.data()) + (base - f.size());
    tf.put16(p, quint32(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i) std::memcpy(p + 2 + 12 * i, kept[i].constData(), 12);
    // The old next offset is kept, so the rest of the chain stays linked.
    tf.put32(p + 2 + 12 * kept.size(), next);
    const double values[9] = {mp, mp, 0, 0, 0, 0, x1, y2, 0};   // scales x, y, z; raster (0,0,0) at model (x1,y2,0)
    for (int i = 0; i < 9; ++i) tf.putDouble(p + dirBytes + 8 * i, values[i]);
    uchar head[4];
    // Bytes 4 to 7 of the header hold the first directory's offset.
    tf.put32(head, quint32(base));
    // The new directory is complete before the header points to it.
    if (!f.seek(f.size()) || f.write(out) != out.size() || !f.flush() || !f.seek(4) ||
        f.write(reinterpret_cast<const char*>(head), 4) != 4 || !f.flush()) {
        qCInfo(lcStyles) << "GeoTIFF calibration not written:" << f.errorString();
        return false;
    }
    return true;
}

// folder ends as the last folder tried, so path names the program folder when neither folder has
// the file. Without os, both lookups use the bare file name.
bool findAddonDll(const QString& name, QString& path)
{
    const QString file = name + QStringLiteral(".so");
    QString folder;
    bool found = false;
    if (os && !os->addonDir.isEmpty()) {
        folder = os->addonDir + QStringLiteral("ecw/");
        found = QFileInfo::exists(folder + file);
    }
    if (!found) {
        folder = os ? os->basedir() : QString();
        found = QFileInfo::exists(folder + file);
    }
    path = folder + file;
    return found;
}

Tecw::Tecw() = default;

// The name is not stored, so filename() stays empty.
void Tecw::setFilename(const QString& name)
{
    // Without the library nothing is opened, so nothing is recorded.
}

// Always false, and bm is left as it was.
bool Tecw::DrawToBMP(QImage& bm, int targetwidth, int targetheight, const QRect& box)
{
    return false;
}

// fvalid keeps its default false, so valid() reports the reader absent.
Tsid::Tsid(const QString& dir) {}

void Tsid::setFilename(const QString& name)
{
    // Unlike Tecw, the name is kept even though no image is opened.
    fname = name;
}

bool Tsid::DrawToBMP(QImage& bm, double centrex, double centrey, double mp)
{
    // Always false, and bm is left as it was.
    return false;
}
