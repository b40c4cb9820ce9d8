// The table cursor and the values of its columns.
#include "i_sqlite.h"
#include "i_base.h"
#include "i_base_run.h"
#include <QFile>
#include <algorithm>
#include <QSaveFile>

namespace {

constexpr int liteBLOB = 4;

// Rewrites every exact LIKE '' in a condition to = '', so that name LIKE '' becomes name = ''.
// Only the one-argument StartRead, exists and the getRow that goes through StartRead apply it; the
// other read paths pass their conditions unchanged.
QString likeEmptyToEquals(const QString& wherestr)
{
    QString w = wherestr;
    return w.replace(QLatin1String("LIKE ''"), QLatin1String("= ''"));
}

// A whole number from text: any number, rounded with halves to even; 0 when it is none.
int textToInt(const QString& s)
{
    double d = 0;
    return liteDetail::textToDouble(s, d) ? roundEven(d) : 0;
}

}   // namespace

// ---- column values ----

TLiteColumn::~TLiteColumn() = default;

// A column not attached to a cursor, such as the cursor's dummy column, has no lr; then both
// accessors give null and the getters fall back to their empty or zero values.
TliteDB* TLiteColumn::cdb() const
{
    return lr ? lr->db : nullptr;
}

sqlite3_stmt* TLiteColumn::cstmt() const
{
    return lr ? lr->stmt : nullptr;
}

// The row is asked only while the value is not fetched yet. Once a getter or setter has marked the
// column used, the cached valid flag answers, so a value set in code reports as not null even when
// the row holds NULL.
bool TLiteColumn::null()
{
    if (!used) {
        TliteDB* db = cdb();
        valid = db && db->getvalid(cstmt(), startIndex);
        if (!valid)
            used = false;
    }
    return !valid;
}

void TLiteColumn::setNull(bool value)
{
    ftoNull = value;
}

// The first call after clearvalues fetches from the cursor's current statement row at startIndex;
// later calls return the cached fi until the column is cleared again. A NULL gives 0.
int TLiteColumn::i()
{
    if (!used) {
        TliteDB* db = cdb();
        valid = db && db->getvalid(cstmt(), startIndex);
        fi = valid ? db->getint(cstmt(), startIndex) : 0;
        // Keep the class's own value too, so that writing the row back keeps it.
        int g = TsqlBase::genericType(ftType);
        if (g == 1)
            fs = valid ? db->getstr(cstmt(), startIndex) : QString();
        else if (g == 6)
            fd = valid ? db->getdouble(cstmt(), startIndex) : 0;
        used = true;
    }
    return fi;
}

// Keeps the text or double mirror in step for groups 1 and 6, and marks the column used and valid,
// which is what makes writeRow include it.
void TLiteColumn::setI(int value)
{
    fi = value;
    int g = TsqlBase::genericType(ftType);
    if (g == 1)
        fs = QString::number(value);
    else if (g == 6)
        fd = value;
    used = true;
    valid = true;
}

// Each group gets its number its own way: group 1 parses the text from s(), 0 when it is not a
// number; group 3 converts i(); group 6 reads the double directly. Any other group gives 0.
double TLiteColumn::d()
{
    if (!used) {
        fd = 0;
        switch (TsqlBase::genericType(ftType)) {
        case 1: {
            double v = 0;
            if (liteDetail::textToDouble(s(), v))
                fd = v;
            break;
        }
        case 3:
            fd = i();
            break;
        case 6: {
            TliteDB* db = cdb();
            valid = db && db->getvalid(cstmt(), startIndex);
            if (valid)
                fd = db->getdouble(cstmt(), startIndex);
            break;
        }
        default:
            break;
        }
        used = true;
    }
    return fd;
}

// For example 2.5 set on a group 3 column becomes 2 (half to even), and on a group 1 column
// becomes the text 2.500000.
void TLiteColumn::setD(double value)
{
    fd = value;
    int g = TsqlBase::genericType(ftType);
    if (g == 1)
        fs = QString::number(value, 'f', 6);   // stored text is independent of the user's locale
    else if (g == 3)
        fi = roundEven(value);
    used = true;
    valid = true;
}

