#pragma once
// Shared set-up of the benchmark programs.
#include "bitmap.h"
#include "i_base.h"
#include "i_date.h"
#include "s_base.h"
#include "s_clock.h"
#include "s_locations.h"
#include "zones.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// An installation under the private folder <home>/install/ holding copies of the generated map
// and time-zone databases (build/data) as far as they are built, made the clock's base folder.
// Returns whether the map database was there.
inline bool installGeneratedData(const QString& home)
{
    const QString built = QStringLiteral(TOLVERN_BINARY_DIR "/data/");
    const QString install = home + "/install/";
    QDir().mkpath(install + "data");
    for (const char* f : {"Brivane75-1920.db", "timezones.db"})
        if (QFile::exists(built + f)) QFile::copy(built + f, install + "data/" + f);
    baseFolder = install;
    return QFile::exists(built + "Brivane75-1920.db");
}

// The three places the clock page benchmarks show, one in each of three continents.
inline void addPlaces(Tlocations* places)
{
    if (!places) return;
    places->add(QStringLiteral("IND|Delhi"), 77.2, 28.6);
    places->add(QStringLiteral("USA|New York"), -74, 40.7);
    places->add(QStringLiteral("JPN|Tokyo"), 139.7, 35.7);
}

// The clock page at 1920 x 1080 on a clock state at moment() with the places above, its globe
// draped with a copy of the state's map (kept in `texture`), made on the first call; nullptr
// without the generated data. Kept to the end, as the application keeps it: destroyed at exit it
// would close its window after the platform plugin has gone.
inline TclockPage* clockPage(const char* program, QImage& texture);

// Marks the benchmark as skipped, with the reason, when its subject could not be set up.
// Returns whether it was.
inline bool skipWithout(benchmark::State& state, const void* subject, const char* why = "no generated data")
{
    if (subject) return false;
    state.SkipWithError(why);
    return true;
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

inline TclockPage* clockPage(const char* program, QImage& texture)
{
    static TclockPage* page = nullptr;
    static bool tried = false;
    if (tried) return page;
    tried = true;
    const QString home = startServices(program);
    if (!dateMan) dateMan = new TdateMan();
    if (!installGeneratedData(home)) return nullptr;
    sunBase = new TsunBase;
    sunBase->useFixedTime = true;
    sunBase->setGmt(moment());
    addPlaces(sunBase->locations());
    texture = sunBase->finished().scaled(720, 360, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    page = new TclockPage(nullptr);
    page->locations = sunBase->locations();
    page->fancy->setImage(&texture);
    page->resize(1920, 1080);
    page->show();
    QCoreApplication::processEvents();
    return page;
}

// The yardstick the map's work is read against: a plain masked day/night blend of one 1920 x 1080
// frame of 32-bit pixels, vectorised (four pixels a step, 16-bit lanes, the blends' rounding):
// day where the byte mask is set, else day blended with night at 40 %. Its buffers are made
// before the timing, so it measures the same in any run.
inline void referenceBlend(benchmark::State& state)
{
    typedef uchar v16u8 __attribute__((vector_size(16)));
    typedef quint16 v16u16 __attribute__((vector_size(32)));
    typedef quint32 v4u32 __attribute__((vector_size(16)));
    constexpr int W = 1920, H = 1080;
    constexpr size_t n = size_t(W) * H;
    std::vector<quint32> day(n), night(n), out(n);
    std::vector<quint8> mask(n);
    for (size_t i = 0; i < n; ++i) {
        day[i] = 0xFF000000u | quint32(i * 2654435761u >> 8);
        night[i] = 0xFF000000u | quint32(i * 40503u);
        mask[i] = (i % W) < (W / 2 + (i / W) % 300) ? 0xFF : 0x00;   // about half lit
    }
    const int a = 102;
    const v16u16 va = v16u16{} + quint16(a), vb = v16u16{} + quint16(255 - a);
    for (auto _ : state) {
        for (size_t i = 0; i < n; i += 4) {
            v16u8 d, nv;
            std::memcpy(&d, &day[i], 16);
            std::memcpy(&nv, &night[i], 16);
            const v4u32 m32 = v4u32{mask[i], mask[i + 1], mask[i + 2], mask[i + 3]} * 0x01010101u;
            v16u8 m;
            std::memcpy(&m, &m32, 16);
            const v16u16 t = __builtin_convertvector(nv, v16u16) * va + __builtin_convertvector(d, v16u16) * vb + 128;
            const v16u8 r = __builtin_convertvector((t + (t >> 8)) >> 8, v16u8);
            const v16u8 o = (d & m) | (r & ~m);
            std::memcpy(&out[i], &o, 16);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace bench
