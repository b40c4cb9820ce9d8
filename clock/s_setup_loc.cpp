#include "s_setup_loc.h"

#include "s_base.h"
#include "s_locations.h"

TsetUpLoc::TsetUpLoc(QWidget* aowner)
    : widgets::TCustomControl(aowner)
{
}

TsetUpLoc::~TsetUpLoc() = default;

void TsetUpLoc::setDb(TliteDB* value)
{
    fdb = value;
    loc = sunBase ? sunBase->locations() : nullptr;
    if (loc && sunBase->userDB)
        loc->load(sunBase->userDB);
}
