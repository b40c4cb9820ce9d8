#pragma once
// Triangle warping: copies a triangle of one bitmap onto a triangle of another by the affine map
// that takes the three source vertices to the three target vertices (the globe dial drapes the
// day/night map over the globe with it, the sky view its pictures). Only the pixels inside the
// target triangle change; large triangles are cut into a grid of smaller ones first.
#include <QBrush>
#include <QImage>
#include <QRect>

class QPainter;

class Tstretch {
public:
    Tstretch() = default;
    Tstretch(const Tstretch&) = delete;
    Tstretch& operator=(const Tstretch&) = delete;

    // Source vertex k goes to target vertex k. The first form opens a painter on the target for
    // the call (none may be open on it); the second draws with the caller's painter, whose state
    // it leaves as it found it.
    void tri(const QImage& source, QImage& target, int sx1, int sy1, int sx2, int sy2, int sx3, int sy3, int tx1,
             int ty1, int tx2, int ty2, int tx3, int ty3);
    void tri(const QImage& source, QPainter& target, int sx1, int sy1, int sx2, int sy2, int sx3, int sy3, int tx1,
             int ty1, int tx2, int ty2, int tx3, int ty3);
    // The coordinates rounded to the nearest integer (halves to even) first.
    void triD(const QImage& source, QImage& target, double sx1, double sy1, double sx2, double sy2, double sx3,
              double sy3, double tx1, double ty1, double tx2, double ty2, double tx3, double ty3);
    void triD(const QImage& source, QPainter& target, double sx1, double sy1, double sx2, double sy2, double sx3,
              double sy3, double tx1, double ty1, double tx2, double ty2, double tx3, double ty3);

    int percent = 100;        // opacity of the copy
    int steps = 0;            // 1: never subdivide; after a subdivision the steps last used
    bool widen = false;       // also paint a 3-pixel band along the edges (no seams between neighbours)
    const QRect* box = nullptr;   // optional clip box of the target; right = x + width, bottom = y + height

    // The target box of the last triangle handled (after its top and left vertices moved out by one).
    int xi = 0, yi = 0, wi = 0, hi = 0;

private:
    // One affine copy without subdivision; false when a triangle is degenerate.
    bool warp(QPainter& target, int sx1, int sy1, int sx2, int sy2, int sx3, int sy3, int tx1, int ty1, int tx2,
              int ty2, int tx3, int ty3);
    // The source as a texture brush in a format the painter samples directly, kept across calls.
    const QBrush& texture(const QImage& source);

    bool inPieces = false;   // drawing the pieces of a subdivision
    // Two sources kept: one warp object serves two pictures in turn (the sky's rose and stars).
    struct Texture {
        QImage source;
        qint64 key = 0;
        QBrush brush;
    };
    Texture ftextures[2];
    int fcurrent = 0;   // the entry last used; the other is replaced on a miss
};
