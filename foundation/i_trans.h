#pragma once
#include "types.h"

class Ttrans {
public:
    Ttrans();
    virtual ~Ttrans();
};