// The first switch fetches the value once; the second rebuilds the text on every call for groups 3
// and 6, so a later setI or setD shows here. For example fd 3.14159 with decplaces 2 gives two
// places with the separator decimalSeparator() supplies, and decplaces 0 falls back to six places.
// Group 15 gives a fixed marker when bytes are present, else empty text.
QString TLiteColumn::s()
{
    int g = TsqlBase::genericType(ftType);
    if (!used) {
        fs.clear();
        switch (g) {
        case 3:
            i();
            break;
        case 6:
            d();
            break;
        case 15:
            mem();
            break;
        default: {
            TliteDB* db = cdb();
            valid = db && db->getvalid(cstmt(), startIndex);
            if (valid)
                fs = db->getstr(cstmt(), startIndex);
            break;
        }
        }
        used = true;
    }
    switch (g) {
    case 3:
        fs = QString::number(fi);
        break;
    case 6:
        fs = liteDetail::formatDouble(fd, decplaces > 0 ? decplaces : 6, liteDetail::decimalSeparator());
        break;
    case 15:
        fs = valid ? QStringLiteral("xxxx") : QString();
        break;
    default:
        break;
    }
    return fs;
}

// Parses the text into the group's own field: for group 3, 2.5 becomes 2 and abc becomes 0; group
// 6 takes 0 for any text that is not a number. Group 15 ignores the text but is still marked used
// and valid.
void TLiteColumn::setS(const QString& value)
{
    switch (TsqlBase::genericType(ftType)) {
    case 3:
        fi = textToInt(value);
        break;
    case 6: {
        double v = 0;
        fd = liteDetail::textToDouble(value, v) ? v : 0;
        break;
    }
    case 15:
        break;
    default:
        fs = value;
        break;
    }
    used = true;
    valid = true;
}

// The blob is copied once into fmem, which the column owns; the returned pointer stays good until
// clearvalues resets fmem. A NULL and a zero-length value both count as not valid and give
// nullptr.
QByteArray* TLiteColumn::mem()
{
    if (used)
        return valid && fmem ? fmem.get() : nullptr;
    TliteDB* db = cdb();
    valid = db && db->getvalid(cstmt(), startIndex);
    if (valid) {
        if (!fmem)
            fmem = std::make_unique<QByteArray>();
        db->getBlob(cstmt(), startIndex, *fmem);
        if (fmem->isEmpty())
            valid = false;
    }
    used = true;
    return valid ? fmem.get() : nullptr;
}

// Null or empty input leaves an empty buffer marked not valid; ftoNull is left as it is.
void TLiteColumn::setMem(const QByteArray* value)
{
    if (!fmem)
        fmem = std::make_unique<QByteArray>();
    if (value)
        *fmem = *value;
    else
        fmem->clear();
    used = true;
    valid = !fmem->isEmpty();
}

// Points the stream at SQLite's own buffer for the cell instead of copying, so the bytes are
// usable only while the statement rests on this row. The bounds check against the statement's data
// count keeps a startIndex of -1, left by a partial read that did not select the column, out of
// the column calls.
TPtrStream* TLiteColumn::memDirect()
{
    if (!fptr)
        fptr = std::make_unique<TPtrStream>();
    TliteDB* db = cdb();
    sqlite3_stmt* st = cstmt();
    if (!db)
        return fptr.get();
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    if (!db->alive(st) || startIndex < 0 || startIndex >= sqlBase->SQLite3_DataCount(st))
        return fptr.get();
    const void* p = sqlBase->Sqlite3_ColumnBlob(st, startIndex);
    int n = sqlBase->Sqlite3_ColumnBytes(st, startIndex);
    fptr->SetPointer(p, p ? n : 0);
    return fptr.get();
}

// Fetches through the getter of the column's own group, so every mirror that getter fills is set;
// getvalues uses it to load a whole row before the read is finished.
void TLiteColumn::readValue()
{
    switch (TsqlBase::genericType(ftType)) {
    case 3: i(); break;
    case 6: d(); break;
    case 15: mem(); break;
    default: s(); break;
    }
}

// Once used, the cached bytes are decoded, so a value from setxy or setMem is what comes back;
// before that the points are read from the current row.
bool TLiteColumn::getXY(TpolyXyValues& xy)
{
    if (used)
        return TsqlBase::MemToXY(fmem.get(), xy);
    TliteDB* db = cdb();
    if (!db) {
        xy.clear();
        return false;
    }
    return db->getXY(cstmt(), startIndex, xy);
}

