#include "i_units.h"

Tunits::Tunits() = default;
Tunits::~Tunits() = default;
