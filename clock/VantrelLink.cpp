#include "VantrelLink.h"
#include "localmsg.h"

bool vantrelRunning(int timeoutMs)
{
    return LocalMsg::find(vantrelClassName, timeoutMs);
}

bool stopVantrel(int timeoutMs)
{
    // The answer comes after the program's handler has run, and that handler does the whole
    // close-down, so a true here means the background is back already.
    return LocalMsg::send(vantrelClassName, WM_USER, timeoutMs);
}
