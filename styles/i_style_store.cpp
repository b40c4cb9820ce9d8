// Placeholder bodies; the style store is written next.
#include "i_style.h"
#include "i_style_def.h"

bool TstyleMan::getStyle(Tstylesetrec*, const QString&, Tstyledef*, const QStringList*, int, bool) { return false; }
bool TstyleMan::getStyle(Tstylesetrec*, const QString&, int, Tstyledef*) { return false; }
void TstyleMan::loadBasicStyles() {}
