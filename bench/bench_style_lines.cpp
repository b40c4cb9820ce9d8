// Styled lines onto a full-screen picture: 10,000 segments a round, as a map's roads and
// boundaries would be drawn.
#include "i_style.h"
#include "i_style_def.h"
#include "i_style_draw.h"
#include "i_style_records.h"
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int W = 1920, H = 1080, kSegments = 10000;

// Two-point lines of 20 to 120 pixels all over the picture, the same every run.
const std::vector<Tpoints>& segments()
{
    static const std::vector<Tpoints> lines = [] {
        std::mt19937 rng(1);
        std::uniform_int_distribution<int> x(0, W - 1), y(0, H - 1), len(20, 120);
        std::uniform_real_distribution<double> turn(0, 6.2832);
        std::vector<Tpoints> out;
        out.reserve(kSegments);
        for (int i = 0; i < kSegments; ++i) {
            const QPoint p(x(rng), y(rng));
            const double a = turn(rng), l = len(rng);
            out.push_back({p, p + QPoint(int(l * std::cos(a)), int(l * std::sin(a)))});
        }
        return out;
    }();
    return lines;
}

// A road: a dashed centre on a cased base.
std::unique_ptr<Tstyledef> roadStyle(bool withEnds)
{
    auto sd = std::make_unique<Tstyledef>();
    sd->Line = std::make_unique<TFancyLineData>(sd.get());
    const char* keys[][2] = {{"width", "0.8"},         {"colour", "orange"},     {"back line", "yes"},
                             {"back colour", "black"}, {"back extra width", "0.4"}, {"centre.type", "dashed"},
                             {"centre.colour", "white"}};
    for (const auto& kv : keys)
        sd->Line->setProperty(QString::fromLatin1(kv[0]), QString::fromLatin1(kv[1]));
    if (withEnds) {
        sd->Line->setProperty(QStringLiteral("start.type"), QStringLiteral("blob"));
        sd->Line->setProperty(QStringLiteral("finish.type"), QStringLiteral("arrow"));
    }
    return sd;
}

void BM_DashedStrokes(benchmark::State& state)
{
    ensureStyleMan();
    TLineData ld;
    ld.linetype = 23;   // dot dash, two passes
    ld.width = 0.5;
    ld.dotcolour = clRed;
    TSimplelineDraw stroke;
    stroke.load(&ld);
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        for (const Tpoints& s : segments())
            stroke.Draw(&p, s);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_DashedStrokes)->Unit(benchmark::kMillisecond);

void BM_CompoundRoads(benchmark::State& state)
{
    ensureStyleMan();
    const auto sd = roadStyle(state.range(0) != 0);
    TlineDraw line;
    line.load(sd.get());
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        for (const Tpoints& s : segments())
            line.Draw(&p, s, false);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_CompoundRoads)->Arg(0)->Arg(1)->ArgName("ends")->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    freeStyleMan();
    return 0;
}
