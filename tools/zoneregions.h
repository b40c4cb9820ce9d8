#pragma once
// Time-zone regions of the map. The real zone of every point comes from a grid of zone
// look-ups; points whose zones keep the same rules in the same country form one region with
// one Windows zone key, the open sea forms one region per nautical offset and Antarctica one
// region "ANT".
#include <QString>
#include <QStringList>
#include <vector>

#include "types.h"

namespace databuilder {

class Countries;

// The zone of each cell of a longitude/latitude grid, as written by tzgrid.js.
struct ZoneGrid {
    int cols = 0, rows = 0;
    QStringList zones;
    std::vector<quint16> cells;  // rows from the north, cells from the west

    bool load(const QString& path, QString* error);
};

// A country's land (the country's two-letter code, empty when it has none).
struct LandShape {
    QString country;
    std::vector<Txyvalues> rings;
};

struct ZoneRegion {
    QString name;   // zone id, e.g. "GBR"
    QString zone;   // Windows zone key, e.g. "GMT Standard Time"
    QString place;  // text shown for the zone
    QString country;  // two-letter code; empty for the sea and Antarctica
    bool sea = false;
    TpolyXyValues xy;  // outline in degrees: x longitude, y latitude
};

class ZoneRegions {
public:
    // land: the countries' outlines (longitude, latitude), which tell water from land and where
    // borders run. year: rules are compared over that year and the next.
    bool build(const ZoneGrid& grid, const Countries& countries, const std::vector<LandShape>& land, int year,
               QString* error);

    // In table order: the open sea first, so that land is painted over it where they touch.
    const std::vector<ZoneRegion>& regions() const { return m_regions; }
    // The id of the region holding a point. A point of a country (two-letter code) near a
    // border takes that country's region when one lies within about a third of a degree, and
    // a point that falls just into the sea the nearest land region within that reach.
    QString regionAt(double lon, double lat, const QString& country = QString()) const;
    QStringList notes() const { return m_notes; }

private:
    int m_cols = 0, m_rows = 0;
    std::vector<int> m_cells;  // region index per grid cell
    std::vector<ZoneRegion> m_regions;
    QStringList m_notes;
};

}  // namespace databuilder
