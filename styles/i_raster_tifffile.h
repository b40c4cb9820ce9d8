#pragma once
// Classic TIFF files read in their own byte order, a directory at a time: the header readers and
// the GeoTIFF tags share it. Every read is checked against the file's size.
#include <QByteArray>
#include <QFile>
#include <bit>

// A TIFF file read in its own byte order.
class TiffFile {
public:
    explicit TiffFile(QFile& file) : f(file) {}

    // The byte order mark and the offset of the first directory; false for anything but classic TIFF.
    bool open(quint32& firstIfd)
    {
        uchar head[8];
        if (!read(0, head, 8)) return false;
        if (head[0] == 'I' && head[1] == 'I')
            le = true;
        else if (head[0] == 'M' && head[1] == 'M')
            le = false;
        else
            return false;
        if (u16(head + 2) != 42) return false;
        firstIfd = u32(head + 4);
        return true;
    }

    bool read(qint64 at, uchar* p, qint64 n)
    {
        return at >= 0 && at + n <= f.size() && f.seek(at) && f.read(reinterpret_cast<char*>(p), n) == n;
    }

    quint16 u16(const uchar* p) const { return le ? quint16(p[0] | (p[1] << 8)) : quint16((p[0] << 8) | p[1]); }
    quint32 u32(const uchar* p) const
    {
        return le ? quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24)
                  : (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    }
    bool doubles(qint64 at, double* out, int n)
    {
        for (int i = 0; i < n; ++i) {
            uchar b[8];
            if (!read(at + 8 * i, b, 8)) return false;
            quint64 v = 0;
            for (int k = 0; k < 8; ++k) v |= quint64(b[le ? k : 7 - k]) << (8 * k);
            out[i] = std::bit_cast<double>(v);
        }
        return true;
    }
    void put16(uchar* p, quint32 v) const
    {
        p[le ? 0 : 1] = uchar(v & 0xFF);
        p[le ? 1 : 0] = uchar((v >> 8) & 0xFF);
    }
    void put32(uchar* p, quint32 v) const
    {
        for (int k = 0; k < 4; ++k) p[le ? k : 3 - k] = uchar((v >> (8 * k)) & 0xFF);
    }
    void putDouble(uchar* p, double d) const
    {
        const quint64 v = std::bit_cast<quint64>(d);
        for (int k = 0; k < 8; ++k) p[le ? k : 7 - k] = uchar((v >> (8 * k)) & 0xFF);
    }

    // The entries of the directory at ifd (12 bytes each, raw) and the offset of the next one (0 when
    // none follows).
    bool directory(quint32 ifd, QByteArray& entries, quint32& next)
    {
        uchar cnt[2];
        if (!read(ifd, cnt, 2)) return false;
        const qint64 n = u16(cnt);
        entries.resize(qsizetype(n * 12));
        if (!read(qint64(ifd) + 2, reinterpret_cast<uchar*>(entries.data()), n * 12)) return false;
        uchar nx[4];
        next = read(qint64(ifd) + 2 + n * 12, nx, 4) ? u32(nx) : 0;   // a file ending there has no more
        return true;
    }

    QFile& f;
    bool le = true;
};

