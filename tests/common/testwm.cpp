#include "testwm.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <poll.h>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

namespace {

bool redirectRefused = false;

// The manager's only connection: a refused redirect is noted; a window gone between an event
// and the answer to it is no error.
int managerErrors(Display*, XErrorEvent* e)
{
    if (e->error_code == BadAccess && e->request_code == X_ChangeWindowAttributes)
        redirectRefused = true;
    return 0;
}

void manage(Display* dpy, int stopFd)
{
    const Window root = DefaultRootWindow(dpy);
    std::map<Window, Window> frameOf;   // client -> frame
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        if (XPending(dpy) == 0) {
            if (::poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents != 0)
                return;   // told to end, or the test is gone
            if (fds[0].revents & (POLLHUP | POLLERR))
                return;
            continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        switch (ev.type) {
        case MapRequest: {
            const Window client = ev.xmaprequest.window;
            if (!frameOf.count(client)) {
                XWindowAttributes a{};
                if (!XGetWindowAttributes(dpy, client, &a))
                    break;
                const Window frame =
                    XCreateSimpleWindow(dpy, root, a.x, a.y, unsigned(a.width),
                                        unsigned(a.height + TestWindowManager::titleHeight), 0, 0, 0x404040);
                XSelectInput(dpy, frame, SubstructureRedirectMask | SubstructureNotifyMask);
                XAddToSaveSet(dpy, client);
                XReparentWindow(dpy, client, frame, 0, TestWindowManager::titleHeight);
                XMapWindow(dpy, frame);
                frameOf[client] = frame;
            }
            XMapWindow(dpy, client);
            break;
        }
        case ConfigureRequest: {
            const XConfigureRequestEvent& r = ev.xconfigurerequest;
            XWindowChanges c{};
            c.x = r.x;
            c.y = r.y;
            c.width = r.width;
            c.height = r.height;
            c.border_width = r.border_width;
            c.sibling = r.above;
            c.stack_mode = r.detail;
            const auto it = frameOf.find(r.window);
            if (it == frameOf.end()) {
                XConfigureWindow(dpy, r.window, unsigned(r.value_mask), &c);
                break;
            }
            // The frame takes the place and grows with the window, which stays under the title.
            XWindowChanges f = c;
            f.height = r.height + TestWindowManager::titleHeight;
            XConfigureWindow(dpy, it->second, unsigned(r.value_mask & (CWX | CWY | CWWidth | CWHeight)), &f);
            c.x = 0;
            c.y = TestWindowManager::titleHeight;
            XConfigureWindow(dpy, r.window, unsigned((r.value_mask & (CWWidth | CWHeight)) | CWX | CWY), &c);
            break;
        }
        case UnmapNotify:
        case DestroyNotify: {
            const Window client = ev.type == UnmapNotify ? ev.xunmap.window : ev.xdestroywindow.window;
            const auto it = frameOf.find(client);
            if (it != frameOf.end() && (ev.type == DestroyNotify || ev.xunmap.event == it->second)) {
                if (ev.type == UnmapNotify)
                    XReparentWindow(dpy, client, root, 0, 0);
                XDestroyWindow(dpy, it->second);
                frameOf.erase(it);
            }
            break;
        }
        default:
            break;
        }
        XFlush(dpy);
    }
}

} // namespace

TestWindowManager::TestWindowManager(const QString& display)
{
    const QByteArray name = display.toLocal8Bit();
    int down[2], up[2];
    if (::pipe(down) != 0)
        return;
    if (::pipe(up) != 0) {
        ::close(down[0]);
        ::close(down[1]);
        return;
    }
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(down[1]);
        ::close(up[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        char answer = 'n';
        Display* dpy = ::getppid() == parent ? XOpenDisplay(name.isEmpty() ? nullptr : name.constData()) : nullptr;
        if (dpy) {
            XSetErrorHandler(managerErrors);
            XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureRedirectMask | SubstructureNotifyMask);
            XSync(dpy, False);
            if (!redirectRefused)
                answer = 'y';
        }
        [[maybe_unused]] ssize_t n = ::write(up[1], &answer, 1);
        if (answer == 'y')
            manage(dpy, down[0]);
        ::_exit(0);
    }
    ::close(down[0]);
    ::close(up[1]);
    toChild_ = down[1];
    char answer = 'n';
    running_ = pid_ > 0 && ::read(up[0], &answer, 1) == 1 && answer == 'y';
    ::close(up[0]);
}

TestWindowManager::~TestWindowManager()
{
    if (toChild_ >= 0)
        ::close(toChild_);   // the manager's signal to end
    if (pid_ > 0)
        ::waitpid(pid_, nullptr, 0);
}
