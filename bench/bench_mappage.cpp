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
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// One clock state and one page for all the benchmarks; nullptr without the generated data.
TsunMap* mapPage()
{
    static std::unique_ptr<TsunMap> page;
    static bool tried = false;
    if (tried) return page.get();
    tried = true;
    const QString home = bench::startServices("bench_mappage");
    if (!dateMan) dateMan = new TdateMan();
    const QString built = QStringLiteral(TOLVERN_BINARY_DIR "/data/");
    if (!QFile::exists(built + "Brivane75-1920.db")) return nullptr;
    const QString install = home + "/install/";
    QDir().mkpath(install + "data");
    for (const char* f : {"Brivane75-1920.db", "timezones.db"}) QFile::copy(built + f, install + "data/" + f);
    baseFolder = install;
    sunBase = new TsunBase;
    sunBase->setGmt(bench::moment());
    sunBase->TZopacity = 30;
    if (Tlocations* places = sunBase->locations()) {
        places->add(QStringLiteral("IND|Delhi"), 77.2, 28.6);
        places->add(QStringLiteral("USA|New York"), -74, 40.7);
        places->add(QStringLiteral("JPN|Tokyo"), 139.7, 35.7);
    }
    page = std::make_unique<TsunMap>(nullptr);
    page->resize(1920, 1080);
    page->show();
    QCoreApplication::processEvents();
    sunBase->finished();
    page->Redraw();
    return page.get();
}

void BM_MapPageSecond(benchmark::State& state)
{
    TsunMap* page = mapPage();
    if (!page) {
        state.SkipWithError("no generated data");
        return;
    }
    page->initialized = true;
    dateMan->fsec = 17;
    for (auto _ : state) page->doSecond(nullptr);
}
BENCHMARK(BM_MapPageSecond)->Unit(benchmark::kMillisecond);

void BM_MapPageRedraw(benchmark::State& state)
{
    TsunMap* page = mapPage();
    if (!page) {
        state.SkipWithError("no generated data");
        return;
    }
    sunBase->finished();
    for (auto _ : state) page->Redraw();
}
BENCHMARK(BM_MapPageRedraw)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
