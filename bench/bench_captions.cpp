// Map captions: 1,000 labels on panels (some semi-opaque, some with shadows and leaders) drawn onto
// one 1920 x 1080 frame, and the same labels measured only.
#include "bench_support.h"
#include "i_style.h"
#include "i_style_draw.h"
#include "i_style_text.h"
#include <QPainter>
#include <benchmark/benchmark.h>
#include <random>

namespace {

constexpr int W = 1920, H = 1080, N = 1000;

struct Label {
    int x, y, tipx, tipy;
    int backType, arrowType, opacity, shadow;
    double rotation;
    QString text;
};

// The same 1,000 labels every run.
std::vector<Label> labels()
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> xs(0, W - 1), ys(0, H - 1), pick(0, 9);
    const char* names[] = {"Lake Orrin", "Hollow Ridge", "Mill", "St. Aveline", "North Fork\nferry"};
    std::vector<Label> out;
    for (int i = 0; i < N; ++i) {
        Label l;
        l.x = xs(rng);
        l.y = ys(rng);
        const int k = pick(rng);
        l.backType = k % 3;                    // none, rectangle, round corners
        l.opacity = k < 4 ? 60 : 100;          // four in ten semi-opaque
        l.shadow = k == 5 ? 3 : 0;
        l.arrowType = k >= 8 ? k - 7 : 0;      // one in five with a leader
        l.tipx = l.arrowType ? l.x + 60 : TcaptionDraw::noTip;
        l.tipy = l.y + 40;
        l.rotation = k == 9 ? 0.3 : 0;
        l.text = QString::fromLatin1(names[i % 5]);
        out.push_back(l);
    }
    return out;
}

void run(benchmark::State& state, bool measureOnly)
{
    bench::startServices("bench_captions");
    ensureStyleMan();
    const std::vector<Label> all = labels();
    QImage frame(W, H, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(200, 225, 200));
    TcaptionDraw cap;
    cap.load(nullptr);
    cap.panel->line->colour = 0x404040;
    for (auto _ : state) {
        QPainter p(&frame);
        for (const Label& l : all) {
            cap.panel->backType = l.backType;
            cap.panel->opacity = l.opacity;
            cap.panel->shadow = l.shadow;
            cap.panel->arrowType = l.arrowType;
            cap.setCaption(l.text);
            const QRect r = measureOnly ? cap.measure(&p, l.x, l.y, l.tipx, l.tipy, l.rotation, 0, 0)
                                        : cap.draw(&p, l.x, l.y, l.tipx, l.tipy, l.rotation, 0, 0);
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * N);
}

void BM_DrawCaptions(benchmark::State& state) { run(state, false); }
void BM_MeasureCaptions(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_DrawCaptions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureCaptions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
