#include "x11foreign.h"

#include <QRect>
#include <QSocketNotifier>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Error trapping for our own connections. Xlib has one error handler per process; ours
// answers for our displays and hands every other display's errors to the handler it
// replaced, so the toolkit's connection keeps its own behaviour.
struct TrapState {
    int depth = 0;
    int firstError = 0;
};

std::mutex trapMutex;
std::unordered_map<Display*, TrapState> trapStates;
XErrorHandler previousHandler = nullptr;
thread_local bool inPreviousHandler = false;

int trapHandler(Display* dpy, XErrorEvent* event)
{
    {
        std::lock_guard<std::mutex> lock(trapMutex);
        const auto it = trapStates.find(dpy);
        if (it != trapStates.end()) {
            if (it->second.depth > 0 && it->second.firstError == 0)
                it->second.firstError = event->error_code;
            return 0;
        }
    }
    // Guards against a handler that chains back to us.
    if (!previousHandler || inPreviousHandler)
        return 0;
    inPreviousHandler = true;
    const int r = previousHandler(dpy, event);
    inPreviousHandler = false;
    return r;
}

// (Re)installs the handler: someone may have set another since.
void installTrapHandler()
{
    const XErrorHandler old = XSetErrorHandler(trapHandler);
    if (old != trapHandler)
        previousHandler = old;
}

struct Channel {
    unsigned long mask = 0;
    int shift = 0;
    int bits = 0;
    unsigned long max = 0;
};

Channel channelOf(unsigned long mask)
{
    Channel c;
    c.mask = mask;
    if (mask) {
        c.shift = std::countr_zero(mask);
        c.bits = std::popcount(mask);
        c.max = mask >> c.shift;
    }
    return c;
}

inline unsigned long encode(const Channel& c, int value)
{
    return c.max ? ((static_cast<unsigned long>(value) * c.max + 127) / 255) << c.shift : 0;
}

inline int decode(const Channel& c, unsigned long pixel)
{
    return c.max ? int((((pixel & c.mask) >> c.shift) * 255 + c.max / 2) / c.max) : 0;
}

int bitsPerPixelOf(Display* dpy, int depth, int* pad)
{
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(dpy, &count);
    int bpp = 0;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth) {
            bpp = formats[i].bits_per_pixel;
            *pad = formats[i].scanline_pad;
        }
    if (formats)
        XFree(formats);
    return bpp;
}

bool directVisual(const Visual* visual)
{
    return visual && (visual->c_class == TrueColor || visual->c_class == DirectColor);
}

// The image as pixels for a visual of the given depth (ZPixmap); null for visuals without
// colour masks (palettes), which none of our targets use.
XImage* makeXImage(Display* dpy, Visual* visual, int depth, const QImage& source)
{
    if (!directVisual(visual) || source.isNull())
        return nullptr;
    int pad = 32;
    const int bpp = bitsPerPixelOf(dpy, depth, &pad);
    if (bpp <= 0)
        return nullptr;
    const QImage img = source.convertToFormat(QImage::Format_RGB32);
    const int w = img.width();
    const int h = img.height();
    XImage* xi = XCreateImage(dpy, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(w), unsigned(h), pad, 0);
    if (!xi)
        return nullptr;
    xi->data = static_cast<char*>(std::malloc(size_t(xi->bytes_per_line) * size_t(h)));
    if (!xi->data) {
        XDestroyImage(xi);
        return nullptr;
    }
    // Our usual case, 32 bits per pixel as 0x00RRGGBB in the host's order: Qt's own layout.
    const bool hostLsb = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    if (xi->bits_per_pixel == 32 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
        visual->blue_mask == 0xFF && (xi->byte_order == LSBFirst) == hostLsb) {
        for (int y = 0; y < h; ++y)
            std::memcpy(xi->data + size_t(y) * size_t(xi->bytes_per_line), img.constScanLine(y), size_t(w) * 4);
        return xi;
    }
    const Channel r = channelOf(visual->red_mask), g = channelOf(visual->green_mask), b = channelOf(visual->blue_mask);
    // Bits of the depth that are no colour (the alpha of 32-bit visuals): opaque.
    const unsigned long depthMask = depth >= int(sizeof(unsigned long) * 8) ? ~0ul : (1ul << depth) - 1;
    const unsigned long extra = depthMask & ~(r.mask | g.mask | b.mask);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            XPutPixel(xi, x, y, encode(r, qRed(p)) | encode(g, qGreen(p)) | encode(b, qBlue(p)) | extra);
        }
    }
    return xi;
}

} // namespace

// ---------------------------------------------------------------------------------------

X11Display::X11Display(const QString& name)
{
    const QByteArray n = name.toLocal8Bit();
    dpy_ = XOpenDisplay(name.isEmpty() ? nullptr : n.constData());
    if (!dpy_)
        return;
    std::lock_guard<std::mutex> lock(trapMutex);
    trapStates[dpy_] = TrapState{};
    installTrapHandler();
}

X11Display::~X11Display()
{
    if (!dpy_)
        return;
    XCloseDisplay(dpy_);
    std::lock_guard<std::mutex> lock(trapMutex);
    trapStates.erase(dpy_);
}

