// The wallpaper program: no window of its own, an icon in the notification area, the live sun
// map as the desktop background.
#include "VantrelMain.h"
#include "x11foreign.h"
#include "i_base.h"
#include "i_sqlite.h"
#include "s_base.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // The wallpaper lives on an X display: without one, say so in one line rather than let the
    // toolkit abort.
    const QString noDisplay = x11DisplayProblem();
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "Brivane Desktop: %s\n", qPrintable(noDisplay));
        return 1;
    }

    // Storage errors of a background program never open a window (see also the form's
    // message hook): set before any database is opened.
    setBackgroundReports(true);

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Brivane Desktop"));
    // The form is never shown: closing the tray menu must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    VantrelForm = new TVantrelForm(QCoreApplication::arguments());
    int rc = VantrelForm->exitCode();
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