// The points are encoded into fmem, which writeRow binds as a blob when the column's group is 15.
void TLiteColumn::setxy(const TpolyXyValues& xy)
{
    if (!fmem)
        fmem = std::make_unique<QByteArray>();
    TsqlBase::XYtoMem(xy, *fmem);
    used = true;
    valid = true;
}

// Runs its own aggregate over the whole table, ignoring the cursor's where lines and any open
// read: func max on column price gives SELECT max( with the quoted name ) from the table. Group 3
// is read as a 64-bit integer so large values keep their size; group 15 and an unknown column give
// 0.
double TLiteColumn::minmax(const char* func)
{
    int g = TsqlBase::genericType(ftType);
    TliteDB* db = cdb();
    if (g == 15 || !db || colnameIndex < 0 || colnameIndex >= lr->columnCount())
        return 0;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    sqlite3_stmt* st = db->start(QStringLiteral("SELECT ") + QLatin1String(func) + QLatin1Char('(')
                                 + TsqlBase::quoteName(lr->fcols[static_cast<size_t>(colnameIndex)].first)
                                 + QStringLiteral(") from ") + lr->tableSql());
    if (!st)
        return 0;
    db->setState(2);
    double r = 0;
    if (db->getnext(st)) {
        if (g == 1) {
            double v = 0;
            if (liteDetail::textToDouble(db->getstr(st, 0), v))
                r = v;
        } else if (g == 3) {
            r = static_cast<double>(sqlBase->Sqlite3_ColumnInt64(st, 0));
        } else {
            r = db->getdouble(st, 0);
        }
    }
    db->finish(st);
    db->setState(0);
    return r;
}

double TLiteColumn::max()
{
    return minmax("max");
}

double TLiteColumn::min()
{
    return minmax("min");
}

// The source is made to fetch its current value first, so an unread source copies the row's value
// rather than stale fields. This column then takes the source's ftType, and only the field of that
// group is copied; group 15 bytes go into this column's own buffer.
void TLiteColumn::assign(TLiteColumn* source)
{
    if (!source || source == this)
        return;
    if (!source->used) {
        source->fs.clear();
        switch (TsqlBase::genericType(source->ftType)) {
        case 3: source->i(); break;
        case 6: source->d(); break;
        case 15: source->mem(); break;
        default: {
            TliteDB* db = source->cdb();
            source->valid = db && db->getvalid(source->cstmt(), source->startIndex);
            if (source->valid)
                source->fs = db->getstr(source->cstmt(), source->startIndex);
            break;
        }
        }
        source->used = true;
    }
    ftType = source->ftType;
    used = true;
    valid = source->valid;
    switch (TsqlBase::genericType(ftType)) {
    case 3: fi = source->fi; break;
    case 6: fd = source->fd; break;
    case 15:
        if (source->fmem) {
            if (!fmem)
                fmem = std::make_unique<QByteArray>();
            *fmem = *source->fmem;
        } else {
            fmem.reset();
        }
        break;
    default: fs = source->fs; break;
    }
}

// Writes the blob to the file through QSaveFile, then drops the column's bytes. Returns true only
// when there were bytes; a column of another group or an empty blob writes nothing.
bool TLiteColumn::openFile(const QString& filename)
{
    if (TsqlBase::genericType(ftType) != 15)
        return false;
    QByteArray* m = mem();
    bool had = m && !m->isEmpty();
    if (had) {
        QFile::remove(filename);
        QSaveFile f(filename);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(*m);
            f.commit();
        }
    }
    if (fmem)
        fmem.reset();
    return had;
}

// The temporary name comes from os with the given extension; without os, a name or bytes, any file
// made is removed and filename comes back empty.
bool TLiteColumn::openFile(QString& filename, const QString& ext)
{
    filename = os ? os->tempfilename(ext) : QString();
    if (filename.isEmpty() || !openFile(filename)) {
        if (!filename.isEmpty())
            QFile::remove(filename);
        filename.clear();
        return false;
    }
    return true;
}

// Unpacks the blob into a temporary db3 file and opens a new connection on it; the caller owns
// that connection and hands it to closeDB, which packs the file back into this column.
bool TLiteColumn::openDB(TliteDB*& db)
{
    QString file;
    if (!openFile(file, QStringLiteral("db3")))
        return false;
    db = new TliteDB;
    db->setDatabase(file);
    return true;
}

