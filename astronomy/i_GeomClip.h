#pragma once
// Clipping lines and polygons to boxes, loops, polygons and views, and cutting them; the shared `clipper`.
#include "types.h"

class Tclipper {
public:
    Tclipper() = default;
    virtual ~Tclipper() = default;
    Tclipper(const Tclipper&) = delete;
    Tclipper& operator=(const Tclipper&) = delete;
};

