// The blends that compose the day/night map every minute, at the map's 1920 x 960.
#include "bench_support.h"
#include "bitmap.h"
#include "i_blend.h"
#include "rasterops.h"
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

using bench::picture;

constexpr int W = 1920, H = 960;

// A day mask: a wavy terminator, white (lit) on one side.
QImage dayMask()
{
    QImage m = newMono(W, H, false);
    Tpoints poly;
    for (int x = 0; x <= W; x += 8) poly.push_back(QPoint(x, H / 2 + int(300 * std::sin(x * 6.2832 / W))));
    poly.push_back(QPoint(W, 0));
    poly.push_back(QPoint(0, 0));
    raster::fillPolygon(m, poly, {}, clWhite);
    return m;
}

void BM_PercentBlend(benchmark::State& state)
{
    QImage day = picture(1);
    const QImage tint = picture(2);
    Tblend blend;
    for (auto _ : state) {
        blend.PercentBlend(day, tint, 0, 0, 30);
        benchmark::DoNotOptimize(day.constBits());
    }
}
BENCHMARK(BM_PercentBlend)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_MaskedBlend(benchmark::State& state)
{
    QImage day = picture(1);
    const QImage night = picture(3);
    const QImage mask = dayMask();
    Tblend blend;
    for (auto _ : state) {
        blend.PercentBlend(day, night, 0, 0, 40, &mask, true);
        benchmark::DoNotOptimize(day.constBits());
    }
}
BENCHMARK(BM_MaskedBlend)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_MaskBlit(benchmark::State& state)
{
    QImage day = picture(1);
    const QImage night = picture(3);
    const QImage mask = dayMask();
    Tblend blend;
    const auto rop = raster::makeRop4(raster::DSTCOPY, raster::SRCPAINT);
    for (auto _ : state) {
        blend.MaskBlt(day, 0, 0, W, H, night, 0, 0, mask, 0, 0, rop);
        benchmark::DoNotOptimize(day.constBits());
    }
}
BENCHMARK(BM_MaskBlit)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The clock page's rim brightening: white at 3 percent outside a circle on the 1920 x 1920 globe.
void BM_RimTint(benchmark::State& state)
{
    const int side = 1920;
    QImage globe = bench::picture(1, side, side).convertToFormat(QImage::Format_RGB32);
    QImage mask = newMono(side, side, false);
    QPainter p(&mask);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    const int c = int(0.6 * 0.45 * side);
    p.drawEllipse(QPoint(side / 2, side / 2), c, c);
    p.end();
    Tblend blend;
    for (auto _ : state) {
        blend.Tint(globe, globe.rect(), clWhite, 3, &mask, false);
        benchmark::DoNotOptimize(globe.constBits());
    }
}
BENCHMARK(BM_RimTint)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

BENCHMARK_MAIN();
