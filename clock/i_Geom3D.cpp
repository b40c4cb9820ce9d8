#include "i_Geom3D.h"

#include "i_trig.h"

#include <cmath>

namespace {

const Ttrig& trigOps()
{
    static const Ttrig t;
    return t;
}

constexpr double kHalfPi = 1.5707963267948966;

matrixRec identity()
{
    matrixRec r;
    TTranslate3D::defaultMatrix(r);
    return r;
}

// M := E x M: the elementary step acts on points before what the matrix held.
void applyFirst(const matrixRec& e, matrixRec& matrix)
{
    TTranslate3D::MultiplyMatrices(e, matrix, matrix);
}

} // namespace

void TTranslate3D::defaultMatrix(matrixRec& matrix)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix.m[r][c] = r == c ? 1.0L : 0.0L;
}

void TTranslate3D::Transform(double gx, double gy, double gz, double& x, double& y, double& z, const matrixRec& matrix)
{
    const auto& m = matrix.m;
    x = double(gx * m[0][0] + gy * m[1][0] + gz * m[2][0] + m[3][0]);
    y = double(gx * m[0][1] + gy * m[1][1] + gz * m[2][1] + m[3][1]);
    z = double(gx * m[0][2] + gy * m[1][2] + gz * m[2][2] + m[3][2]);
}

void TTranslate3D::Translate(double dx, double dy, double dz, matrixRec& matrix)
{
    matrixRec e = identity();
    e.M41() = dx;
    e.M42() = dy;
    e.M43() = dz;
    applyFirst(e, matrix);
}

void TTranslate3D::RotateAboutZ(double angle, matrixRec& matrix)
{
    double s, c;
    trigOps().sinCos(angle, s, c);
    matrixRec e = identity();
    e.M11() = c;
    e.M12() = s;
    e.M21() = -s;
    e.M22() = c;
    applyFirst(e, matrix);
}

void TTranslate3D::RotateAboutY(double angle, matrixRec& matrix)
{
    double s, c;
    trigOps().sinCos(angle, s, c);
    matrixRec e = identity();
    e.M11() = c;
    e.M13() = -s;
    e.M31() = s;
    e.M33() = c;
    applyFirst(e, matrix);
}

void TTranslate3D::RotateAboutX(double angle, matrixRec& matrix)
{
    double s, c;
    trigOps().sinCos(angle, s, c);
    matrixRec e = identity();
    e.M22() = c;
    e.M23() = s;
    e.M32() = -s;
    e.M33() = c;
    applyFirst(e, matrix);
}

void TTranslate3D::MultiplyMatrices(const matrixRec& existing, const matrixRec& next, matrixRec& matrix)
{
    const matrixRec a = existing, b = next;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += double(a.m[r][k] * b.m[k][c]);
            matrix.m[r][c] = sum;
        }
}

void TTranslate3D::MatrixForPlane(double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                                  double y3, double z3, matrixRec& matrix)
{
    const Ttrig& t = trigOps();
    const double dx2 = x2 - x1, dy2 = y2 - y1, dz2 = z2 - z1;
    const double dx3 = x3 - x1, dy3 = y3 - y1, dz3 = z3 - z1;

    // Turn the horizontal part of point 2 onto +x.
    matrixRec r = identity();
    RotateAboutZ(t.arcTan(dx2, dy2) - kHalfPi, r);
    double px, py, pz;
    Transform(dx2, dy2, dz2, px, py, pz, r);
    // Tip point 2 down onto +x.
    matrixRec r2 = identity();
    RotateAboutY(t.arcTan(pz, px), r2);
    MultiplyMatrices(r, r2, r);
    // Roll point 3 into the x-y plane on the side of +y.
    Transform(dx3, dy3, dz3, px, py, pz, r);
    matrixRec r3 = identity();
    RotateAboutX(-t.arcTan(pz, py), r3);
    MultiplyMatrices(r, r3, matrix);

    Translate(-x1, -y1, -z1, matrix);
}

void TTranslate3D::MatrixForObserver(double x0, double y0, double z0, double xc, double yc, double zc, double xv,
                                     double yv, double zv, matrixRec& matrix)
{
    const double ax = xc - x0, ay = yc - y0, az = zc - z0;
    const double bx = xv - x0, by = yv - y0, bz = zv - z0;
    const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    MatrixForPlane(x0, y0, z0, x0 + nx, y0 + ny, z0 + nz, xc, yc, zc, matrix);
}

