// The world map page laid out as the running program lays it out on a 1920 x 1080 screen (a wide
// screen's map band, the page under the tab strip): one second's work in steady state (an
// ordinary second: the clock state moved on a second, the time strip, the clock's hands and the
// panel, and the painting they ask for), the page bitmap redrawn at second 0 with the map's
// stages already prepared, and a whole minute's map (the stages from the month's images, then
// the page), with the image memory the clock state and the page hold after it; and the time
// strip's second alone; the image memory held second by second through whole minutes, and a
// redraw within the minute once the map was let go. Runs on a copy of the generated data (build/data).
#include "i_base.h"
#include "i_date.h"
#include "s_Map.h"
#include "s_base.h"
#include "s_locations.h"
#include "bench_support.h"
#include "i_Tabs.h"
#include "quorvelmain.h"
#include "s_Map_clock.h"
#include "s_Map_panel.h"
#include "s_globe.h"
#include <QApplication>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

// The images the clock state keeps between minutes.
struct TsunBaseAccess {
    static std::vector<const QImage*> held(const TsunBase& s)
    {
        std::vector<const QImage*> out = {&s.daybm,    &s.hitbm,     &s.fsunBM,   &s.fmoonBM,  &s.fmono,
                                          &s.fup,      &s.tzBm,      &s.miniclock, &s.miniface, &s.minimono,
                                          &s.minimini, &s.fdayBase,  &s.fclouds};
        for (const QImage& m : s.fminis) out.push_back(&m);
        return out;
    }
};

struct TsunMapAccess {
    static const QImage& topbm(const TsunMap& m) { return m.topbm; }
    static std::vector<const QImage*> held(const TtopStrip& s) { return {&s.bm}; }
    static std::vector<const QImage*> held(const TtimeStrip& s) { return {&s.bm, &s.fprevious, &s.fshown}; }
};

// The bottom strip's pictures: the analogue clock's, the globe's and the panel's.
struct TanalogueAccess {
    static std::vector<const QImage*> held(const Tanalogue& c)
    {
        return {&c.bm, &c.facebm, &c.shown, &c.fhourbm, &c.fmoon};
    }
};
struct TglobeDialAccess {
    static std::vector<const QImage*> held(const TglobeDial& g) { return {&g.bm, &g.fshown}; }
};
struct TsplashAccess {
    static std::vector<const QImage*> held(const Tsplash& s) { return {&s.bm}; }
};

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
    os->setFontMagnification(mainMagnification(1080));   // the fonts (and the tab strip) of the program
    sunBase = new TsunBase;
    sunBase->setGmt(bench::moment());
    sunBase->TZopacity = 30;
    // as the program decides it for a 16:9 screen: the map band without the polar caps, and
    // the bottom strip with the clock, the panel and the globe below it
    sunBase->isWide = true;
    bench::addPlaces(sunBase->locations());
    page = new TsunMap(nullptr);
    // the page sits in the tab strip that fills the window, as in the program
    auto* tabs = new widgets::Ttabs(nullptr);
    tabs->setGeometry(0, 0, 1920, 1080);
    tabs->add(QStringLiteral("Map"))->setPage(page);
    tabs->show();
    QCoreApplication::processEvents();
    sunBase->finished();
    page->Redraw();
    return page;
}