QString X11Display::name() const
{
    return dpy_ ? QString::fromLocal8Bit(XDisplayString(dpy_)) : QString();
}

int X11Display::fd() const
{
    return dpy_ ? ConnectionNumber(dpy_) : -1;
}

unsigned long X11Display::root() const
{
    return dpy_ ? DefaultRootWindow(dpy_) : 0;
}

QSize X11Display::rootSize() const
{
    if (!dpy_)
        return QSize();
    const int screen = DefaultScreen(dpy_);
    return QSize(DisplayWidth(dpy_, screen), DisplayHeight(dpy_, screen));
}

int X11Display::rootDepth() const
{
    return dpy_ ? DefaultDepth(dpy_, DefaultScreen(dpy_)) : 0;
}

void X11Display::beginTrap()
{
    if (!dpy_)
        return;
    XSync(dpy_, False);   // errors of earlier requests are not this trap's
    std::lock_guard<std::mutex> lock(trapMutex);
    installTrapHandler();
    TrapState& s = trapStates[dpy_];
    if (s.depth++ == 0)
        s.firstError = 0;
}

int X11Display::endTrap()
{
    if (!dpy_)
        return BadImplementation;
    XSync(dpy_, False);
    std::lock_guard<std::mutex> lock(trapMutex);
    TrapState& s = trapStates[dpy_];
    const int error = s.firstError;
    if (s.depth > 0 && --s.depth == 0)
        s.firstError = 0;
    return error;
}

unsigned long X11Display::atom(const char* atomName, bool onlyIfExists) const
{
    return dpy_ ? XInternAtom(dpy_, atomName, onlyIfExists ? True : False) : 0;
}

bool X11Display::windowManagerRunning()
{
    if (!dpy_)
        return false;
    const Atom check = atom("_NET_SUPPORTING_WM_CHECK", true);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long wm = 0;
    if (XGetWindowProperty(dpy_, root(), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data)
        wm = *reinterpret_cast<unsigned long*>(data);   // format 32 comes as longs
    if (data)
        XFree(data);
    // a manager that ended leaves its property naming a window that is gone
    return wm != 0 && drawableInfo(wm);
}

bool X11Display::drawableInfo(unsigned long drawable, QSize* size, int* depth)
{
    if (!dpy_ || drawable == 0)
        return false;
    Window rootReturn = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, d = 0;
    beginTrap();
    const Status ok = XGetGeometry(dpy_, drawable, &rootReturn, &x, &y, &w, &h, &border, &d);
    if (endTrap() != 0 || !ok)
        return false;
    if (size)
        *size = QSize(int(w), int(h));
    if (depth)
        *depth = int(d);
    return true;
}

bool X11Display::putImage(unsigned long drawable, unsigned long visualWindow, const QImage& image, int x, int y)
{
    if (!dpy_ || image.isNull())
        return false;
    XWindowAttributes wa{};
    beginTrap();
    const Status ok = XGetWindowAttributes(dpy_, visualWindow, &wa);
    if (endTrap() != 0 || !ok)
        return false;
    XImage* xi = makeXImage(dpy_, wa.visual, wa.depth, image);
    if (!xi)
        return false;
    beginTrap();
    GC gc = XCreateGC(dpy_, drawable, 0, nullptr);
    XPutImage(dpy_, drawable, gc, xi, 0, 0, x, y, unsigned(xi->width), unsigned(xi->height));
    XFreeGC(dpy_, gc);
    const int error = endTrap();
    XDestroyImage(xi);
    return error == 0;
}

QImage X11Display::getImage(unsigned long drawable, unsigned long visualWindow, const QRect& rect)
{
    if (!dpy_ || rect.isEmpty())
        return QImage();
    XWindowAttributes wa{};
    beginTrap();
    const Status ok = XGetWindowAttributes(dpy_, visualWindow, &wa);
    XImage* xi = ok ? XGetImage(dpy_, drawable, rect.x(), rect.y(), unsigned(rect.width()), unsigned(rect.height()),
                                AllPlanes, ZPixmap)
                    : nullptr;
    const int error = endTrap();
    if (error != 0 || !xi || !directVisual(wa.visual)) {
        if (xi)
            XDestroyImage(xi);
        return QImage();
    }
    const Channel r = channelOf(wa.visual->red_mask), g = channelOf(wa.visual->green_mask),
                  b = channelOf(wa.visual->blue_mask);
    QImage out(rect.size(), QImage::Format_RGB32);
    for (int y = 0; y < rect.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < rect.width(); ++x) {
            const unsigned long p = XGetPixel(xi, x, y);
            line[x] = qRgb(decode(r, p), decode(g, p), decode(b, p));
        }
    }
    XDestroyImage(xi);
    return out;
}

void X11Display::flush()
{
    if (dpy_)
        XFlush(dpy_);
}

// ---------------------------------------------------------------------------------------