namespace {

// The up vector of a view without roll (see MatrixForObserver), and the target's bearing.
void levelUp(double x0, double y0, double z0, double xc, double yc, double zc, double& ux, double& uy, double& uz,
             double& beta)
{
    const Ttrig& t = trigOps();
    beta = t.arcTan(xc - x0, yc - y0);
    const double h = t.getdistance(xc - x0, yc - y0);
    const double e = z0 - zc;
    double s, c;
    t.sinCos(beta, s, c);
    ux = e * s;
    uy = e * c;
    uz = h;
}

} // namespace

void TTranslate3D::MatrixForObserver(double x0, double y0, double z0, double xc, double yc, double zc,
                                     matrixRec& matrix)
{
    double ux, uy, uz, beta;
    levelUp(x0, y0, z0, xc, yc, zc, ux, uy, uz, beta);
    MatrixForObserver(x0, y0, z0, xc, yc, zc, x0 + ux, y0 + uy, z0 + uz, matrix);
}

void TTranslate3D::MatrixForObserver(double x0, double y0, double z0, double xc, double yc, double zc, double yaw,
                                     matrixRec& matrix)
{
    double ux, uy, uz, beta;
    levelUp(x0, y0, z0, xc, yc, zc, ux, uy, uz, beta);
    const double d = trigOps().getdistance(x0, y0, z0, xc, yc, zc);
    double sy, cy, sb, cb;
    trigOps().sinCos(yaw, sy, cy);
    trigOps().sinCos(beta, sb, cb);
    const double vx = cy * ux + sy * d * cb, vy = cy * uy - sy * d * sb, vz = cy * uz;
    MatrixForObserver(x0, y0, z0, xc, yc, zc, x0 + vx, y0 + vy, z0 + vz, matrix);
}

void TTranslate3D::MatrixForObserver(double x0, double y0, double z0, double bearing, double pitch, matrixRec& matrix)
{
    double sb, cb, sp, cp;
    trigOps().sinCos(bearing, sb, cb);
    trigOps().sinCos(pitch, sp, cp);
    MatrixForObserver(x0, y0, z0, x0 + cp * sb, y0 + cp * cb, z0 - sp, matrix);
}

bool TTranslate3D::Perspective(double& imagex, double& imagey, double x, double y, double z, double focallength,
                               const matrixRec& matrix)
{
    double vx, vy, vz;
    Transform(x, y, z, vx, vy, vz, matrix);
    if (std::fabs(vy) >= 0.0001) {
        imagex = vx * focallength / vy;
        imagey = vz * focallength / vy;
    } else {
        imagex = vx > 0 ? 2147483647.0 : -2147483647.0;
        imagey = vz > 0 ? 2147483647.0 : -2147483647.0;
        if (vy < 0) {
            imagex = -imagex;
            imagey = -imagey;
        }
    }
    return vy > focallength;
}

void TTranslate3D::ReverseTransform(double& gx, double& gy, double& gz, double x, double y, double z,
                                    const matrixRec& matrix)
{
    const auto& m = matrix.m;
    const long double dx = x - m[3][0], dy = y - m[3][1], dz = z - m[3][2];
    // The transpose of a rotation is its inverse.
    gx = double(dx * m[0][0] + dy * m[0][1] + dz * m[0][2]);
    gy = double(dx * m[1][0] + dy * m[1][1] + dz * m[1][2]);
    gz = double(dx * m[2][0] + dy * m[2][1] + dz * m[2][2]);
}

void TTranslate3D::getABCD(double& a, double& b, double& c, double& d, const matrixRec& matrix)
{
    double x0, y0, z0, x1, y1, z1;
    ReverseTransform(x0, y0, z0, 0, 0, 0, matrix);
    ReverseTransform(x1, y1, z1, 0, 0, 1, matrix);
    a = x1 - x0;
    b = y1 - y0;
    c = z1 - z0;
    d = -(a * x0 + b * y0 + c * z0);
}

bool TTranslate3D::lineIntersects(double& gx, double& gy, double& gz, double x, double y, double z, double a, double b,
                                  double c, const matrixRec& matrix)
{
    double tx, ty, d0, d1;
    Transform(x, y, z, tx, ty, d0, matrix);
    Transform(x + a, y + b, z + c, tx, ty, d1, matrix);
    if (d0 == d1) return false;
    const double f = d0 / (d0 - d1);
    gx = x + f * a;
    gy = y + f * b;
    gz = z + f * c;
    double tz;
    Transform(gx, gy, gz, fxc, fyc, tz, matrix);
    return true;
}