void BM_MapPageSecond(benchmark::State& state)
{
    TsunMap* page = mapPage();
    if (bench::skipWithout(state, page)) return;
    TbottomStrip* strip = page->bottomStrip;
    if (bench::skipWithout(state, strip && strip->splash && strip->clock && strip->splash->isVisible() &&
                                      strip->splash->width() >= 100 && strip->splash->height() >= 100 ? strip : nullptr,
                           "the panel is not laid out"))
        return;
    page->initialized = true;
    // Every iteration is the next second, as the program's tick sets it, so that what changes
    // from second to second is drawn again; the seconds with a step of the minute's schedule
    // (the map's stages, the globe, the clouds, the page at 0) are passed over.
    TDateTime t = dateMan->SysTimeToDateTime(bench::moment());
    const auto scheduled = [](int sec) { return sec == 0 || sec == 10 || sec == 43 || sec == 45 || sec == 50 || sec == 55; };
    for (auto _ : state) {
        SYSTEMTIME st;
        do {
            t += 1 / 86400.0;
            st = dateMan->DateTimeToSysTime(t);
        } while (scheduled(st.wSecond));
        dateMan->fsec = st.wSecond;
        sunBase->setGmt(st);
        page->doSecond(nullptr);
        QCoreApplication::processEvents();   // the repaints asked for
    }
    // the sizes measured, to compare with the running program's
    state.counters["clock_px"] = strip->clock->width();
    state.counters["panel_w"] = strip->splash->width();
    state.counters["panel_h"] = strip->splash->height();
}
// Qt's pool threads share the scaling: the whole process's processor time counts.
BENCHMARK(BM_MapPageSecond)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The analogue clock's second alone, at its live size: the hands moved on a second and the
// picture the control shows made again, as the page's second does it.
void BM_MapClockSecond(benchmark::State& state)
{
    TsunMap* page = mapPage();
    if (bench::skipWithout(state, page)) return;
    TbottomStrip* strip = page->bottomStrip;
    if (bench::skipWithout(state, strip && strip->clock && strip->clock->width() >= 100 ? strip : nullptr,
                           "the clock is not laid out"))
        return;
    Tanalogue* clock = strip->clock;
    TDateTime t = dateMan->SysTimeToDateTime(bench::moment());
    for (auto _ : state) {
        t += 1 / 86400.0;
        clock->setTime(t);
    }
    state.counters["clock_px"] = clock->width();
}
// The whole scale ran on Qt's pool threads: the whole process's processor time counts.
BENCHMARK(BM_MapClockSecond)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The time strip's second alone, at its live size: the line for the next second drawn and the
// strip's picture made again and painted, without the clock the page's strip also moves on.
void BM_MapTimeStripSecond(benchmark::State& state)
{
    TsunMap* page = mapPage();
    if (bench::skipWithout(state, page)) return;
    TbottomStrip* strip = page->bottomStrip;
    if (bench::skipWithout(state, strip && strip->timeStrip()->width() >= 100 ? strip : nullptr,
                           "the time strip is not laid out"))
        return;
    TtimeStrip alone(nullptr);
    alone.resize(strip->timeStrip()->size());
    alone.show();
    QCoreApplication::processEvents();
    TDateTime t = dateMan->SysTimeToDateTime(bench::moment());
    for (auto _ : state) {
        t += 1 / 86400.0;
        sunBase->setGmt(dateMan->DateTimeToSysTime(t));
        alone.redraw();
        QCoreApplication::processEvents();   // the repaint asked for
    }
    state.counters["strip_w"] = alone.width();
    state.counters["strip_h"] = alone.height();
}
BENCHMARK(BM_MapTimeStripSecond)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_MapPageRedraw(benchmark::State& state)
{
    TsunMap* page = mapPage();
    if (bench::skipWithout(state, page)) return;
    sunBase->finished();
    for (auto _ : state) page->Redraw();
}
BENCHMARK(BM_MapPageRedraw)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A minute's map as the page makes it: the masks moved at second 33, the three stages, the page
// at second 0. The counters give the image bytes held once it is done (shared pixels once).
void BM_MapPageMinute(benchmark::State& state)
{
    TsunMap* page = mapPage();
    if (bench::skipWithout(state, page)) return;
    SYSTEMTIME t = bench::moment();
    int minute = 0;
    for (auto _ : state) {
        minute = (minute + 1) % 60;
        t.wMinute = std::uint16_t(minute);
        t.wSecond = 33;
        sunBase->setGmt(t);
        sunBase->prepareMap1();
        sunBase->prepareMap2();
        sunBase->prepareMap3();
        page->Redraw();
    }
    std::set<const uchar*> seen;
    double stateBytes = 0, pageBytes = 0;
    const auto count = [&seen](const QImage& bm, double& bytes) {
        if (!bm.isNull() && seen.insert(bm.constBits()).second) bytes += double(bm.sizeInBytes());
    };
    for (const QImage* bm : TsunBaseAccess::held(*sunBase)) count(*bm, stateBytes);
    count(TsunMapAccess::topbm(*page), pageBytes);
    count(page->mini, pageBytes);
    state.counters["state_MB"] = stateBytes / (1 << 20);
    state.counters["page_MB"] = pageBytes / (1 << 20);
}
BENCHMARK(BM_MapPageMinute)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The image bytes the clock state and the page hold, the strips' and the bottom strip's
// controls' included (shared pixels once).
double heldBytes(const TsunMap& page)
{
    std::set<const uchar*> seen;
    double bytes = 0;
    const auto count = [&](const QImage& bm) {
        if (!bm.isNull() && seen.insert(bm.constBits()).second) bytes += double(bm.sizeInBytes());
    };
    const auto countAll = [&](const std::vector<const QImage*>& images) {
        for (const QImage* bm : images) count(*bm);
    };
    countAll(TsunBaseAccess::held(*sunBase));
    count(TsunMapAccess::topbm(page));
    count(page.mini);
    if (page.topStrip) countAll(TsunMapAccess::held(*page.topStrip));
    if (const TbottomStrip* strip = page.bottomStrip) {
        if (strip->timeStrip()) countAll(TsunMapAccess::held(*strip->timeStrip()));
        if (strip->clock) countAll(TanalogueAccess::held(*strip->clock));
        if (strip->globe) countAll(TglobeDialAccess::held(*strip->globe));
        if (strip->splash) countAll(TsplashAccess::held(*strip->splash));
    }
    return bytes;
}

