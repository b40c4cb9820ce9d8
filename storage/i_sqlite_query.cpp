// One-value queries and updates of a connection, each given a table, a column and a condition.
#include "i_sqlite.h"
#include "i_base.h"
#include <cstring>

namespace {

// Values from this size on are read through a mapping of the file (some pages' worth: smaller
// ones cost fewer calls than the mapping itself), which reaches this far into the file.
constexpr qint64 kMappedBlob = 256 * 1024;
constexpr qint64 kBlobMapping = qint64(1) << 30;

// The type codes compared with what Sqlite3_ColumnType reports in getFunction; a value of any
// other type, such as NULL, leaves that method's result at 0.
constexpr int liteINTEGER = 1;
constexpr int liteFLOAT = 2;
constexpr int liteTEXT = 3;

// An empty condition gives no WHERE at all, so the statement covers every row of the table; the
// aggregates, list readers, row counts and Delete build their conditions this way.
QString whereClause(const QString& wherestr)
{
    return wherestr.isEmpty() ? QString() : QStringLiteral(" WHERE ") + wherestr;
}

// The condition as given, even an empty one (which then fails as SQL).
QString whereAlways(const QString& wherestr)
{
    return QStringLiteral(" WHERE ") + wherestr;
}

// "SELECT what FROM from" followed by the where part as given.
QString selectSql(const QString& what, const QString& from, const QString& where)
{
    return QStringLiteral("SELECT ") + what + QStringLiteral(" FROM ") + from + where;
}

// For func "max" and column price this gives max( followed by the quoted column name and ), ready
// to stand as the one selected expression.
QString aggregate(const char* func, const QString& column)
{
    return QLatin1String(func) + QLatin1Char('(') + TsqlBase::quoteName(column) + QLatin1Char(')');
}

// Runs one SELECT and reads its first row with read; none when it fails or has no row.
template <class T, class Read>
T firstRow(TliteDB* db, const QString& sql, T none, Read read)
{
    // The mutex is recursive, so a caller already holding it, as setColumnValue does when it calls
    // exists, can come in again on the same thread.
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    sqlite3_stmt* st = db->start(sql);
    if (!st)
        return none;
    // When getnext gives no row, whether the result is empty or the step failed, read is never
    // called and none is returned; the statement is finished in both cases.
    T r = db->getnext(st) ? read(st) : none;
    db->finish(st);
    return r;
}

// -1 stands both for no row and for a statement that could not start, so a stored -1 reads the
// same as either.
int firstInt(TliteDB* db, const QString& sql)
{
    return firstRow(db, sql, -1, [db](sqlite3_stmt* st) { return db->getint(st, 0); });
}

double firstDouble(TliteDB* db, const QString& sql)
{
    return firstRow(db, sql, -1.0, [db](sqlite3_stmt* st) { return db->getdouble(st, 0); });
}

QString firstStr(TliteDB* db, const QString& sql)
{
    return firstRow(db, sql, QString(), [db](sqlite3_stmt* st) { return db->getstr(st, 0); });
}

// The first result column was declared as a blob.
bool declaredBlob(sqlite3_stmt* st)
{
    // The declared type of the result column is asked, not the stored value's type, so the answer
    // is the same for every row and even when no row came back; the match ignores case, so "blob"
    // and "LONGBLOB" both count.
    const void* p = sqlBase->Sqlite3_ColumnDeclType16(st, 0);
    return p && QString::fromUtf16(static_cast<const char16_t*>(p)).toUpper().contains(QLatin1String("BLOB"));
}

}   // namespace

// A name that splitQualified divides is quoted part by part and joined with a dot; any other name
// is quoted whole.
QString TliteDB::tableRef(const QString& name) const
{
    QString schema, table;
    if (liteDetail::splitQualified(name, schema, table))
        return TsqlBase::quoteName(schema) + QLatin1Char('.') + TsqlBase::quoteName(table);
    return TsqlBase::quoteName(name);
}

