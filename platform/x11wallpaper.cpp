#include "x11wallpaper.h"
#include "x11foreign.h"
#include "platformlog.h"

#include <QRect>
#include <QSocketNotifier>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

constexpr const char* kXrootAtom = "_XROOTPMAP_ID";
constexpr const char* kEsetrootAtom = "ESETROOT_PMAP_ID";

} // namespace

X11Wallpaper::X11Wallpaper(const QString& display)
    : display_(std::make_unique<X11Display>(display))
{
}

X11Wallpaper::~X11Wallpaper()
{
    if (isSet())
        restore();
}

bool X11Wallpaper::isOpen() const
{
    return display_->isOpen();
}

QSize X11Wallpaper::rootSize() const
{
    return display_->rootSize();
}

int X11Wallpaper::rootDepth() const
{
    return display_->rootDepth();
}

X11Wallpaper::Prop X11Wallpaper::readProp(const char* atomName) const
{
    Prop prop;
    if (!isOpen())
        return prop;
    const Atom atom = display_->atom(atomName, true);
    if (atom == None)
        return prop;   // an atom nobody made names no property
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int r = XGetWindowProperty(display_->handle(), display_->root(), atom, 0, 1, False, AnyPropertyType,
                                     &type, &format, &count, &after, &data);
    if (r == Success && type != None && format == 32 && count >= 1 && data) {
        prop.present = true;
        prop.type = type;
        prop.value = *reinterpret_cast<unsigned long*>(data);   // format 32 comes as longs
    }
    if (data)
        XFree(data);
    return prop;
}

void X11Wallpaper::writeProp(const char* atomName, const Prop& prop)
{
    Display* dpy = display_->handle();
    if (prop.present) {
        unsigned long value = prop.value;
        XChangeProperty(dpy, display_->root(), display_->atom(atomName), prop.type ? prop.type : XA_PIXMAP, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
    } else {
        const Atom atom = display_->atom(atomName, true);
        if (atom != None)
            XDeleteProperty(dpy, display_->root(), atom);
    }
}

namespace {

// Our usual root: 32 bits per pixel as 0x00RRGGBB in the host's order, Qt's own layout, so the
// image's rows can go to the server as they are.
bool sameLayoutAsRgb32(Display* dpy, Visual* visual, int depth)
{
    if (!visual || visual->c_class != TrueColor || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00
        || visual->blue_mask != 0xFF || (depth != 24 && depth != 32))
        return false;
    if ((ImageByteOrder(dpy) == LSBFirst) != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN))
        return false;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(dpy, &count);
    int bpp = 0;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth)
            bpp = formats[i].bits_per_pixel;
    if (formats)
        XFree(formats);
    return bpp == 32;
}

} // namespace

unsigned long X11Wallpaper::makePixmap(const QSize& size)
{
    // Made on a connection of its own that ends at once in RetainPermanent mode: the pixmap
    // then belongs to no live client, outlives us, and the next setter's XKillClient frees it.
    X11Display maker(display_->name());
    if (!maker.isOpen())
        return 0;
    maker.beginTrap();
    const Pixmap pm = XCreatePixmap(maker.handle(), maker.root(), unsigned(size.width()), unsigned(size.height()),
                                    unsigned(maker.rootDepth()));
    XSetCloseDownMode(maker.handle(), RetainPermanent);
    if (maker.endTrap() != 0) {
        qCInfo(lcPlatform) << "wallpaper: the server refused a pixmap of" << size;
        XSetCloseDownMode(maker.handle(), DestroyAll);
        return 0;
    }
    return pm;
}

bool X11Wallpaper::draw(unsigned long pixmap, const QImage& image)
{
    Display* dpy = display_->handle();
    const int screen = DefaultScreen(dpy);
    Visual* visual = DefaultVisual(dpy, screen);
    const int depth = DefaultDepth(dpy, screen);
    if (image.format() != QImage::Format_RGB32 || !sameLayoutAsRgb32(dpy, visual, depth))
        return display_->putImage(pixmap, display_->root(), image);
    // The image's own pixels, lent to Xlib for the request: no copy of the frame.
    XImage* xi = XCreateImage(dpy, visual, unsigned(depth), ZPixmap, 0,
                              const_cast<char*>(reinterpret_cast<const char*>(image.constBits())),
                              unsigned(image.width()), unsigned(image.height()), 32, int(image.bytesPerLine()));
    if (!xi)
        return false;
    bool ok = xi->bits_per_pixel == 32;
    if (ok) {
        display_->beginTrap();
        XPutImage(dpy, pixmap, DefaultGC(dpy, screen), xi, 0, 0, 0, 0, unsigned(xi->width), unsigned(xi->height));
        ok = display_->endTrap() == 0;
    }
    xi->data = nullptr;   // Qt's, not Xlib's to free
    XDestroyImage(xi);
    return ok;
}

