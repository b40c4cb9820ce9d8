// The wallpaper program: no window of its own, an icon in the notification area, the live sun
// map as the desktop background.
#include "VantrelMain.h"
#include "i_base.h"
#include "s_base.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Brivane Desktop"));
    // The form is never shown: closing the tray menu must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    VantrelForm = new TVantrelForm(QCoreApplication::arguments());
    int rc = 0;
    if (VantrelForm->running())
        rc = app.exec();
    freeAndNil(VantrelForm);
    finalizeSunBase();
    finalizeBase();
    if (cloudDownloadRunning()) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    return rc;
}
