#pragma once
// A smooth curve through the vertices of a line, walked by arc length.
#include "types.h"

class Tsinuous {
public:
    Tsinuous() = default;
    virtual ~Tsinuous() = default;
    Tsinuous(const Tsinuous&) = delete;
    Tsinuous& operator=(const Tsinuous&) = delete;
};

