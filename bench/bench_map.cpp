// The day/night map at 1920 x 960: the three stages (stage 1 reading the month's day image and
// stage 3 the night image, which are not held between minutes; stage 3 with the masks shifted
// anew, as in a new minute), a new day mask (not in the cache), and the zone hit bitmap, beside
// the reference blend. Runs on a copy of the generated data (build/data) when it is there, else on a
// made-up map database of the same size.
#include "bitmap.h"
#include "bmpcodec.h"
#include "i_base.h"
#include "i_date.h"
#include "i_sqlite.h"
#include "s_base.h"
#include "s_base_map.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "bench_support.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

struct TsunBaseAccess {
    static void terminatorMask(TsunBase& s, QImage& m, double d) { s.terminatorMask(m, d); }
    static void buildZoneHitmap(TsunBase& s) { s.buildZoneHitmap(); }
    static void buildZoneTint(TsunBase& s) { s.buildZoneTint(); }
    // The minute's reading of the offsets without the tint, which it redraws only on a change.
    static void readZoneOffsets(TsunBase& s)
    {
        s.readZoneOffsets();
        s.updateHomeOffset();
    }
    // A new minute moves the masks: their shifted copies are made again.
    static void newMinute(TsunBase& s) { s.fmonoOf = s.fupOf = {}; }
};

namespace {

using bench::picture;

constexpr int W = 1920, H = 960;

// A map database like the shipped one: day and night images and 432 zones with ragged edges.
void writeMapDatabase(const QString& file)
{
    TliteDB db;
    db.open(file, TliteOpen::normal);
    db.startTable("map");
    db.addField("key", 1);
    db.addField("blob", 15);
    db.finishTable();
    TliteRead map(&db, "map");
    for (const auto& [key, seed] : {std::pair<const char*, int>{"4 day", 1}, {"night", 2}}) {
        const QByteArray bmp = writeBmp(picture(seed));
        map.clearvalues();
        map.getnamed("key")->setS(key);
        map.getnamed("blob")->setMem(&bmp);
        map.insertNew();
    }
    db.startTable("zones");
    db.addField("name", 1);
    db.addField("zone", 1);
    db.addField("place", 1);
    db.addField("xy", 67);
    db.finishTable();
    TliteRead zones(&db, "zones");
    db.beginUpdate();
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j < 18; ++j) {
            Txyvalues ring;
            const double x0 = -180 + i * 15, y0 = -90 + j * 10;
            for (int k = 0; k < 40; ++k) ring.push_back({x0 + k * 15.0 / 40, y0 + 0.3 * std::sin(k)});
            for (int k = 0; k < 40; ++k) ring.push_back({x0 + 15 + 0.3 * std::sin(k), y0 + k * 10.0 / 40});
            for (int k = 0; k < 40; ++k) ring.push_back({x0 + 15 - k * 15.0 / 40, y0 + 10 + 0.3 * std::sin(k)});
            for (int k = 0; k < 40; ++k) ring.push_back({x0 + 0.3 * std::sin(k), y0 + 10 - k * 10.0 / 40});
            QByteArray xy;
            TsqlBase::XYtoMem({ring}, xy);
            zones.clearvalues();
            zones.getnamed("name")->setS(QString("Z%1").arg(i));
            zones.getnamed("zone")->setS(i % 2 ? "GMT Standard Time" : "Tokyo Standard Time");
            zones.getnamed("place")->setS("somewhere");
            zones.getnamed("xy")->setMem(&xy);
            zones.insertNew();
        }
    db.endUpdate();
}

// One clock state for all the benchmarks, at a moment with the moon up over part of the night.
TsunBase* clockState()
{
    static TsunBase* s = nullptr;
    if (s) return s;
    const QString home = bench::startServices("bench_map");

    const QString install = home + "/install/";
    QDir().mkpath(install + "data");
    const QString built = QStringLiteral(TOLVERN_BINARY_DIR "/data/");
    if (QFile::exists(built + "Brivane75-1920.db")) {
        for (const char* f : {"Brivane75-1920.db", "timezones.db"}) QFile::copy(built + f, install + "data/" + f);
    } else {
        writeMapDatabase(install + "data/Brivane75-1920.db");
    }
    baseFolder = install;
    s = new TsunBase;
    s->setGmt(bench::moment());
    s->TZopacity = 30;
    s->finished();
    return s;
}

