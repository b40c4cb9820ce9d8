// The astronomy's hot paths: the sun and moon of one tick, and the rim of one night mask.
#include "i_Sun.h"
#include "i_base.h"
#include "i_date.h"
#include "i_trig.h"
#include <benchmark/benchmark.h>

namespace {
void services()
{
    if (!trig) trig = new Ttrig;
    if (!dateMan) dateMan = new TdateMan;
}
}

static void BM_SunAndMoon(benchmark::State& state)
{
    services();
    Tobserver ob;
    Tsun sun(&ob);
    ob.setYear(2024);
    ob.setMonth(6);
    ob.setDay(21);
    ob.setLat(51.5);
    ob.setLon(-0.1);
    ob.setTimeZone(1);
    double gmt = 10;
    for (auto _ : state) {
        gmt += 1.0 / 3600;   // a new moment each time, as the clock's ticks give
        ob.setGmt(gmt);
        sun.sun();
        sun.Moon();
        benchmark::DoNotOptimize(sun.sunElevation() + sun.MoonElevation() + sun.Phase());
    }
}
BENCHMARK(BM_SunAndMoon);

static void BM_NightMaskRim(benchmark::State& state)
{
    services();
    i_Sun::Tortho ortho;
    ortho.setReflongitude(0);
    ortho.setReflatitude(23.5);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i <= 720; ++i) {
            double lon = 0, lat = 0;
            ortho.OrthoPerimeter(lon, lat, i / 2.0);
            sum += lon + lat;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_NightMaskRim);

BENCHMARK_MAIN();
