// The shaded triangle against the per-pixel weights in doubles it was first written with: the
// same bytes for random triangles of every size, shape and orientation, on and off the canvas,
// written in place, through the scratch image and straight into a box of the picture.
#include "i_gradient.h"
#include <QImage>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

namespace {

// The reference: every pixel of the picture tested and shaded by its barycentric weights in
// doubles, each weight's numerator straight from the pixel centre, written into img. (A centre d
// pixels outside an edge weighs -d / h, h the triangle's height over that edge, so one a whole
// pixel out is beyond the tolerance while h is under 10^9: testing every pixel tests what testing
// a pixel either side of the edges tests.)
void referenceTriangle(QImage& img, const TTRIVERTEX& p, const TTRIVERTEX& q, const TTRIVERTEX& r)
{
    const double area = (double(q.x) - p.x) * (double(r.y) - p.y) - (double(r.x) - p.x) * (double(q.y) - p.y);
    if (area == 0) return;
    const double eps = -1e-9;
    for (int y = 0; y < img.height(); ++y) {
        const double cy = y + 0.5;
        for (int x = 0; x < img.width(); ++x) {
            const double cx = x + 0.5;
            const double wp = ((q.x - cx) * (r.y - cy) - (r.x - cx) * (q.y - cy)) / area;
            const double wq = ((r.x - cx) * (p.y - cy) - (p.x - cx) * (r.y - cy)) / area;
            const double wr = 1 - wp - wq;
            if (wp < eps || wq < eps || wr < eps) continue;
            auto channel = [&](std::uint16_t a, std::uint16_t b, std::uint16_t c) {
                return std::clamp(int((wp * a + wq * b + wr * c) / 256.0 + 0.5), 0, 255);
            };
            img.setPixel(x, y, qRgb(channel(p.Red, q.Red, r.Red), channel(p.Green, q.Green, r.Green),
                                    channel(p.Blue, q.Blue, r.Blue)));
        }
    }
}

// Random corners: `reach` is how far a corner may lie from a point near the canvas, `spread`
// how far the corners lie from each other (a sliver: the third corner close to the line of the
// first two).
struct Kind {
    const char* name;
    int reach, spread;
    bool sliver;
    // Whether a transform keeps the pixels: so while the weights' numerators are exact and no
    // pixel outside lies within the tolerance (doubled areas well under 10^9).
    bool moves = true;
};

class Triangles {
public:
    explicit Triangles(unsigned seed) : rnd(seed) {}

    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); }

    std::uint16_t channel()
    {
        switch (between(0, 4)) {
        case 0: return std::uint16_t(between(0, 255) << 8);          // as colours give them
        case 1: return std::uint16_t(between(0, 1) * 0xFFFF);         // the extremes
        case 2: return std::uint16_t(between(0, 255) << 8 | 0x80);    // a flat one of these is half-way everywhere
        default: return std::uint16_t(between(0, 0xFFFF));
        }
    }

    TTRIVERTEX corner(int x, int y)
    {
        TTRIVERTEX v;
        v.x = x;
        v.y = y;
        v.Red = channel();
        v.Green = channel();
        v.Blue = channel();
        v.Alpha = 0xFF00;
        return v;
    }

    std::vector<TTRIVERTEX> make(const Kind& k, int w, int h)
    {
        const int cx = between(-w, 2 * w), cy = between(-h, 2 * h);
        const int ax = cx + between(-k.reach, k.reach), ay = cy + between(-k.reach, k.reach);
        const int bx = ax + between(-k.spread, k.spread), by = ay + between(-k.spread, k.spread);
        int qx, qy;
        if (k.sliver) {   // near the line a-b, a step or two off it
            const double t = std::uniform_real_distribution<double>(-0.5, 1.5)(rnd);
            qx = int(std::lround(ax + t * (bx - ax))) + between(-2, 2);
            qy = int(std::lround(ay + t * (by - ay))) + between(-2, 2);
        } else {
            qx = ax + between(-k.spread, k.spread);
            qy = ay + between(-k.spread, k.spread);
        }
        std::vector<TTRIVERTEX> v{corner(ax, ay), corner(bx, by), corner(qx, qy)};
        if (between(0, 5) == 0)   // flat: one colour at every corner
            for (TTRIVERTEX& c : v) {
                c.Red = v[0].Red;
                c.Green = v[0].Green;
                c.Blue = v[0].Blue;
            }
        return v;
    }