// The yardstick, in the same run: the minute's work is read as a multiple of it.
void BM_ReferenceBlend(benchmark::State& state) { bench::referenceBlend(state); }
BENCHMARK(BM_ReferenceBlend)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Stage1(benchmark::State& state)
{
    TsunBase* s = clockState();
    for (auto _ : state) {
        s->prepareMap1();
        benchmark::DoNotOptimize(s->daybm.constBits());
    }
}
BENCHMARK(BM_Stage1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Stage 1 after new clouds came in: the month's image clouded again.
void BM_Stage1NewClouds(benchmark::State& state)
{
    TsunBase* s = clockState();
    QImage clouds = newBitmap(W, H, 24);
    for (int y = 0; y < H; ++y) std::memset(clouds.scanLine(y), (y * 3) & 0xFF, size_t(W) * 3);
    writeBmpFile(s->fcloudfile, clouds);
    s->wantclouds = true;
    for (auto _ : state) {
        freeAndNil(s->daymem);
        s->prepareMap1();
        benchmark::DoNotOptimize(s->daybm.constBits());
    }
    s->wantclouds = false;
    freeAndNil(s->daymem);
    QFile::remove(s->fcloudfile);
}
BENCHMARK(BM_Stage1NewClouds)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Stage2(benchmark::State& state)
{
    TsunBase* s = clockState();
    for (auto _ : state) {
        s->preparedStep = 1;   // the work does not depend on what the map holds
        s->prepareMap2();
        benchmark::DoNotOptimize(s->daybm.constBits());
    }
}
BENCHMARK(BM_Stage2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Stage3(benchmark::State& state)
{
    TsunBase* s = clockState();
    for (auto _ : state) {
        TsunBaseAccess::newMinute(*s);
        s->preparedStep = 2;
        s->prepareMap3();
        benchmark::DoNotOptimize(s->daybm.constBits());
    }
}
BENCHMARK(BM_Stage3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();


// A declination not in the cache: the mask drawn from the horizon circle and stored.
void BM_NewMask(benchmark::State& state)
{
    TsunBase* s = clockState();
    QImage mask;
    double d = -25;
    for (auto _ : state) {
        state.PauseTiming();
        d = d >= 25 ? -25 : d + 0.5;
        s->shadowIni->deleteKey(QString::number(W) + " " + Tos::DoubleToStr(d, 1, QLatin1Char('.')));
        state.ResumeTiming();
        TsunBaseAccess::terminatorMask(*s, mask, d);
        benchmark::DoNotOptimize(mask.constBits());
    }
}
BENCHMARK(BM_NewMask)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A declination that is in the cache.
void BM_CachedMask(benchmark::State& state)
{
    TsunBase* s = clockState();
    QImage mask;
    for (auto _ : state) {
        TsunBaseAccess::terminatorMask(*s, mask, s->fsunLat2);
        benchmark::DoNotOptimize(mask.constBits());
    }
}
BENCHMARK(BM_CachedMask)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The zone hit bitmap drawn from the zones table (and stored for the next run).
void BM_ZoneHitBitmap(benchmark::State& state)
{
    TsunBase* s = clockState();
    for (auto _ : state) {
        s->refreshZones = true;
        TsunBaseAccess::buildZoneHitmap(*s);
        benchmark::DoNotOptimize(s->hitbm.constBits());
    }
}
BENCHMARK(BM_ZoneHitBitmap)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same at a start that finds it stored: the zones read for their signature, the bitmap loaded.
void BM_ZoneHitBitmapCached(benchmark::State& state)
{
    TsunBase* s = clockState();
    for (auto _ : state) {
        TsunBaseAccess::buildZoneHitmap(*s);
        benchmark::DoNotOptimize(s->hitbm.constBits());
    }
}
BENCHMARK(BM_ZoneHitBitmapCached)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The zone tint, redrawn when an offset changes.
void BM_ZoneTint(benchmark::State& state)
{
    TsunBase* s = clockState();
    for (auto _ : state) {
        TsunBaseAccess::buildZoneTint(*s);
        benchmark::DoNotOptimize(s->tzBm.constBits());
    }
}
BENCHMARK(BM_ZoneTint)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The zone offsets, read once a minute (the tint is BM_ZoneTint: the minute redraws it only when
// an offset changed).
void BM_ZoneOffsets(benchmark::State& state)
{
    TsunBase* s = clockState();
    for (auto _ : state) {
        TsunBaseAccess::readZoneOffsets(*s);
        benchmark::DoNotOptimize(s->tzdiff.count());
    }
}
BENCHMARK(BM_ZoneOffsets)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