// The file name is taken before the connection is deleted, since it comes from that object, and
// the caller's pointer is cleared first so it never refers to the deleted connection. closeFile
// then reads the file back into the column and removes it.
void TLiteColumn::closeDB(TliteDB*& db)
{
    if (!db)
        return;
    db->vacuum();
    QString file = db->database();
    TliteDB* q = db;
    db = nullptr;
    delete q;
    closeFile(file);
}

// A missing or unreadable file gives an empty buffer that counts as not valid; the column is
// marked used either way.
void TLiteColumn::storeFile(const QString& filename)
{
    if (TsqlBase::genericType(ftType) != 15)
        return;
    if (!fmem)
        fmem = std::make_unique<QByteArray>();
    QFile f(filename);
    *fmem = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    used = true;
    valid = !fmem->isEmpty();
}

void TLiteColumn::closeFile(const QString& filename)
{
    storeFile(filename);
    QFile::remove(filename);
}

// ---- cursor ----

TliteRead::TliteRead(TliteDB* db, const QString& tablename) : db(db)
{
    // getItem, getrawItem and getnamed hand back this column for any unknown position or name, so
    // callers always get an object; it has no lr and reads as empty.
    dummycol = std::make_unique<TLiteColumn>();
    setName(tablename);
}

TliteRead::~TliteRead()
{
    // An open read is left to the connection, which may already be gone.
    freeColumns();
}

// The cursor owns the columns in fcols and deletes them here; fstartcols only refers to the same
// objects, so it is cleared without deleting. Any column pointer a caller kept is invalid
// afterwards.
void TliteRead::freeColumns()
{
    for (auto& c : fcols)
        delete c.second;
    fcols.clear();
    fstartcols.clear();
}

QString TliteRead::tableSql() const
{
    return db ? db->tableRef(fname) : TsqlBase::quoteName(fname);
}

// Rebuilds the column list from the table itself: a statement is prepared only to learn each
// column's name and type, and its condition ROWID = -1 aims it at no ordinary row. A qualified
// name for an attached schema skips the existence check, and tableexists then means columns were
// found.
void TliteRead::setName(const QString& value)
{
    freeColumns();
    tableexists = false;
    fname = value;
    if (!db || value.isEmpty())
        return;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    QString schema, table;
    bool attached = liteDetail::splitQualified(value, schema, table);
    if (!attached && !db->tableExists(value))
        return;
    QString creation = db->TableCreationStr(value);
    sqlite3_stmt* st = db->start(QStringLiteral("SELECT * FROM ") + tableSql() + QStringLiteral(" WHERE ROWID = -1"));
    if (!st)
        return;
    int n = db->ColumnCount(st);
    for (int c = 0; c < n; ++c) {
        auto* col = new TLiteColumn;
        col->lr = this;
        col->colnameIndex = c;
        col->startIndex = -1;
        col->index = c + (fwithrowid ? 1 : 0);
        col->ftType = db->ColumnType(st, c);
        QString name = db->ColumnName(st, c);
        // The creation text is searched for the name in brackets, as quoteName gives it, or in
        // double quotes, followed by INTEGER PRIMARY KEY in any case; a table made with "id"
        // INTEGER PRIMARY KEY marks id as primary, which copyColumnList then leaves out.
        for (const QString& form : {QLatin1Char('[') + name + QLatin1Char(']'), TsqlBase::quoteName(name),
                                    QLatin1Char('"') + name + QLatin1Char('"')})
            if (creation.contains(form + QStringLiteral(" INTEGER PRIMARY KEY"), Qt::CaseInsensitive))
                col->primary = true;
        fcols.emplace_back(name, col);
    }
    db->finish(st);
    tableexists = !fcols.empty();
}

// Rereads the columns; every column object handed out before is deleted.
void TliteRead::refresh()
{
    setName(fname);
}

// Shifts every column's index by one, so it tracks the ROWID that StartRead then selects in front
// of the table's columns.
void TliteRead::setWithrowid(bool value)
{
    if (value == fwithrowid)
        return;
    fwithrowid = value;
    for (auto& c : fcols)
        c.second->index += value ? 1 : -1;
}

// For example the lines a = 1, a blank one and b = 2 give a = 1 AND b = 2.
QString TliteRead::wherestr() const
{
    QStringList lines;
    for (const QString& l : whereList)
        if (!l.trimmed().isEmpty())
            lines << l;
    return lines.join(QStringLiteral(" AND "));
}

