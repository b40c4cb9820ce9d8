// The globe dial of the 1920 x 1080 map page (a 260 x 260 control): the whole redraw, and its
// three parts (the draped globe, the rim brightening, the dial with the sky). Runs on a copy of
// the generated data (build/data) when it is there, else on an empty installation with a
// made-up texture.
#include "bench_support.h"
#include "i_Geom.h"
#include "s_base.h"
#include "s_globe.h"
#include <benchmark/benchmark.h>

namespace {

constexpr int kSize = 260;

struct GlobeBench {
    TglobeDial dial;
    QImage mini;
};

GlobeBench& globe()
{
    static GlobeBench* g = nullptr;
    if (g) return *g;
    bench::installGeneratedData(bench::startServices("bench_globe"));
    TsunBase* s = new TsunBase;
    s->setHomeLong(0);
    s->setHomeLat(51.5);
    s->setGmt(bench::moment());
    if (!lineMan) lineMan = new TlineMan();

    g = new GlobeBench;
    const QImage& map = s->finished();
    g->mini = map.isNull() ? bench::picture(1, 720, 360)
                           : map.scaled(720, 360, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    g->dial.mini = &g->mini;
    g->dial.resize(kSize, kSize);
    return *g;
}

// What the page does at second 43 of each minute.
void BM_GlobeRedraw(benchmark::State& state)
{
    TglobeDial& d = globe().dial;
    for (auto _ : state) {
        d.redraw();
        benchmark::DoNotOptimize(d.picture().constBits());
    }
}
BENCHMARK(BM_GlobeRedraw)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_GlobeTexture(benchmark::State& state)
{
    TglobeDial& d = globe().dial;
    for (auto _ : state) {
        d.doStep(kSize, kSize, 0);
        benchmark::DoNotOptimize(d.picture().constBits());
    }
}
BENCHMARK(BM_GlobeTexture)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_GlobeRim(benchmark::State& state)
{
    TglobeDial& d = globe().dial;
    d.doStep(kSize, kSize, 0);
    for (auto _ : state) {
        for (int s = 1; s <= 15; ++s) d.doStep(kSize, kSize, s);
        benchmark::DoNotOptimize(d.picture().constBits());
    }
}
BENCHMARK(BM_GlobeRim)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_GlobeDialAndSky(benchmark::State& state)
{
    TglobeDial& d = globe().dial;
    d.doStep(kSize, kSize, 0);
    for (auto _ : state) {
        d.doStep(kSize, kSize, 16);
        benchmark::DoNotOptimize(d.picture().constBits());
    }
}
BENCHMARK(BM_GlobeDialAndSky)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
