// The clock window's start, as the program starts it on a 1920 x 1080 screen: the clock state
// made from the map database, the window with its pages, shown maximised, until the map page is
// first painted. Every iteration is a whole start (the state and the window are
// made again, and freed after the timing). Process CPU: Qt's pool threads share the drawing.
// Runs on a copy of the generated data (build/data).
#include "bench_support.h"
#include "i_base.h"
#include "i_date.h"
#include "quorvelmain.h"
#include "s_Map.h"
#include "s_base.h"
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace {

// Set when the watched widget is painted.
class PaintSeen : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) seen = true;
        return false;
    }
};

// The offscreen platform with one 1920 x 1080 screen, without window frames.
void screenOf1080Lines()
{
    static QTemporaryDir folder;
    const QString file = folder.path() + QStringLiteral("/screen.json");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(R"({"windowFrameMargins": false, "screens": [{"name": "screen", "x": 0, "y": 0,
        "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBpp": 32, "dpr": 1}]})");
    f.close();
    setenv("QT_QPA_PLATFORM", QFile::encodeName(QStringLiteral("offscreen:configfile=") + file).constData(), 1);
}

void BM_MainWindowStartToTheFirstMap(benchmark::State& state)
{
    if (!os) screenOf1080Lines();
    const QString home = bench::startServices("bench_start");
    if (!dateMan) dateMan = new TdateMan();
    if (bench::skipWithout(state, bench::installGeneratedData(home) ? &home : nullptr)) return;
    for (auto _ : state) {
        auto form = std::make_unique<TsunForm>();
        PaintSeen painted;
        form->map->PaintBox1->installEventFilter(&painted);
        form->showForm();
        while (!painted.seen) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        form->map->PaintBox1->removeEventFilter(&painted);
        form.reset();
        finalizeSunBase();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainWindowStartToTheFirstMap)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

BENCHMARK_MAIN();
