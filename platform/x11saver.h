#pragma once
// "Is a screen saver running?": the X server's own saver (the screen-saver extension says
// it is on), or our own saver program, which holds its single-instance lock while it runs.
#include <QString>
#include <memory>

class X11Display;

class X11Saver {
public:
    // The single-instance lock our saver takes while it runs (see InstanceLock).
    static constexpr const char* ownLockName = "quorvel-saver";

    // Opens its own connection to `display` (empty: $DISPLAY). Without a display only the
    // lock is asked.
    explicit X11Saver(const QString& display = QString());
    ~X11Saver();
    X11Saver(const X11Saver&) = delete;
    X11Saver& operator=(const X11Saver&) = delete;

    // Either of the two below.
    bool screenSaverRunning() const;
    // The X server's saver is on (the screen is blanked or a saver hack runs in its window).
    bool serverSaverOn() const;
    // Our own saver holds its lock.
    static bool ownSaverRunning();

private:
    std::unique_ptr<X11Display> display_;
    bool haveExtension_ = false;
};
