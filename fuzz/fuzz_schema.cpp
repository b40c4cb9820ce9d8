// Stored table definitions read back by the rebuilds: whatever a creation text SQLite accepted
// looks like, a rebuild that says it worked has every column it was asked for, with its rows.
#include "i_sqlite.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

namespace {

bool sameColumns(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

int rowCount(TliteDB& db, const QString& table)
{
    return db.GetRowCount(table, QString());
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Only a table of the database in memory: nothing else is run, nothing reaches a file.
    if (!text.trimmed().startsWith(QLatin1String("CREATE TABLE "), Qt::CaseInsensitive)
        || text.contains(QLatin1Char(';')))
        return 0;

    TliteDB db;
    db.onError = [](TliteDB*) {};
    if (!db.open(QStringLiteral(":memory:"), TliteOpen::normal))
        return 0;
    db.createtable(text);
    if (db.tables().size() != 1)
        return 0;
    const QString table = db.tables().first();
    const QStringList columns = db.columnNames(table);
    if (columns.isEmpty())
        return 0;
    db.ExecSQL(QStringLiteral("INSERT INTO ") + TsqlBase::quoteName(table) + QStringLiteral(" DEFAULT VALUES"));
    const int rows = rowCount(db, table);

    db.TableCreationStr(table, columns);

    QStringList reversed(columns.rbegin(), columns.rend());
    if (db.ReorderColumns(table, reversed)) {
        if (!sameColumns(db.columnNames(table), reversed) || rowCount(db, table) != rows)
            std::abort();   // reported success, lost a column or a row
    } else if (!sameColumns(db.columnNames(table), columns) || rowCount(db, table) != rows) {
        std::abort();       // a failed rebuild must leave the table as it was
    }

    const QStringList now = db.columnNames(table);
    if (now.size() > 1) {
        QStringList rest = now;
        rest.removeFirst();
        if (db.DeleteColumn(table, now.first()) && !sameColumns(db.columnNames(table), rest))
            std::abort();
    }
    const QStringList one{db.columnNames(table).value(0)};
    if (db.copyTable(table, QStringLiteral("copy"), QString(), &one)
        && !sameColumns(db.columnNames(QStringLiteral("copy")), one))
        std::abort();
    return 0;
}
