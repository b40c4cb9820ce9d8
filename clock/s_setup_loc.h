#pragma once
// The "Locations" page of set-up: the major cities, the user's places, the selected place's
// details, and import and export of the places file. Every change goes at once to the list of
// places and to table "locations" of the user database.
#include "i_Edit_base.h"

class TsunMap;
class TliteDB;
class Tlocations;

class TsetUpLoc : public widgets::TCustomControl {
    Q_OBJECT
public:
    explicit TsetUpLoc(QWidget* aowner);
    ~TsetUpLoc() override;

    TsunMap* fmap = nullptr;   // the map page; nullptr in the configuration window; set before db
    TliteDB* db() const { return fdb; }
    // Opens the cities, takes the list of places (the map page's, or one of its own), loads it
    // from the user database and fills the lists.
    void setDb(TliteDB* value);
    Tlocations* loc = nullptr;   // the list worked on

private:
    TliteDB* fdb = nullptr;
};
