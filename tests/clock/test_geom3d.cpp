// The 3-D transform: the order of composed steps, the observer frame, the perspective and the
// affine inverse.
#include "i_Geom3D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct P3 {
    double x, y, z;
};

P3 through(const matrixRec& m, P3 p)
{
    P3 r;
    TTranslate3D::Transform(p.x, p.y, p.z, r.x, r.y, r.z, m);
    return r;
}

void expectNear(P3 got, P3 want, double tol, const char* what)
{
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

double dist(P3 a, P3 b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

} // namespace

TEST(Geom3D, ALaterStepActsOnPointsFirst)
{
    matrixRec m;
    TTranslate3D::defaultMatrix(m);
    TTranslate3D::Translate(1, 0, 0, m);
    TTranslate3D::RotateAboutZ(kPi / 2, m);
    // the turn first (the origin stays), then the move
    expectNear(through(m, {0, 0, 0}), {1, 0, 0}, 1e-12, "origin");
    expectNear(through(m, {1, 0, 0}), {1, 1, 0}, 1e-12, "unit x");

    // Each rotation is right-handed: z takes +x to +y, x takes +y to +z, y takes +z to +x.
    struct Row {
        void (*rotate)(double, matrixRec&);
        P3 from, to;
    } rows[] = {{&TTranslate3D::RotateAboutZ, {1, 0, 0}, {0, 1, 0}},
                {&TTranslate3D::RotateAboutX, {0, 1, 0}, {0, 0, 1}},
                {&TTranslate3D::RotateAboutY, {0, 0, 1}, {1, 0, 0}}};
    for (const Row& r : rows) {
        matrixRec q;
        TTranslate3D::defaultMatrix(q);
        r.rotate(kPi / 2, q);
        expectNear(through(q, r.from), r.to, 1e-12, "right-handed turn");
    }
}

TEST(Geom3D, MultiplyMatricesTakesTheResultInPlaceOfAnInput)
{
    matrixRec a, b;
    TTranslate3D::defaultMatrix(a);
    TTranslate3D::RotateAboutX(0.3, a);
    TTranslate3D::Translate(2, -1, 5, a);
    TTranslate3D::defaultMatrix(b);
    TTranslate3D::RotateAboutZ(-1.1, b);
    TTranslate3D::Translate(0.5, 7, 0, b);
    matrixRec separate;
    TTranslate3D::MultiplyMatrices(a, b, separate);
    // existing x next: points go through a, then b
    const P3 p{3, -4, 2};
    expectNear(through(separate, p), through(b, through(a, p)), 1e-12, "product order");
    matrixRec inPlace = a;
    TTranslate3D::MultiplyMatrices(inPlace, b, inPlace);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(inPlace.m[r][c], separate.m[r][c]) << r << c;
}

TEST(Geom3D, MatrixForPlaneLaysThePointsIntoTheStandardPosition)
{
    struct Row {
        P3 a, b, c;
    } rows[] = {
        {{1, 2, 3}, {4, 6, 3}, {0, 5, 9}},
        {{0, 0, 0}, {0, 0, 5}, {1, 0, 0}},     // point 2 straight above point 1
        {{-3, 1, 2}, {-7, -2, -1}, {5, 5, 5}},
        {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}},    // point 3 on the side of -y: turned over
    };
    for (const Row& r : rows) {
        matrixRec m;
        TTranslate3D::MatrixForPlane(r.a.x, r.a.y, r.a.z, r.b.x, r.b.y, r.b.z, r.c.x, r.c.y, r.c.z, m);
        expectNear(through(m, r.a), {0, 0, 0}, 1e-9, "point 1 at the origin");
        const P3 b = through(m, r.b);
        expectNear(b, {dist(r.a, r.b), 0, 0}, 1e-9, "point 2 on +x");
        const P3 c = through(m, r.c);
        EXPECT_NEAR(c.z, 0, 1e-9);
        EXPECT_GT(c.y, 0);
        EXPECT_NEAR(dist({0, 0, 0}, c), dist(r.a, r.c), 1e-9) << "rigid";
    }
}

