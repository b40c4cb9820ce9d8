// Placeholder bodies; the macro language is written next.
#include "i_macro.h"

Tmacro* macroObject = nullptr;

Tmacro::Tmacro() = default;
Tmacro::~Tmacro() = default;
void Tmacro::clear() {}
QString Tmacro::value(const QString&) const { return {}; }
