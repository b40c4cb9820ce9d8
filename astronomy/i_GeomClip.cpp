#include "i_GeomClip.h"
#include "i_GeomBox.h"
#include "i_GeomIntersect.h"
#include "i_view.h"

Tclipper::Tclipper() : bx(new Tbox), li(new TlinesIntersect) {}

Tclipper::~Tclipper()
{
    delete li;
    delete bx;
}

bool Tclipper::findCuts(double, double, double, double, double, double, double, double,
                        const TpolyXyValues&, const TpolyXyValues&, TpolyDlist& u)
{
    u.clear();
    return false;
}
bool Tclipper::findCuts(double, double, double, double, const TpolyXyValues&, const TpolyXyValues&,
                        TpolyDlist& u)
{
    u.clear();
    return false;
}
bool Tclipper::findCuts(const TpolyXyValues&, const TpolyXyValues&, TpolyDlist& u)
{
    u.clear();
    return false;
}
bool Tclipper::findCuts(double, double, double, double, double, double, double, double,
                        const Txyvalues&, const TpolyXyValues&, Tdlist&)
{
    return false;
}
bool Tclipper::findCuts(double, double, double, double, const Txyvalues&, const TpolyXyValues&, Tdlist&)
{
    return false;
}
bool Tclipper::findCuts(const Txyvalues&, const TpolyXyValues&, Tdlist&) { return false; }
bool Tclipper::findCuts(double, double, double, double, double, double, double, double,
                        const TpolyXyValues&, const Txyvalues&, TpolyDlist& u)
{
    u.clear();
    return false;
}
bool Tclipper::findCuts(double, double, double, double, const TpolyXyValues&, const Txyvalues&,
                        TpolyDlist& u)
{
    u.clear();
    return false;
}
bool Tclipper::findCuts(const TpolyXyValues&, const Txyvalues&, TpolyDlist& u)
{
    u.clear();
    return false;
}
bool Tclipper::findCuts(double, double, double, double, double, double, double, double,
                        const Txyvalues&, const Txyvalues&, Tdlist&)
{
    return false;
}
bool Tclipper::findCuts(double, double, double, double, const Txyvalues&, const Txyvalues&, Tdlist&)
{
    return false;
}
bool Tclipper::findCuts(const Txyvalues&, const Txyvalues&, Tdlist&) { return false; }

int Tclipper::clipToBox(double, double, double, double, const TpolyXyValues&, int) { return 0; }
int Tclipper::clipToLoop(const Txyvalues&, const TpolyXyValues&, int) { return 0; }
int Tclipper::clipToPolygon(const TpolyXyValues&, const TpolyXyValues&, int) { return 0; }
int Tclipper::clip(const Tview&, const TpolyXyValues&, double, double, double, double, int, int) { return 0; }
int Tclipper::clip(const Tview& view, const TpolyXyValues& xy, int obType, int marginPx)
{
    return clip(view, xy, 0, 0, -1, -1, obType, marginPx);
}
int Tclipper::clip(const Tview& view, const TpolyXyValues& xy, int obType)
{
    return clip(view, xy, obType, 0);
}
int Tclipper::cutPolygon(const TpolyXyValues&, const Txyvalues&) { return 0; }
int Tclipper::cutLine(const Txyvalues&, const Txyvalues&) { return 0; }
int Tclipper::cutLine(double, double, double, double, const Txyvalues&, const Txyvalues&) { return 0; }
