// The data grid scrolled a page at a time through 10,000 rows of the shipped cities table; every
// cell's value is asked of the owner, who reads it from the table, as the translation editor does.
// Target: under 16 ms a page (one frame at 60 Hz).
#include "bench_support.h"

#include "i_Grid.h"
#include "i_sqlite.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace {

struct GridFixture {
    TliteDB db;
    std::unique_ptr<TliteRead> lr;
    std::unique_ptr<QWidget> window;
    widgets::Tgrid* grid = nullptr;
    bool ready = false;
};

GridFixture* fixture()
{
    static GridFixture* f = nullptr;
    if (f)
        return f;
    f = new GridFixture;
    const QString home = bench::startServices("bench_grid");
    const QString built = QStringLiteral(TOLVERN_BINARY_DIR "/data/cities.db");
    const QString copy = home + QStringLiteral("/cities.db");
    QFile::remove(copy);
    if (!QFile::copy(built, copy))
        return f;
    f->db.open(copy, TliteOpen::normal);
    // Repeated until the table holds 10,000 rows.
    while (f->db.getstr(QStringLiteral("SELECT count(*) FROM cities")).toInt() < 10000)
        f->db.ExecSQL(QStringLiteral("INSERT INTO cities SELECT * FROM cities"));
    f->db.ExecSQL(QStringLiteral("DELETE FROM cities WHERE ROWID > 10000"));
    f->lr = std::make_unique<TliteRead>(&f->db, QStringLiteral("cities"));
    f->lr->refreshIDs();
    f->window = std::make_unique<QWidget>();
    f->window->resize(1000, 700);
    f->grid = new widgets::Tgrid(f->window.get());
    f->grid->setGeometry(0, 0, 1000, 700);
    const struct {
        const char* name;
        int type;
    } cols[] = {{"place", 1}, {"name", 1}, {"long", 6}, {"lat", 6}, {"zone", 1}};
    for (const auto& c : cols)
        f->grid->addColumn(QString::fromLatin1(c.name), c.type, 150);
    f->grid->refreshColumns();
    TliteRead* lr = f->lr.get();
    f->grid->onPending = [lr](widgets::Tgrid* g) { g->pendingString = lr->getstr(g->pendingcol, g->pendingrow); };
    f->grid->setRows(lr->rows() > 0 ? lr->rows() : int(lr->idList.size()));
    f->window->show();
    f->ready = f->grid->rows() >= 10000;
    return f;
}

void BM_GridPage(benchmark::State& state)
{
    GridFixture* f = fixture();
    if (!f->ready) {
        state.SkipWithError("the shipped cities table is not built (build/data/cities.db)");
        return;
    }
    widgets::Tgrid* g = f->grid;
    QWidget* vp = g->viewport();
    QImage frame(vp->size(), QImage::Format_RGB32);
    const int page = g->visibleRowCount();
    int top = 1;
    for (auto _ : state) {
        top += page;
        if (top > g->rowCount() - page)
            top = 1;
        g->setTopRow(top);
        vp->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["rows_per_page"] = page;
}
BENCHMARK(BM_GridPage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
