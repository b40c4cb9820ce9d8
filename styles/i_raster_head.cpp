// Image sizes from the first bytes of a file, without decoding the image.
#include "i_raster.h"
#include "i_raster_tifffile.h"
#include <QFile>
#include <climits>

namespace {

// Exact reads: a short read ends the scan as "unknown", never with half a value.
bool readBytes(QIODevice& f, uchar* p, qint64 n)
{
    // read returns -1 on error, so both an error and a short read fail the comparison.
    return f.read(reinterpret_cast<char*>(p), n) == n;
}

bool readByte(QIODevice& f, int& b)
{
    uchar c;
    if (!readBytes(f, &c, 1)) return false;
    b = c;
    return true;
}

bool skipBytes(QIODevice& f, qint64 n)
{
    if (n < 0) return false;
    qint64 target = f.pos() + n;
    // A segment length that runs past the file ends the scan here rather than seeking beyond the
    // end.
    if (target > f.size()) return false;
    return f.seek(target);
}

quint32 be32(const uchar* p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }

// Start-of-frame markers: every frame type carries the size the same way (baseline, extended,
// progressive, lossless, arithmetic). C4, C8 and CC are other segments.
bool isFrameMarker(int m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

}  // namespace

// Returns -1 when two bytes cannot be read, which no 16-bit value 0..65535 can be mistaken for.
int readWordBE(QIODevice& stream)
{
    uchar b[2];
    if (!readBytes(stream, b, 2)) return -1;
    return (b[0] << 8) | b[1];
}

bool jpegSize(const QString& filename, int& width, int& height)
{
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly)) return false;
    uchar soi[2];
    // Every JPEG starts with the FF D8 start-of-image marker.
    if (!readBytes(f, soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8) return false;
    int b = 0;
    bool ok = readByte(f, b);
    // Scanning continues only while each segment is followed by an FF prefix; any other byte ends
    // it with false.
    while (ok && b == 0xFF) {
        int m = 0;
        if (!readByte(f, m)) return false;
        if (m == 0xFF) continue;                    // fill byte
        if (isFrameMarker(m)) {
            uchar head[7];                          // length, precision, height, width
            if (!readBytes(f, head, 7)) return false;
            // After the two-byte length comes one precision byte, so height is in bytes 3 and 4
            // and width in bytes 5 and 6, big-endian. Bytes 01 E0 02 80 give 480 high and 640
            // wide.
            int h = (head[3] << 8) | head[4];
            int w = (head[5] << 8) | head[6];
            height = h;
            width = w;
            return true;
        }
        // Marker 01 and the restart markers D0 to D7 carry no length field.
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            b = 0xFF;                               // a marker without a length: the next one follows
            continue;
        }
        // The length counts its own two bytes, so length - 2 bytes are skipped; anything under 2
        // cannot be a valid length.
        int length = readWordBE(f);
        if (length < 2 || !skipBytes(f, length - 2)) return false;
        ok = readByte(f, b);
    }
    return false;
}

bool pngSize(const QString& filename, int& width, int& height)
{
    static const uchar sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly)) return false;
    uchar head[24];
    // After the 8-byte signature come the IHDR chunk's length and type, then its width at byte 16
    // and height at byte 20.
    if (!readBytes(f, head, 24)) return false;
    for (int i = 0; i < 8; ++i)
        if (head[i] != sig[i]) return false;
    // The IHDR chunk's full 32-bit width and height.
    quint32 w = be32(head + 16);
    quint32 h = be32(head + 20);
    // Values above INT_MAX would turn negative as int.
    if (w > quint32(INT_MAX) || h > quint32(INT_MAX)) return false;
    width = int(w);
    height = int(h);
    return true;
}

bool tiffSize(const QString& filename, int& width, int& height, int& bits)
{
    // width and height stay -1 on every failure after this point; bits is only set on success.
    width = -1;
    height = -1;
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly)) return false;
    TiffFile tf(f);
    quint32 ifd = 0, next = 0;
    QByteArray dir;
    // Only the first directory, the main image, is read.
    if (!tf.open(ifd) || !tf.directory(ifd, dir, next)) return false;
    const auto* entry = reinterpret_cast<const uchar*>(dir.constData());
    qint64 w = -1, h = -1, bitsPerSample = 1, samples = 1;
    for (qsizetype i = 0; i < dir.size(); i += 12) {
        const uchar* e = entry + i;
        quint32 tag = tf.u16(e);
        // Tags 256 and 257 are the TIFF width and length, 258 bits per sample and 277 samples per
        // pixel.
        if (tag != 256 && tag != 257 && tag != 258 && tag != 277) continue;
        quint32 type = tf.u16(e + 2);
        quint32 count = tf.u32(e + 4);
        if (count < 1) continue;
        quint32 value;
        uchar v[4];
        if (type == 3) {                            // SHORT: the first value sits in the field's first two bytes
            if (count <= 2) {
                value = tf.u16(e + 8);
            } else {                                // more than fit: the field holds the offset of the values
                // Only the first of several values is read, so the first sample's depth stands for
                // all samples.
                if (!tf.read(tf.u32(e + 8), v, 2)) return false;
                value = tf.u16(v);
            }
        } else if (type == 4) {                     // LONG
            if (count <= 1) {
                value = tf.u32(e + 8);
            } else {
                if (!tf.read(tf.u32(e + 8), v, 4)) return false;
                value = tf.u32(v);
            }
        } else if (type == 1) {                     // BYTE
            value = e[8];
        } else {
            continue;
        }
        switch (tag) {
        case 256: w = value; break;
        case 257: h = value; break;
        case 258: bitsPerSample = value; break;
        case 277: samples = value; break;
        }
    }
    if (w < 0 || h < 0 || w > INT_MAX || h > INT_MAX) return false;
    width = int(w);
    height = int(h);
    // Without tags 258 and 277 both default to 1, giving 1 bit. RGB at 8 bits per sample gives 3 ×
    // 8 = 24.
    qint64 b = samples * bitsPerSample;
    bits = b > INT_MAX ? INT_MAX : int(b);
    return true;
}

bool bmpSize(const QString& filename, int& width, int& height, int& bits)
{
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly)) return false;
    uchar head[30];
    qint64 n = f.read(reinterpret_cast<char*>(head), 30);
    // The 14-byte file header is followed by the info header's size. 26 bytes are enough for the
    // 12-byte core header.
    if (n < 26 || head[0] != 'B' || head[1] != 'M') return false;
    auto u16 = [&](int at) { return int(head[at] | (head[at + 1] << 8)); };
    auto i32 = [&](int at) {
        return qint32(quint32(head[at]) | (quint32(head[at + 1]) << 8) | (quint32(head[at + 2]) << 16) |
                      (quint32(head[at + 3]) << 24));
    };
    qint32 headerSize = i32(14);
    qint64 w, h;
    int b;
    if (headerSize == 12) {                         // core header: 16-bit sizes
        w = u16(18);
        h = u16(20);
        b = u16(24);
    } else {
        // Longer headers carry the bit count at bytes 28 and 29.
        if (n < 30) return false;
        w = i32(18);
        h = i32(22);
        b = u16(28);
    }
    if (h < 0) h = -h;                              // top-down rows
    if (w < 0 || h > INT_MAX) return false;
    width = int(w);
    height = int(h);
    // A bit count of 0 is reported as 24.
    bits = b == 0 ? 24 : b;
    return true;
}