int TliteDB::getMaxI(const QString& table, const QString& column, const QString& wherestr)
{
    return firstInt(this, selectSql(aggregate("max", column), tableRef(table), whereClause(wherestr)));
}

int TliteDB::getMaxI(const QString& table, const QString& column)
{
    return getMaxI(table, column, QString());
}

int TliteDB::getMinI(const QString& table, const QString& column, const QString& wherestr)
{
    return firstInt(this, selectSql(aggregate("min", column), tableRef(table), whereClause(wherestr)));
}

double TliteDB::getMaxD(const QString& table, const QString& column, const QString& wherestr)
{
    return firstDouble(this, selectSql(aggregate("max", column), tableRef(table), whereClause(wherestr)));
}

double TliteDB::getMaxD(const QString& table, const QString& column)
{
    return getMaxD(table, column, QString());
}

double TliteDB::getMinD(const QString& table, const QString& column, const QString& wherestr)
{
    return firstDouble(this, selectSql(aggregate("min", column), tableRef(table), whereClause(wherestr)));
}

// The condition goes through whereAlways, so an empty wherestr makes the SQL fail and -1 comes
// back; with several matching rows the first one stepped to wins.
int TliteDB::getI(const QString& table, const QString& column, const QString& wherestr)
{
    return firstInt(this, selectSql(TsqlBase::quoteName(column), tableRef(table), whereAlways(wherestr)));
}

double TliteDB::getD(const QString& table, const QString& column, const QString& wherestr)
{
    return firstDouble(this, selectSql(TsqlBase::quoteName(column), tableRef(table), whereAlways(wherestr)));
}

QString TliteDB::getS(const QString& table, const QString& column, const QString& wherestr)
{
    return firstStr(this, selectSql(TsqlBase::quoteName(column), tableRef(table), whereAlways(wherestr)));
}

// A text or number column gives its value, or an empty string when no row matches. A column
// declared as blob gives its size in bytes as text instead: no row gives "0", and a 2048-byte
// value gives "2048" unless os recognises its kind.
QString TliteDB::getColumnValue(const QString& table, const QString& colName, const QString& wherestr)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    sqlite3_stmt* st = start(selectSql(TsqlBase::quoteName(colName), tableRef(table), whereAlways(wherestr)));
    if (!st)
        return QString();
    QString r;
    bool row = getnext(st);
    if (ColumnCount(st) > 0) {
        if (!declaredBlob(st)) {
            r = row ? getstr(st, 0) : QString();
        } else {
            QByteArray blob;
            if (row)
                getBlob(st, 0, blob);
            r = QString::number(blob.size());
            // Values of 10 bytes or fewer, or a null os, keep the size as the answer.
            if (blob.size() > 10 && os) {
                // A recognised kind shows as its file type.
                QString name;
                int kind = os->blobFormat(blob.constData(), blob.size(), name);
                // The name blobFormat fills in is preferred; when it stays empty the extension for
                // the returned kind is used.
                r = name.isEmpty() ? os->getEXT(kind) : name;
            }
        }
    }
    finish(st);
    return r;
}

void TliteDB::getColumnValues(const QString& table, const QString& colName, const QString& wherestr,
                              QStringList& list)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    list.clear();
    sqlite3_stmt* st = start(selectSql(TsqlBase::quoteName(colName), tableRef(table), whereClause(wherestr)));
    if (!st)
        return;
    // The declared type is settled on the first row and reused for the rest, since it belongs to
    // the column, not the row; an empty result leaves list empty.
    bool settled = false, isBlob = false, hasColumn = false;
    while (getnext(st)) {
        if (!settled) {
            settled = true;
            hasColumn = ColumnCount(st) > 0;
            isBlob = hasColumn && declaredBlob(st);
        }
        if (!hasColumn)
            continue;
        if (isBlob) {
            QByteArray blob;
            // getBlob's result is not checked: the listed size is that of whatever blob holds
            // after the call.
            getBlob(st, 0, blob);
            list << QString::number(blob.size());
        } else {
            list << getstr(st, 0);
        }
    }
    finish(st);
}

