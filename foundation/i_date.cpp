#include "i_date.h"
TdateMan* dateMan = nullptr;
TdateMan::TdateMan() = default;
TdateMan::~TdateMan() = default;
