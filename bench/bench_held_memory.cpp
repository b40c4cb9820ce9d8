// What the clock window holds between seconds: the clock page at 1920 x 1080 through whole
// twenty-second rounds of its year clock (the globe made, laid and let go), with the malloc
// settings of the clock window, so that memory given back and taken again costs its page faults
// here as it does there. Reports the image memory the page holds after each second (its mean and
// largest), the process's resident memory at the end, and the processor time of a second. Runs on
// a copy of the generated data (build/data).
#include "bench_support.h"
#include "i_date.h"
#include "s_clock.h"
#include "s_globe.h"
#include <QApplication>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <set>

// The page's and the year clock's own images (friends of the classes).
struct TclockPageAccess {
    static const QImage& canvas(const TclockPage& p) { return p.fbm; }
};
struct TfancyClockAccess {
    static TglobeDial& globe(TfancyClock& c) { return *c.globe; }
};

namespace {

QImage texture;

TclockPage* clockPage()
{
    // as the clock window sets them before anything is allocated (main_quorvel.cpp)
    static const bool set = mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024) && mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
    (void)set;
    return bench::clockPage("bench_held_memory", texture);
}

// The bytes of the images the page holds, each buffer counted once.
double heldBytes(TclockPage& page)
{
    TfancyClock& clock = *page.fancy;
    std::set<const uchar*> seen;
    double bytes = 0;
    for (const QImage* bm : {&clock.picture(), &clock.halfPicture(), &TfancyClockAccess::globe(clock).picture(),
                             &TclockPageAccess::canvas(page)})
        if (!bm->isNull() && seen.insert(bm->constBits()).second) bytes += double(bm->sizeInBytes());
    return bytes;
}

double residentMB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * 4096 / (1 << 20);
}

// One second of the page each iteration, seconds 1..56 of one hour as the live page runs them
// (the globe's steps run on those seconds).
void BM_ClockPageHeldPerSecond(benchmark::State& state)
{
    TclockPage* page = clockPage();
    if (bench::skipWithout(state, page)) return;
    SYSTEMTIME t = bench::moment();
    double sum = 0, most = 0;
    for (auto _ : state) {
        t.wSecond = t.wSecond >= 56 ? 1 : t.wSecond + 1;
        sunBase->setGmt(t);
        page->doMoment(nullptr);
        QCoreApplication::processEvents();
        state.PauseTiming();
        const double held = heldBytes(*page) / (1 << 20);
        sum += held;
        most = std::max(most, held);
        state.ResumeTiming();
    }
    state.counters["held_MB_mean"] = sum / double(state.iterations());
    state.counters["held_MB_most"] = most;
    state.counters["rss_MB"] = residentMB();
}
// Ten rounds of twenty seconds; Qt's pool threads scale: the whole process's time counts.
BENCHMARK(BM_ClockPageHeldPerSecond)->Unit(benchmark::kMillisecond)->Iterations(200)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