// Carriage returns are stripped, so text with CR LF line ends gives the same lines as with LF
// alone.
void TliteRead::setWherestr(const QString& lines)
{
    whereList.clear();
    for (QString l : lines.split(QLatin1Char('\n'))) {
        l.remove(QLatin1Char('\r'));
        if (!l.trimmed().isEmpty())
            whereList << l;
    }
}

QStringList TliteRead::columns() const
{
    QStringList names;
    for (const auto& c : fcols)
        names << c.first;
    return names;
}

int TliteRead::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < fcols.size(); ++i)
        if (fcols[i].first == name)
            return static_cast<int>(i);
    return -1;
}

// Computes where the column sits in the current result: after a partial read it is its position in
// that select list, or -1 when the list did not name it; otherwise its table position, plus one
// when the ROWID comes first. Column 2 with withrowid set is read at position 3.
TLiteColumn* TliteRead::getItem(int index)
{
    if (index < 0 || index >= columnCount())
        return dummycol.get();
    TLiteColumn* col = fcols[static_cast<size_t>(index)].second;
    if (!fstartcols.empty()) {
        col->startIndex = -1;
        for (size_t i = 0; i < fstartcols.size(); ++i)
            if (fstartcols[i].second == col) {
                col->startIndex = static_cast<int>(i);
                break;
            }
    } else {
        col->startIndex = index + (fwithrowid ? 1 : 0);
    }
    return col;
}

// Addresses the result of a partial read by position; a name in the select list that matched no
// column has no object and gives the dummy column.
TLiteColumn* TliteRead::getrawItem(int index)
{
    if (index < 0 || index >= static_cast<int>(fstartcols.size()) || !fstartcols[static_cast<size_t>(index)].second)
        return dummycol.get();
    TLiteColumn* col = fstartcols[static_cast<size_t>(index)].second;
    col->startIndex = index;
    return col;
}

TLiteColumn* TliteRead::getnamed(const QString& name)
{
    return getItem(IndexOf(name));
}

// Marks every column unread, so the next getter fetches from the statement's current row, and
// drops blob bytes, direct pointers and null flags; nextRow calls it after each step and writeRow
// calls it after writing when asked to clear.
void TliteRead::clearvalues()
{
    for (auto& c : fcols) {
        c.second->used = false;
        c.second->directMem = nullptr;
        c.second->fmem.reset();
        c.second->ftoNull = false;
    }
}

// Loads each value into the column's fields while the statement still rests on the row, so the
// values stay after finishRead. With withblobs false the group 15 columns keep their cleared
// state.
void TliteRead::getvalues(bool withblobs)
{
    for (int i = 0; i < columnCount(); ++i) {
        TLiteColumn* col = getItem(i);
        if (!withblobs && TsqlBase::genericType(col->ftType) == 15)
            continue;
        col->used = false;
        col->readValue();
    }
}

int TliteRead::FindOrAddCol(const QString& name, int ftType)
{
    return FindOrAddCol(name, ftType, QString());
}

// An existing name is returned as found, whatever its type. A new column is added inside its own
// transaction and counts only when both the add and the commit succeed; it is appended, so its
// position is the old column count.
int TliteRead::FindOrAddCol(const QString& name, int ftType, const QString& defaultValue)
{
    int idx = IndexOf(name);
    if (idx >= 0 || !db)
        return idx;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    bool added;
    {
        liteDetail::TownTrans trans(db);
        added = db->addField(fname, name, ftType, defaultValue);
        added = trans.commit() && added;
    }
    // A column the table did not take is not pretended to exist.
    if (!added)
        return -1;
    auto* col = new TLiteColumn;
    col->lr = this;
    col->ftType = ftType;
    col->colnameIndex = columnCount();
    col->index = columnCount() + (fwithrowid ? 1 : 0);
    fcols.emplace_back(name, col);
    tableexists = true;
    return columnCount() - 1;
}

// The column list is rebuilt even when the delete fails, which deletes every column object handed
// out before.
bool TliteRead::DeleteColumn(const QString& name)
{
    int idx = IndexOf(name);
    if (idx < 0 || !db)
        return false;
    bool ok = db->DeleteColumn(fname, name);
    refresh();
    return ok;
}

// ---- reading ----

