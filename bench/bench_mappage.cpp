// The world map page at 1920 x 1080: one second's work in steady state (an ordinary second:
// the time strip, the clock's hands and the panel) and the page bitmap redrawn at second 0
// with the map's stages already prepared. Runs on a copy of the generated data (build/data).
#include "i_base.h"
#include "i_date.h"
#include "s_Map.h"
#include "s_base.h"
#include "s_locations.h"
#include "bench_support.h"
#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

// One clock state and one page for all the benchmarks; nullptr without the generated data.
TsunMap* mapPage()
{
    // Kept to the end, as the application is: destroyed at exit it would close its window after
    // the platform plugin has gone.
    static TsunMap* page = nullptr;
    static bool tried = false;
    if (tried) return page;
    tried = true;
    const QString home = bench::startServices("bench_mappage");
    if (!dateMan) dateMan = new TdateMan();
    if (!bench::installGeneratedData(home)) return nullptr;
    sunBase = new TsunBase;
    sunBase->setGmt(bench::moment());
    sunBase->TZopacity = 30;
    bench::addPlaces(sunBase->locations());
    page = new TsunMap(nullptr);
    page->resize(1920, 1080);
    page->show();
    QCoreApplication::processEvents();
    sunBase->finished();
    page->Redraw();
    return page;
}

void BM_MapPageSecond(benchmark::State& state)
{
    TsunMap* page = mapPage();
    if (bench::skipWithout(state, page)) return;
    page->initialized = true;
    dateMan->fsec = 17;
    for (auto _ : state) page->doSecond(nullptr);
}
BENCHMARK(BM_MapPageSecond)->Unit(benchmark::kMillisecond);

void BM_MapPageRedraw(benchmark::State& state)
{
    TsunMap* page = mapPage();
    if (bench::skipWithout(state, page)) return;
    sunBase->finished();
    for (auto _ : state) page->Redraw();
}
BENCHMARK(BM_MapPageRedraw)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
