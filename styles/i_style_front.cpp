// Placeholder bodies; the drawing front end and previews are written next.
#include "i_style.h"
#include "i_style_def.h"

void TstyleMan::setStyleDef(Tstyledef* sd) { fstyleDef = sd ? sd : defStyleDef.get(); }
