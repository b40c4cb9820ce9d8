#include "i_util.h"

Tutil::Tutil() = default;
Tutil::~Tutil() = default;
