#pragma once
// The option pages for the map, the sky view, the year clock and the screen saver. Each change
// acts on the clock state (or the map page) and is written to the settings at once.
#include "i_Edit_base.h"

class TsetUp2;
class TsunMap;

class TsetUpMap : public widgets::TCustomControl {
    Q_OBJECT
public:
    explicit TsetUpMap(QWidget* aowner);
    TsetUp2* setup = nullptr;
    TsunMap* fmap = nullptr;   // nullptr in the configuration window
};

class TsetUpSky : public widgets::TCustomControl {
    Q_OBJECT
public:
    explicit TsetUpSky(QWidget* aowner);
    // Selects the orientation with this id; when there is none, the first one, and false.
    bool showOption(int id);
};

class TsetUpClock : public widgets::TCustomControl {
    Q_OBJECT
public:
    explicit TsetUpClock(QWidget* aowner);
    // The box follows the clock state's "locations on year clock".
    void showLocationsOnClock();
};

class TsetUpSaver : public widgets::TCustomControl {
    Q_OBJECT
public:
    explicit TsetUpSaver(QWidget* aowner);
};
