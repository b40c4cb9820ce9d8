// The line service's life cycle and the engine's two shared objects.
#include "i_Geom.h"
#include "astronomylog.h"
#include "i_GeomClip.h"
#include "i_GeomCurve.h"
#include "i_GeomIntersect.h"
#include "i_base.h"
#include "i_base_run.h"
#include "i_message.h"
#include "i_trig.h"
#include <exception>

TlineMan* lineMan = nullptr;
Tclipper* clipper = nullptr;

TlineMan::TlineMan()
{
    // Every measure leans on the shared tolerance and array helpers; a program that made the
    // service before the foundation's services still gets working ones.
    if (!trig)
        trig = new Ttrig();
    if (!util)
        util = new Tutil();

    // A failing step leaves the service as far as it was built; the marker says where it stopped.
    // It goes to the log: a message window would block the wallpaper and the screen saver.
    const char* marker = "b1";
    try {
        fhit = new Thitrec();
        marker = "b2";
        polyIntersect = new TpolyIntersect();
        marker = "b3";
        curve = new Tsinuous();
        if (!clipper)
            clipper = new Tclipper();
    } catch (const std::exception& e) {
        // Allocation or a helper's constructor failed: the half-built service is still usable for
        // the measures that do not need the missing helpers.
        qCWarning(lcAstronomy) << "line service creation stopped at" << marker << e.what();
        if (debug)
            infoMessage(QString::fromLatin1(marker));
    }
}

TlineMan::~TlineMan()
{
    delete polyIntersect;
    delete curve;
    delete fhit;
}

TlineMan& ensureLineMan()
{
    if (!lineMan)
        lineMan = new TlineMan();
    return *lineMan;
}

void finalizeGeometry()
{
    // The clipper reaches lineMan while it works, so it goes first.
    freeAndNil(clipper);
    freeAndNil(lineMan);
}
