#pragma once
// A small reparenting window manager for tests of windows as users have them: it redirects the
// root's children, puts each mapped top-level window in a frame with a title bar, and carries
// out size and position requests on the frame and the window inside it, as desktop window
// managers do. It runs in a process of its own (Xlib connections do not share a process's
// threads safely) until destroyed, or until the test's process ends.
#include <QString>
#include <sys/types.h>

class TestWindowManager {
public:
    // Takes over the display's root (empty: $DISPLAY); running() is false when another window
    // manager holds it or the display cannot be opened.
    explicit TestWindowManager(const QString& display);
    ~TestWindowManager();
    TestWindowManager(const TestWindowManager&) = delete;
    TestWindowManager& operator=(const TestWindowManager&) = delete;

    bool running() const { return running_; }
    // The height of the title bar above each framed window.
    static constexpr int titleHeight = 20;

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    bool running_ = false;
};
