#include "i_base.h"

Tos* os = nullptr;
Tutil* util = nullptr;
Tunits* units = nullptr;
Ttrig* trig = nullptr;
Ttrans* trans = nullptr;
bool messageShowing = false;
Tgui* mainGui = nullptr;

Tos::Tos() = default;
Tos::~Tos() = default;
