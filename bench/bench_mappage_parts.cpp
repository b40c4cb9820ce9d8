// The per-second work of two parts of the map page's bottom strip at the sizes they get on a
// 1920 x 1080 screen (those bench_mappage reports from the page as the program lays it out): the
// analogue clock's hands over its cached face (357 px square), and the astronomical panel for the
// next second (1204 x 321), with the program's fonts; and the minute's fits of pictures into
// boxes. Runs on a copy of the generated data (build/data) when it is there (the shipped moon
// picture), else on an empty map database.
#include "bench_support.h"
#include "i_base.h"
#include "i_date.h"
#include "s_Map_clock.h"
#include "s_Map_panel.h"
#include "quorvelmain.h"
#include "s_base.h"
#include <QPainter>
#include <benchmark/benchmark.h>
#include <utility>
#include <vector>

namespace {

TsunBase* clockState()
{
    static TsunBase* s = nullptr;
    if (s) return s;
    bench::installGeneratedData(bench::startServices("bench_mappage_parts"));
    os->setFontMagnification(mainMagnification(1080));
    s = new TsunBase;
    s->homePlace = QStringLiteral("GB|London");
    s->setHomeTZid(QStringLiteral("GBR"));
    s->setHomeLong(-0.1);
    s->setHomeLat(51.5);
    s->setGmt(bench::moment());
    return s;
}

// One second of the clock: the time strip's setTime, which draws the hands over a copy of the
// face and scales the picture into the control.
void BM_ClockSecond(benchmark::State& state)
{
    TsunBase* s = clockState();
    Tanalogue clock(nullptr);
    clock.resize(357, 357);
    clock.show();
    const TDateTime t0 = s->GMTdt();
    int i = 0;
    for (auto _ : state) clock.setTime(t0 + (i++ % 86400) / 86400.0);
}
BENCHMARK(BM_ClockSecond)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The face, drawn when the control is sized and on each tick while a fixed time is shown.
void BM_ClockFace(benchmark::State& state)
{
    clockState();
    Tanalogue clock(nullptr);
    clock.resize(357, 357);
    clock.show();
    for (auto _ : state) clock.redrawface();
}
BENCHMARK(BM_ClockFace)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The panel's second: the clock state moved on a second and the ten lines with the sun and the
// moon computed for home; sunrise and the next moon event come from the panel's cache, as in every
// second but the first of a day.
void BM_PanelRedraw(benchmark::State& state)
{
    TsunBase* s = clockState();
    Tsplash panel(nullptr);
    panel.resize(1204, 321);
    panel.show();
    TDateTime t = s->GMTdt();
    for (auto _ : state) {
        t += 1 / 86400.0;
        s->setGmt(dateMan->DateTimeToSysTime(t));
        panel.redraw();
    }
}
BENCHMARK(BM_PanelRedraw)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The minute's fits of whole pictures into smaller boxes on a 1920 x 1080 screen: the finished
// map into the globe's 720 x 360 copy, the globe's 712 px picture and the year clock's 854 px
// picture into their 356 px dials. Process time: Qt spreads a large scale over its pool threads.
void BM_MinuteFits(benchmark::State& state)
{
    struct Fit {
        QImage from, into;
    };
    std::vector<Fit> fits;
    quint32 seed = 1;
    for (const auto& [from, to] : {std::pair{QSize(1920, 960), QSize(720, 360)}, std::pair{QSize(712, 712), QSize(356, 356)},
                                   std::pair{QSize(854, 854), QSize(356, 356)}}) {
        QImage bm(from, QImage::Format_RGB32);
        for (int y = 0; y < bm.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(bm.scanLine(y));
            for (int x = 0; x < bm.width(); ++x, seed = seed * 1103515245u + 12345u) line[x] = (seed >> 8) | 0xff000000u;
        }
        fits.push_back({bm, QImage(to, QImage::Format_RGB32)});
    }
    for (auto _ : state)
        for (Fit& f : fits) {
            QPainter p(&f.into);
            Tos::BitmapToBox(&p, f.from, f.into.rect());
        }
}
BENCHMARK(BM_MinuteFits)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
