#include "i_Edit_wait.h"
#include "widgetslog.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

namespace widgets {

bool liveLayerAvailable = false;

namespace {

// The hooks pump the interface's events and touch its windows: only the interface thread may.
bool onInterfaceThread(const char* hook)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        return true;
    qCInfo(lcWidgets) << hook << "refused: called off the interface thread";
    return false;
}

// Events are processed once at a time: a handler that reports progress itself does not start
// another round inside the first.
void processPending()
{
    static bool busy = false;
    if (busy)
        return;
    busy = true;
    QCoreApplication::processEvents();
    busy = false;
}

} // namespace

void TwaitMan::stepWait()
{
    if (!onInterfaceThread("stepWait"))
        return;
    if (window) {
        if (QWidget* w = QApplication::activeWindow())
            w->update();
        processPending();
    }
    ++count;
}

void TwaitMan::setWaitPercent(double percent)
{
    if (!onInterfaceThread("setWaitPercent"))
        return;
    if (window)
        window->gauge = start + (end - start) * percent / 100;
    stepWait();
}

bool TwaitMan::waitCancelled()
{
    if (!onInterfaceThread("waitCancelled"))
        return false;
    processPending();
    return window && window->cancelled;
}

void finalizeWait()
{
    ::TwaitMan* w = waitMan;
    waitMan = nullptr;
    delete w;
}

} // namespace widgets
