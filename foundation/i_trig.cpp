#include "i_trig.h"

Ttrig::Ttrig() = default;
Ttrig::~Ttrig() = default;
