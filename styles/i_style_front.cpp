// Placeholder bodies; the drawing front end and previews are written next.
#include "i_style.h"
#include "i_style_def.h"

void TstyleMan::setStyleDef(Tstyledef* sd) { fstyleDef = sd ? sd : defStyleDef.get(); }
bool TstyleMan::Patch(QPainter*, const QRect&, double, bool, bool) { return false; }
bool TstyleMan::Patch(QPainter* canvas, const QRect& box, double ppmm) { return Patch(canvas, box, ppmm, !fillOnly, true); }
void TstyleMan::RangePatch(QPainter*, const QRect&, Tstylesetrec*, TcolourRange*, double, bool) {}
