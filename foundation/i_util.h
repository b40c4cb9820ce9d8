#pragma once
#include "types.h"

class Tutil {
public:
    Tutil();
    virtual ~Tutil();
};

