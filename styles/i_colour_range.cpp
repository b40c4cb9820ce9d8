// Placeholder bodies; colour ranges are written next.
#include "i_colour_range.h"
#include "i_gradient.h"
#include "i_style_def.h"
#include "i_trans.h"

QString Tbandrec::definition() const { return {}; }
void Tbandrec::setDefinition(const QString&) {}

TcolourRange::TcolourRange() = default;
TcolourRange::~TcolourRange() = default;
void TcolourRange::clear() {}
int TcolourRange::add() { return -1; }
void TcolourRange::insert(int) {}
void TcolourRange::deleteBand(int) {}
void TcolourRange::swap(int, int) {}
double TcolourRange::min() const { return 0; }
double TcolourRange::max() const { return 0; }
void TcolourRange::setRangeType(const QString& value) { fType = value; }
QString TcolourRange::definition() const { return {}; }
void TcolourRange::setDefinition(const QString&) {}
void TcolourRange::initRange(const TiList&, double, double, int) {}
void TcolourRange::TerrainColours(double) {}
void TcolourRange::UKterraincolours() {}
void TcolourRange::DataSurface(double, double) {}
TColor TcolourRange::getColour(double) const { return 0xFFFFFF; }
double TcolourRange::getSize(double) const { return 1.0; }
QString TcolourRange::getStyle(double) const { return {}; }
QString TcolourRange::getStrStyle(const QString&) const { return defaultstyle; }
bool TcolourRange::saveToFile(const QString&) { return false; }
bool TcolourRange::loadFromFile(const QString&) { return false; }
void TcolourRange::DrawBand(QPainter*, int, const QRect&, double) {}
void TcolourRange::DrawLegend(QPainter*, int, int, double) {}