// The settings the program starts with (no zone tint: the map is let go after the page is drawn)
// for as long as it lives, the benchmarks' own put back after; each begins with the page drawn
// from a new map, which holds no tint's picture, as in a program that started without one.
class WithoutTint {
public:
    explicit WithoutTint(TsunMap& page) : ftint(sunBase->TZopacity)
    {
        sunBase->TZopacity = 0;
        sunBase->preparedStep = 0;
        page.Redraw();
    }
    ~WithoutTint()
    {
        sunBase->TZopacity = ftint;
        sunBase->preparedStep = 0;
    }
    WithoutTint(const WithoutTint&) = delete;
    WithoutTint& operator=(const WithoutTint&) = delete;

private:
    int ftint;
};

// Whole minutes of the page as the program runs them with the settings it starts with (no zone
// tint): every second the next one, the stages at 45, 50 and 55 and the page at 0 included. The
// counters give the image bytes the clock state and the page hold after each second (mean and
// largest): the held memory of the map page.
void BM_MapPageHeldPerSecond(benchmark::State& state)
{
    TsunMap* page = mapPage();
    if (bench::skipWithout(state, page)) return;
    const WithoutTint settings(*page);
    page->initialized = true;
    TDateTime t = dateMan->SysTimeToDateTime(bench::moment());
    std::vector<double> held;   // MB after each second
    held.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        t += 1 / 86400.0;
        const SYSTEMTIME st = dateMan->DateTimeToSysTime(t);
        dateMan->fsec = st.wSecond;
        sunBase->setGmt(st);
        page->doSecond(nullptr);
        QCoreApplication::processEvents();
        state.PauseTiming();
        held.push_back(heldBytes(*page) / (1 << 20));
        state.ResumeTiming();
    }
    if (held.empty()) return;
    state.counters["held_MB_mean"] = std::accumulate(held.begin(), held.end(), 0.0) / double(held.size());
    state.counters["held_MB_most"] = *std::max_element(held.begin(), held.end());
}
// Two minutes; Qt's pool threads scale: the whole process's time counts.
BENCHMARK(BM_MapPageHeldPerSecond)->Unit(benchmark::kMillisecond)->Iterations(120)->MeasureProcessCPUTime();

// A redraw within the minute (a click, a place edited) once the minute's page has let the map
// go: each one makes the map again from what its stages read, draws the page and lets it go.
void BM_MapPageRedrawWithinTheMinute(benchmark::State& state)
{
    TsunMap* page = mapPage();
    if (bench::skipWithout(state, page)) return;
    const WithoutTint settings(*page);
    for (auto _ : state) page->Redraw();
    state.counters["map_let_go"] = sunBase->finishedLetGo() ? 1 : 0;
}
BENCHMARK(BM_MapPageRedrawWithinTheMinute)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
