// The geometry engine on coastline-like rings made from the shipped zone outlines, at about
// 10,000 and 100,000 vertices, so that a cost that grows faster than n log n shows.
#include "bench_support.h"
#include "i_Geom.h"
#include "i_GeomBuffer.h"
#include "i_GeomClip.h"
#include "i_sqlite.h"
#include <QDebug>
#include <algorithm>
#include <cmath>
#include <map>
#include <benchmark/benchmark.h>

namespace {

// ==== the test rings ====

// The radial profile of every zone outline (each vertex's distance from its outline's centre over
// the outline's mean), outlines in table order: the roughness of real borders at every scale.
std::vector<double> zoneProfile()
{
    std::vector<double> profile;
    bench::startServices("bench_geom");
    TliteDB db;
    if (db.open(QStringLiteral(TOLVERN_BINARY_DIR "/data/timezones.db"), TliteOpen::readOnly)) {
        TliteRead zones(&db, QStringLiteral("zones"));
        if (zones.StartRead(QString(), QStringLiteral("ROWID"))) {
            while (zones.nextRow()) {
                TpolyXyValues parts;
                zones.getnamed(QStringLiteral("xy"))->getXY(parts);
                for (const Txyvalues& part : parts) {
                    if (part.size() < 8)
                        continue;
                    double cx = 0, cy = 0;
                    for (const xyrec& p : part)
                        cx += p.x, cy += p.y;
                    cx /= double(part.size());
                    cy /= double(part.size());
                    std::vector<double> r;
                    double mean = 0;
                    for (const xyrec& p : part) {
                        r.push_back(std::hypot(p.x - cx, p.y - cy));
                        mean += r.back();
                    }
                    mean /= double(r.size());
                    if (mean > 0)
                        for (double v : r)
                            profile.push_back(v / mean);
                }
            }
            zones.finishRead();
        }
    }
    if (profile.size() < 1000) {
        qWarning() << "bench_geom: no zone outlines in" << TOLVERN_BINARY_DIR "/data/timezones.db"
                   << "- the rings are made from a synthetic profile instead";
        profile.clear();
        for (int i = 0; i < 40000; ++i)
            profile.push_back(1 + 0.3 * std::sin(i * 0.013) + 0.2 * std::sin(i * 0.17) + 0.1 * std::sin(i * 1.9));
    }
    return profile;
}

// A closed clockwise coastline-like ring of n vertices (the last repeating the first) around the
// origin, about 100 across. Its vertices run at strictly falling angles with positive radii, so
// it is simple whatever the profile; the rings of every n trace the same outline.
Txyvalues geomRing(int n)
{
    static const std::vector<double> profile = zoneProfile();
    static std::map<int, Txyvalues> made;
    if (n < 3)
        n = 3;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    Txyvalues ring;
    ring.reserve(size_t(n) + 1);
    const double step = double(profile.size()) / n;
    for (int i = 0; i < n; ++i) {
        const double t = i * step;
        const size_t j = size_t(t);
        const double f = t - double(j);
        const double v = profile[j] * (1 - f) + profile[(j + 1) % profile.size()] * f;
        const double r = 50 * std::clamp(0.6 + 0.4 * v, 0.2, 1.8);
        const double a = -2 * M_PI * i / n;
        ring.push_back({r * std::cos(a), r * std::sin(a)});
    }
    ring.push_back(ring.front());
    made[n] = ring;
    return ring;
}

// Query points spread over the ring's box, the same for every size.
std::vector<xyrec> queryPoints()
{
    std::vector<xyrec> q;
    for (int i = 0; i < 64; ++i)
        q.push_back({-90 + 180 * std::fmod(i * 0.618034, 1.0), -90 + 180 * std::fmod(i * 0.41421356 + 0.1, 1.0)});
    return q;
}


// ==== points in polygons ====

void BM_PointInPolygon(benchmark::State& state)
{
    const Txyvalues ring = geomRing(int(state.range(0)));
    const std::vector<xyrec> q = queryPoints();
    TlineMan lm;
    if (lm.area(ring) <= 0 || !lm.closed(ring))
        state.SkipWithError("the test ring is not a closed clockwise ring");
    size_t k = 0;
    for (auto _ : state) {
        const xyrec& p = q[k++ % q.size()];
        benchmark::DoNotOptimize(lm.inLoop(p.x, p.y, ring));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PointInPolygon)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

void BM_PointInOrOnPolygon(benchmark::State& state)
{
    const Txyvalues ring = geomRing(int(state.range(0)));
    const std::vector<xyrec> q = queryPoints();
    TlineMan lm;
    size_t k = 0;
    for (auto _ : state) {
        const xyrec& p = q[k++ % q.size()];
        benchmark::DoNotOptimize(lm.inOrOnLoop(p.x, p.y, 0.01, ring));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PointInOrOnPolygon)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);


// ==== self-cuts ====

// A simple ring: every pair of segments whose boxes meet is tested and none cuts.
void BM_SelfCuts(benchmark::State& state)
{
    const Txyvalues ring = geomRing(int(state.range(0)));
    TlineMan lm;
    if (lm.selfCuts(ring))
        state.SkipWithError("the test ring cuts itself");
    for (auto _ : state)
        benchmark::DoNotOptimize(lm.selfCuts(ring));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SelfCuts)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);


// ==== clipping ====

// The ring as a polygon clipped to a box whose edge its coast crosses many times (220 pieces).
void BM_ClipRingToBox(benchmark::State& state)
{
    const TpolyXyValues poly = {geomRing(int(state.range(0)))};
    if (!lineMan)
        lineMan = new TlineMan;
    Tclipper cl;
    if (cl.clipToBox(40, -100, 100, 100, poly, obTypePolygon) != 3 || cl.results.empty())
        state.SkipWithError("the box does not cut the test ring");
    for (auto _ : state)
        benchmark::DoNotOptimize(cl.clipToBox(40, -100, 100, 100, poly, obTypePolygon));
    state.counters["pieces"] = double(cl.results.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ClipRingToBox)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// The ring clipped to a clockwise loop of 720 vertices, a circle that its coast crosses many
// times: the pieces are joined where they touch the loop, which must not cost a test of every
// vertex against every loop edge.
void BM_ClipRingToLoop(benchmark::State& state)
{
    const TpolyXyValues poly = {geomRing(int(state.range(0)))};
    Txyvalues loop;
    for (int i = 0; i < 720; ++i) {
        const double a = -2 * M_PI * i / 720;
        loop.push_back({20 + 45 * std::cos(a), 10 + 45 * std::sin(a)});
    }
    loop.push_back(loop.front());
    if (!lineMan)
        lineMan = new TlineMan;
    Tclipper cl;
    if (cl.clipToLoop(loop, poly, obTypePolygon) != 3 || cl.results.empty())
        state.SkipWithError("the loop does not cut the test ring");
    for (auto _ : state)
        benchmark::DoNotOptimize(cl.clipToLoop(loop, poly, obTypePolygon));
    state.counters["pieces"] = double(cl.results.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ClipRingToLoop)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();


// ==== buffers ====

// One offset of the ring by 1 (about 1% of its width): outwards, with a round join at every
// headland, and inwards, where the loops of every bay are cut away.
void BM_Buffer(benchmark::State& state)
{
    const Txyvalues ring = geomRing(int(state.range(0)));
    const double v = state.range(1) ? 1.0 : -1.0;
    if (!lineMan)
        lineMan = new TlineMan();
    TbufferLite buffer;
    for (auto _ : state) {
        buffer.execute(ring, v, true);
        benchmark::DoNotOptimize(buffer.results.data());
    }
    if (buffer.results.empty())
        state.SkipWithError("the buffer of the test ring is empty");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Buffer)->ArgsProduct({{10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);


// ==== end ====

} // namespace

BENCHMARK_MAIN();