void TTranslate3D::Multiply(double factor, matrixRec& matrix)
{
    MultiplyEx(factor, factor, factor, matrix);
}

void TTranslate3D::MultiplyEx(double Sx, double Sy, double Sz, matrixRec& matrix)
{
    matrixRec e = identity();
    e.M11() *= Sx;
    e.M22() *= Sy;
    e.M33() *= Sz;
    applyFirst(e, matrix);
}

void TTranslate3D::MultiplyAboutPoint(double x, double y, double z, double factor, matrixRec& matrix)
{
    Translate(-x, -y, -z, matrix);
    Multiply(factor, matrix);
    Translate(x, y, z, matrix);
}

void TTranslate3D::RotateAboutZ(double angle, double x, double y, matrixRec& matrix)
{
    Translate(x, y, 0, matrix);
    RotateAboutZ(angle, matrix);
    Translate(-x, -y, 0, matrix);
}

void TTranslate3D::RotateAboutY(double angle, double x, double z, matrixRec& matrix)
{
    Translate(-x, 0, -z, matrix);
    RotateAboutY(angle, matrix);
    Translate(x, 0, z, matrix);
}

void TTranslate3D::RotateAboutX(double angle, double y, double z, matrixRec& matrix)
{
    Translate(0, -y, -z, matrix);
    RotateAboutX(angle, matrix);
    Translate(0, y, z, matrix);
}

bool TTranslate3D::MatrixReverse(const matrixRec& a, matrixRec& matrix)
{
    const auto& m = a.m;
    if (std::fabs(double(m[3][3]) - 1) > 0.001 || std::fabs(double(m[0][3])) > 0.001 ||
        std::fabs(double(m[1][3])) > 0.001 || std::fabs(double(m[2][3])) > 0.001)
        return false;
    // The 3 x 3 part inverted by cofactors over the determinant.
    long double inv[3][3];
    inv[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    inv[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    inv[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    inv[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    inv[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    inv[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    inv[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    inv[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    inv[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    const long double det = m[0][0] * inv[0][0] + m[0][1] * inv[1][0] + m[0][2] * inv[2][0];
    if (det == 0 || !std::isfinite(double(det))) return false;
    matrixRec r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = inv[i][j] / det;
    for (int j = 0; j < 3; ++j)
        r.m[3][j] = -(m[3][0] * r.m[0][j] + m[3][1] * r.m[1][j] + m[3][2] * r.m[2][j]);
    r.m[0][3] = r.m[1][3] = r.m[2][3] = 0;
    r.m[3][3] = 1;
    matrix = r;
    return true;
}

void TTranslate3D::RelocatePlanes(double ax, double ay, double az, double bx, double by, double bz, double cx,
                                  double cy, double cz, double ax2, double ay2, double az2, double bx2, double by2,
                                  double bz2, double cx2, double cy2, double cz2, matrixRec& matrix)
{
    const Ttrig& t = trigOps();
    matrixRec from, to, back;
    MatrixForPlane(ax, ay, az, bx, by, bz, cx, cy, cz, from);
    MatrixForPlane(ax2, ay2, az2, bx2, by2, bz2, cx2, cy2, cz2, to);
    if (!MatrixReverse(to, back)) back = identity();
    const double d = t.getdistance(ax, ay, az, bx, by, bz);
    matrixRec scale = identity();
    if (d > 0) Multiply(t.getdistance(ax2, ay2, az2, bx2, by2, bz2) / d, scale);
    MultiplyMatrices(from, scale, matrix);
    MultiplyMatrices(matrix, back, matrix);
}

void TTranslate3D::ReversePerspective(double imagex, double imagey, double& x, double& y, double z,
                                      double focallength, double x0, double y0, double z0,
                                      const matrixRec& reversematrix)
{
    double px, py, pz;
    Transform(imagex, focallength, imagey, px, py, pz, reversematrix);
    if (pz == z0) return;   // a ray parallel to the ground meets it nowhere
    const double t = (z - z0) / (pz - z0);
    x = x0 + (px - x0) * t;
    y = y0 + (py - y0) * t;
}

void TTranslate3D::PerspectiveVector(double imagex, double imagey, double& A, double& B, double& C,
                                     double focallength, double x0, double y0, double z0,
                                     const matrixRec& reversematrix)
{
    double px, py, pz;
    Transform(imagex, focallength, imagey, px, py, pz, reversematrix);
    A = px - x0;
    B = py - y0;
    C = pz - z0;
}
