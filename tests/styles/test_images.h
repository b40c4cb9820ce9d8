#pragma once
// Shared fixture makers of the image tests: images encoded by Qt, TIFF files written with
// libtiff, pixel comparison and a temporary folder to write the files to.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tiffio.h>

inline QByteArray encodeWithQt(const QImage& img, const char* format, int quality = -1)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buf, format, quality));
    return out;
}

// A TIFF opened for writing: one strip of contiguous samples, a fourth sample as unassociated alpha.
inline TIFF* newTiff(const QString& path, int w, int h, int samples, int bitsPerSample, int photometric,
                     bool bigEndian)
{
    TIFF* t = TIFFOpen(path.toLocal8Bit().constData(), bigEndian ? "wb" : "wl");
    EXPECT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    if (samples == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    return t;
}

// Closes the TIFF and gives its file's bytes.
inline QByteArray closeTiff(TIFF* t, const QString& path)
{
    TIFFClose(t);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A little-endian TIFF made by hand, so that it can claim what libtiff would not write: one grey
// strip of `stored` bytes (value 0x80) for a width x height image of 8-bit samples.
inline QByteArray handTiff(quint32 width, quint32 height, quint32 stored, quint16 compression = 1)
{
    QByteArray f("II\x2a\x00", 4);
    auto put16 = [&f](quint32 v) { f.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto put32 = [&](quint32 v) { put16(v & 0xFFFF); put16(v >> 16); };
    put32(8);
    const quint32 entries = 8, pixelsAt = 8 + 2 + entries * 12 + 4;
    put16(entries);
    auto entry = [&](quint16 tag, quint16 type, quint32 value) {
        put16(tag);
        put16(type);
        put32(1);
        if (type == 3) {
            put16(value);
            put16(0);
        } else {
            put32(value);
        }
    };
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, 8);
    entry(259, 3, compression);
    entry(262, 3, 1);             // black is zero
    entry(273, 4, pixelsAt);
    entry(278, 4, height);
    entry(279, 4, stored);
    put32(0);
    f.append(QByteArray(int(stored), char(0x80)));
    return f;
}

inline QRgb at(const QImage& img, int x, int y) { return img.pixel(x, y) | 0xFF000000u; }

inline bool near(QRgb a, QRgb b, int tol)
{
    return qAbs(qRed(a) - qRed(b)) <= tol && qAbs(qGreen(a) - qGreen(b)) <= tol && qAbs(qBlue(a) - qBlue(b)) <= tol;
}

// A temporary folder for the files of one test.
class ImageFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& data)
    {
        QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
};
