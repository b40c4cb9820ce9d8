#pragma once
// A part of a smooth downscale, pixel for pixel as QImage::scaled(..., Qt::SmoothTransformation)
// gives it for the whole image, so that a picture kept scaled needs only the part its source
// changed in scaled again. It follows Qt's area-averaging arithmetic for 32-bit RGB images made
// smaller in both directions; every other case is left to Qt (exact() is false).
#include <QImage>
#include <QRect>
#include <QSize>
#include <vector>

class TsmoothScale {
public:
    TsmoothScale() = default;
    // The tables for scaling a `from` image to `to`.
    TsmoothScale(QSize from, QSize to);

    QSize from() const { return ffrom; }
    QSize to() const { return fto; }
    // True when the sizes are a downscale in both directions whose averaging windows stay inside
    // the source; scale() is then exact for Format_RGB32 sources.
    bool exact() const { return fexact; }
    // Whether scale() may write `dest` from `src` exactly.
    bool covers(const QImage& src, const QImage& dest) const;

    // The destination columns (rows) whose averaging window reads any source column (row) from
    // first to last (inside the source, exact() true); a few more may be given, never fewer.
    void reachX(int first, int last, int& from, int& to) const
    {
        from = fx.lo[size_t(first)];
        to = fx.hi[size_t(last)];
    }
    void reachY(int first, int last, int& from, int& to) const
    {
        from = fy.lo[size_t(first)];
        to = fy.hi[size_t(last)];
    }
    // The destination pixels whose window reads any pixel of the source box.
    QRect reach(const QRect& sourceBox) const;

    // Writes the pixels x0..x1 of destination row y (covers() must hold) as Qt's whole scale has them.
    void scaleRow(const QImage& src, QImage& dest, int y, int x0, int x1) const;
    // The same for a box of the destination, clipped to it.
    void scale(const QImage& src, QImage& dest, const QRect& part) const;

    // The whole of src smoothly scaled to `to`, as QImage::scaled gives it: by these tables on
    // this thread where they are exact, else by Qt (which splits a large scale over its pool
    // threads, whose wake-ups cost more system time than the scale).
    static QImage smoothScaled(const QImage& src, QSize to);

private:
    // One direction: for every destination index the first source index read and its weights
    // (in 1/16384ths, summing to 16384), in the order Qt adds them.
    struct Axis {
        std::vector<int> first;
        std::vector<int> start;     // into weights; start[i + 1] - start[i] source pixels
        std::vector<int> weights;
        std::vector<quint32> pairs;     // the weights two to a word (16 bits each), by pairStart
        std::vector<int> pairStart;
        // per source index: the first and the last destination index whose window reads it
        std::vector<int> lo, hi;
        int last(int i) const { return first[size_t(i)] + start[size_t(i) + 1] - start[size_t(i)] - 1; }
        int size() const { return int(first.size()); }
    };
    static bool build(Axis& axis, int s, int d);

    QSize ffrom, fto;
    Axis fx, fy;
    bool fexact = false;
};