// ROWID is read through getColumnValue as text: "17" gives 17, an empty answer (no row, or a
// failed statement) gives -1, and text that is no number gives 0.
qint64 TliteDB::getRowID(const QString& table, const QString& wherestr)
{
    QString s = getColumnValue(table, QStringLiteral("ROWID"), wherestr);
    if (s.isEmpty())
        return -1;
    bool ok = false;
    const qint64 id = s.toLongLong(&ok);
    return ok ? id : 0;
}

void TliteDB::getRowIDs(const QString& table, const QString& wherestr, TrowIDs& list)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    list.clear();
    // Every matching rowid is collected, in the order the rows are stepped; a failed statement
    // leaves list empty.
    sqlite3_stmt* st = start(QStringLiteral("SELECT ROWID FROM ") + tableRef(table) + whereClause(wherestr));
    if (!st)
        return;
    while (getnext(st))
        list.push_back(getint64(st, 0));
    finish(st);
}

int TliteDB::GetRowCount(const QString& table, const QString& wherestr)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    QString schema, name;
    // An unqualified name is first checked with tableExists, so a missing table gives 0 without a
    // failing statement; a qualified name goes straight to the query, whose failure also gives 0.
    if (!liteDetail::splitQualified(table, schema, name) && !tableExists(table))
        return 0;
    sqlite3_stmt* st = start(QStringLiteral("SELECT ROWID FROM ") + tableRef(table) + whereClause(wherestr));
    if (!st)
        return 0;
    int n = 0;
    // Rows are counted by stepping through each one rather than with count(*).
    while (getnext(st))
        ++n;
    finish(st);
    return n;
}

bool TliteDB::exists(const QString& table, const QString& wherestr)
{
    // True as soon as one row matches; a statement that fails, such as one with an empty wherestr,
    // gives false.
    return firstRow(this, selectSql(QStringLiteral("ROWID"), tableRef(table), whereAlways(wherestr)), false,
                    [](sqlite3_stmt*) { return true; });
}

bool TliteDB::isColumnNull(const QString& table, const QString& colname, const QString& wherestr)
{
    // True when no row matches, when the statement fails, or when the value's text is empty, so an
    // empty string counts as null here just as NULL does.
    return firstRow(this, selectSql(TsqlBase::quoteName(colname), tableRef(table), whereAlways(wherestr)), true,
                    [this](sqlite3_stmt* st) {
                        if (ColumnCount(st) <= 0)
                            return true;
                        // The text form is fetched first so that ColumnBytes16 measures the UTF-16
                        // form of the value.
                        sqlBase->Sqlite3_ColumnText16(st, 0);
                        return sqlBase->Sqlite3_ColumnBytes16(st, 0) == 0;
                    });
}

double TliteDB::getFunction(const QString& func, const QString& table, const QString& colname,
                            const QString& wherestr)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    // func is inserted unquoted, as in "total" or "avg", while the column is quoted; an empty
    // wherestr covers all rows.
    sqlite3_stmt* st = start(QStringLiteral("SELECT ") + func + QLatin1Char('(') + TsqlBase::quoteName(colname)
                             + QStringLiteral(") from ") + tableRef(table) + whereClause(wherestr));
    if (!st)
        return 0;
    // fstate is 2 only while the result row is read and set back to 0 once the statement is
    // finished; a statement that fails to start returns before it is touched.
    fstate = 2;
    double r = 0;
    if (getnext(st)) {
        switch (sqlBase->Sqlite3_ColumnType(st, 0)) {
        case liteINTEGER:
            r = static_cast<double>(sqlBase->Sqlite3_ColumnInt64(st, 0));
            break;
        case liteFLOAT:
            r = sqlBase->Sqlite3_ColumnDouble(st, 0);
            break;
        case liteTEXT: {
            double d = 0;
            // Text that textToDouble cannot read leaves the result at 0.
            if (liteDetail::textToDouble(getstr(st, 0), d))
                r = d;
            break;
        }
        default:
            break;
        }
    }
    finish(st);
    fstate = 0;
    return r;
}

