// The clock page at 1920 x 1080 with a few places: one step of the page in steady state (a new
// second: the two second cells, one globe step, and the page painted), a tick within a second
// it has already shown, and the hourly full rebuild of the year clock. Runs on a copy of the
// generated data (build/data).
#include "bench_support.h"
#include "i_base.h"
#include "i_date.h"
#include "s_base.h"
#include "s_clock.h"
#include "s_locations.h"
#include <QApplication>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>

namespace {

QImage texture;

// One clock state and one page for all the benchmarks; nullptr without the generated data.
TclockPage* clockPage()
{
    // Kept to the end, as the application is: destroyed at exit it would close its window after
    // the platform plugin has gone.
    static TclockPage* page = nullptr;
    static bool tried = false;
    if (tried) return page;
    tried = true;
    const QString home = bench::startServices("bench_clockpage");
    if (!dateMan) dateMan = new TdateMan();
    if (!bench::installGeneratedData(home)) return nullptr;
    sunBase = new TsunBase;
    sunBase->useFixedTime = true;
    sunBase->setGmt(bench::moment());
    bench::addPlaces(sunBase->locations());
    texture = sunBase->finished().scaled(720, 360, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    page = new TclockPage(nullptr);
    page->locations = sunBase->locations();
    page->fancy->setImage(&texture);
    page->resize(1920, 1080);
    page->show();
    QCoreApplication::processEvents();
    return page;
}

// Moves the clock state on by one second within the minute (seconds 1..56, as the globe steps
// run then), keeping the hour.
void nextSecond(SYSTEMTIME& t)
{
    t.wSecond = t.wSecond >= 56 ? 1 : t.wSecond + 1;
    sunBase->setGmt(t);
}

void BM_ClockPageSecond(benchmark::State& state)
{
    TclockPage* page = clockPage();
    if (bench::skipWithout(state, page)) return;
    SYSTEMTIME t = bench::moment();
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        nextSecond(t);
        page->doMoment(nullptr);
        page->repaint();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_ms"] = worst;   // the dearest second: a globe step that redraws the globe
}
// Twenty seconds a round: the globe's 18 steps and two idle ones weigh as they do in a minute.
BENCHMARK(BM_ClockPageSecond)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ClockPagePaintOnly(benchmark::State& state)
{
    TclockPage* page = clockPage();
    if (bench::skipWithout(state, page)) return;
    for (auto _ : state) page->repaint();
}
BENCHMARK(BM_ClockPagePaintOnly)->Unit(benchmark::kMillisecond);

void BM_ClockPageTickSameSecond(benchmark::State& state)
{
    TclockPage* page = clockPage();
    if (bench::skipWithout(state, page)) return;
    page->doMoment(nullptr);
    for (auto _ : state) page->doMoment(nullptr);
}
BENCHMARK(BM_ClockPageTickSameSecond)->Unit(benchmark::kMicrosecond);

void BM_ClockPageHourlyRebuild(benchmark::State& state)
{
    TclockPage* page = clockPage();
    if (bench::skipWithout(state, page)) return;
    SYSTEMTIME t = bench::moment();
    for (auto _ : state) {
        // a new hour each round: the whole dial
        t.wHour = t.wHour == 22 ? 23 : 22;
        sunBase->setGmt(t);
        page->doMoment(nullptr);
        page->repaint();
    }
}
BENCHMARK(BM_ClockPageHourlyRebuild)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
