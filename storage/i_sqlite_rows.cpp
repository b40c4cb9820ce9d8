// The cursor's row-id list, cells addressed by position, and the operations on many rows at
// once: copying, swapping, importing, CSV export and incremental blob reads.
#include "i_sqlite.h"
#include "i_base.h"
#include "storagelog.h"
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

namespace {

// Compared with the type code Sqlite3_ColumnType reports for a cell, so getmem returns bytes only
// for a stored blob.
constexpr int liteBLOB = 4;

QString inBackticks(const QString& name)
{
    return TsqlBase::quoteName(name);
}

}   // namespace

namespace {

// A spreadsheet takes a cell that starts with "=", "+", "-" or "@" for a formula, which a value
// from outside could use to run commands (CSV injection). Such a text is written with the
// apostrophe a spreadsheet reads as "text follows"; a number (in C or the user's notation) is
// left alone.
bool readsAsFormula(const QString& value)
{
    if (value.isEmpty())
        return false;
    const QChar c = value.at(0);
    if (c != QLatin1Char('=') && c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char('@'))
        return false;
    // A leading sign on a number does not make it a formula: -12.5 parses in C notation, and with
    // a comma separator -1,5 is tried as -1.5. Texts such as =SUM(A1) or @x parse as neither and
    // are marked.
    bool number = false;
    QLocale::c().toDouble(value, &number);
    if (!number && os && os->decimalseparator != QLatin1Char('.')) {
        QString v = value;
        v.replace(os->decimalseparator, QLatin1Char('.'));
        QLocale::c().toDouble(v, &number);
    }
    return !number;
}

}   // namespace

