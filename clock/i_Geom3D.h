#pragma once
// Affine transforms of 3-D points in 4 x 4 matrices, and a pinhole perspective.
//
// Conventions: points are row vectors, [x y z 1] x M, so the translation stands in the fourth row
// (M41, M42, M43); the fourth column is never used for a perspective division. Every building
// operation forms its elementary matrix E and replaces M by E x M, so the new step acts on points
// before everything already in the matrix. Angles are radians; rotations are right-handed: about z
// from +x towards +y, about x from +y towards +z, about y from +z towards +x.

// Sixteen extended-precision reals, row by row; m[r][c] is M(r+1)(c+1).
struct matrixRec {
    long double m[4][4] = {};

    long double& M11() { return m[0][0]; }
    long double& M12() { return m[0][1]; }
    long double& M13() { return m[0][2]; }
    long double& M14() { return m[0][3]; }
    long double& M21() { return m[1][0]; }
    long double& M22() { return m[1][1]; }
    long double& M23() { return m[1][2]; }
    long double& M24() { return m[1][3]; }
    long double& M31() { return m[2][0]; }
    long double& M32() { return m[2][1]; }
    long double& M33() { return m[2][2]; }
    long double& M34() { return m[2][3]; }
    long double& M41() { return m[3][0]; }
    long double& M42() { return m[3][1]; }
    long double& M43() { return m[3][2]; }
    long double& M44() { return m[3][3]; }
};

class TTranslate3D {
public:
    double xc() const { return fxc; }   // view-frame x and y of the last lineIntersects point
    double yc() const { return fyc; }

    static void defaultMatrix(matrixRec& matrix);   // the identity
    // [x y z 1] := [gx gy gz 1] x matrix.
    static void Transform(double gx, double gy, double gz, double& x, double& y, double& z, const matrixRec& matrix);
    static void Translate(double dx, double dy, double dz, matrixRec& matrix);
    static void RotateAboutZ(double angle, matrixRec& matrix);
    static void RotateAboutY(double angle, matrixRec& matrix);
    static void RotateAboutX(double angle, matrixRec& matrix);
    // matrix := existing x next (points go through existing first); matrix may alias either input.
    static void MultiplyMatrices(const matrixRec& existing, const matrixRec& next, matrixRec& matrix);
    // The rigid transform taking point 1 to the origin, point 2 onto +x and point 3 into the x-y
    // plane on the side of +y.
    static void MatrixForPlane(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
                               double z3, matrixRec& matrix);
    // View frame of an eye at (x0, y0, z0) looking at (xc, yc, zc), (xv, yv, zv) a point above the
    // eye: the eye at the origin, the line of sight +y, up +z, right +x.
    static void MatrixForObserver(double x0, double y0, double z0, double xc, double yc, double zc, double xv,
                                  double yv, double zv, matrixRec& matrix);
    // The same without roll: the up point lies in the vertical plane of the line of sight. A
    // target straight above or below the eye has no bearing; the up point then lies along world x.
    static void MatrixForObserver(double x0, double y0, double z0, double xc, double yc, double zc, matrixRec& matrix);
    // The same rolled by yaw radians.
    static void MatrixForObserver(double x0, double y0, double z0, double xc, double yc, double zc, double yaw,
                                  matrixRec& matrix);
    // Looking along a bearing (clockwise from +y) and pitch (positive looks down), radians.
    static void MatrixForObserver(double x0, double y0, double z0, double bearing, double pitch, matrixRec& matrix);
    // Image point of (x, y, z) on the plane at focallength: true when the point lies beyond that
    // plane. The image point is written in every case; a depth below 0.0001 in size gives
    // +-2147483647 by the signs.
    static bool Perspective(double& imagex, double& imagey, double x, double y, double z, double focallength,
                            const matrixRec& matrix);

    // Undoes a rigid transform (rotations and translations only).
    static void ReverseTransform(double& gx, double& gy, double& gz, double x, double y, double z,
                                 const matrixRec& matrix);
    // The world plane a x + b y + c z + d = 0 that the matrix maps to z = 0.
    static void getABCD(double& a, double& b, double& c, double& d, const matrixRec& matrix);
    // The line through (x, y, z) along (a, b, c) against the plane the matrix maps to z = 0; false
    // (nothing written) when parallel. Sets xc, yc.
    bool lineIntersects(double& gx, double& gy, double& gz, double x, double y, double z, double a, double b, double c,
                        const matrixRec& matrix);
    static void Multiply(double factor, matrixRec& matrix);
    static void MultiplyEx(double Sx, double Sy, double Sz, matrixRec& matrix);
    // Scales about the point (-x, -y, -z) (the order of the steps makes it so).
    static void MultiplyAboutPoint(double x, double y, double z, double factor, matrixRec& matrix);
    // Turns about the axis parallel to z through (x, y, 0).
    static void RotateAboutZ(double angle, double x, double y, matrixRec& matrix);
    // Turns about the axis parallel to y through (-x, 0, -z).
    static void RotateAboutY(double angle, double x, double z, matrixRec& matrix);
    // Turns about the axis parallel to x through (0, -y, -z).
    static void RotateAboutX(double angle, double y, double z, matrixRec& matrix);
    // The inverse of an affine matrix; false, matrix unchanged, when the fourth column is not
    // (0, 0, 0, 1) within 0.001 or the 3 x 3 part is singular.
    static bool MatrixReverse(const matrixRec& a, matrixRec& matrix);
    // Carries the plane of a, b, c onto that of a2, b2, c2 (scaled by |b2 - a2| / |b - a|).
    static void RelocatePlanes(double ax, double ay, double az, double bx, double by, double bz, double cx, double cy,
                               double cz, double ax2, double ay2, double az2, double bx2, double by2, double bz2,
                               double cx2, double cy2, double cz2, matrixRec& matrix);
    // The ground point at height z behind an image point.
    static void ReversePerspective(double imagex, double imagey, double& x, double& y, double z, double focallength,
                                   double x0, double y0, double z0, const matrixRec& reversematrix);
    // The world direction of the ray through an image point.
    static void PerspectiveVector(double imagex, double imagey, double& A, double& B, double& C, double focallength,
                                  double x0, double y0, double z0, const matrixRec& reversematrix);

private:
    double fxc = 0, fyc = 0;
};
