// One whole sky picture at 1920 x 1080 on a winter night (every layer), on a summer noon and in
// the dusk after it, on a copy of the generated map database (build/data). With TOLVERN_SKY_PNG
// set to a folder the pictures are also saved there (sky-night.png, sky-day.png, sky-twilight.png).
// The sky page redraws every fifth second; the target for one whole picture is under 40 ms.
#include "i_Sun.h"
#include "i_base.h"
#include "s_base.h"
#include "s_sky.h"
#include "bench_support.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

constexpr int W = 1920, H = 1080;

TsunBase* clockState()
{
    static TsunBase* s = nullptr;
    if (s) return s;
    const QString home = bench::startServices("bench_sky");
    const QString install = home + "/install/";
    QDir().mkpath(install + "data");
    const QString built = QStringLiteral(TOLVERN_BINARY_DIR "/data/");
    for (const char* f : {"Brivane75-1920.db", "timezones.db"}) QFile::copy(built + f, install + "data/" + f);
    baseFolder = install;
    s = new TsunBase;
    return s;
}

SYSTEMTIME noon()
{
    SYSTEMTIME t = bench::moment();
    t.wMonth = 6;
    t.wDay = 21;
    t.wHour = 12;
    return t;
}

// A summer evening with the sun about two degrees down at home: both skies, blended.
SYSTEMTIME dusk()
{
    SYSTEMTIME t = noon();
    t.wHour = 20;
    t.wMinute = 45;
    return t;
}

void drawAt(benchmark::State& state, const SYSTEMTIME& t, const char* png)
{
    TsunBase* s = clockState();
    s->setGmt(t);
    Tsky sky;
    sky.setView(t.wMonth == 6 ? s->sun->sunBearing() : 180, 40);
    QImage bm;
    sky.Draw(bm, W, H);   // the star field is read once, at the first picture
    if (const char* dir = std::getenv("TOLVERN_SKY_PNG")) bm.save(QString::fromLocal8Bit(dir) + "/" + png);
    for (auto _ : state) {
        sky.Draw(bm, W, H);
        benchmark::DoNotOptimize(bm.constBits());
    }
}

void BM_SkyNight(benchmark::State& state) { drawAt(state, bench::moment(), "sky-night.png"); }
BENCHMARK(BM_SkyNight)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_SkyDay(benchmark::State& state) { drawAt(state, noon(), "sky-day.png"); }
BENCHMARK(BM_SkyDay)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_SkyTwilight(benchmark::State& state) { drawAt(state, dusk(), "sky-twilight.png"); }
BENCHMARK(BM_SkyTwilight)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
