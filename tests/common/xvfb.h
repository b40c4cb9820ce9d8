#pragma once
// A private Xvfb server for tests that need a real X display.
#include <QString>
#include <sys/types.h>

class XvfbServer {
public:
    // Starts Xvfb on a free display number with the given screen size; started() tells
    // whether it came up. -noreset keeps root properties when the last client leaves.
    explicit XvfbServer(int width = 1920, int height = 1080, int depth = 24);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool started() const { return pid_ > 0; }
    QString display() const { return display_; }   // ":N"

private:
    pid_t pid_ = -1;
    QString display_;
};
