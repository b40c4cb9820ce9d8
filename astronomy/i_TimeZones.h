#pragma once
// Map-region time zones: region ids of the world map mapped to a Windows time zone and a place
// name, read from an ini-format region file.
#include "types.h"
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class Ttz;
struct SYSTEMTIME;

class TTimeZones {
public:
    TTimeZones() = default;
    virtual ~TTimeZones() = default;

    // Region ids in file order; beside each, the date service's entry of its zone (none when
    // the zone is unknown there: the region then keeps the default zone's name).
    QStringList timezonecodes;
    std::vector<const Ttz*> zoneEntries;
    QStringList zoneNames;
    // Place names, sorted without regard to case, each with the index of its region.
    std::vector<std::pair<QString, int>> timezonealias;

    void LoadMapRegions(const QString& idfile);
    // Local time in the region of a UT moment; an unknown region is looked up as "UNK", and
    // without that the default zone's time is given.
    TDateTime localtimeFromID(const QString& id, const SYSTEMTIME& sys) const;
    // The place stored for the region; empty for an unknown region.
    QString AliasFromID(const QString& id) const;

private:
    int regionIndex(const QString& id) const;
};

extern TTimeZones* timeZones;
