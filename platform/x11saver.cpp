#include "x11saver.h"
#include "instancelock.h"
#include "x11foreign.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

X11Saver::X11Saver(const QString& display)
    : display_(std::make_unique<X11Display>(display))
{
    if (!display_->isOpen())
        return;
    int eventBase = 0, errorBase = 0;
    haveExtension_ = XScreenSaverQueryExtension(display_->handle(), &eventBase, &errorBase) != 0;
}

X11Saver::~X11Saver() = default;

bool X11Saver::screenSaverRunning() const
{
    return serverSaverOn() || ownSaverRunning();
}

bool X11Saver::serverSaverOn() const
{
    if (!haveExtension_)
        return false;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return false;
    display_->beginTrap();
    const Status ok = XScreenSaverQueryInfo(display_->handle(), display_->root(), info);
    const bool failed = display_->endTrap() != 0 || !ok;
    const bool on = !failed && info->state == ScreenSaverOn;
    XFree(info);
    return on;
}

bool X11Saver::ownSaverRunning()
{
    return InstanceLock::isLocked(QString::fromLatin1(ownLockName));
}
