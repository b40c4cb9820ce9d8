#include "i_trans.h"

Ttrans::Ttrans() = default;
Ttrans::~Ttrans() = default;
