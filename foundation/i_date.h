#pragma once
#include "types.h"

class TdateMan {
public:
    TdateMan();
    virtual ~TdateMan();
};
extern TdateMan* dateMan;
