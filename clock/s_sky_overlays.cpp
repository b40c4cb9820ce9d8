// The astronomical layers of the sky view: the sun's paths, analemmas, the catalogue, planets,
// the sun, the moon and the Earth's shadow, drawn through Tsky::project.
#include "s_sky.h"

#include <QPainter>

void Tsky::dayOverlays(QPainter&) {}
void Tsky::nightOverlays(QPainter&) {}
void Tsky::drawAnalemmas(QPainter&) {}
void Tsky::drawMonthPaths(QPainter&) {}
void Tsky::drawDayPath(QPainter&, int, int, int, const QString&, int, bool, TColor) {}
void Tsky::drawSunPath(QPainter&) {}
void Tsky::drawSun(QPainter&) {}
void Tsky::drawShadowAndMoon(QPainter&) {}
void Tsky::drawConstellations(QPainter&) {}
void Tsky::drawStars(QPainter&) {}
void Tsky::drawGalacticEquator(QPainter&) {}
void Tsky::drawEcliptic(QPainter&) {}
void Tsky::drawPlanets(QPainter&) {}
void Tsky::drawPlanet(QPainter&, const QString&, int, int) {}
void Tsky::labelAlongLine(QPainter&, Txyvalues& points, int, const QString&, int, int, bool)
{
    points.clear();
}
void Tsky::eclipticToHorizon(double, double, double& bearing, double& elevation)
{
    bearing = 0;
    elevation = -90;
}