double TliteDB::getTotal(const QString& table, const QString& colname, const QString& wherestr)
{
    // SQLite's total gives a float, and 0.0 when no row matches, so the result is 0 both for an
    // empty set and for a failed statement.
    return getFunction(QStringLiteral("total"), table, colname, wherestr);
}

void TliteDB::UniqueValuesList(const QString& table, const QString& colname, const QString& wherestr,
                               QStringList& list)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    list.clear();
    // DISTINCT in SQL keeps "Oak" and "oak" apart; the case-insensitive contains below keeps only
    // the first of them stepped to, and the list is then sorted without regard to case.
    sqlite3_stmt* st = start(QStringLiteral("SELECT DISTINCT ") + TsqlBase::quoteName(colname)
                             + QStringLiteral(" FROM ") + tableRef(table) + whereClause(wherestr));
    if (!st)
        return;
    while (getnext(st)) {
        QString v = getstr(st, 0);
        if (!list.contains(v, Qt::CaseInsensitive))
            list << v;
    }
    finish(st);
    list.sort(Qt::CaseInsensitive);
}

QString TliteDB::uniqueName(const QString& table, const QString& colname, const QString& basename)
{
    QString c = TsqlBase::quoteName(colname) + QStringLiteral(" = ");
    // The base name is taken when free; otherwise "name (1)", "name (2)" and so on are tried in
    // turn, so with "Map" and "Map (1)" taken the answer is "Map (2)". The loop ends only on a
    // name exists reports as absent.
    if (!exists(table, c + TsqlBase::q(basename)))
        return basename;
    for (int n = 1;; ++n) {
        QString candidate = basename + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        if (!exists(table, c + TsqlBase::q(candidate)))
            return candidate;
    }
}

QString TliteDB::uniqueName(const QString& table, const QString& colname, const QString& wherestr,
                            const QString& basename)
{
    QStringList values;
    // Only values in rows matching wherestr are compared here, unlike the overload above, which
    // looks at the whole column.
    UniqueValuesList(table, colname, wherestr, values);
    return Tos::UniqueName(values, basename);
}

bool TliteDB::getColumnBlob(const QString& table, const QString& colName, const QString& wherestr, QByteArray& mem)
{
    // Only a column declared as blob is read: a blob stored in a column declared otherwise gives
    // false, as does no matching row.
    return firstRow(this, selectSql(TsqlBase::quoteName(colName), tableRef(table), whereAlways(wherestr)), false,
                    [this, &mem](sqlite3_stmt* st) { return ColumnCount(st) > 0 && declaredBlob(st) && getBlob(st, 0, mem); });
}

bool TliteDB::getColumnBlob(const QString& table, const QString& colName, QByteArray& mem, const QString& wherestr)
{
    // The same read with the last two arguments in the other order.
    return getColumnBlob(table, colName, wherestr, mem);
}