TEST(Geom3D, ObserverFramePutsTheTargetAheadAndUpAbove)
{
    // Straight along +y from the origin the frame is the world's own.
    matrixRec m;
    TTranslate3D::MatrixForObserver(0, 0, 0, 0, 10, 0, m);
    expectNear(through(m, {1, 5, 2}), {1, 5, 2}, 1e-9, "identity view");

    struct Row {
        P3 eye, target;
    } rows[] = {
        {{0, -400, 100}, {0, 766, 643}},          // the sky's own view: north, 40 degrees up
        {{-283, 283, 100}, {500, -500, 20}},      // south-east, looking down a little
        {{10, 20, 30}, {-100, -50, 300}},
        {{0, 0, 0}, {5, 0, 0}},                   // level, along +x
    };
    for (const Row& r : rows) {
        TTranslate3D::MatrixForObserver(r.eye.x, r.eye.y, r.eye.z, r.target.x, r.target.y, r.target.z, m);
        expectNear(through(m, r.eye), {0, 0, 0}, 1e-9, "eye at the origin");
        expectNear(through(m, r.target), {0, dist(r.eye, r.target), 0}, 1e-9, "target on +y");
        // no roll: a point straight above the eye lies up and not to the side
        const P3 up = through(m, {r.eye.x, r.eye.y, r.eye.z + 10});
        EXPECT_NEAR(up.x, 0, 1e-9);
        EXPECT_GT(up.z, 0);
        // the inverse undoes the view
        matrixRec inv;
        ASSERT_TRUE(TTranslate3D::MatrixReverse(m, inv));
        matrixRec both;
        TTranslate3D::MultiplyMatrices(m, inv, both);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(double(both.m[i][j]), i == j ? 1.0 : 0.0, 1e-12);
        // a rigid inverse by the transpose agrees
        P3 back;
        const P3 p = through(m, {7, -3, 11});
        TTranslate3D::ReverseTransform(back.x, back.y, back.z, p.x, p.y, p.z, m);
        expectNear(back, {7, -3, 11}, 1e-9, "reverse transform");
    }
}

TEST(Geom3D, PerspectiveCountsOnlyPointsBeyondTheImagePlane)
{
    matrixRec m;
    TTranslate3D::defaultMatrix(m);
    struct Row {
        P3 p;
        bool visible;
        double ix, iy;
    } rows[] = {
        {{3, 2, -4}, true, 1.5, -2},                       // depth 2: divided
        {{0.5, 1, 0.25}, false, 0.5, 0.25},               // exactly on the plane: written, not visible
        {{3, -2, 4}, false, -1.5, -2},                     // behind the eye
        {{3, 0.00005, -4}, false, 2147483647.0, -2147483647.0},    // no depth: signs of x and z
        {{3, -0.00005, -4}, false, -2147483647.0, 2147483647.0},   // ... negated behind the eye
    };
    for (const Row& r : rows) {
        double ix = 99, iy = 99;
        EXPECT_EQ(TTranslate3D::Perspective(ix, iy, r.p.x, r.p.y, r.p.z, 1.0, m), r.visible) << r.p.y;
        EXPECT_DOUBLE_EQ(ix, r.ix) << r.p.y;
        EXPECT_DOUBLE_EQ(iy, r.iy) << r.p.y;
    }

    // Back from the image to the ground: a ground point seen from an eye above it.
    TTranslate3D::MatrixForObserver(0, -400, 100, 0, 500, 0, m);
    matrixRec inv;
    ASSERT_TRUE(TTranslate3D::MatrixReverse(m, inv));
    double ix, iy;
    ASSERT_TRUE(TTranslate3D::Perspective(ix, iy, 60, 200, 0, 1.0, m));
    double gx = 0, gy = 0;
    TTranslate3D::ReversePerspective(ix, iy, gx, gy, 0, 1.0, 0, -400, 100, inv);
    EXPECT_NEAR(gx, 60, 1e-6);
    EXPECT_NEAR(gy, 200, 1e-6);
    double a, b, c;
    TTranslate3D::PerspectiveVector(ix, iy, a, b, c, 1.0, 0, -400, 100, inv);
    EXPECT_NEAR(a / c, 60 / -100.0, 1e-9);
    EXPECT_NEAR(b / c, 600 / -100.0, 1e-9);
}

