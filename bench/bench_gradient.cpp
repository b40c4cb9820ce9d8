// Shaded triangles as the sky's dome lays them: a 1920 x 1080 picture covered by a mesh of cells
// about 96 x 90 pixels (the dome's six-degree cells at that size), each cut into two triangles
// with their own corner colours, every iteration shading the whole mesh again. Once written in
// place (a plain painter on a 32-bit picture) and once through the scratch image (a painter that
// clips).
#include "i_gradient.h"
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int W = 1920, H = 1080, Cols = 20, Rows = 12;

struct Corner {
    int x, y;
    TColor c;
};

// The mesh's corners, moved off the regular grid by a few pixels so the edges take every slope.
std::vector<Corner> corners()
{
    std::vector<Corner> out;
    for (int j = 0; j <= Rows; ++j)
        for (int k = 0; k <= Cols; ++k) {
            const int jitter = (k * 7 + j * 13) % 11 - 5;
            const int x = k * W / Cols + (k > 0 && k < Cols ? jitter : 0);
            const int y = j * H / Rows + (j > 0 && j < Rows ? -jitter : 0);
            out.push_back({x, y, RGB(100 + 6 * j, 100 + 3 * k, 255 - 4 * j - k)});
        }
    return out;
}

void shadeMesh(benchmark::State& state, bool clipped)
{
    const std::vector<Corner> c = corners();
    auto at = [&](int k, int j) -> const Corner& { return c[size_t(j * (Cols + 1) + k)]; };
    QImage bm(W, H, QImage::Format_RGB32);
    bm.fill(Qt::white);
    Tgradient grad;
    for (auto _ : state) {
        QPainter p(&bm);
        if (clipped) p.setClipRect(bm.rect());
        for (int j = 0; j < Rows; ++j)
            for (int k = 0; k < Cols; ++k) {
                const Corner &a = at(k, j), &b = at(k, j + 1), &d = at(k + 1, j + 1), &e = at(k + 1, j);
                grad.GradientTriangle(p, a.x, a.y, a.c, b.x, b.y, b.c, d.x, d.y, d.c);
                grad.GradientTriangle(p, a.x, a.y, a.c, d.x, d.y, d.c, e.x, e.y, e.c);
            }
        p.end();
        benchmark::DoNotOptimize(bm.constBits());
    }
    state.SetItemsProcessed(state.iterations() * W * H);   // pixels shaded
}

void BM_GradientMeshInPlace(benchmark::State& state) { shadeMesh(state, false); }
BENCHMARK(BM_GradientMeshInPlace)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_GradientMeshScratch(benchmark::State& state) { shadeMesh(state, true); }
BENCHMARK(BM_GradientMeshScratch)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
