#pragma once
// Shared set-up of the grid tests: a grid in a shown window whose owner keeps a few rows in a
// table of an SQLite file, counting every value it is handed.
#include "test_fields_support.h"

#include "i_Edit_fields.h"
#include "i_Edit_hint.h"
#include "i_Grid.h"
#include "i_sqlite.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace gridtest {

struct Column {
    const char* name;
    int ftType;
};

// The owner: values live in table "t" (one row id per grid row); commits are counted.
struct Owner {
    QTemporaryDir dir;
    TliteDB db;
    std::unique_ptr<TliteRead> lr;
    int commits = 0;
    QStringList committed;
    QByteArray blob;          // handed as pendingmem for blob columns when set
    QSet<int> protectedCols;

    void open(const std::vector<Column>& cols, const std::vector<QStringList>& rows)
    {
        db.open(dir.filePath(QStringLiteral("grid.db")), TliteOpen::normal);
        QStringList defs;
        for (const Column& c : cols)
            defs << TsqlBase::quoteName(QString::fromLatin1(c.name)) + QLatin1Char(' ') + TsqlBase::TypeName(c.ftType);
        db.ExecSQL(QStringLiteral("CREATE TABLE t (") + defs.join(QStringLiteral(", ")) + QStringLiteral(")"));
        for (const QStringList& r : rows) {
            QStringList vals;
            for (const QString& v : r)
                vals << TsqlBase::q(v);
            db.ExecSQL(QStringLiteral("INSERT INTO t VALUES (") + vals.join(QStringLiteral(", ")) + QStringLiteral(")"));
        }
        lr = std::make_unique<TliteRead>(&db, QStringLiteral("t"));
        lr->refreshIDs();
    }

    QString value(int col, int row) { return lr->getstr(col, row); }

    void attach(widgets::Tgrid& g)
    {
        g.onPending = [this](widgets::Tgrid* grid) {
            grid->pendingString = lr->getstr(grid->pendingcol, grid->pendingrow);
            grid->pendingprotected = protectedCols.contains(grid->pendingcol);
            if (!blob.isEmpty() && widgets::gridBlobColumn(grid->pendingColRec->ftType))
                grid->pendingmem = blob;
        };
        g.onChangeValue = [this](widgets::Tgrid* grid) {
            ++commits;
            committed << grid->pendingString;
            lr->setstr(grid->pendingcol, grid->pendingrow, grid->pendingString);
        };
    }
};

// A window holding a grid with the owner's columns and rows.
struct GridWindow {
    fieldstest::Window win{600, 400};
    Owner owner;
    widgets::Tgrid* grid = nullptr;

    GridWindow(const std::vector<Column>& cols, const std::vector<QStringList>& rows, bool vertical = false)
    {
        owner.open(cols, rows);
        grid = new widgets::Tgrid(&win.w);
        grid->setVerticalCaptions(vertical);
        grid->setGeometry(0, 0, 600, 400);
        for (const Column& c : cols)
            grid->addColumn(QString::fromLatin1(c.name), c.ftType, 90);
        grid->refreshColumns();
        owner.attach(*grid);
        grid->setRows(int(rows.size()));
        grid->show();
    }

    // The centre of a data cell (visible position, data row) in the viewport.
    QPoint centre(int visPos, int row) const { return grid->cellRect(grid->gridCol(visPos), row + 1).center(); }
    QWidget* vp() const { return grid->viewport(); }
    void click(int visPos, int row, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(vp(), Qt::LeftButton, mods, centre(visPos, row));
    }
    QImage shot() const { return vp()->grab().toImage(); }
};

// Pixels of a colour (within a tolerance per channel) inside a rectangle.
inline int countColour(const QImage& img, const QRect& r, TColor c, int tol = 40)
{
    int n = 0;
    const QColor want(GetRValue(c), GetGValue(c), GetBValue(c));
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - want.red()) <= tol && std::abs(p.green() - want.green()) <= tol
                && std::abs(p.blue() - want.blue()) <= tol)
                ++n;
        }
    return n;
}

// Pixels that stand out from a background (some channel more than 80 apart): the ink of text
// and marks, whatever their antialiasing.
inline int countInk(const QImage& img, const QRect& r, TColor background)
{
    int n = 0;
    const QColor b(GetRValue(background), GetGValue(background), GetBValue(background));
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::max({std::abs(p.red() - b.red()), std::abs(p.green() - b.green()), std::abs(p.blue() - b.blue())}) > 80)
                ++n;
        }
    return n;
}

} // namespace gridtest