TEST(Geom3D, MatrixReverseRefusesWhatIsNotAffine)
{
    struct Row {
        int r, c;
        long double value;
        bool ok;
    } rows[] = {
        {3, 3, 1.0005L, true},    // within 0.001 of 1
        {3, 3, 1.002L, false},
        {0, 3, 0.002L, false},    // a perspective column
        {2, 3, -0.0009L, true},
        {1, 1, 0.0L, false},      // with row 2 below: singular
    };
    for (const Row& row : rows) {
        matrixRec a;
        TTranslate3D::defaultMatrix(a);
        TTranslate3D::Translate(4, 5, 6, a);
        a.m[row.r][row.c] = row.value;
        if (!row.ok && row.r == 1) a.m[1][0] = a.m[1][2] = 0;
        matrixRec out;
        TTranslate3D::defaultMatrix(out);
        out.m[0][1] = 42;   // a marker: a refused reverse leaves the matrix alone
        EXPECT_EQ(TTranslate3D::MatrixReverse(a, out), row.ok) << row.r << row.c;
        if (!row.ok) {
            EXPECT_EQ(out.m[0][1], 42);
            continue;
        }
        expectNear(through(out, through(a, {1, 2, 3})), {1, 2, 3}, 1e-9, "inverse");
        EXPECT_EQ(out.m[row.r][3], row.r == 3 ? 1 : 0);
    }
}

TEST(Geom3D, LineMeetsThePlaneTheMatrixLaysFlat)
{
    // The plane y = 2 becomes z = 0 under a frame through three of its points.
    matrixRec m;
    TTranslate3D::MatrixForPlane(0, 2, 0, 1, 2, 0, 0, 2, 1, m);
    double a, b, c, d;
    TTranslate3D::getABCD(a, b, c, d, m);
    EXPECT_NEAR(a, 0, 1e-12);
    EXPECT_NEAR(std::fabs(b), 1, 1e-12);
    EXPECT_NEAR(c, 0, 1e-12);
    EXPECT_NEAR(d / b, -2, 1e-12);

    TTranslate3D t;
    double gx = 0, gy = 0, gz = 0;
    ASSERT_TRUE(t.lineIntersects(gx, gy, gz, 3, -4, 5, 0, 1, 0, m));
    EXPECT_NEAR(gx, 3, 1e-9);
    EXPECT_NEAR(gy, 2, 1e-9);
    EXPECT_NEAR(gz, 5, 1e-9);
    const P3 v = through(m, {3, 2, 5});
    EXPECT_NEAR(t.xc(), v.x, 1e-9);
    EXPECT_NEAR(t.yc(), v.y, 1e-9);
    gx = 77;
    EXPECT_FALSE(t.lineIntersects(gx, gy, gz, 3, -4, 5, 1, 0, 0, m)) << "parallel";
    EXPECT_EQ(gx, 77);
}

TEST(Geom3D, TurnsAndScalesAboutPoints)
{
    matrixRec m;
    TTranslate3D::defaultMatrix(m);
    TTranslate3D::RotateAboutZ(kPi / 2, 2, 1, m);   // about the axis through (2, 1, 0)
    expectNear(through(m, {2, 1, 7}), {2, 1, 7}, 1e-12, "on the axis");
    expectNear(through(m, {3, 1, 0}), {2, 2, 0}, 1e-12, "a quarter turn");

    TTranslate3D::defaultMatrix(m);
    TTranslate3D::MultiplyAboutPoint(1, 1, 1, 3, m);   // scales about (-1, -1, -1)
    expectNear(through(m, {-1, -1, -1}), {-1, -1, -1}, 1e-12, "fixed point");
    expectNear(through(m, {0, -1, -1}), {2, -1, -1}, 1e-12, "scaled");

    // Relocating a plane onto itself moved and twice as large
    TTranslate3D::RelocatePlanes(0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 7, 5, 5, 5, 7, 5, m);
    expectNear(through(m, {0, 0, 0}), {5, 5, 5}, 1e-9, "a to a2");
    expectNear(through(m, {1, 0, 0}), {7, 5, 5}, 1e-9, "b to b2");
    expectNear(through(m, {0, 1, 0}), {5, 7, 5}, 1e-9, "c to c2");
}