private:
    std::mt19937 rnd;
};

// Triangles shaded one by one over a patterned canvas, so that a pixel written wrongly or not at
// all shows; each in place (a plain painter), through the scratch image (a clip that takes
// nothing away), through a transform and straight into a box of the picture, against the reference.
TEST(GradientExact, TrianglesMatchTheWeightsInDoubles)
{
    const Kind kinds[] = {
        {"tiny", 6, 3, false},
        {"small", 40, 24, false},
        {"sliver", 60, 400, true},
        {"canvas-sized", 80, 120, false},
        {"past the packed limit", 2000, 3000, false},        // doubled areas past 2^20
        {"near the whole-number limit", 9000, 15000, false, false}, // and past 2^27
        {"long sliver", 40, 100000, true},
        {"huge", 1 << 24, 1 << 25, false, false},                   // coordinates past 2^22
    };
    constexpr int W = 61, H = 47;
    Triangles make(20261214);
    QImage pattern(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) pattern.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 255));
    for (const Kind& k : kinds) {
        int drawn = 0;
        for (int n = 0; n < 1500; ++n) {
            std::vector<TTRIVERTEX> v = make.make(k, W, H);
            if (n % 2) std::swap(v[1], v[2]);   // both orientations
            QImage expected = pattern.copy();
            referenceTriangle(expected, v[0], v[1], v[2]);
            if (expected != pattern) ++drawn;
            const std::vector<TGRADIENT_MESH> mesh{{0, 1, 2}};
            for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
                QImage direct = pattern.convertToFormat(f), scratch = direct.copy(), moved = direct.copy();
                {
                    QPainter a(&direct), b(&scratch), c(&moved);
                    b.setClipRect(QRect(0, 0, W, H));
                    ASSERT_TRUE(gradientFill(a, v, mesh, GRADIENT_FILL_TRIANGLE));
                    ASSERT_TRUE(gradientFill(b, v, mesh, GRADIENT_FILL_TRIANGLE));
                    std::vector<TTRIVERTEX> shifted = v;
                    for (TTRIVERTEX& s : shifted) {
                        s.x -= 7;
                        s.y += 5;
                    }
                    c.translate(7, -5);
                    ASSERT_TRUE(gradientFill(c, shifted, mesh, GRADIENT_FILL_TRIANGLE));
                }
                const QImage want = expected.convertToFormat(f);
                ASSERT_EQ(direct, want) << k.name << " #" << n << " in place, format " << f;
                ASSERT_EQ(scratch, want) << k.name << " #" << n << " through the scratch image, format " << f;
                if (k.moves) {
                    ASSERT_EQ(moved, want) << k.name << " #" << n << " through a transform, format " << f;
                }
            }
            // written straight into the picture within a box: the same pixels there, none elsewhere
            const QRect clip(make.between(-5, W), make.between(-5, H), make.between(0, W), make.between(0, H));
            QImage clipped = pattern.copy(), within = pattern.copy();
            ASSERT_TRUE(shadeTriangle(clipped, clip, v[0], v[1], v[2]));
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (clip.contains(x, y)) within.setPixel(x, y, expected.pixel(x, y));
            ASSERT_EQ(clipped, within) << k.name << " #" << n << " within " << clip.x() << "," << clip.y() << " "
                                       << clip.width() << "x" << clip.height();
        }
        EXPECT_GT(drawn, 100) << k.name;   // the kind does reach the canvas
    }
}

}  // namespace
