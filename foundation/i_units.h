#pragma once
#include "types.h"

class Tunits {
public:
    Tunits();
    virtual ~Tunits();
};

