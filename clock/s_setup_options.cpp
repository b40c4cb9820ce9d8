#include "s_setup_options.h"

#include "i_sqlite.h"
#include "s_base.h"

TsetUpMap::TsetUpMap(QWidget* aowner)
    : widgets::TCustomControl(aowner)
{
}

TsetUpSky::TsetUpSky(QWidget* aowner)
    : widgets::TCustomControl(aowner)
{
}

bool TsetUpSky::showOption(int)
{
    return true;
}

TsetUpClock::TsetUpClock(QWidget* aowner)
    : widgets::TCustomControl(aowner)
{
}

void TsetUpClock::showLocationsOnClock()
{
}

TsetUpSaver::TsetUpSaver(QWidget* aowner)
    : widgets::TCustomControl(aowner)
{
    if (sunBase && sunBase->ini) {
        sunBase->rotateInterval = sunBase->ini->readIniI(QStringLiteral("rotate interval"), 1);
        sunBase->saverChoice = sunBase->ini->readIniI(QStringLiteral("saver option"), 0);
        sunBase->rotateDisplay = sunBase->saverChoice == 3;
        sunBase->quitOnMove =
            sunBase->ini->readIni(QStringLiteral("quit on move"), QStringLiteral("no")) == QLatin1String("yes");
    }
}
