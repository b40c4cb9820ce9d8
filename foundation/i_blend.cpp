#include "i_blend.h"

Tblend::Tblend() = default;
Tblend::~Tblend() = default;
