#pragma once
// Our own Xlib connections, and drawing into a window another program owns (the screen-saver
// preview). Xlib's headers stay out of here: they define common words (None, Bool, Status).
// X ids (windows, pixmaps, atoms) are unsigned long, as in Xlib.
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

struct _XDisplay;   // Xlib's Display
class QSocketNotifier;

// One Xlib connection of our own, independent of the toolkit's. Protocol errors on it never
// end the process: they are recorded while a trap is open and ignored otherwise (the
// connection's error handler is chained in front of whatever handler was there).
// Main thread only.
class X11Display {
public:
    // `name` as for XOpenDisplay (":1"); empty means $DISPLAY.
    explicit X11Display(const QString& name = QString());
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool isOpen() const { return dpy_ != nullptr; }
    _XDisplay* handle() const { return dpy_; }
    QString name() const;   // the display string of the open connection
    int fd() const;         // the connection's socket, -1 when closed
    unsigned long root() const;
    QSize rootSize() const;
    int rootDepth() const;

    // Between beginTrap and endTrap protocol errors are collected; endTrap waits for the
    // server to answer everything asked so far and returns the first error code (0: none).
    void beginTrap();
    int endTrap();

    // An atom by name; 0 when onlyIfExists and the server does not know it.
    unsigned long atom(const char* atomName, bool onlyIfExists = false) const;

    // Whether `drawable` (window or pixmap) exists; its size and depth when it does.
    bool drawableInfo(unsigned long drawable, QSize* size = nullptr, int* depth = nullptr);

    // Whether a window manager runs: one names its own window on the root in
    // _NET_SUPPORTING_WM_CHECK, as the desktop convention asks, and that window exists.
    bool windowManagerRunning();

    // Draws `image` into `drawable` at (x, y), converted for the visual and depth of
    // `visualWindow` (the drawable itself when it is a window; the root for root-sized
    // pixmaps). False on any protocol error.
    bool putImage(unsigned long drawable, unsigned long visualWindow, const QImage& image, int x = 0, int y = 0);
    // Reads a rectangle of `drawable` back (Format_RGB32); null on failure.
    QImage getImage(unsigned long drawable, unsigned long visualWindow, const QRect& rect);

    // Flushes requests to the server without waiting.
    void flush();

private:
    _XDisplay* dpy_ = nullptr;
};

// A window of another program that we draw into and watch: the text of a window id is
// parsed, the window checked, its size reported, an image drawn into it, and the owner told
// through callbacks (run from the main loop, via a socket notifier on our connection) when
// it must repaint, when its size changes and when it goes away.
class X11ForeignWindow {
public:
    // Parses a window id: decimal, or hexadecimal after "0x"; surrounding blanks allowed.
    // Zero, signs, junk and values outside X's 29-bit id range are refused.
    static bool parseWindowId(const QString& text, unsigned long* id);

    X11ForeignWindow();
    ~X11ForeignWindow();
    X11ForeignWindow(const X11ForeignWindow&) = delete;
    X11ForeignWindow& operator=(const X11ForeignWindow&) = delete;

    // Opens the display and checks that `window` names an existing window that can be drawn
    // into; false otherwise (a bad id never ends the process). Starts watching it.
    bool open(unsigned long window, const QString& display = QString());
    bool isOpen() const;
    unsigned long window() const { return window_; }

    QSize size() const { return size_; }
    bool isViewable() const { return viewable_; }
    // The window was unmapped or destroyed after open(): drawing into it has ended.
    bool isGone() const { return gone_; }
    bool isDestroyed() const { return destroyed_; }

    // Draws `image` at the window's top left, unscaled (callers fit it to size()).
    bool draw(const QImage& image);

    // A window of ours inside this one (its child) that is to fill it: placed at its top left
    // at its size now and at every change of its size, before onResize is told. The toolkit's
    // own request for the child's size may be laid aside (under some window managers and
    // toolkit versions it never reaches the server); this is the server's word. 0: none.
    void setFilling(unsigned long child);

    // Handles the events that have arrived; the socket notifier calls this by itself.
    void processEvents();

    std::function<void()> onExpose;              // part of it needs repainting
    std::function<void(QSize size)> onResize;    // its size changed
    std::function<void()> onGone;                // unmapped or destroyed: the preview ends

private:
    void drainSoon();
    void fitFilling();

    std::unique_ptr<X11Display> display_;
    std::unique_ptr<QSocketNotifier> notifier_;
    unsigned long window_ = 0;
    unsigned long filling_ = 0;
    QSize size_;
    bool viewable_ = false;
    bool gone_ = false;
    bool destroyed_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);   // expires with this object
};

// Why there is no X display to open (display as for XOpenDisplay; empty: $DISPLAY), as one line
// for the user; empty when one can be opened.
QString x11DisplayProblem(const QString& display = QString());
