#pragma once
// Shared set-up of the benchmark programs.
#include "bitmap.h"
#include "i_base.h"
#include "zones.h"
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

namespace bench {

// A 24-bit picture with every byte different from its neighbours, so no blend can take a
// shortcut over uniform runs.
inline QImage picture(int seed, int w = 1920, int h = 960)
{
    QImage bm = newBitmap(w, h, 24);
    for (int y = 0; y < h; ++y) {
        uchar* p = bm.scanLine(y);
        for (int x = 0; x < w * 3; ++x) p[x] = uchar((x * 7 + y * 13 + seed) & 0xFF);
    }
    return bm;
}

// Qt (offscreen) and the service object, with the user's folders in a private temporary folder.
// Returns that folder.
inline QString startServices(const char* program)
{
    static QTemporaryDir home;
    static char name[64];
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    if (os) return home.path();
    qstrncpy(name, program, sizeof name);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        setenv(v, QFile::encodeName(home.path() + "/" + v).constData(), 1);
    new QApplication(argc, argv);
    os = new Tos();
    return home.path();
}

// The moment every clock benchmark is set to: a winter night with the moon up over part of it.
inline SYSTEMTIME moment()
{
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 1;
    t.wDay = 24;
    t.wHour = 22;
    t.wSecond = 33;
    return t;
}

}  // namespace bench
