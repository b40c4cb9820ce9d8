// The places list of the clock state. The places themselves (Tlocations) are not built yet: the
// clock runs without them, and these two are where the list is made and freed.
#include "s_base.h"

void TsunBase::createLocations()
{
    flocations = nullptr;
}

void TsunBase::freeLocations()
{
    flocations = nullptr;
}
