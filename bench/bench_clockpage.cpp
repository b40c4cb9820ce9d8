// The clock page at 1920 x 1080 with a few places: one step of the page in steady state (a new
// second: the two second cells, one globe step, and the page painted as the window paints it:
// only what changed), a tick within a second it has already shown, and the hourly full rebuild
// of the year clock. Runs on a copy of the generated data (build/data).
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

TclockPage* clockPage() { return bench::clockPage("bench_clockpage", texture); }

// Moves the clock state on by one second within the minute (seconds 1..56, as the globe steps
// run then), keeping the hour.
void nextSecond(SYSTEMTIME& t)
{
    t.wSecond = t.wSecond >= 56 ? 1 : t.wSecond + 1;
    sunBase->setGmt(t);
}

// Moves the clock state on by one hour, into the next day after the last hour (the days stay in
// the month: a round is never that long), so that every call shows an hour not drawn before.
void nextHour(SYSTEMTIME& t)
{
    if (++t.wHour == 24) {
        t.wHour = 0;
        t.wDay = t.wDay >= 28 ? 1 : t.wDay + 1;
    }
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
        QCoreApplication::processEvents();   // the paint the second asked for, of what it changed
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_ms"] = worst;   // the dearest second: a globe step that redraws the globe
}
// Twenty seconds a round: the globe's 18 steps and two idle ones weigh as they do in a minute.
// Qt's pool threads scale the globe: the whole process's processor time counts.
BENCHMARK(BM_ClockPageSecond)->Unit(benchmark::kMillisecond)->Iterations(200)->MeasureProcessCPUTime();

// A paint of the whole page (an exposed window), not part of the live second.
void BM_ClockPagePaintOnly(benchmark::State& state)
{
    TclockPage* page = clockPage();
    if (bench::skipWithout(state, page)) return;
    for (auto _ : state) page->repaint();
}
BENCHMARK(BM_ClockPagePaintOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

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
    // The hours go on from run to run: a run that began at the same moment again would first ask
    // for the hour the run before left shown (after the first run, of one round), and draw nothing.
    static SYSTEMTIME t = bench::moment();
    int rebuilt = 0;
    for (auto _ : state) {
        // an hour the page has not drawn yet each round: the whole dial
        nextHour(t);
        sunBase->setGmt(t);
        const int shown = page->fancy->hour;
        page->doMoment(nullptr);
        QCoreApplication::processEvents();
        rebuilt += page->fancy->hour != shown;
    }
    state.counters["new_hours"] = rebuilt;   // equals the iterations: each round drew the whole dial
}
BENCHMARK(BM_ClockPageHourlyRebuild)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
