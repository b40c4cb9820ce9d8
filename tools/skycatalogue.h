#pragma once
// The sky of the map database: stars, constellation figures, names and boundaries in the
// clock's stored form, and the all-sky star field in galactic coordinates. The sources are
// GeoJSON in J2000 equatorial coordinates (right ascension as longitude -180..180).
#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

#include "types.h"

namespace databuilder {

struct Star {
    double ra = 0, dec = 0;  // degrees
    double mag = 0;
    double bv = 0.6;  // colour index
};

// Stars of at most maxMag, brightest first.
std::vector<Star> readStars(const QByteArray& geojson, double maxMag, QString* error);

// Table "stars": ecliptic longitude (0..35999) and latitude, and the magnitude, in hundredths.
struct StarRow {
    int ra = 0, d = 0, mag = 0;
};
std::vector<StarRow> starRows(const std::vector<Star>& stars);

// Table "constellations": rows of figure lines (no name), then rows of names at their label
// positions. Points are (360 - ecliptic longitude, ecliptic latitude) in degrees.
struct ConstellationRow {
    QString name;
    TpolyXyValues data;
    double x = 0, y = 0;
};
std::vector<ConstellationRow> constellationRows(const QByteArray& names, const QByteArray& lines, QString* error);

// Table "constellation boundaries": one closed outline per constellation, in the same points,
// with long edges divided so that they follow their arcs of the sky.
std::vector<TpolyXyValues> boundaryRows(const QByteArray& bounds, QString* error);

// The point of the stored tables for an equatorial position.
xyrec mirroredEcliptic(double raDeg, double decDeg);

// All-sky picture, width x width/2: galactic longitude -180..180 from left to right, latitude
// +90 at the top; the Milky Way from its outlines and the stars of the list.
QImage starField(const std::vector<Star>& stars, const QByteArray& milkyWay, int width, QString* error);

}  // namespace databuilder
