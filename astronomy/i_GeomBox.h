#pragma once
// Crossing tests against a box or the ellipse inscribed in it, and cutting loops and polygons by a chord.
#include "types.h"

class Tbox {
public:
    Tbox() = default;
    virtual ~Tbox() = default;
    Tbox(const Tbox&) = delete;
    Tbox& operator=(const Tbox&) = delete;
};

class TCutLoop {
public:
    TCutLoop() = default;
    virtual ~TCutLoop() = default;
    TCutLoop(const TCutLoop&) = delete;
    TCutLoop& operator=(const TCutLoop&) = delete;
};

class TCutPoly {
public:
    TCutPoly() = default;
    virtual ~TCutPoly() = default;
    TCutPoly(const TCutPoly&) = delete;
    TCutPoly& operator=(const TCutPoly&) = delete;
};

