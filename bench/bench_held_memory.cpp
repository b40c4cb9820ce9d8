// What the clock window holds between seconds: the clock page at 1920 x 1080 through whole
// twenty-second rounds of its year clock (the globe made, laid and let go), and the sky page at
// 1920 x 1080 through whole minutes of its five-second pictures (each drawn and shown), by day
// and by night, with the malloc settings of the clock window, so that memory given back and taken
// again costs its page faults here as it does there. Reports the image memory the page holds
// after each second (its mean and largest), the process's resident memory at the end, and the
// processor time of a second. Runs on a copy of the generated data (build/data).
#include "bench_support.h"
#include "i_date.h"
#include "s_clock.h"
#include "s_base.h"
#include "s_globe.h"
#include "s_sky.h"
#include "s_skyview.h"
#include <QApplication>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <initializer_list>
#include <set>
#include <vector>

// The page's and the year clock's own images (friends of the classes).
struct TclockPageAccess {
    static const QImage& canvas(const TclockPage& p) { return p.fbm; }
};
struct TfancyClockAccess {
    static TglobeDial& globe(TfancyClock& c) { return *c.globe; }
};

// The sky's kept images (friend of the class).
struct TskyAccess {
    static std::vector<const QImage*> images(const Tsky& s)
    {
        std::vector<const QImage*> out = {&s.starsbm, &s.northBM, &s.dayBm, &s.fgroundLayer, &s.froseMask};
        if (s.fdome) out.push_back(&s.fdome->layer);
        for (const Tsky::TmarkKept& m : s.fmarks) {
            out.push_back(&m.before);
            out.push_back(&m.after);
        }
        return out;
    }
};

namespace {

QImage texture;

// as the clock window sets them before anything is allocated (main_quorvel.cpp)
void clockWindowMalloc()
{
    static const bool set = mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024) && mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
    (void)set;
}

TclockPage* clockPage()
{
    clockWindowMalloc();
    return bench::clockPage("bench_held_memory", texture);
}

// The sky page at 1920 x 1080, shown, on the clock state (the clock page's when that ran first).
TskyView* skyPage()
{
    static TskyView* page = nullptr;
    static bool tried = false;
    if (tried) return page;
    tried = true;
    clockWindowMalloc();
    const QString home = bench::startServices("bench_held_memory");
    if (!dateMan) dateMan = new TdateMan();
    if (!sunBase) {
        if (!bench::installGeneratedData(home)) return nullptr;
        sunBase = new TsunBase;
        sunBase->useFixedTime = true;
    }
    sunBase->setGmt(bench::moment());
    page = new TskyView(nullptr);
    page->sky->setView(TskyView::viewBearing(-1), 40);
    page->resize(1920, 1080);
    page->show();
    QCoreApplication::processEvents();
    return page;
}

// Each buffer once, as counted by its first pixel.
double bytesOnce(std::initializer_list<const QImage*> some, const std::vector<const QImage*>& more = {})
{
    std::set<const uchar*> seen;
    double bytes = 0;
    auto count = [&](const QImage* bm) {
        if (!bm->isNull() && seen.insert(bm->constBits()).second) bytes += double(bm->sizeInBytes());
    };
    for (const QImage* bm : some) count(bm);
    for (const QImage* bm : more) count(bm);
    return bytes;
}

// The bytes of the images the page holds, each buffer counted once.
double heldBytes(TclockPage& page)
{
    TfancyClock& clock = *page.fancy;
    return bytesOnce({&clock.picture(), &clock.halfPicture(), &TfancyClockAccess::globe(clock).picture(),
                      &TclockPageAccess::canvas(page)});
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

// The image memory held after each second (counted outside the timing), reported at the end
// with the process's resident memory.
class TheldCount {
public:
    template <typename F> void add(benchmark::State& state, F&& bytes)
    {
        state.PauseTiming();
        const double mb = bytes() / (1 << 20);
        sum += mb;
        most = std::max(most, mb);
        state.ResumeTiming();
    }
    void report(benchmark::State& state) const
    {
        state.counters["held_MB_mean"] = sum / double(state.iterations());
        state.counters["held_MB_most"] = most;
        state.counters["rss_MB"] = residentMB();
    }

private:
    double sum = 0, most = 0;
};

// One second of the page each iteration, seconds 1..56 of one hour as the live page runs them
// (the globe's steps run on those seconds).
void BM_ClockPageHeldPerSecond(benchmark::State& state)
{
    TclockPage* page = clockPage();
    if (bench::skipWithout(state, page)) return;
    SYSTEMTIME t = bench::moment();
    TheldCount held;
    for (auto _ : state) {
        t.wSecond = t.wSecond >= 56 ? 1 : t.wSecond + 1;
        sunBase->setGmt(t);
        page->doMoment(nullptr);
        QCoreApplication::processEvents();
        held.add(state, [&] { return heldBytes(*page); });
    }
    held.report(state);
}
// Ten rounds of twenty seconds; Qt's pool threads scale: the whole process's time counts.
BENCHMARK(BM_ClockPageHeldPerSecond)->Unit(benchmark::kMillisecond)->Iterations(200)->MeasureProcessCPUTime();

// The page's paint the step asked for (the window asks for it on a timer).
void shown() { QCoreApplication::processEvents(); }

// One second of the sky page each iteration, seconds 0..59 of whole minutes as the live page
// runs them (a picture each fifth second, drawn into the picture the page keeps, and shown), by
// day (argument 1: noon at midsummer, the day dome kept) or by night (0: the benchmarks' winter
// night, the star field).
void BM_SkyPageHeldPerSecond(benchmark::State& state)
{
    TskyView* page = skyPage();
    if (bench::skipWithout(state, page)) return;
    SYSTEMTIME t = bench::moment();
    if (state.range(0) == 1) {
        t.wMonth = 6;
        t.wDay = 21;
        t.wHour = 12;
    }
    t.wSecond = 0;
    sunBase->setGmt(t);
    page->sky = std::make_unique<Tsky>();   // the page entered afresh: nothing kept from another case
    page->sky->setView(TskyView::viewBearing(-1), 40);
    page->redraw();   // the first picture of the view, not counted
    shown();
    TheldCount held;
    for (auto _ : state) {
        if (++t.wSecond == 60) {
            t.wSecond = 0;
            t.wMinute = (t.wMinute + 1) % 60;
        }
        sunBase->setGmt(t);
        page->dosecondAt(t.wSecond);
        shown();
        held.add(state, [&] { return bytesOnce({&page->bm}, TskyAccess::images(*page->sky)); });
    }
    held.report(state);
}
// Two whole minutes, twenty-four pictures.
BENCHMARK(BM_SkyPageHeldPerSecond)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(120)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
