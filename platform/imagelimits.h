#pragma once
// Caps on what an image decoder may be made to read and allocate. A few bytes of header can claim
// any size, so every decoder checks the claimed size against these before it allocates.
#include <QtGlobal>

struct ImageLimits {
    qint64 maxBytes = 0;    // size of the encoded data; 0 = no cap
    qint64 maxPixels = 0;   // width x height of the decoded image; 0 = no cap

    bool bytesAllowed(qint64 n) const { return maxBytes <= 0 || n <= maxBytes; }
    bool pixelsAllowed(qint64 width, qint64 height) const
    {
        return width > 0 && height > 0 && (maxPixels <= 0 || (width <= maxPixels && height <= maxPixels / width));
    }
};

// The caps of a decoder called without its own: far above any map, symbol or picture the programs
// use (16384 x 8192 pixels, 256 MB of file), far below what would exhaust the machine.
inline constexpr ImageLimits kDefaultImageLimits{256LL << 20, 16384LL * 8192};

inline const ImageLimits& effectiveLimits(const ImageLimits* limits)
{
    return limits ? *limits : kDefaultImageLimits;
}
