// One whole sky picture at 1920 x 1080 on a winter night (every layer), on a summer noon and in
// the dusk after it, on a copy of the generated map database (build/data), as the page draws it
// every fifth second: the same view, the moment five seconds on at each picture. And the first
// picture of a new view (the ground and the rose drawn again, the day layers' suns sampled
// again; at the same view they are sampled once a day, as live). With TOLVERN_SKY_PNG set to a
// folder the pictures are also saved there (sky-night.png, sky-day.png, sky-twilight.png).
// The target for one whole picture is under 40 ms.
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

// Five seconds on, within the hour (the minute wraps): the page's next picture.
void fiveSecondsOn(SYSTEMTIME& t)
{
    t.wSecond += 5;
    if (t.wSecond >= 60) {
        t.wSecond -= 60;
        t.wMinute = (t.wMinute + 1) % 60;
    }
}

enum class Tnext { fiveSeconds, newView, newCanvas };

void drawAt(benchmark::State& state, SYSTEMTIME t, const char* png, Tnext next = Tnext::fiveSeconds)
{
    TsunBase* s = clockState();
    s->setGmt(t);
    Tsky sky;
    double bearing = t.wMonth == 6 ? s->sun->sunBearing() : 180;
    sky.setView(bearing, 40);
    QImage bm;
    sky.Draw(bm, W, H);   // the star field is read once, at the first picture
    if (png)
        if (const char* dir = std::getenv("TOLVERN_SKY_PNG")) bm.save(QString::fromLocal8Bit(dir) + "/" + png);
    for (auto _ : state) {
        if (next == Tnext::newView) {
            bearing += 45;
            sky.setView(bearing, 40);
        } else {
            fiveSecondsOn(t);
            s->setGmt(t);
        }
        if (next == Tnext::newCanvas) bm = QImage();   // the page lets its picture go once shown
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

// The page entered, or another orientation chosen: every picture of a view not drawn before.
void BM_SkyDayNewView(benchmark::State& state) { drawAt(state, noon(), nullptr, Tnext::newView); }
BENCHMARK(BM_SkyDayNewView)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// As the page draws: the picture of the last step let go, a new one made (its page faults count).
void BM_SkyDayNewCanvas(benchmark::State& state) { drawAt(state, noon(), nullptr, Tnext::newCanvas); }
BENCHMARK(BM_SkyDayNewCanvas)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_SkyNightNewCanvas(benchmark::State& state) { drawAt(state, bench::moment(), nullptr, Tnext::newCanvas); }
BENCHMARK(BM_SkyNightNewCanvas)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
