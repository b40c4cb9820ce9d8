// The places on the map at second 0 of each minute, as the map page draws them on its 1920 x 1080
// bitmap: every place given its pixel, then the list's drawing (labels with their local times,
// symbols), for a user's few places and for lists of thousands up to 100,000. Each run is a new
// minute (the times on the labels change, nothing moves); a first drawing (nothing laid out yet)
// is measured apart. Runs on a copy of the generated data (build/data) when it is there (the zone
// offsets), else on an empty map database.
#include "bench_support.h"
#include "i_base.h"
#include "s_base.h"
#include "s_base_map.h"
#include "s_locations.h"
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

TsunBase* clockState()
{
    static TsunBase* s = nullptr;
    if (s) return s;
    bench::installGeneratedData(bench::startServices("bench_places"));
    s = new TsunBase;
    s->homePlace = QStringLiteral("GBR|London");
    s->setHomeTZid(QStringLiteral("GBR"));
    s->setHomeLong(-0.1);
    s->setHomeLat(51.5);
    s->setGmt(bench::moment());
    return s;
}

// n places spread over the land and sea of the map (a fixed sequence), most with a zone of a
// handful, some found from their position, a few with a note or on one line.
void fillPlaces(Tlocations& places, int n)
{
    static const char* const zones[] = {"GBR", "IND", "JPN", "USA", "AUS", "BRA", "ZAF", "RUS", ""};
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1 << 24);
    };
    places.clear();
    for (int i = 0; i < n; ++i) {
        const double lon = next() * 360 - 180, lat = next() * 150 - 65;
        Tlocation& p = *places.getitem(places.add(QStringLiteral("ZZ|Place %1").arg(i), lon, lat));
        p.zone = QLatin1String(zones[i % 9]);
        p.singleline = i % 7 == 3;
        if (i % 11 == 5) p.text = QStringLiteral("a note\nof two lines");
        p.hjustify = (i % 3) * 2;   // left, right, centre as the codes go
    }
}

// One minute's places on the map bitmap; the first drawing lays every label out.
void drawMinute(Tlocations& places, QImage& topbm, int minute)
{
    TsunBase* s = clockState();
    SYSTEMTIME t = bench::moment();
    t.wMinute = std::uint16_t(minute % 60);
    t.wHour = std::uint16_t((t.wHour + minute / 60) % 24);
    s->setGmt(t);
    topbm.fill(Qt::darkGreen);
    const int W = topbm.width();
    const double maxLat = 90;
    for (auto& loc : places.a) sunmap::mapPixel(W, maxLat, loc->lon, loc->lat, loc->xi, loc->yi);
    places.draw(topbm, 90);
}

void BM_PlacesMinute(benchmark::State& state)
{
    TsunBase* s = clockState();
    Tlocations places(s);
    fillPlaces(places, int(state.range(0)));
    QImage topbm(1920, 1080, QImage::Format_RGB32);
    int minute = 0;
    drawMinute(places, topbm, minute++);   // the start's drawing
    for (auto _ : state) drawMinute(places, topbm, minute++);
    state.counters["places"] = double(state.range(0));
}
BENCHMARK(BM_PlacesMinute)->Arg(6)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The first drawing of a list just read: nothing measured yet.
void BM_PlacesFirstDrawing(benchmark::State& state)
{
    TsunBase* s = clockState();
    QImage topbm(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        state.PauseTiming();
        Tlocations places(s);
        fillPlaces(places, int(state.range(0)));
        state.ResumeTiming();
        drawMinute(places, topbm, 0);
    }
}
BENCHMARK(BM_PlacesFirstDrawing)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
