// Triangle warping as the globe dial uses it: a 2048 x 1024 map draped over an orthographic globe
// of radius 300 pixels in ten-degree cells, each cut into two triangles, far-side and back-facing
// triangles dropped. The globe is redrawn every minute; the target is under 15 ms on one core.
#include "bench_support.h"
#include "i_LL.h"
#include "i_warp.h"
#include <QPainter>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

struct Pair {
    int s[6];
    int t[6];
};

// The globe dial's triangles (source in the map, target in the dial bitmap), centred on 10 E 50 N.
std::vector<Pair> globeTriangles(const QImage& mini, const QImage& bm, double radius)
{
    i_LL::Tortho ortho;
    ortho.ER = radius;
    ortho.setReflongitude(10);
    ortho.setReflatitude(50);
    std::vector<Pair> out;
    for (int lat = -90; lat <= 80; lat += 10)
        for (int lon = -180; lon <= 170; lon += 10) {
            const int cells[2][3][2] = {{{lat, lon}, {lat + 10, lon}, {lat + 10, lon + 10}},
                                        {{lat, lon}, {lat + 10, lon + 10}, {lat, lon + 10}}};
            for (const auto& cell : cells) {
                Pair p{};
                bool hidden = false;
                for (int k = 0; k < 3 && !hidden; ++k) {
                    double x = 0, y = 0;
                    ortho.getXY(cell[k][1], cell[k][0], x, y);
                    hidden = ortho.hidden;
                    p.t[2 * k] = roundEven(bm.width() / 2.0 + x);
                    p.t[2 * k + 1] = roundEven(bm.height() / 2.0 - y);
                    p.s[2 * k] = roundEven(mini.width() * (cell[k][1] + 180) / 360.0);
                    p.s[2 * k + 1] = roundEven(mini.width() * (90 - cell[k][0]) / 360.0);
                }
                if (hidden) continue;
                // faces the viewer: the closed target ring turns one way (y grows downward)
                const long long area = (long long)(p.t[2] - p.t[0]) * (p.t[5] - p.t[1]) -
                                       (long long)(p.t[4] - p.t[0]) * (p.t[3] - p.t[1]);
                if (area > 0) out.push_back(p);
            }
        }
    return out;
}

void BM_GlobeWarp(benchmark::State& state)
{
    bench::startServices("bench_warp");
    QImage mini = bench::picture(3, 2048, 1024);
    QImage bm(640, 640, QImage::Format_RGB32);
    bm.fill(Qt::black);
    const std::vector<Pair> tris = globeTriangles(mini, bm, 300);
    Tstretch stretch;
    for (auto _ : state) {
        QPainter p(&bm);
        for (const Pair& t : tris)
            stretch.tri(mini, p, t.s[0], t.s[1], t.s[2], t.s[3], t.s[4], t.s[5], t.t[0], t.t[1], t.t[2], t.t[3],
                        t.t[4], t.t[5]);
        p.end();
        benchmark::DoNotOptimize(bm.constBits());
    }
    state.counters["triangles"] = double(tris.size());
}
BENCHMARK(BM_GlobeWarp)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The sky page: one warp object draws the 1000 x 1000 rose and then the star field each picture,
// each laid on as two triangles over the whole target.
void BM_TwoPicturesOneWarp(benchmark::State& state)
{
    bench::startServices("bench_warp");
    const QImage rose = bench::picture(4, 1000, 1000);
    const QImage stars = bench::picture(5, 1000, 1000);
    QImage bm(1000, 1000, QImage::Format_RGB32);
    bm.fill(Qt::black);
    Tstretch stretch;
    stretch.steps = 1;
    for (auto _ : state) {
        QPainter p(&bm);
        for (const QImage* source : {&rose, &stars}) {
            stretch.tri(*source, p, 0, 0, 999, 0, 0, 999, 0, 0, 999, 0, 0, 999);
            stretch.tri(*source, p, 999, 0, 999, 999, 0, 999, 999, 0, 999, 999, 0, 999);
        }
        p.end();
        benchmark::DoNotOptimize(bm.constBits());
    }
}
BENCHMARK(BM_TwoPicturesOneWarp)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
