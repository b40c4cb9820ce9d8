// The places list of the clock state. It is made once the settings are open (the list reads
// them) and freed before the databases go.
#include "s_base.h"
#include "s_locations.h"

void TsunBase::createLocations()
{
    flocations = new Tlocations(this);
}

void TsunBase::freeLocations()
{
    freeAndNil(flocations);
}
