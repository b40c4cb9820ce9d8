#pragma once
// Latitude/longitude unit: the orthographic projection used for the globe dial, the datum
// record, and the projection core that the astronomy unit's own projection shares.
#include "types.h"
#include <cstdint>

namespace i_LL {

#pragma pack(push, 1)
struct TdatumParam {
    double a = 0, b = 0, e2 = 0, n = 0;
    double dx = 0, dy = 0, dz = 0;
    double da = 0, df = 0;
    double rx = 0, ry = 0, rz = 0;
    double ppm = 0;
    std::uint8_t transform = 0;
};
#pragma pack(pop)
static_assert(sizeof(TdatumParam) == 13 * sizeof(double) + 1, "datum parameters are packed");

class Tdatum {
public:
    TdatumParam param;
    TdatumParam scaled;
    int mifcode = 0;

    double scalingfactor() const { return sfactor; }
    void setScalingfactor(double f);

private:
    double sfactor = 0;
};

// Orthographic projection of a sphere seen from far above a centre point, and back.
// Angles in degrees at the interface; x grows east of the centre and y north of it;
// bearings are degrees clockwise from up.
class TorthoCore {
public:
    TorthoCore();
    virtual ~TorthoCore() = default;

    bool hidden = false;        // the last projected point lay on the far side
    double hiddenLong = 0, hiddenLat = 0;
    double ER = 6378137;        // sphere radius in the caller's output unit
    double refeasting = 0, refnorthing = 0;

    double reflongitude() const { return mapCentreLong; }
    void setReflongitude(double v);
    double reflatitude() const { return mapCentreLat; }
    void setReflatitude(double v) { mapCentreLat = v; }

    bool getXY(double lon, double lat, double& x, double& y);
    bool getLL(double& lon, double& lat, double x, double y);

    // Rim point (90 degrees of arc from the centre) in the given bearing.
    void OrthoPerimeter(double& lon, double& lat, double bearing);
    // Point at factor x radius in that bearing; also leaves in hiddenLong/hiddenLat the rim
    // point in that bearing as seen from the antipode.
    void OrthoPerimeter(double& lon, double& lat, double bearing, double factor);

    // A one-degree grid around (bearing, elevation) fitted into the rectangle, as pixel
    // polylines of the visible points (the caller draws them).
    TpolyPoints orthoGrid(int x1, int y1, int x2, int y2, double elevation, double bearing, double scope);

protected:
    double mapCentreLong = 0, mapCentreLat = 0;

    void reset() { hidden = false; }
    bool rotateToCentre(double& lon, double& lat);
    void unproject(double& lon, double& lat, double x, double y);
    // Bearing from point 0 to point 1 on a view centred on point 0 (the centre stays there);
    // distance gets the projected distance of point 1 from the centre.
    double bearingOnView(double long0, double lat0, double long1, double lat1, double& distance);
};

class Tortho : public TorthoCore {
public:
    Tortho() = default;
    // Projects with a radius of 100 for the call; ER is left as it was.
    double OrthoBearing(double long0, double lat0, double long1, double lat1);

private:
    Tdatum* fdatum = nullptr;   // never assigned
};

} // namespace i_LL