bool TliteDB::readColumnBlob(const QString& table, const QString& colName, const QString& wherestr,
                             const std::function<bool(qint64 size, const TblobReadAt& read)>& use)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    const auto whole = [&]() {
        QByteArray mem;
        if (!getColumnBlob(table, colName, wherestr, mem))
            return false;
        return use(mem.size(), [&mem](qint64 at, qint64 n, uchar* into) {
            // The range test avoids adding at and n, which could overflow: with 100 bytes, at 90
            // and n 10 pass, n 11 fails.
            if (at < 0 || n < 0 || at > mem.size() || n > mem.size() - at)
                return false;
            std::memcpy(into, mem.constData() + at, size_t(n));
            return true;
        });
    };
    if (!ok())
        return false;
    // The statement getColumnBlob runs, prepared only for its declared type.
    const QString col = TsqlBase::quoteName(colName);
    sqlite3_stmt* st = start(selectSql(col, tableRef(table), whereAlways(wherestr)));
    if (!st)
        return false;
    const bool declared = ColumnCount(st) > 0 && declaredBlob(st);
    finish(st);
    if (!declared)
        return false;
    // typeof() is answered from the row's header: the value's own pages are not read here.
    qint64 rowid = 0;
    bool isBlob = false;
    // No matching row gives false here; typeof answers in lower case, so "blob" is compared as
    // SQLite writes it.
    if (!firstRow(this, selectSql(QStringLiteral("ROWID, typeof(") + col + QLatin1Char(')'), tableRef(table), whereAlways(wherestr)),
                  false, [&](sqlite3_stmt* row) {
                      rowid = sqlBase->Sqlite3_ColumnInt64(row, 0);
                      isBlob = getstr(row, 1) == QLatin1String("blob");
                      return true;
                  }))
        return false;
    QString schema, name;
    // When no schema is split off, the table is looked for in main; for a value that is not a blob
    // these names go unused, since whole() reads it.
    if (!isBlob || !liteDetail::splitQualified(table, schema, name)) {
        schema = QStringLiteral("main");
        name = table;
    }
    sqlite3_blob* blob = nullptr;
    // The last flag 0 opens the handle read-only; opening fails for rows SQLite cannot reach by
    // rowid, and then whole() reads the value.
    if (!isBlob || sqlBase->SQLite3_blob_open(fDB, schema.toUtf8().constData(), name.toUtf8().constData(),
                                              colName.toUtf8().constData(), rowid, 0, &blob) != sqlOK) {
        // A handle left set by a failed open is closed before falling back.
        if (blob)
            sqlBase->SQLite3_blob_close(blob);
        return whole();   // text, a table without ROWID, a view: read as getColumnBlob reads
    }
    const qint64 size = sqlBase->SQLite3_blob_bytes(blob);
    // A large value's pages are read through a mapping of the file for this read only: one
    // system call for each of its pages would cost more than their copying, and the mapped pages
    // are not held after it. A mapping the connection already has is kept as it is.
    const bool mapped = size >= kMappedBlob && getstr(QStringLiteral("PRAGMA mmap_size")) == QLatin1String("0");
    if (mapped)
        RawExecSQL(QStringLiteral("PRAGMA mmap_size = ") + QString::number(kBlobMapping));
    // The handle is closed and the mapping given up however the reader leaves (it may throw on
    // running out of memory).
    struct Done {
        TliteDB* db;
        sqlite3_blob* blob;
        bool mapped;
        // Runs when done leaves scope, after use returns or throws, so the handle is always closed
        // and mmap_size set back to 0 when this read changed it.
        ~Done()
        {
            sqlBase->SQLite3_blob_close(blob);
            if (mapped)
                db->RawExecSQL(QStringLiteral("PRAGMA mmap_size = 0"));
        }
    } done{this, blob, mapped};
    // A stored empty blob returns false without use being called.
    return size > 0 && use(size, [this, blob, size](qint64 at, qint64 n, uchar* into) {
        if (at < 0 || n < 0 || at > size || n > size - at)
            return false;
        // SQLite3_blob_read takes the length and offset as int; a zero-length read succeeds
        // without a call.
        return n == 0 || sqlBase->SQLite3_blob_read(blob, into, int(n), int(at)) == sqlOK;
    });
}

bool TliteDB::getColumnXY(const QString& table, const QString& colName, const QString& wherestr, TpolyXyValues& xy)
{
    // Read like getColumnBlob, but decoded by getXY into xy; a column not declared as blob gives
    // false.
    return firstRow(this, selectSql(TsqlBase::quoteName(colName), tableRef(table), whereAlways(wherestr)), false,
                    [this, &xy](sqlite3_stmt* st) { return ColumnCount(st) > 0 && declaredBlob(st) && getXY(st, 0, xy); });
}

