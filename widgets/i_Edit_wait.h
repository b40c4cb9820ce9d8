#pragma once
// The wait object through which long operations report progress and ask whether the user
// cancelled, and the toolkit's program-wide globals. The hooks belong to the interface thread:
// called from any other thread they do nothing (and waitCancelled answers false).
#include "i_wait.h"
#include "types.h"

namespace widgets {

// The window a wait object may have attached: a gauge and the flag its abort button sets.
struct TwaitWindow {
    double gauge = 0;
    bool cancelled = false;
};

// The toolkit's wait object, installed in the storage layer's `waitMan` (the download reports to it).
class TwaitMan : public ::TwaitMan {
public:
    int count = 0;                    // progress calls so far
    double start = 0;                 // the gauge range a percentage maps onto
    double end = 0;
    TwaitWindow* window = nullptr;    // attached wait window (not owned), or none

    // With a window: the active window is repainted and pending events are processed; in every
    // case the call is counted.
    void stepWait() override;
    // With a window: gauge := start + (end - start) x percent / 100; then stepWait.
    void setWaitPercent(double percent) override;
    // Processes pending events; true when a window is attached and its cancel flag is set.
    bool waitCancelled() override;
};

// Globals of the toolkit: the wait object (none unless a program attaches one), the mixed-value
// colour, and the switch that enables the live-layer entries of the file buttons. (The character
// map and the control manager are declared with their own classes.)
using ::waitMan;
constexpr TColor variousColour = 0xA0C8FF;
extern bool liveLayerAvailable;

// The unit's end: frees the wait object and clears the global.
void finalizeWait();

} // namespace widgets
