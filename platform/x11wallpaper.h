#pragma once
// The desktop wallpaper on X11: an image becomes the root window's background pixmap, named
// in the root properties _XROOTPMAP_ID and ESETROOT_PMAP_ID that desktop programs and
// compositors read. What was there before is remembered at the first set() and put back by
// restore().
//
// Our pixmap is made once, on a short-lived connection of its own left in RetainPermanent
// mode, so it outlives that connection (and a crash of ours) as the other root setters'
// pixmaps do, and a later setter frees it with XKillClient as the convention goes. Each set()
// draws the image over that pixmap in place through our one kept connection, which owns
// nothing. Replacing our own pixmap frees it (XKillClient on it, only while ESETROOT_PMAP_ID
// still names it); a pixmap of another program that we mean to put back is never freed.
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class X11Display;
class QSocketNotifier;

class X11Wallpaper {
public:
    // `display` as for XOpenDisplay; empty means $DISPLAY.
    explicit X11Wallpaper(const QString& display = QString());
    // Restores the previous background when ours is still set.
    ~X11Wallpaper();
    X11Wallpaper(const X11Wallpaper&) = delete;
    X11Wallpaper& operator=(const X11Wallpaper&) = delete;

    bool isOpen() const;
    QSize rootSize() const;   // the screen (the root window), all monitors together
    int rootDepth() const;

    // Makes `image` the background. An image of another size than the root is scaled to it.
    // Drawn into our pixmap while the root still names it and it has the root's size;
    // otherwise into a new one. False when the display is gone or the server refused; the
    // old background then stays.
    bool set(const QImage& image);
    // Puts back what was there before the first set(): the previous pixmap and its
    // properties when that pixmap still exists, otherwise the server's default background
    // without the properties. Left alone when another program has set a background since
    // our last set(). Frees our pixmap. Call from the main loop, never from a signal handler
    // (see TerminationWatcher).
    bool restore();
    // Whether set() has been called since construction or the last restore().
    bool isSet() const { return ownPixmap_ != 0; }
    // Our current pixmap (0: none).
    unsigned long pixmap() const { return ownPixmap_; }

    // Root inspection, for checks and tests.
    // A pixmap id kept in the root property `atomName` (0: no such property).
    unsigned long rootPixmapProperty(const char* atomName) const;
    // The root window's pixels as shown.
    QImage grabRoot() const;
    // The pixels of a root-depth pixmap; null when it does not exist.
    QImage grabPixmap(unsigned long pixmap) const;

private:
    struct Prop {
        bool present = false;
        unsigned long type = 0;
        unsigned long value = 0;
    };
    Prop readProp(const char* atomName) const;
    void writeProp(const char* atomName, const Prop& prop);
    unsigned long makePixmap(const QSize& size);
    bool draw(unsigned long pixmap, const QImage& image);

    std::unique_ptr<X11Display> display_;
    unsigned long ownPixmap_ = 0;
    Prop previousXroot_;
    Prop previousEsetroot_;
};

// Turns SIGTERM, SIGINT and SIGHUP into a call on the main loop (a self-pipe watched by a
// socket notifier), so that a program stopped by a signal can close down normally and put the
// wallpaper back. One at a time per process; the old dispositions return when it is
// destroyed.
class TerminationWatcher {
public:
    TerminationWatcher();
    ~TerminationWatcher();
    TerminationWatcher(const TerminationWatcher&) = delete;
    TerminationWatcher& operator=(const TerminationWatcher&) = delete;

    bool isActive() const { return notifier_ != nullptr; }
    // Runs on the main loop with the signal's number.
    std::function<void(int signal)> onSignal;

private:
    void readPipe();

    std::unique_ptr<QSocketNotifier> notifier_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);   // expires with this object
};