bool X11Wallpaper::set(const QImage& image)
{
    if (!isOpen() || image.isNull())
        return false;
    const QSize size = rootSize();
    if (size.isEmpty())
        return false;
    const QImage img =
        image.size() == size ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const Prop xrootNow = readProp(kXrootAtom);
    const Prop esetrootNow = readProp(kEsetrootAtom);
    if (!isSet()) {
        previousXroot_ = xrootNow;
        previousEsetroot_ = esetrootNow;
    }

    // Our pixmap is drawn over while the root still names it. Once another setter has named
    // its own, ours is theirs to free (and its id may come back for someone else's): a new one.
    const unsigned long old = ownPixmap_;
    const bool ownNamed = old != 0 && ((xrootNow.present && xrootNow.value == old)
                                       || (esetrootNow.present && esetrootNow.value == old));
    QSize oldSize;
    const bool reuse = ownNamed && display_->drawableInfo(old, &oldSize) && oldSize == size;
    if (old != 0 && !ownNamed)
        qCInfo(lcPlatform) << "wallpaper: another program set the background; taking it back with a new pixmap";
    const unsigned long pm = reuse ? old : makePixmap(size);
    if (pm == 0)
        return false;
    Display* dpy = display_->handle();
    if (!draw(pm, img)) {
        if (!reuse) {
            display_->beginTrap();
            XKillClient(dpy, pm);
            display_->endTrap();
        }
        return false;
    }

    // Shown, and named again even when unchanged: compositors that keep a copy of the
    // background read it anew when the names are written.
    const Window root = display_->root();
    display_->beginTrap();
    XSetWindowBackgroundPixmap(dpy, root, pm);
    XClearWindow(dpy, root);
    unsigned long id = pm;
    XChangeProperty(dpy, root, display_->atom(kXrootAtom), XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&id), 1);
    XChangeProperty(dpy, root, display_->atom(kEsetrootAtom), XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&id), 1);
    if (display_->endTrap() != 0) {
        // Half done: the names go back to what they were; a new pixmap goes.
        display_->beginTrap();
        writeProp(kXrootAtom, xrootNow);
        writeProp(kEsetrootAtom, esetrootNow);
        if (!reuse)
            XKillClient(dpy, pm);
        display_->endTrap();
        return false;
    }

    // A previous pixmap of ours goes once the new one shows; only while the names still
    // pointed at it, as other setters do: otherwise someone replaced it (and freed it) meanwhile.
    ownPixmap_ = pm;
    if (old != 0 && old != pm && esetrootNow.present && esetrootNow.value == old) {
        display_->beginTrap();
        XKillClient(dpy, old);
        display_->endTrap();
    }
    return true;
}

bool X11Wallpaper::restore()
{
    if (!isSet())
        return true;
    const unsigned long own = ownPixmap_;
    const Prop previousXroot = previousXroot_;
    const Prop previousEsetroot = previousEsetroot_;
    ownPixmap_ = 0;
    previousXroot_ = previousEsetroot_ = Prop{};
    if (!isOpen())
        return false;

    const Prop xroot = readProp(kXrootAtom);
    const Prop esetroot = readProp(kEsetrootAtom);
    const bool oursShown = (xroot.present && xroot.value == own) || (esetroot.present && esetroot.value == own);
    if (!oursShown)
        return true;   // another program set the background since: theirs stays

    Display* dpy = display_->handle();
    const Window root = display_->root();
    const bool previousAlive = previousXroot.present && display_->drawableInfo(previousXroot.value);
    display_->beginTrap();
    if (previousAlive) {
        XSetWindowBackgroundPixmap(dpy, root, previousXroot.value);
        writeProp(kXrootAtom, previousXroot);
        writeProp(kEsetrootAtom, previousEsetroot);
    } else {
        XSetWindowBackgroundPixmap(dpy, root, None);   // the root's default background
        writeProp(kXrootAtom, Prop{});
        writeProp(kEsetrootAtom, Prop{});
    }
    XClearWindow(dpy, root);
    const bool ok = display_->endTrap() == 0;

    if (esetroot.present && esetroot.value == own) {
        display_->beginTrap();
        XKillClient(dpy, own);
        display_->endTrap();
    }
    return ok;
}

unsigned long X11Wallpaper::rootPixmapProperty(const char* atomName) const
{
    const Prop p = readProp(atomName);
    return p.present ? p.value : 0;
}

QImage X11Wallpaper::grabRoot() const
{
    if (!isOpen())
        return QImage();
    return display_->getImage(display_->root(), display_->root(), QRect(QPoint(0, 0), rootSize()));
}

QImage X11Wallpaper::grabPixmap(unsigned long pixmap) const
{
    QSize size;
    int depth = 0;
    if (!isOpen() || !display_->drawableInfo(pixmap, &size, &depth) || depth != rootDepth())
        return QImage();
    return display_->getImage(pixmap, display_->root(), QRect(QPoint(0, 0), size));
}

// ---------------------------------------------------------------------------------------

namespace {

constexpr int kWatched[] = {SIGTERM, SIGINT, SIGHUP};
int signalPipe[2] = {-1, -1};
struct sigaction previousActions[std::size(kWatched)];

extern "C" void writeSignalByte(int signal)
{
    const int savedErrno = errno;
    const unsigned char b = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &b, 1);
    errno = savedErrno;
}

} // namespace

TerminationWatcher::TerminationWatcher()
{
    if (signalPipe[0] >= 0)
        return;   // another watcher is active
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    for (size_t i = 0; i < std::size(kWatched); ++i) {
        struct sigaction sa{};
        sa.sa_handler = writeSignalByte;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(kWatched[i], &sa, &previousActions[i]);
    }
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readPipe(); });
}

TerminationWatcher::~TerminationWatcher()
{
    if (!notifier_)
        return;
    for (size_t i = 0; i < std::size(kWatched); ++i)
        ::sigaction(kWatched[i], &previousActions[i], nullptr);
    notifier_.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationWatcher::readPipe()
{
    const std::weak_ptr<int> guard = life_;
    unsigned char buffer[16];
    ssize_t n;
    while ((n = ::read(signalPipe[0], buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            const std::function<void(int)> handler = onSignal;
            if (handler) {
                handler(buffer[i]);
                if (guard.expired())
                    return;   // the handler closed us down
            }
        }
    }
}
