// The cloud layer of the clock state. The download (TcloudThread) is not built yet: the check
// starts nothing, and a map with clouds shows them from an existing "clouds.bmp".
#include "s_base.h"

void TsunBase::getcloudfile(QObject* sender)
{
    Q_UNUSED(sender);
}

void TsunBase::endCloudThread()
{
    cloudThread = nullptr;
}