bool TliteRead::StartPartialRead(const QString& columns, const QString& wherestr, const QString& orderby)
{
    if (!db)
        return false;
    // The cursor holds a single statement, so a read still open is finished before the new one
    // starts.
    if (stmt)
        finishRead();
    fstartcols.clear();
    // With a * in the list the result follows the table and getItem falls back to table positions;
    // otherwise each listed name is trimmed and stripped of matching backticks or single quotes
    // again and again, so `'a'` becomes a.
    if (!columns.contains(QLatin1Char('*'))) {
        for (QString item : columns.split(QLatin1Char(','))) {
            item = item.trimmed();
            bool stripped = true;
            while (stripped && item.size() >= 2) {
                stripped = false;
                for (QChar qc : {QLatin1Char('`'), QLatin1Char('\'')})
                    if (item.startsWith(qc) && item.endsWith(qc)) {
                        item = item.mid(1, item.size() - 2);
                        stripped = true;
                    }
            }
            int idx = IndexOf(item);
            fstartcols.emplace_back(item, idx >= 0 ? fcols[static_cast<size_t>(idx)].second : nullptr);
        }
    }
    QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + tableSql();
    // The standing where lines and the argument are joined with AND: standing a = 1 and argument b
    // = 2 give WHERE a = 1 AND b = 2. Either alone is used as it is.
    QString standing = this->wherestr();
    QString condition = standing.isEmpty() ? wherestr
        : (wherestr.isEmpty() ? standing : standing + QStringLiteral(" AND ") + wherestr);
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    if (!orderby.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderby;
    stmt = db->start(sql);
    // frow starts at -1 so the first nextRow makes it 0.
    frow = -1;
    frowcount = 0;
    if (stmt)
        db->setState(2);
    return stmt != nullptr;
}

bool TliteRead::StartPartialRead(const QString& columns, const QString& wherestr)
{
    return StartPartialRead(columns, wherestr, QString());
}

bool TliteRead::StartRead(const QString& wherestr, const QString& orderby)
{
    // With withrowid set the ROWID is selected first, which is what the extra one in each column's
    // index and startIndex counts on.
    return StartPartialRead(fwithrowid ? QStringLiteral("ROWID,*") : QStringLiteral("*"), wherestr, orderby);
}

bool TliteRead::StartRead(const QString& wherestr)
{
    // Only this form rewrites LIKE ''; the two-argument form passes the condition as it is.
    return StartRead(likeEmptyToEquals(wherestr), QString());
}

bool TliteRead::StartRead()
{
    return StartRead(QString(), QString());
}

// A false step ends the read: validRead records whether it ended with sqlDONE rather than an
// error, and the statement is already finished, so callers loop until false without calling
// finishRead. frowcount keeps the largest row count reached; onNextRow runs after the values were
// cleared, so it reads the new row.
bool TliteRead::nextRow()
{
    if (!stmt || !db)
        return false;
    if (!db->getnext(stmt)) {
        validRead = db->lastGetNext == sqlDONE;
        finishRead();
        return false;
    }
    clearvalues();
    if (fwithrowid)
        frowid = db->getint64(stmt, 0);
    ++frow;
    frowcount = std::max(frowcount, frow + 1);
    if (onNextRow)
        onNextRow(this);
    return true;
}

void TliteRead::finishRead()
{
    if (db) {
        db->finish(stmt);
        db->setState(0);
    }
    // Clearing stmt makes later calls see no open read.
    stmt = nullptr;
}

// ---- writing ----

bool TliteRead::writeRow(const QString& wherestr, bool clear)
{
    // Only columns marked used, holding a direct blob pointer or flagged for NULL take part. An
    // update sets name = value pairs under the given condition; an insert lists names and values.
    // Blob values become ? placeholders, pushed into blobs in column order so each lines up with
    // its placeholder; text is quoted with q and doubles are written with a point and six places
    // whatever the user's locale.
    if (!db)
        return false;
    bool isUpdate = !wherestr.isEmpty();
    memArray blobs;
    QStringList colPart, valuePart;
    for (auto& c : fcols) {
        TLiteColumn* col = c.second;
        if (!(col->used || col->directMem || col->ftoNull))
            continue;
        QString value;
        if (col->ftoNull) {
            value = QStringLiteral("NULL");
        } else {
            switch (TsqlBase::genericType(col->ftType)) {
            case 3:
                value = QString::number(col->fi);
                break;
            case 6:
                value = liteDetail::formatDouble(col->fd, 6, QLatin1Char('.'));
                break;
            case 15:
                value = QStringLiteral("?");
                blobs.push_back(col->directMem ? col->directMem : col->fmem.get());
                break;
            default:
                value = TsqlBase::q(col->fs);
                break;
            }
        }
        if (isUpdate)
            colPart << TsqlBase::quoteName(c.first) + QStringLiteral(" = ") + value;
        else {
            colPart << TsqlBase::quoteName(c.first);
            valuePart << value;
        }
        if (clear)
            col->used = false;
    }
    // With no column set an update runs nothing and counts as written, while an insert adds a row
    // of defaults.
    bool written = true;
    if (!colPart.isEmpty()) {
        QString sql = isUpdate
            ? QStringLiteral("UPDATE ") + tableSql() + QStringLiteral(" SET ") + colPart.join(QStringLiteral(", "))
                + QStringLiteral(" WHERE ") + wherestr
            : QStringLiteral("INSERT INTO ") + tableSql() + QStringLiteral(" ( ") + colPart.join(QStringLiteral(", "))
                + QStringLiteral(" ) VALUES ( ") + valuePart.join(QStringLiteral(", ")) + QStringLiteral(" );");
        if (debug)
            liteDetail::deliver(false, sql);
        written = db->ExecSQL(sql, blobs);
    } else if (!isUpdate) {
        written = db->ExecSQL(QStringLiteral("INSERT INTO ") + tableSql() + QStringLiteral(" DEFAULT VALUES"));
    }
    if (clear)
        clearvalues();
    return written;
}

void TliteRead::insertNew()
{
    writeRow(QString(), true);
}

void TliteRead::insertNew(bool clear)
{
    writeRow(QString(), clear);
}

qint64 TliteRead::insertRow()
{
    if (!db)
        return 0;
    // The id is the one this connection's insert made: max(ROWID) would name another row when
    // the insert failed, or when another connection inserted meanwhile.
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    // Returns 0 on any failure; the lock keeps other threads on this connection from inserting
    // between the write and the reading of the id.
    if (!writeRow(QString(), true) || !db->ok())
        return 0;
    return sqlBase->SQLite3_LastInsertRowID(db->db());
}

int TliteRead::updateRows(const QString& wherestr)
{
    if (!db)
        return -1;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    // without a value set no statement runs, and the count would be the last statement's
    const bool anySet = std::any_of(fcols.begin(), fcols.end(), [](const auto& c) {
        return c.second->used || c.second->directMem || c.second->ftoNull;
    });
    // anySet is taken before this call because writeRow with clear resets the used flags.
    if (!writeRow(wherestr, true) || !db->ok())
        return -1;
    return anySet ? sqlBase->SQLite3_Changes(db->db()) : 0;
}

void TliteRead::update(const QString& wherestr)
{
    writeRow(wherestr, true);
}

void TliteRead::update(const QString& wherestr, bool clear)
{
    writeRow(wherestr, clear);
}

// The update keeps the values, clear being false, so that when no row changed or the update
// failed, insertNew can write the same values as a new row; either way the values end up cleared.
void TliteRead::updateOrAdd(const QString& wherestr)
{
    if (!db)
        return;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    update(wherestr, false);
    if (db->ok() && sqlBase->SQLite3_Changes(db->db()) != 0)
        clearvalues();
    else
        insertNew();
}

// ---- single-statement queries ----

bool TliteRead::exists(const QString& wherestr)
{
    if (!db)
        return false;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    // Runs on the cursor's statement, so a read in progress is ended; the answer is true when at
    // least one row matches.
    if (stmt)
        finishRead();
    stmt = db->start(QStringLiteral("SELECT ROWID FROM ") + tableSql() + QStringLiteral(" WHERE ")
                     + likeEmptyToEquals(wherestr));
    if (!stmt)
        return false;
    bool r = db->getnext(stmt);
    db->finish(stmt);
    return r;
}

// Counts by stepping through every matching row and gives 0 on failure, while count asks for
// count(*) and gives -1 on failure.
int TliteRead::GetRowCount(const QString& wherestr)
{
    if (!db)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    QString sql = QStringLiteral("SELECT ROWID FROM ") + tableSql();
    if (!wherestr.isEmpty())
        sql += QStringLiteral(" WHERE ") + wherestr;
    sqlite3_stmt* st = db->start(sql);
    if (!st)
        return 0;
    int n = 0;
    while (db->getnext(st))
        ++n;
    db->finish(st);
    return n;
}

int TliteRead::count(const QString& wherestr)
{
    if (!db)
        return -1;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    QString sql = QStringLiteral("SELECT count(*) FROM ") + tableSql();
    if (!wherestr.isEmpty())
        sql += QStringLiteral(" WHERE ") + wherestr;
    sqlite3_stmt* st = db->start(sql);
    if (!st)
        return -1;
    int r = db->getnext(st) ? db->getint(st, 0) : -1;
    db->finish(st);
    return r;
}

int TliteRead::count()
{
    return count(QString());
}

// Loads only the first matching row, through the one-argument StartRead. getvalues must run before
// finishRead because the columns read lazily from the statement.
bool TliteRead::getRow(const QString& wherestr, bool withBlobs)
{
    if (!db)
        return false;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    clearvalues();
    bool found = false;
    if (StartRead(wherestr) && nextRow()) {
        getvalues(withBlobs);
        found = true;
    }
    finishRead();
    return found;
}

bool TliteRead::getRow(const QString& idcol, const QString& value)
{
    // A text column, or a value that is not a plain number, is compared as a string literal.
    bool literal = getnamed(idcol)->ftType == 1 || !liteDetail::isNumberLiteral(value);
    // For example an integer column id with 42 compares the quoted name with 42, while 4 OR 1 is
    // compared as a quoted literal.
    return getRow(TsqlBase::quoteName(idcol) + QStringLiteral(" = ") + (literal ? TsqlBase::q(value) : value), true);
}

QString TliteRead::getColumnValue(const QString& colName, const QString& wherestr)
{
    if (!db || IndexOf(colName) < 0)
        return QString();
    return db->getColumnValue(fname, colName, wherestr);
}

void TliteRead::setColumnValue(const QString& colName, const QString& wherestr, const QString& value)
{
    if (db && IndexOf(colName) >= 0)
        db->setColumnValue(fname, colName, wherestr, value);
}

// The bytes land in the cursor's own fmem and the pointer returned is to it, so the next call
// overwrites them; only a value stored as a blob is returned. An open read is ended first.
QByteArray* TliteRead::getColumnMem(const QString& colName, const QString& wherestr)
{
    if (!db)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    if (stmt)
        finishRead();
    stmt = db->start(QStringLiteral("SELECT ") + TsqlBase::quoteName(colName) + QStringLiteral(" FROM ") + tableSql()
                     + QStringLiteral(" WHERE ") + wherestr);
    if (!stmt)
        return nullptr;
    QByteArray* r = nullptr;
    if (db->getnext(stmt) && sqlBase->Sqlite3_ColumnType(stmt, 0) == liteBLOB && db->getBlob(stmt, 0, fmem))
        r = &fmem;
    db->finish(stmt);
    return r;
}

// Appends each value as text to list without clearing it; an open read is ended first.
void TliteRead::getColumnValues(const QString& column, const QString& wherestr, QStringList& list)
{
    if (!db)
        return;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    if (stmt)
        finishRead();
    QString sql = QStringLiteral("SELECT ") + TsqlBase::quoteName(column) + QStringLiteral(" FROM ") + tableSql();
    if (!wherestr.isEmpty())
        sql += QStringLiteral(" WHERE ") + wherestr;
    stmt = db->start(sql);
    if (!stmt)
        return;
    while (db->getnext(stmt))
        list << db->getstr(stmt, 0);
    db->finish(stmt);
}

// A qualified name skips the existence check. An empty condition deletes every row; otherwise
// exists checks first. refreshIDs then reloads the position list for the whole table, so positions
// refer to the table without any earlier filter or order.
bool TliteRead::Delete(const QString& where)
{
    if (!db)
        return false;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    QString schema, table;
    if (!liteDetail::splitQualified(fname, schema, table) && !db->tableExists(fname))
        return false;
    bool done = true;
    if (where.isEmpty()) {
        liteDetail::TownTrans trans(db);
        done = db->ExecSQL(QStringLiteral("DELETE FROM ") + tableSql());
        done = trans.commit() && done;
    } else if (exists(where)) {
        // joins a transaction the caller holds (a check and the delete as one)
        liteDetail::TownTrans trans(db);
        done = db->ExecSQL(QStringLiteral("DELETE FROM ") + tableSql() + QStringLiteral(" WHERE ") + where + QLatin1Char(';'));
        done = trans.commit() && done;
    }
    refreshIDs();
    return done;
}

bool TliteRead::deleteAll()
{
    return Delete(QString());
}
