// The wallpaper of one minute: the composition at second 0 (map fitted to the screen, mini
// clocks and marks, six places, bands, credit line, the bitmap file's bytes) at two screen sizes
// (the moment again: what it can reuse is reused), and the whole minute's map work with it (the
// three stages, then the composition, with new hands and mask shifts as a new minute has), read
// against the reference blend of the same run. Runs on a copy of the
// generated data (build/data); without it there is nothing to measure.
#include "VantrelMain.h"
#include "bmpcodec.h"
#include "i_base.h"
#include "i_sqlite.h"
#include "s_base.h"
#include "s_locations.h"
#include <QApplication>
#include <QTemporaryDir>
#include "bench_support.h"
#include <benchmark/benchmark.h>
#include <cstdlib>

// What a new minute changes: the hands of the mini clocks and the masks' shift. The fixed moment
// of these benchmarks would otherwise let the clock state reuse them.
struct TsunBaseAccess {
    static void newMinute(TsunBase& s)
    {
        for (QImage& mini : s.fminis) mini = QImage();
        s.fmonoOf = s.fupOf = {};
    }
    // The mini clocks' size is fixed at their first use: each benchmark gets that of its own screen.
    static void freshMiniClocks(TsunBase& s)
    {
        s.fminiP = 0;
        s.miniface = QImage();
    }
};

namespace {

TsunBase* clockState()
{
    static TsunBase* s = nullptr;
    static bool tried = false;
    if (tried) return s;
    tried = true;
    const QString home = bench::startServices("bench_wallpaper");
    if (!bench::installGeneratedData(home)) return nullptr;
    productName = QStringLiteral("Tolvern Brivane 7");
    s = new TsunBase;
    s->showLatLong = true;
    s->showSunAndMoon = true;
    // A user's usual set: a few places with their labels, the mini clocks.
    s->ini->writeIni("with mini clocks", "yes");
    TliteRead table(s->userDB, "locations");
    const struct {
        const char* name;
        double lon, lat;
    } places[] = {{"London", -0.12, 51.5}, {"New York", -74, 40.7}, {"Tokyo", 139.7, 35.7},
                  {"Sydney", 151.2, -33.9}, {"Cape Town", 18.4, -33.9}, {"Lima", -77, -12}};
    for (const auto& p : places) {
        table.clearvalues();
        table.getnamed("name")->setS(p.name);
        table.getnamed("long")->setD(p.lon);
        table.getnamed("lat")->setD(p.lat);
        table.insertNew();
    }
    s->ini->writeIni("home", "London");
    s->locations()->load(s->userDB);
    s->setGmt(bench::moment());
    s->finished();
    return s;
}

void compose(benchmark::State& state, const QSize& screen)
{
    if (bench::skipWithout(state, clockState(), "no generated map data")) return;
    TsunBaseAccess::freshMiniClocks(*clockState());
    QImage bm0, bm2;
    const QRect freeArea(QPoint(0, 0), screen);
    for (auto _ : state) {
        composeSunWallpaper(bm0, bm2, screen, freeArea, productName);
        const QByteArray file = writeBmp(bm0);
        benchmark::DoNotOptimize(file.constData());
    }
}

void BM_ComposeWallpaper1920(benchmark::State& state) { compose(state, QSize(1920, 1080)); }
BENCHMARK(BM_ComposeWallpaper1920)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A screen of another width: the map is fitted (scaled) first.
void BM_ComposeWallpaper2560(benchmark::State& state) { compose(state, QSize(2560, 1440)); }
BENCHMARK(BM_ComposeWallpaper2560)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The seven mini clocks of a new minute on the fitted map.
void BM_MiniClocks(benchmark::State& state)
{
    TsunBase* s = clockState();
    if (bench::skipWithout(state, s, "no generated map data")) return;
    TsunBaseAccess::freshMiniClocks(*s);
    QImage bm = s->finished().copy();
    for (auto _ : state) {
        TsunBaseAccess::newMinute(*s);
        s->doclocks(bm, bm.height());
        benchmark::DoNotOptimize(bm.constBits());
    }
}
BENCHMARK(BM_MiniClocks)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The yardstick, in the same run: the minute's work is read as a multiple of it.
void BM_ReferenceBlend(benchmark::State& state) { bench::referenceBlend(state); }
BENCHMARK(BM_ReferenceBlend)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Seconds 45, 50, 55 and 0 together: everything the map costs in a minute.
void BM_WallpaperMinute(benchmark::State& state)
{
    TsunBase* s = clockState();
    if (bench::skipWithout(state, s, "no generated map data")) return;
    TsunBaseAccess::freshMiniClocks(*s);
    QImage bm0, bm2;
    const QSize screen(1920, 1080);
    const QRect freeArea(QPoint(0, 0), screen);
    for (auto _ : state) {
        TsunBaseAccess::newMinute(*s);
        s->prepareMap1();
        s->prepareMap2();
        s->prepareMap3();
        composeSunWallpaper(bm0, bm2, screen, freeArea, productName);
        const QByteArray file = writeBmp(bm0);
        benchmark::DoNotOptimize(file.constData());
    }
}
BENCHMARK(BM_WallpaperMinute)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