// A formula-like text is always quoted and gets the apostrophe inside the quotes; otherwise
// quoting happens when asked or when the text holds the separator, a quote or a line break, with
// inner quotes doubled, so a"b becomes "a""b".
QString TsqlBase::csvField(const QString& value, bool quoted, QChar separator)
{
    if (readsAsFormula(value))
        return QStringLiteral("\"'") + QString(value).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    if (!quoted && !value.contains(separator) && !value.contains(QLatin1Char('"'))
        && !value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')))
        return value;
    QString v = value;
    v.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

// ---- row-id list ----

void TliteRead::refreshIDs(const QString& wherestr, const QString& orderstr)
{
    // Rebuilds the list from position to ROWID that every method taking a row number uses;
    // positions follow the given order, and frowcount becomes the list size. The query runs on the
    // cursor's statement, so an open read is ended.
    idList.clear();
    frowcount = 0;
    if (!db)
        return;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    if (stmt)
        finishRead();
    QString sql = QStringLiteral("SELECT ROWID FROM ") + tableSql();
    if (!wherestr.isEmpty())
        sql += QStringLiteral(" WHERE ") + wherestr;
    if (!orderstr.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderstr;
    stmt = db->start(sql);
    if (!stmt)
        return;
    while (db->getnext(stmt))
        idList.push_back(db->getint64(stmt, 0));
    db->finish(stmt);
    frowcount = static_cast<int>(idList.size());
}

void TliteRead::refreshIDs()
{
    refreshIDs(QString(), QString());
}

// An empty list is reloaded first, so on an empty table each call queries again. A position
// outside the list is logged and refused.
bool TliteRead::idAt(int row, qint64& id)
{
    if (idList.empty())
        refreshIDs();
    if (row < 0 || row >= static_cast<int>(idList.size())) {
        qCInfo(lcStorage).noquote() << "Row" << row << "is outside the" << idList.size() << "rows of" << fname;
        return false;
    }
    id = idList[static_cast<size_t>(row)];
    return true;
}

// Unlike idAt this does not reload an empty list; frow takes the position only when the row was
// found.
bool TliteRead::getRow(int row, bool withBlobs)
{
    if (row < 0 || row >= static_cast<int>(idList.size()))
        return false;
    clearvalues();
    if (!getRow(QStringLiteral("ROWID = ") + QString::number(idList[static_cast<size_t>(row)]), withBlobs))
        return false;
    frow = row;
    return true;
}

// Leaves the read open on that row so the column getters read from it; the caller ends it with
// finishRead or a further nextRow.
bool TliteRead::gotorow(int row)
{
    qint64 id = 0;
    if (!idAt(row, id))
        return false;
    if (!StartRead(QStringLiteral("ROWID = ") + QString::number(id)))
        return false;
    nextRow();
    return true;
}

// Selects the row with the largest ROWID and leaves the read open on it.
bool TliteRead::gotoLastRow()
{
    if (!StartRead(QStringLiteral("ROWID = (select max(ROWID) from ") + tableSql() + QLatin1Char(')')))
        return false;
    nextRow();
    return true;
}

bool TliteRead::gotoLastRow(const QString& wherestr)
{
    // The LIMIT rides in the order clause, since StartPartialRead appends that after ORDER BY;
    // this form does not rewrite LIKE ''.
    if (!StartRead(wherestr, QStringLiteral("ROWID DESC LIMIT 1")))
        return false;
    nextRow();
    return true;
}

// Gives -1 without a connection or statement and 0 when no row was stepped. copyRows and
// importtable read it before inserting, to tell the new rows apart.
qint64 TliteRead::getLastRowID()
{
    if (!db)
        return -1;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    sqlite3_stmt* st = db->start(QStringLiteral("SELECT max(ROWID) from ") + tableSql());
    if (!st)
        return -1;
    db->setState(2);
    const qint64 r = db->getnext(st) ? db->getint64(st, 0) : 0;
    db->finish(st);
    db->setState(0);
    return r;
}

qint64 TliteRead::getRowID(const QString& wherestr)
{
    return db ? db->getRowID(fname, wherestr) : -1;
}

// Checks the column and turns the row position into a ROWID; callers rely on a true result to use
// db without checking it again.
bool TliteRead::cellAt(int col, int row, qint64& id)
{
    return db && col >= 0 && col < columnCount() && idAt(row, id);
}

// Runs on the cursor's statement, ending any open read; db is not checked here, so it is only
// called after cellAt.
bool TliteRead::startCell(int col, qint64 id)
{
    if (stmt)
        finishRead();
    stmt = db->start(cellSql(col, id));
    return stmt != nullptr;
}

// For example column name at ROWID 7 with withrowid set selects the ROWID and then the quoted name
// WHERE ROWID = 7, which puts the value at position 1.
QString TliteRead::cellSql(int col, qint64 id) const
{
    return (fwithrowid ? QStringLiteral("SELECT ROWID,") : QStringLiteral("SELECT "))
        + inBackticks(fcols[static_cast<size_t>(col)].first) + QStringLiteral(" FROM ") + tableSql()
        + QStringLiteral(" WHERE ROWID = ") + QString::number(id);
}

// Returns a pointer into the statement's own memory for that cell, usable only while the read
// stays on that row; an empty or NULL value gives nullptr, and the read is left open.
const void* TliteRead::gotocolrow(int col, int row)
{
    qint64 id = 0;
    if (!cellAt(col, row, id))
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    if (!startCell(col, id))
        return nullptr;
    db->setState(2);
    if (!nextRow())
        return nullptr;
    // The size first: asking for it after the pointer could convert the value and move it.
    int at = fwithrowid ? 1 : 0;
    if (sqlBase->Sqlite3_ColumnBytes(stmt, at) <= 0)
        return nullptr;
    return sqlBase->Sqlite3_ColumnBlob(stmt, at);
}

QString TliteRead::sqlValue(int col, const QString& value)
{
    // Text columns take a literal; others take a number as it stands, anything else as a
    // literal too, so that a value never becomes part of the statement.
    int g = TsqlBase::genericType(fcols[static_cast<size_t>(col)].second->ftType);
    // For example an integer column with 12 gives 12, and with 12 OR 1 gives a quoted literal.
    if (g != 1 && liteDetail::isNumberLiteral(value))
        return value;
    return TsqlBase::q(value);
}

// Counts, without loading them, the rows whose idcol holds one of the values; for an unknown
// column every value is quoted.
int TliteRead::getRows(const QString& idcol, const QStringList& values)
{
    int c = IndexOf(idcol);
    QStringList items;
    for (const QString& v : values)
        items << (c >= 0 ? sqlValue(c, v) : TsqlBase::q(v));
    return GetRowCount(inBackticks(idcol) + QStringLiteral(" IN (") + items.join(QLatin1Char(',')) + QLatin1Char(')'));
}

// ---- cells ----

QString TliteRead::getstr(int col, int row)
{
    // Uses its own statement, not the cursor's, so a read in progress stays where it is; the text
    // comes from getAsStr for the column's ftType.
    qint64 id = 0;
    if (!cellAt(col, row, id))
        return QString();
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    sqlite3_stmt* st = db->start(cellSql(col, id));
    if (!st)
        return QString();
    QString r;
    if (db->getnext(st))
        r = db->getAsStr(st, fcols[static_cast<size_t>(col)].second->ftType, fwithrowid ? 1 : 0);
    db->finish(st);
    return r;
}

// Writes one cell by row position inside a TownTrans, with the value passed through sqlValue.
void TliteRead::setstr(int col, int row, const QString& value)
{
    qint64 id = 0;
    if (!cellAt(col, row, id))
        return;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    liteDetail::TownTrans trans(db);
    db->ExecSQL(QStringLiteral("UPDATE ") + tableSql() + QStringLiteral(" SET ")
                + inBackticks(fcols[static_cast<size_t>(col)].first) + QStringLiteral(" = ") + sqlValue(col, value)
                + QStringLiteral(" WHERE ROWID = ") + QString::number(id));
}

bool TliteRead::getNull(int col, int row)
{
    qint64 id = 0;
    if (!cellAt(col, row, id))
        return false;
    return db->isColumnNull(fname, fcols[static_cast<size_t>(col)].first, QStringLiteral("ROWID = ") + QString::number(id));
}

// Only sets NULL; value false does nothing, so this cannot bring a value back.
void TliteRead::setNull(int col, int row, bool value)
{
    qint64 id = 0;
    if (!value || !cellAt(col, row, id))
        return;
    db->setColumnNull(fname, fcols[static_cast<size_t>(col)].first, QStringLiteral("ROWID = ") + QString::number(id));
}

// Unlike getstr this runs on the cursor's statement and ends any open read. The bytes go into the
// cursor's fmem, overwritten by the next call, and only a value stored as a blob is returned.
QByteArray* TliteRead::getmem(int col, int row)
{
    qint64 id = 0;
    if (!cellAt(col, row, id))
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    if (!startCell(col, id))
        return nullptr;
    int at = fwithrowid ? 1 : 0;
    QByteArray* r = nullptr;
    if (db->getnext(stmt) && sqlBase->Sqlite3_ColumnType(stmt, at) == liteBLOB && db->getBlob(stmt, at, fmem))
        r = &fmem;
    db->finish(stmt);
    return r;
}

// The bytes are bound to the placeholder rather than written into the statement text.
void TliteRead::setmem(int col, int row, const QByteArray* value)
{
    qint64 id = 0;
    if (!cellAt(col, row, id))
        return;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    liteDetail::TownTrans trans(db);
    db->ExecSQL(QStringLiteral("UPDATE ") + tableSql() + QStringLiteral(" SET ")
                    + inBackticks(fcols[static_cast<size_t>(col)].first) + QStringLiteral(" = ?")
                    + QStringLiteral(" WHERE ROWID = ") + QString::number(id),
                memArray{value});
}

void TliteRead::SetItem(const QString& colname, int ftType, int row, const QString& value)
{
    // Adds the column when the name is new, then writes the value by row position; a column that
    // could not be added gets nothing written.
    int c = FindOrAddCol(colname, ftType);
    if (c >= 0)
        setstr(c, row, value);
}

void TliteRead::SetItem(const QString& colname, int ftType, int row, int value)
{
    SetItem(colname, ftType, row, QString::number(value));
}

void TliteRead::SetItem(const QString& colname, int ftType, int row, double value)
{
    // A point is passed as separator so the stored text does not follow the user's locale.
    SetItem(colname, ftType, row, Tos::DoubleToStr(value, 6, QLatin1Char('.')));
}

void TliteRead::SetItem(const QString& colname, int ftType, int row, const QByteArray* value)
{
    int c = FindOrAddCol(colname, ftType);
    if (c >= 0)
        setmem(c, row, value);
}

// A negative col reads the ROWID, treated as group 3. Values are joined with carriage returns, so
// a and b give a, CR, b; a col past the last column gives empty text, and an open read is ended.
QString TliteRead::getColumnValues(int col, const QString& wherestr)
{
    if (!db || col >= columnCount())
        return QString();
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    if (stmt)
        finishRead();
    QString name = col < 0 ? QStringLiteral("ROWID") : fcols[static_cast<size_t>(col)].first;
    int ftType = col < 0 ? 3 : fcols[static_cast<size_t>(col)].second->ftType;
    QString sql = QStringLiteral("SELECT ") + inBackticks(name) + QStringLiteral(" FROM ") + tableSql();
    if (!wherestr.isEmpty())
        sql += QStringLiteral(" WHERE ") + wherestr;
    stmt = db->start(sql);
    if (!stmt)
        return QString();
    QStringList values;
    while (db->getnext(stmt))
        values << db->getAsStr(stmt, ftType, 0);
    db->finish(stmt);
    return values.join(QLatin1Char('\r'));
}

QString TliteRead::getColumnValues(int col)
{
    return getColumnValues(col, QString());
}

// Sets the column in every row the standing where lines match, or in all rows when there are none.
void TliteRead::setcolumnValues(int col, const QString& value)
{
    if (!db || col < 0 || col >= columnCount())
        return;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    QString sql = QStringLiteral("UPDATE ") + tableSql() + QStringLiteral(" SET ")
        + inBackticks(fcols[static_cast<size_t>(col)].first) + QStringLiteral(" = ") + sqlValue(col, value);
    QString standing = wherestr();
    if (!standing.isEmpty())
        sql += QStringLiteral(" WHERE ") + standing;
    liteDetail::TownTrans trans(db);
    db->ExecSQL(sql);
}

// ---- deleting by position ----

void TliteRead::Delete(int row)
{
    // Deletes by position in the id list, which Delete then reloads for the whole table.
    if (row < 0 || row >= static_cast<int>(idList.size()))
        return;
    Delete(QStringLiteral("rowid = ") + QString::number(idList[static_cast<size_t>(row)]));
}

void TliteRead::Delete(const TiList& rows)
{
    // Every position is checked before anything is deleted, so one bad position deletes nothing;
    // positions 0 and 2 over ids 5, 9 and 12 give rowid in (5,12) as one statement.
    if (rows.empty())
        return;
    QStringList ids;
    for (int row : rows) {
        if (row < 0 || row >= static_cast<int>(idList.size())) {
            qCInfo(lcStorage).noquote() << "Nothing deleted from" << fname << ": row" << row << "is outside the list";
            return;
        }
        ids << QString::number(idList[static_cast<size_t>(row)]);
    }
    Delete(QStringLiteral("rowid in (") + ids.join(QLatin1Char(',')) + QLatin1Char(')'));
}

// ---- bulk ----

QString TliteRead::copyColumnList() const
{
    // Columns marked primary are left out, so the copies get new ROWIDs instead of clashing with
    // the rows they copy.
    QStringList names;
    for (const auto& c : fcols)
        if (!c.second->primary)
            names << inBackticks(c.first);
    return names.join(QStringLiteral(", "));
}

void TliteRead::copyRows(const QString& wherestr, const QString& changestr)
{
    if (!db)
        return;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    QString list = copyColumnList();
    // m is read before the insert, so changestr touches only rows above it, the copies: with a
    // largest ROWID of 10 and three rows copied, the UPDATE covers the rows above 10.
    const qint64 m = getLastRowID();
    liteDetail::TownTrans trans(db);
    db->RawExecSQL(QStringLiteral("INSERT INTO ") + tableSql() + QStringLiteral(" (") + list + QStringLiteral(") SELECT ")
                   + list + QStringLiteral(" FROM ") + tableSql() + QStringLiteral(" WHERE ") + wherestr);
    if (!changestr.isEmpty())
        db->RawExecSQL(QStringLiteral("UPDATE ") + tableSql() + QStringLiteral(" SET ") + changestr
                       + QStringLiteral(" WHERE ROWID > ") + QString::number(m));
}

bool TliteRead::swapRows(qint64 rowidA, qint64 rowidB)
{
    // Uses a spare row: A is copied into a new row C, B's values are written over A, C's over B,
    // then C is deleted. Swapping 3 and 8 with the copy at 21 leaves 3 with 8's values and 8 with
    // 3's. Equal ids give false without any change.
    if (!db || rowidA == rowidB)
        return false;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    const QString a = QString::number(rowidA), b = QString::number(rowidB);
    // Both rows must be there: a copy of a missing row would make the newest row stand in
    // for it, and that row would be deleted at the end.
    if (!db->exists(fname, QStringLiteral("ROWID = ") + a) || !db->exists(fname, QStringLiteral("ROWID = ") + b)) {
        qCInfo(lcStorage).noquote() << "Rows" << a << "and" << b << "of" << fname << "not swapped: one is missing";
        return false;
    }
    QString list = copyColumnList();
    if (list.isEmpty())
        return false;
    // Whole rows are moved in SQL, so that NULLs, empty texts and blobs change places exactly.
    auto copyInto = [&](const QString& target, const QString& source) {
        return db->ExecSQL(QStringLiteral("UPDATE ") + tableSql() + QStringLiteral(" SET (") + list + QStringLiteral(") = (SELECT ")
                           + list + QStringLiteral(" FROM ") + tableSql() + QStringLiteral(" WHERE ROWID = ") + source
                           + QStringLiteral(") WHERE ROWID = ") + target);
    };
    // Joins a transaction the caller holds; then a failure is left for the caller to undo.
    bool own = !db->inTransaction();
    if (own && !db->beginUpdate())
        return false;
    bool ok = db->ExecSQL(QStringLiteral("INSERT INTO ") + tableSql() + QStringLiteral(" (") + list
                          + QStringLiteral(") SELECT ") + list + QStringLiteral(" FROM ") + tableSql()
                          + QStringLiteral(" WHERE ROWID = ") + a);
    // the copy's id as this connection's insert made it
    const qint64 c = ok ? sqlBase->SQLite3_LastInsertRowID(db->db()) : 0;
    ok = ok && c > 0;
    const QString cs = QString::number(c);
    ok = ok && copyInto(a, b) && copyInto(b, cs)
        && db->ExecSQL(QStringLiteral("DELETE FROM ") + tableSql() + QStringLiteral(" WHERE ROWID = ") + cs);
    // Half a swap would leave one row's contents in both rows: it is rolled back.
    if (!ok)
        qCInfo(lcStorage).noquote() << "Rows" << a << "and" << b << "of" << fname << "not swapped: a statement failed";
    return db->finishOwn(own, ok);
}

void TliteRead::importtable(const QString& database, const QString& tablename, const QString& wherestr,
                            const QString& changestr)
{
    // Attaches the file under the schema name newdb for the import and detaches afterwards,
    // whether or not the attach succeeded.
    if (!db)
        return;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    // Attaching a file that is not there would create an empty one.
    if (!QFileInfo(database).isFile()) {
        db->reportText(QStringLiteral("unable to open database file: ") + database,
                       QStringLiteral("ATTACH DATABASE ") + TsqlBase::q(database) + QStringLiteral(" AS newdb"));
        return;
    }
    bool attached = db->attach(database);
    if (attached)
        importtable(liteDetail::qualified(QStringLiteral("newdb"), tablename), wherestr, changestr);
    db->detach();
}

void TliteRead::importtable(const QString& tablename, const QString& wherestr, const QString& changestr)
{
    // Each source column is found or added in this table by name, and a column named qv_rowid is
    // skipped. m is read first, so changestr touches only the imported rows; the condition applies
    // to the source table.
    if (!db)
        return;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    const qint64 m = getLastRowID();
    QString schema, table;
    bool qualified = liteDetail::splitQualified(tablename, schema, table);
    QString source = qualified ? db->tableRef(tablename) : inBackticks(tablename);
    QStringList targets, sources;
    {
        // src lives only in this block, so its column objects are freed before the insert runs.
        TliteRead src(db, tablename);
        for (int i = 0; i < src.columnCount(); ++i) {
            const QString name = src.fcols[static_cast<size_t>(i)].first;
            const int ftType = src.fcols[static_cast<size_t>(i)].second->ftType;
            if (name == QLatin1String("qv_rowid"))
                continue;
            int t = FindOrAddCol(name, ftType);
            if (t < 0)
                continue;
            QString target = name;
            if (fcols[static_cast<size_t>(t)].second->ftType != ftType) {
                // The name is taken by a column of another type: the values go to a numbered sibling.
                for (int n = 1;; ++n) {
                    // The first free name is taken: for a column size, size (1), then size (2) and
                    // so on, even when an existing sibling already has the right type.
                    target = name + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
                    if (IndexOf(target) < 0)
                        break;
                }
                if (FindOrAddCol(target, ftType) < 0)
                    continue;
            }
            targets << inBackticks(target);
            sources << inBackticks(name);
        }
    }
    if (sources.isEmpty()) {
        qCInfo(lcStorage).noquote() << "Nothing imported into" << fname << ": no columns in" << tablename;
        return;
    }
    QString sql = QStringLiteral("INSERT INTO ") + tableSql() + QStringLiteral(" (") + targets.join(QStringLiteral(", "))
        + QStringLiteral(") SELECT ") + sources.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + source;
    if (!wherestr.isEmpty())
        sql += QStringLiteral(" WHERE ") + wherestr;
    liteDetail::TownTrans trans(db);
    db->RawExecSQL(sql);
    if (!changestr.isEmpty())
        db->RawExecSQL(QStringLiteral("UPDATE ") + tableSql() + QStringLiteral(" SET ") + changestr
                       + QStringLiteral(" WHERE ROWID > ") + QString::number(m));
}

bool TliteRead::SaveAsCSV(const QString& filename, const QString& wherestr, const QStringList* columnsWanted)
{
    // Group 15 columns and, when a list is given, columns not in it are left out. Header names are
    // always quoted, group 1 text always, other values only when csvField needs to; each value
    // comes from s(), so doubles use the column's places and the user's separator. Lines end in CR
    // LF, and the whole text is built in memory and written as UTF-8.
    if (!db)
        return false;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    std::vector<int> cols;
    QStringList header;
    for (int i = 0; i < columnCount(); ++i) {
        const auto& c = fcols[static_cast<size_t>(i)];
        if (TsqlBase::genericType(c.second->ftType) == 15 || (columnsWanted && !columnsWanted->contains(c.first)))
            continue;
        cols.push_back(i);
        header << TsqlBase::csvField(c.first, true);
    }
    QString text = header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    // The one-argument StartRead also applies the standing where lines, and the read ends by
    // itself when nextRow gives false.
    if (StartRead(wherestr)) {
        while (nextRow()) {
            QStringList fields;
            for (int i : cols) {
                TLiteColumn* col = getItem(i);
                fields << TsqlBase::csvField(col->s(), TsqlBase::genericType(col->ftType) == 1);
            }
            text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
        }
    }
    // Written beside the old file and renamed over it: a failed write keeps the old one.
    QSaveFile f(filename);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        qCWarning(lcStorage).noquote() << "Could not write" << filename << ":" << f.errorString();
        return false;
    }
    return true;
}

bool TliteRead::SaveAsCSV(const QString& filename, const QString& wherestr)
{
    return SaveAsCSV(filename, wherestr, nullptr);
}

// ---- incremental blob access ----

sqlite3_blob* TliteRead::BlobPtr(const QString& colname, qint64 rowid)
{
    // Opens a handle on one blob cell with flags 0, which SQLite opens read-only, and only in the
    // main schema; the caller passes it to CloseBlobPtr. A failed open closes any handle SQLite
    // still returned.
    if (!db || !db->ok())
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    sqlite3_blob* blob = nullptr;
    if (sqlBase->SQLite3_blob_open(db->db(), "main", fname.toUtf8().constData(), colname.toUtf8().constData(),
                                   static_cast<long long>(rowid), 0, &blob)
        != sqlOK) {
        if (blob)
            sqlBase->SQLite3_blob_close(blob);
        return nullptr;
    }
    return blob;
}

int TliteRead::BlobSize(sqlite3_blob* blobPtr)
{
    // Gives 0 for no handle or when the library is not loaded.
    return blobPtr && sqlBase && sqlBase->loaded() ? sqlBase->SQLite3_blob_bytes(blobPtr) : 0;
}

void TliteRead::CloseBlobPtr(sqlite3_blob*& blobPtr)
{
    // The caller's pointer is cleared as well, so a second call does nothing.
    if (blobPtr && sqlBase && sqlBase->loaded())
        sqlBase->SQLite3_blob_close(blobPtr);
    blobPtr = nullptr;
}
