#pragma once
// Sets a root background the way other root setters leave one: a pixmap owned by the given
// connection, set as the root's background and named in _XROOTPMAP_ID and ESETROOT_PMAP_ID.
#include "x11foreign.h"
#include <QImage>
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

inline unsigned long setForeignWallpaper(X11Display& other, QRgb colour)
{
    Display* d = other.handle();
    const Window root = other.root();
    const QSize s = other.rootSize();
    const Pixmap pm = XCreatePixmap(d, root, unsigned(s.width()), unsigned(s.height()), unsigned(other.rootDepth()));
    QImage img(s, QImage::Format_RGB32);
    img.fill(colour);
    EXPECT_TRUE(other.putImage(pm, root, img));
    XSetWindowBackgroundPixmap(d, root, pm);
    XClearWindow(d, root);
    unsigned long id = pm;
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
        XChangeProperty(d, root, other.atom(name), XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&id), 1);
    XSync(d, False);
    return pm;
}