bool TliteDB::setColumnValue(const QString& table, const QString& colName, const QString& wherestr,
                             const QString& value)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    liteDetail::TownTrans trans(this);
    bool r = ExecSQL(QStringLiteral("UPDATE ") + tableRef(table) + QStringLiteral(" SET ") + TsqlBase::quoteName(colName)
                     + QStringLiteral(" = ") + TsqlBase::q(value) + whereClause(wherestr));
    // commit is on the left of &&, so it runs even when the UPDATE failed, and both must succeed
    // for true.
    return trans.commit() && r;
}

bool TliteDB::setColumnValue(const QString& table, const QString& colName, const QString& value,
                             const QString& wherecol, const QString& wherevalue)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    QString condition = TsqlBase::quoteName(wherecol) + QStringLiteral(" = ") + TsqlBase::q(wherevalue);
    // Every row whose wherecol equals wherevalue is updated; when none exists a new row is
    // inserted holding just the two columns, the others taking their defaults.
    if (exists(table, condition))
        return setColumnValue(table, colName, condition, value);
    liteDetail::TownTrans trans(this);
    bool r = ExecSQL(QStringLiteral("INSERT INTO ") + tableRef(table) + QStringLiteral(" ( ")
                     + TsqlBase::quoteName(colName) + QStringLiteral(", ") + TsqlBase::quoteName(wherecol)
                     + QStringLiteral(" ) VALUES ( ") + TsqlBase::q(value) + QStringLiteral(", ")
                     + TsqlBase::q(wherevalue) + QLatin1Char(')'));
    return trans.commit() && r;
}

bool TliteDB::addNewValue(const QString& table, const QString& colName, const QString& value)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    liteDetail::TownTrans trans(this);
    // A new row gets only colName; every other column takes its default.
    bool r = ExecSQL(QStringLiteral("INSERT INTO ") + tableRef(table) + QStringLiteral(" ( ")
                     + TsqlBase::quoteName(colName) + QStringLiteral(" ) VALUES ( ") + TsqlBase::q(value)
                     + QStringLiteral(" )"));
    return trans.commit() && r;
}

bool TliteDB::setColumnBlob(const QString& table, const QString& colName, const QString& wherestr,
                            const QByteArray* mem)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    liteDetail::TownTrans trans(this);
    bool r;
    QString head = QStringLiteral("UPDATE ") + tableRef(table) + QStringLiteral(" SET ") + TsqlBase::quoteName(colName);
    // wherestr follows WHERE as given, so an empty one fails as SQL; a null mem stores NULL
    // instead of binding bytes.
    if (mem)
        r = ExecSQL(head + QStringLiteral(" = ? WHERE ") + wherestr, memArray{mem});
    else
        r = ExecSQL(head + QStringLiteral(" = NULL WHERE ") + wherestr);
    return trans.commit() && r;
}

bool TliteDB::setColumnNull(const QString& table, const QString& colname, const QString& wherestr)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    liteDetail::TownTrans trans(this);
    // As in setColumnBlob, the condition is required: an empty wherestr makes the statement fail.
    bool r = ExecSQL(QStringLiteral("UPDATE ") + tableRef(table) + QStringLiteral(" SET ")
                     + TsqlBase::quoteName(colname) + QStringLiteral(" = NULL WHERE ") + wherestr);
    return trans.commit() && r;
}

bool TliteDB::Delete(const QString& table, const QString& where)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (!beginUpdate())
        return false;
    // An empty where deletes every row of the table; endUpdate runs whatever the DELETE returned,
    // and both must succeed for true.
    bool r = ExecSQL(QStringLiteral("DELETE FROM ") + tableRef(table) + whereClause(where) + QLatin1Char(';'));
    return endUpdate() && r;
}