bool X11ForeignWindow::parseWindowId(const QString& text, unsigned long* id)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    qulonglong v = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = t.mid(2);
        if (digits.isEmpty() || digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
            return false;
        v = digits.toULongLong(&ok, 16);
    } else {
        if (!t.front().isDigit())
            return false;   // no signs: a window id is never negative
        v = t.toULongLong(&ok, 10);
    }
    // Resource ids use 29 bits; zero is "no window".
    if (!ok || v == 0 || v > 0x1FFFFFFFull)
        return false;
    if (id)
        *id = static_cast<unsigned long>(v);
    return true;
}

X11ForeignWindow::X11ForeignWindow() = default;

X11ForeignWindow::~X11ForeignWindow()
{
    notifier_.reset();
    if (display_ && display_->isOpen() && window_ && !destroyed_) {
        display_->beginTrap();
        XSelectInput(display_->handle(), window_, NoEventMask);
        display_->endTrap();
    }
}

bool X11ForeignWindow::open(unsigned long window, const QString& display)
{
    notifier_.reset();
    display_.reset();
    window_ = 0;
    size_ = QSize();
    viewable_ = gone_ = destroyed_ = false;
    if (window == 0)
        return false;
    auto conn = std::make_unique<X11Display>(display);
    if (!conn->isOpen())
        return false;
    Display* dpy = conn->handle();
    XWindowAttributes wa{};
    // Watch first, then look: a change in between is then seen as an event.
    conn->beginTrap();
    XSelectInput(dpy, window, ExposureMask | StructureNotifyMask);
    const Status ok = XGetWindowAttributes(dpy, window, &wa);
    if (conn->endTrap() != 0 || !ok)
        return false;
    if (wa.c_class == InputOnly || !directVisual(wa.visual)) {
        conn->beginTrap();
        XSelectInput(dpy, window, NoEventMask);
        conn->endTrap();
        return false;
    }
    display_ = std::move(conn);
    window_ = window;
    size_ = QSize(wa.width, wa.height);
    viewable_ = wa.map_state == IsViewable;
    notifier_ = std::make_unique<QSocketNotifier>(display_->fd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { processEvents(); });
    drainSoon();
    return true;
}

bool X11ForeignWindow::isOpen() const
{
    return display_ && display_->isOpen() && window_ != 0;
}

bool X11ForeignWindow::draw(const QImage& image)
{
    if (!isOpen() || gone_)
        return false;
    const bool ok = display_->putImage(window_, window_, image, 0, 0);
    drainSoon();
    return ok;
}

void X11ForeignWindow::setFilling(unsigned long child)
{
    filling_ = child;
    fitFilling();
}

void X11ForeignWindow::fitFilling()
{
    if (!isOpen() || gone_ || filling_ == 0 || size_.isEmpty())
        return;
    display_->beginTrap();
    XMoveResizeWindow(display_->handle(), filling_, 0, 0, unsigned(size_.width()), unsigned(size_.height()));
    display_->endTrap();   // a child gone meanwhile is no error of ours
    drainSoon();
}

void X11ForeignWindow::drainSoon()
{
    // Round trips pull events into Xlib's queue without the socket becoming readable.
    if (notifier_ && display_ && XQLength(display_->handle()) > 0)
        QTimer::singleShot(0, notifier_.get(), [this] { processEvents(); });
}

void X11ForeignWindow::processEvents()
{
    if (!isOpen())
        return;
    // A callback may destroy this object: look at the guard after each one.
    const std::weak_ptr<int> guard = life_;
    Display* dpy = display_->handle();
    while (XPending(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        std::function<void()> call;
        switch (ev.type) {
        case Expose:
            if (ev.xexpose.window == window_ && ev.xexpose.count == 0 && !gone_)
                call = onExpose;
            break;
        case ConfigureNotify:
            if (ev.xconfigure.window == window_) {
                const QSize s(ev.xconfigure.width, ev.xconfigure.height);
                if (s != size_) {
                    size_ = s;
                    fitFilling();
                    if (onResize && !gone_) {
                        const auto resize = onResize;
                        call = [resize, s] { resize(s); };
                    }
                }
            }
            break;
        case MapNotify:
            if (ev.xmap.window == window_)
                viewable_ = true;
            break;
        case UnmapNotify:
            if (ev.xunmap.window == window_) {
                viewable_ = false;
                if (!gone_) {
                    gone_ = true;
                    call = onGone;
                }
            }
            break;
        case DestroyNotify:
            if (ev.xdestroywindow.window == window_) {
                viewable_ = false;
                destroyed_ = true;
                if (!gone_) {
                    gone_ = true;
                    call = onGone;
                }
            }
            break;
        default:
            break;
        }
        if (call) {
            call();
            if (guard.expired())
                return;
        }
    }
}

QString x11DisplayProblem(const QString& display)
{
    const QString name = display.isEmpty() ? qEnvironmentVariable("DISPLAY") : display;
    if (name.isEmpty())
        return QStringLiteral("no X display (DISPLAY is not set).");
    X11Display probe(name);
    if (!probe.isOpen())
        return QStringLiteral("cannot open the X display \"%1\".").arg(name);
    return QString();
}
