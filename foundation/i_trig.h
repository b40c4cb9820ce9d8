#pragma once
#include "types.h"

class Ttrig {
public:
    Ttrig();
    virtual ~Ttrig();
};

