// One scrolling step of the news ticker across a 1920-pixel strip with a feed of 30 titles:
// the strip picture redrawn with the titles that cross it. A step comes every 50 ms.
#include "bench_support.h"
#include "i_rss.h"
#include "s_Map_rss.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

QByteArray feed(int stories)
{
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
                               "<title>World news</title><link>https://news.example.org/</link>");
    for (int i = 1; i <= stories; ++i)
        s += QStringLiteral("<item><title>Story %1: harbour reopens as the storm moves north</title>"
                            "<link>https://news.example.org/%1</link></item>")
                 .arg(i);
    s += QStringLiteral("</channel></rss>\n");
    return s.toUtf8();
}

void BM_TickerStep(benchmark::State& state)
{
    const QString home = bench::startServices("bench_ticker");
    os->resourcedir = home + QStringLiteral("/");
    QFile f(os->resourcedir + QStringLiteral("bench-feed.xml"));
    if (!f.open(QIODevice::WriteOnly) || f.write(feed(29)) < 0) {
        state.SkipWithError("feed file not written");
        return;
    }
    f.close();

    TrssStrip strip(nullptr);
    strip.resize(1920, os->gp(15));
    strip.setReloadInterval(0);   // the step alone, no reload
    strip.setUrl(QStringLiteral("bench-feed"));
    QElapsedTimer t;
    t.start();
    while (strip.loading() && t.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    if (!strip.feed() || strip.feed()->title.count() != 30) {
        state.SkipWithError("feed not loaded");
        return;
    }
    strip.setScrolling(false);
    for (auto _ : state)
        strip.tick();
}
BENCHMARK(BM_TickerStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
