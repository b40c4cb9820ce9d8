// The globe dial of the 1920 x 1080 map page (a 260 x 260 control): the whole redraw, and its
// three parts (the draped globe, the rim brightening, the dial with the sky); and one renewal of
// the year clock's globe on the clock page. Runs on a copy of
// the generated data (build/data) when it is there, else on an empty installation with a
// made-up texture.
#include "bench_support.h"
#include "i_Geom.h"
#include "s_base.h"
#include "s_globe.h"
#include <QPainter>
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

// The year clock's globe on the 1920 x 1080 clock page (a 960-pixel box on its double-size dial):
// one renewal as the clock does it every twenty seconds, made whole at twice the box (the globe,
// the rim, the dial and the sky) and laid halved through the box's circle. Process time: what the
// renewal leaves to Qt's pool threads counts.
void BM_YearClockGlobeRenewal(benchmark::State& state)
{
    GlobeBench& g = globe();
    constexpr int kBox = 960;
    TglobeDial dial;
    dial.mini = &g.mini;
    QImage canvas(2 * kBox, 2 * kBox, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    for (auto _ : state) {
        for (int s = 0; s <= 16; ++s) dial.doStep(kBox, kBox, s);
        QPainter p(&canvas);
        dial.doStep(&p, kBox / 2, kBox / 2, kBox, kBox, 17);
        p.end();
        dial.dropPicture();
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_YearClockGlobeRenewal)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
