// The clock program: a window with the live sun map, a wall display, a screen saver (on its own
// or inside a saver daemon's window), the saver's preview, or the configuration window, as the
// command line asks.
#include "i_Edit_charpick.h"
#include "i_Edit_hint.h"
#include "i_Edit_wait.h"
#include "i_Geom.h"
#include "i_base.h"
#include "i_dismiss.h"
#include "i_message.h"
#include "i_rss.h"
#include "i_screensave.h"
#include "quorvelconfig.h"
#include "quorvelmain.h"
#include "s_MouseHint.h"
#include "s_base.h"
#include "x11foreign.h"
#include "x11wallpaper.h"

#include <QApplication>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>

namespace {

// Ends what the clock's units made, in the reverse order of their making.
void finalizeUnits()
{
    finalizeGeometry();
    widgets::finalizeDismiss();
    widgets::finalizeWait();
    widgets::finalizeCharPick();
    widgets::finalizeControlMan();
    finalizeSunBase();
    finalizeBase();
}

// A termination signal (a logout, a shutdown, the saver daemon ending its saver) ends every loop,
// a message window's too, and any started later; what is said from then on goes to stderr. The
// window is closed once the loops have returned, never inside one of them: a message window may
// be open in the middle of a write.
void endLoopsOnSignal(TerminationWatcher& watcher)
{
    watcher.onSignal = [](int) { quitEventLoops(); };
}

// Modes 0 and 3: the main window and the mouse hint, until the main window closes.
int runMainWindow(QApplication& app, const QStringList& original, const TsaverHost& host, int mode)
{
    // The main window closes itself; a message window closing before it shows must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Watched from before the window is made: its start may show a message.
    TerminationWatcher stopSignals;
    endLoopsOnSignal(stopSignals);
    auto* form = new TsunForm();
    form->startArguments = original;
    MouseHint = new TMouseHint();

    const unsigned long hostWindow =
        mode == saverModeSaver ? hostWindowForSaver(host, qEnvironmentVariable("XSCREENSAVER_WINDOW")) : 0;
    int rc = 0;
    if (hostWindow != 0 && !form->embedInto(hostWindow)) {
        std::fprintf(stderr, "Brivane: the screen saver's window 0x%lx cannot be drawn into.\n", hostWindow);
        rc = 1;
    } else if (!quitRequested()) {   // else a signal came while it was made: the loop would wait
        if (hostWindow == 0)
            form->showForm();
        rc = app.exec();
    }
    if (quitRequested())
        form->close();
    delete MouseHint;
    delete form;
    return rc;
}

// The installation's data folder the clock state will open (see TsunBase).
QString dataFolderOfStart()
{
    QString base = baseFolder.isEmpty() ? os->basedir() : baseFolder;
    Tos::appendBackslash(base);
    return base + QStringLiteral("data/");
}

} // namespace

int main(int argc, char** argv)
{
    // The command line as given, for a restart: the toolkit takes its own options out of argv.
    QStringList original;
    for (int i = 0; i < argc; ++i)
        original << QString::fromLocal8Bit(argv[i]);

    const QString noDisplay = x11DisplayProblem();
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "Brivane: %s\n", qPrintable(noDisplay));
        return 1;
    }

    // Map-sized image buffers (several megabytes, made a few times a minute) get mappings of their
    // own that go back to the system the moment they are freed. Left to glibc, the threshold
    // rises past them after the first such free, and later ones stay in the heap between minutes.
    // The heap's top is given back only past twice that (glibc's own pairing when it moves the
    // threshold): the buffers of a few megabytes made and freed every second would otherwise be
    // given back and faulted in again each time.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Brivane"));

    QStringList arguments = QCoreApplication::arguments();
    const TsaverHost host = takeSaverHostArguments(arguments, qEnvironmentVariable("XSCREENSAVER_WINDOW"));
    unsigned long previewWindow = 0;
    const int mode = pickSaverMode(QStringLiteral("Quorvel"), previewWindow, arguments);

    dataVariant = 2;
    baseFolder = saverFolder;
    productName = saverAlias;
    isSaver = mode == saverModeSaver;

    int rc = 0;
    switch (mode) {
    case saverModeSaver:
    case saverModeNormal:
        // Without its map data the window would show a black map and home on UTC: say what is
        // missing and end. A saver says it on stderr only: a window would wait unseen behind it.
        if (!os)
            os = new Tos();
        if (const QString problem = dataFolderProblem(dataFolderOfStart(), dataVariant); !problem.isEmpty()) {
            reportStartProblem(QApplication::applicationDisplayName() + QStringLiteral(": ") + problem, !isSaver);
            rc = 1;
            break;
        }
        rc = runMainWindow(app, original, host, mode);
        break;
    case saverModePreview:
        QThread::msleep(10);
        QCoreApplication::processEvents();
        if (!previewLoop(previewWindow))
            std::fprintf(stderr, "Brivane: no window 0x%lx to draw the preview into.\n", previewWindow);
        QCoreApplication::processEvents();
        break;
    case saverModeConfig: {
        TerminationWatcher stopSignals;
        endLoopsOnSignal(stopSignals);
        auto form = std::make_unique<TConfigForm>();
        form->startArguments = original;
        if (!quitRequested()) {
            form->show();
            rc = app.exec();
        }
        // Its close refreshes the backup.
        if (quitRequested())
            form->close();
        break;
    }
    default:
        return 0;
    }
    // A feed read the closed window abandoned ends within about a second; until then it may
    // still use the services that finalizeUnits frees. One still running then keeps them: the
    // program ends without freeing them.
    if (!TrssFetch::waitForAbandoned(3000)) {
        std::fprintf(stderr, "Brivane: a news feed read is still running; ending without freeing what it uses.\n");
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    finalizeUnits();
    if (cloudDownloadRunning()) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    return rc;
}
