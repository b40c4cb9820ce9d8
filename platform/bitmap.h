#pragma once
// Bitmaps with the pixel formats of the stored images, on QImage:
//   1 bit:  QImage::Format_Mono, rows most significant bit first, bit 1 = white, bit 0 = black
//           (colour table {black, white}); masks and the mono scratch images use this.
//   24 bit: QImage::Format_BGR888, bytes blue, green, red in memory.
//   32 bit: QImage::Format_RGB32 (bytes blue, green, red, 0xFF) or the ARGB32 formats.
// Rows are padded to 4 bytes, as in Windows bitmap files; scanLine() gives direct row access.
#include "types.h"
#include <QImage>
#include <QRgb>
#include <QVector>

class QPainter;

// Colour conversions between TColor (0x00BBGGRR) and Qt's 0xAARRGGBB.
constexpr QRgb toQRgb(TColor c)
{
    return 0xFF000000u | (QRgb(GetRValue(c)) << 16) | (QRgb(GetGValue(c)) << 8) | QRgb(GetBValue(c));
}
constexpr TColor fromQRgb(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }

// Bits per pixel of a bitmap as the stored images count them: 1, 24 or 32 (0 for anything else).
int bitmapBits(const QImage& bm);

// A new bitmap of 1, 24 or 32 bits (anything else gives 24), content undefined.
QImage newBitmap(int width, int height, int bits);
// A monochrome bitmap, filled white or black.
QImage newMono(int width, int height, bool white);

// Brings a bitmap to 1, 24 or 32 bits. Colour to mono: pixels equal to `background` become white,
// all others black (as a blit into a monochrome bitmap does); mono to colour: black and white.
void convertBitmap(QImage& bm, int bits, TColor background = clWhite);

// dst := src as Format_RGB32 (from 1, 24 or 32 bits; other formats through Qt), reusing dst's
// pixels when it has the size and shares them with no other image. 24-bit rows are converted
// directly, several pixels a step.
void toRgb32(const QImage& src, QImage& dst);
// Asks for large memory pages under the pixels of a big image that is yet to be drawn on (call
// it before its first write): a screen-sized frame then costs a handful of page faults instead
// of thousands. The pixels and the memory used stay as they are.
void adviseLargePages(QImage& bm);
// A new 32-bit bitmap for a big picture made and let go again and again, content undefined: its
// memory starts on a large page and is rounded up to whole ones (at most one large page more), so
// that taking it again costs a handful of page faults, none of them on small pages at its ends.
QImage newLargePageBitmap(int width, int height);
// One row of n 24-bit pixels (blue, green, red bytes) as Format_RGB32 words, as toRgb32 makes them.
void bgrToRgb32(const uchar* s, quint32* d, int n);

// Changes the size and keeps the overlapping top-left part; new parts are white.
void resizeBitmap(QImage& bm, int width, int height);
// Scratch bitmaps: makes bm at least this size with these bits (never smaller); its content is
// undefined after it had to grow.
void growBitmap(QImage& bm, int width, int height, int bits);

// Fills the whole bitmap (or a rectangle of it) with a colour; for mono, white or not.
void fillBitmap(QImage& bm, TColor colour);
void fillBitmap(QImage& bm, const QRect& r, TColor colour);

// Single pixels, for tests and cold paths only (no bounds check beyond returning black / doing nothing).
TColor pixelColour(const QImage& bm, int x, int y);
void setPixelColour(QImage& bm, int x, int y, TColor colour);

// Mono bits (bit 1 = white); the caller keeps x, y inside the bitmap.
inline bool monoBit(const uchar* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void setMonoBit(uchar* row, int x, bool white)
{
    uchar m = uchar(0x80 >> (x & 7));
    if (white) row[x >> 3] |= m; else row[x >> 3] &= uchar(~m);
}

// The standard colour table of a mono bitmap: {black, white}.
QVector<QRgb> monoColourTable();
// Makes a Format_Mono image follow the bit-1-is-white rule (inverts the bits when its table is the
// other way round). Other formats are left alone.
void normaliseMono(QImage& bm);

// The image a painter draws on, or nullptr when it paints on something else (a widget, a picture).
QImage* painterImage(QPainter& painter);
