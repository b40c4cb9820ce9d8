#pragma once
#include "types.h"

class Tblend {
public:
    Tblend();
    virtual ~Tblend();
};

