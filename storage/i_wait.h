#pragma once
// The wait object: how long operations below the widget toolkit report progress and learn that
// the user cancelled. The toolkit derives its wait object (gauge, cancel button) from TwaitMan
// and installs it in `waitMan`; until it does, nothing shows progress and nothing can be cancelled.

class TwaitMan {
public:
    virtual ~TwaitMan() = default;

    // Maps the percentage onto the gauge of an attached wait window, then steps.
    virtual void setWaitPercent(double percent) = 0;
    // Counts one call; with a wait window attached, repaints and handles pending window events.
    virtual void stepWait() = 0;
    // True when a wait window is attached and the user cancelled; handles pending events.
    virtual bool waitCancelled() = 0;
};

// Set and read on the main thread only: the hooks run the event loop.
extern TwaitMan* waitMan;

// The wait object a caller on this thread may use: `waitMan` on the main thread, nil on any
// other thread (a worker must never touch the windows, whatever the toolkit installed).
TwaitMan* currentWaitMan();
