// The database connection: opening, statements, row values, transactions, the catalogue
// and the error report.
#include "i_sqlite.h"
#include "i_message.h"
#include "storagelog.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace {

// SQLite's own codes used here.
constexpr int liteBLOB = 4;
constexpr int liteNULL = 5;
constexpr int litePERM = 3;
constexpr int liteREADONLY = 8;
constexpr int liteCANTOPEN = 14;
constexpr int openReadOnly = 0x00000001;
constexpr int openReadWrite = 0x00000002;
constexpr int openCreate = 0x00000004;

void* const transientBlob = reinterpret_cast<void*>(-1);

// A write the file refuses: it or its folder takes no writes, or (refusedWrite) the disk is full
// or failed to write it.
bool unwritable(int code)
{
    return code == liteREADONLY || code == liteCANTOPEN || code == litePERM;
}

bool refusedWrite(int code)
{
    return unwritable(code) || code == sqlFULL || code == sqlIOERR;
}

// Another program holds the file (its lock outlasted the wait).
bool heldByOther(int code)
{
    code &= 0xff;
    return code == sqlBUSY || code == sqlLOCKED;
}

TDateTime toDateTime(const QDateTime& t)
{
    if (!t.isValid())
        return 0;
    QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return static_cast<double>(base.msecsTo(t)) / 86400000.0;
}

TDateTime fileTime(const QString& name)
{
    QFileInfo fi(name);
    if (name.isEmpty() || !fi.isFile())
        return 0;
    return toDateTime(fi.lastModified());
}

}   // namespace

TliteDB::TliteDB()
{
    if (!sqlBase)
        sqlBase = new TsqlBase();
    sqlBase->add(this);
}

TliteDB::~TliteDB()
{
    close();
    if (sqlBase)
        sqlBase->remove(this);
}

bool TliteDB::ok() const
{
    return sqlBase && sqlBase->loaded() && fDB;
}

bool TliteDB::alive(sqlite3_stmt* stmt) const
{
    return stmt && ok() && openStmts.count(stmt) != 0;
}

// ---- file ----

bool TliteDB::open(const QString& name, TliteOpen mode)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    openMode = mode;
    setDatabase(name);
    return fvalid;
}

void TliteDB::setDatabase(const QString& name)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    close();
    if (name.isEmpty()) {
        fname.clear();
        fvalid = false;
        return;
    }
    ffailedToOpen = false;
    fopenError = sqlOK;
    fsaidUnsaved = false;
    // The pause of the waits is the file's: a file opened again keeps it, another has none.
    if (name != fname)
        fwaitsOff = false;
    fheld = false;
    lastUpdate = fileTime(name);
    fvalid = false;
    if (!sqlBase || !sqlBase->loaded()) {
        ffailedToOpen = true;   // reported once, when the binding was made
        fopenError = sqlERROR;
        return;
    }
    int flags = openReadWrite | openCreate;
    if (openMode != TliteOpen::normal) {
        // Shipped data are never created by opening them.
        if (!QFileInfo(name).isFile()) {
            ffailedToOpen = true;
            fopenError = liteCANTOPEN;
            return;
        }
        flags = openMode == TliteOpen::readOnly ? openReadOnly : openReadWrite;
    }
    // The user's file the user may not write is opened read-only by SQLite, for good: opened
    // again at a write once it takes writes.
    const QFileInfo file(name);
    freadOnlyAtOpen = openMode == TliteOpen::normal && file.isFile() && !file.isWritable();
    // Another program holding the file is no fault of it: the name is kept for the next write.
    const auto heldAtOpen = [&] {
        fheld = openMode == TliteOpen::normal && heldByOther(fopenError);
        if (fheld)
            fname = name;
    };
    sqlite3* handle = nullptr;
    int rc = sqlBase->SQLite3_Open_v2(QFile::encodeName(name).constData(), &handle, flags, nullptr);
    if (rc != sqlOK) {
        ffailedToOpen = true;
        fopenError = rc;
        if (handle)
            sqlBase->SQLite3_Close(handle);
        heldAtOpen();
        return;
    }
    fDB = handle;
    sqlBase->SQLite3_BusyTimeout(fDB, fwaitsOff ? 0 : fbusyTimeout);

    // Per-user data are synced at each commit so that they survive a crash; the shipped
    // data only hold caches besides what is shipped.
    inTrans = true;
    runSimple(openMode == TliteOpen::normal ? QStringLiteral("PRAGMA synchronous = NORMAL;")
                                            : QStringLiteral("PRAGMA synchronous = OFF;"));
    encoding.clear();
    if (sqlite3_stmt* st = startSelect(QStringLiteral("PRAGMA encoding;"))) {
        if (getnext(st))
            encoding = getstr(st, 0);
        finish(st);
    }
    f8 = encoding == QLatin1String("UTF-8");
    inTrans = false;

    // A file that is no database shows at the first read: it is refused like a failed open.
    sqlite3_stmt* st = startSelect(QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE type = 'table'"));
    bool readable = false;
    ftables.clear();
    int code = sqlOK;
    if (st) {
        while (getnext(st))
            ftables << getstr(st, 0);
        readable = lastGetNext == sqlDONE;
        code = lastGetNext;
        finish(st);
    } else {
        code = sqlBase->SQLite3_ErrCode(fDB);
    }
    if (!readable) {
        fopenError = (code == sqlOK || code == sqlDONE) ? sqlERROR : code & 0xff;
        sqlBase->SQLite3_Close(fDB);
        fDB = nullptr;
        ftables.clear();
        ffailedToOpen = true;
        heldAtOpen();
        return;
    }
    ftables.sort(Qt::CaseInsensitive);
    fvalid = true;
    fname = name;
}

void TliteDB::close()
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (!openStmts.empty()) {
        if (sqlBase && sqlBase->loaded())
            for (sqlite3_stmt* st : openStmts)
                sqlBase->SQLite3_Finalize(st);
        openStmts.clear();
        fstate = 0;
    }
    if (inTrans && !endUpdate())
        qCWarning(lcStorage).noquote() << "The transaction open at closing" << fname << "was not committed";
    if (fDB && sqlBase && sqlBase->loaded()) {
        if (sqlBase->SQLite3_Close(fDB) != sqlOK)
            liteDetail::deliver(false, QStringLiteral("failed to close: ") + fname);
    }
    fDB = nullptr;
    fvalid = false;
    ftables.clear();
}

void TliteDB::vacuum()
{
    RawExecSQL(QStringLiteral("VACUUM"));
}

TDateTime TliteDB::lastModified() const
{
    return fileTime(fname);
}

bool TliteDB::saveAs(const QString& filename)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    vacuum();
    if (QFileInfo(filename).absoluteFilePath() == QFileInfo(fname).absoluteFilePath())
        return true;
    return sqlBase && sqlBase->copyfile(fname, filename);
}

// ---- statements ----

sqlite3_stmt* TliteDB::startSelect(const QString& sql)
{
    if (!ok())
        return nullptr;
    sqlite3_stmt* st = nullptr;
    resumeWaits();
    const int rc = noteHeld(sqlBase->SQLite3_Prepare16(fDB, sql.utf16(), -1, &st, nullptr));
    if (rc != sqlOK || !st) {
        if (st)
            sqlBase->SQLite3_Finalize(st);
        return nullptr;
    }
    openStmts.insert(st);
    return st;
}

sqlite3_stmt* TliteDB::start(const QString& s)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (!sqlBase || !sqlBase->loaded())
        return nullptr;
    if (!fDB) {
        // A file that failed to open was the failure; its caller knows it from FailedToOpen.
        if (!ffailedToOpen)
            reportText(QStringLiteral("no database is open"), s);
        return nullptr;
    }
    sqlite3_stmt* st = nullptr;
    resumeWaits();
    const int rc = noteHeld(sqlBase->SQLite3_Prepare16(fDB, s.utf16(), -1, &st, nullptr));
    if (rc != sqlOK || !st) {
        report(s);
        if (st)
            sqlBase->SQLite3_Finalize(st);
        return nullptr;
    }
    openStmts.insert(st);
    return st;
}

int TliteDB::stepOnce(sqlite3_stmt* stmt)
{
    resumeWaits();
    int rc = sqlBase->Sqlite3_Step(stmt);
    // Each try already waits up to the busy timeout for the other connection.
    for (int tries = 1; (rc == sqlBUSY || rc == sqlLOCKED) && tries < (fwaitsOff ? 1 : fbusyTries); ++tries)
        rc = sqlBase->Sqlite3_Step(stmt);
    return noteHeld(rc);
}

void TliteDB::resumeWaits()
{
    // A transaction that waited out the lock does not wait again before its end.
    if (!fwaitsOff || fwaitedOut || std::chrono::steady_clock::now() < fwaitAgainAt)
        return;
    fwaitsOff = false;
    if (ok())
        sqlBase->SQLite3_BusyTimeout(fDB, fbusyTimeout);
}

int TliteDB::noteHeld(int rc)
{
    if (!heldByOther(rc))
        return rc;
    // Each statement that meets the lock again keeps the waits off: a run of them, however
    // long, waits for it once.
    fwaitAgainAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitAgainAfter);
    fwaitsOff = true;
    if (ok())
        sqlBase->SQLite3_BusyTimeout(fDB, 0);
    return rc;
}

bool TliteDB::getnext(sqlite3_stmt* stmt)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (!alive(stmt)) {
        lastGetNext = sqlMISUSE;
        return false;
    }
    lastGetNext = stepOnce(stmt);
    return lastGetNext == sqlROW;
}

void TliteDB::finish(sqlite3_stmt*& stmt)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (stmt && openStmts.erase(stmt) && sqlBase && sqlBase->loaded())
        sqlBase->SQLite3_Finalize(stmt);
    stmt = nullptr;
}

int TliteDB::runStep(const QString& sql)
{
    sqlite3_stmt* st = startSelect(sql);
    if (!st)
        return ok() ? sqlBase->SQLite3_ErrCode(fDB) : sqlMISUSE;
    const int rc = stepOnce(st);
    finish(st);
    return rc;
}

bool TliteDB::runSimple(const QString& sql)
{
    const int rc = runStep(sql);
    return rc == sqlDONE || rc == sqlROW;
}

bool TliteDB::ExecSQL(const QString& SQL, const memArray& Blobs, bool asUpdate)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    lastquery = SQL;
    if (!Blobs.empty() && !SQL.contains(QLatin1Char('?')))
        report(SQL);
    bool own = asUpdate && !inTrans;
    if (own)
        beginUpdate();
    bool result = false;
    sqlite3_stmt* st = start(SQL);
    if (st) {
        for (size_t i = 0; i < Blobs.size(); ++i) {
            const QByteArray* b = Blobs[i];
            int rc;
            if (!b || b->isEmpty())
                rc = sqlBase->SQLite3_BindNull(st, static_cast<int>(i) + 1);
            else
                rc = sqlBase->SQLite3_BindBlob(st, static_cast<int>(i) + 1, b->constData(), static_cast<int>(b->size()),
                                               reinterpret_cast<void (*)(void*)>(transientBlob));
            if (rc != sqlOK)
                report(SQL);
        }
        int rc = stepOnce(st);
        lastGetNext = rc;
        if (rc == sqlDONE)
            result = true;
        else
            report(SQL);
        finish(st);
    }
    if (own && !endUpdate())
        result = false;
    return result;
}

bool TliteDB::ExecSQL(const QString& SQL, const memArray& Blobs)
{
    return ExecSQL(SQL, Blobs, true);
}

bool TliteDB::ExecSQL(const QString& SQL)
{
    return ExecSQL(SQL, memArray(), true);
}

void TliteDB::RawExecSQL(const QString& sql)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    sqlite3_stmt* st = start(sql);
    if (!st)
        return;
    stepOnce(st);
    finish(st);
}

QString TliteDB::getstr(const QString& sql)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    sqlite3_stmt* st = start(sql);
    if (!st)
        return QString();
    QString r;
    if (getnext(st))
        r = getstr(st, 0);
    finish(st);
    return r;
}

// ---- row values ----

int TliteDB::ColumnCount(sqlite3_stmt* stmt)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    return alive(stmt) ? sqlBase->SQLite3_ColumnCount(stmt) : 0;
}

QString TliteDB::ColumnName(sqlite3_stmt* stmt, int col)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (!alive(stmt))
        return QString();
    const void* p = sqlBase->Sqlite3_ColumnName16(stmt, col);
    return p ? QString::fromUtf16(static_cast<const char16_t*>(p)) : QString();
}

int TliteDB::ColumnType(sqlite3_stmt* stmt, int col)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (!alive(stmt))
        return 6;
    const void* p = sqlBase->Sqlite3_ColumnDeclType16(stmt, col);
    return TsqlBase::DeclTypeCode(p ? QString::fromUtf16(static_cast<const char16_t*>(p)) : QString());
}

bool TliteDB::blobColumn(sqlite3_stmt* stmt, int col)
{
    return TsqlBase::genericType(ColumnType(stmt, col)) == 15;
}

bool TliteDB::getvalid(sqlite3_stmt* stmt, int col)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (!alive(stmt) || col < 0 || col >= sqlBase->SQLite3_DataCount(stmt))
        return false;
    if (blobColumn(stmt, col))
        return sqlBase->Sqlite3_ColumnBlob(stmt, col) != nullptr;
    sqlBase->Sqlite3_ColumnText16(stmt, col);
    return sqlBase->Sqlite3_ColumnBytes16(stmt, col) > 0;
}

QString TliteDB::getstr(sqlite3_stmt* stmt, int col)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (!alive(stmt) || col < 0 || col >= sqlBase->SQLite3_DataCount(stmt))
        return QString();
    const void* p = sqlBase->Sqlite3_ColumnText16(stmt, col);
    int n = sqlBase->Sqlite3_ColumnBytes16(stmt, col);
    if (!p || n <= 0)
        return QString();
    return QString::fromUtf16(static_cast<const char16_t*>(p), n / 2);
}

int TliteDB::getint(sqlite3_stmt* stmt, int col)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (!alive(stmt) || col < 0 || col >= sqlBase->SQLite3_DataCount(stmt))
        return 0;
    long long v = sqlBase->Sqlite3_ColumnInt64(stmt, col);
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<unsigned long long>(v)));
}

qint64 TliteDB::getint64(sqlite3_stmt* stmt, int col)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (!alive(stmt) || col < 0 || col >= sqlBase->SQLite3_DataCount(stmt))
        return 0;
    return sqlBase->Sqlite3_ColumnInt64(stmt, col);
}

double TliteDB::getdouble(sqlite3_stmt* stmt, int col)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (!alive(stmt) || col < 0 || col >= sqlBase->SQLite3_DataCount(stmt))
        return 0;
    return sqlBase->Sqlite3_ColumnDouble(stmt, col);
}

bool TliteDB::getBlob(sqlite3_stmt* stmt, int col, QByteArray& mem)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (!alive(stmt) || col < 0 || col >= sqlBase->SQLite3_DataCount(stmt)) {
        mem.clear();
        return false;
    }
    const void* p;
    int n;
    if (sqlBase->Sqlite3_ColumnType(stmt, col) == liteBLOB) {
        p = sqlBase->Sqlite3_ColumnBlob(stmt, col);
        n = sqlBase->Sqlite3_ColumnBytes(stmt, col);
    } else {
        p = sqlBase->Sqlite3_ColumnText16(stmt, col);
        n = sqlBase->Sqlite3_ColumnBytes16(stmt, col);
    }
    if (!p || n <= 0) {
        mem.clear();
        return false;
    }
    mem = QByteArray(static_cast<const char*>(p), n);
    return true;
}

bool TliteDB::getXY(sqlite3_stmt* stmt, int col, TpolyXyValues& xy)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (!alive(stmt) || col < 0 || col >= sqlBase->SQLite3_DataCount(stmt)
        || sqlBase->Sqlite3_ColumnType(stmt, col) == liteNULL) {
        xy.clear();
        return false;
    }
    const void* p = sqlBase->Sqlite3_ColumnBlob(stmt, col);
    int n = sqlBase->Sqlite3_ColumnBytes(stmt, col);
    TpolyXyValues parts;
    if (!p || n <= 8 || !liteDetail::decodeXY(p, n, parts)) {
        xy.clear();
        return false;
    }
    xy = std::move(parts);
    return !xy.empty();
}

QString TliteDB::getAsStr(sqlite3_stmt* stmt, int ftType, int col)
{
    switch (TsqlBase::genericType(ftType)) {
    case 3:
        return QString::number(getint(stmt, col));
    case 6:
        return liteDetail::formatDouble(getdouble(stmt, col), 6, liteDetail::decimalSeparator());
    case 15:
        return getvalid(stmt, col) ? QStringLiteral("xxxx") : QString();
    default:
        return getstr(stmt, col);
    }
}

void TliteDB::setBusyWait(int timeoutMs, int tries)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    fbusyTimeout = std::max(0, timeoutMs);
    fbusyTries = std::max(1, tries);
    if (ok() && !fwaitsOff)
        sqlBase->SQLite3_BusyTimeout(fDB, fbusyTimeout);
}

// ---- transactions ----

bool TliteDB::beginUpdate()
{
    // The lock taken here is held until endUpdate, so that no other thread's statement
    // joins this transaction.
    fmutex.lock();
    if (inTrans) {
        report(QStringLiteral("Last query: ") + lastquery);
        fmutex.unlock();
        return false;
    }
    frefusedOpen = sqlOK;
    if (!openForWrite()) {
        frefusedOpen = sqlMISUSE;   // said by onFreed's owner
    } else if (!fDB && fheld) {
        frefusedOpen = sqlBUSY;
    } else {
        // IMMEDIATE takes the write lock at once (waiting for it); a file that cannot be written
        // still gets a plain transaction. One whose lock another program kept past that wait
        // is not waited for again: the statements try once, and a refused one is said.
        const int rc = runStep(QStringLiteral("BEGIN IMMEDIATE"));
        sqlTransOpen = rc == sqlDONE;
        fwaitedOut = !sqlTransOpen && heldByOther(rc);
        if (!sqlTransOpen)
            sqlTransOpen = runSimple(QStringLiteral("BEGIN"));
    }
    inTrans = true;
    fstate = 1;
    transThread = std::this_thread::get_id();
    transLocked = true;
    return true;
}

bool TliteDB::endUpdate()
{
    std::unique_lock<std::recursive_mutex> lock(fmutex);
    bool committed = true, told = false;
    int code = sqlOK;
    QString message;
    const QString commit = QStringLiteral("COMMIT");
    QString failed = commit;   // the statement a refusal names
    fwaitedOut = false;
    if (inTrans && frefusedOpen != sqlOK) {
        // No file to write: held by another program (said here, as a commit refused is), or
        // refused by onFreed (whose owner says it).
        committed = false;
        told = frefusedOpen != sqlBUSY;
        code = sqlBUSY;
        message = TsqlBase::errorMessage(sqlBUSY);
        failed = QStringLiteral("BEGIN IMMEDIATE");
        if (!told && onError) {
            reportFailure(code, message, failed);
            told = true;
        }
    }
    frefusedOpen = sqlOK;
    if (inTrans && ok() && sqlTransOpen) {
        sqlite3_stmt* st = startSelect(commit);
        // finish clears st: whether it ran is kept apart
        const bool ran = st != nullptr;
        int rc = sqlOK;
        if (ran) {
            rc = stepOnce(st);
            finish(st);
        }
        if (ran && rc != sqlDONE) {
            // A commit that keeps failing would lose the writes silently: say so, and end the
            // transaction so that the connection stays usable.
            message = QString::fromUtf8(sqlBase->SQLite3_ErrMsg(fDB));
            code = sqlBase->SQLite3_ErrCode(fDB);
            if (!message.contains(QLatin1String("no transaction is active"))) {
                committed = false;
                // A handler reads the failure from the connection, as for any statement; a
                // message waits until the transaction is over (it runs the event loop, where
                // other writes may come).
                if (onError) {
                    reportFailure(code, message, commit, true);
                    told = true;
                }
                runSimple(QStringLiteral("ROLLBACK"));
            }
        }
        lastUpdate = toDateTime(QDateTime::currentDateTime());
    }
    inTrans = false;
    sqlTransOpen = false;
    fstate = 0;
    if (transLocked && transThread == std::this_thread::get_id()) {
        transLocked = false;
        fmutex.unlock();
    }
    if (!committed && !told)
        reportFailure(code, message, failed, true);
    return committed;
}

bool TliteDB::openForWrite()
{
    const bool wasHeld = !fDB && fheld;
    // Reopening finishes the statements open: a read in progress keeps the connection as it is.
    const bool nowWritable = fDB && freadOnlyAtOpen && openStmts.empty() && QFileInfo(fname).isWritable();
    if (!wasHeld && !nowWritable)
        return true;
    if (wasHeld) {
        // The open waited for the other program already: a change is refused at once while it
        // holds the file still, and the file is no other opened one for what was said of it.
        const int timeout = std::exchange(fbusyTimeout, 0), tries = std::exchange(fbusyTries, 1);
        const bool said = fsaidUnsaved;
        setDatabase(fname);
        fbusyTimeout = timeout;
        fbusyTries = tries;
        if (ok() && !fwaitsOff)
            sqlBase->SQLite3_BusyTimeout(fDB, fbusyTimeout);
        if (fheld)
            fsaidUnsaved = said;
    } else {
        setDatabase(fname);
    }
    if (!wasHeld || !fvalid || !onFreed || onFreed(this))
        return true;
    closeAsHeld();
    return false;
}

bool TliteDB::stillHeld()
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (fDB || !fheld || !sqlBase || !sqlBase->loaded())
        return false;
    // A connection of its own, read-only (a file gone meanwhile is not made): the held one
    // keeps its state.
    sqlite3* handle = nullptr;
    int rc = sqlBase->SQLite3_Open_v2(QFile::encodeName(fname).constData(), &handle, openReadOnly, nullptr);
    if (rc == sqlOK) {
        sqlBase->SQLite3_BusyTimeout(handle, 0);
        sqlite3_stmt* st = nullptr;
        rc = sqlBase->SQLite3_Prepare16(handle, u"SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
        if (rc == sqlOK && st)
            rc = sqlBase->Sqlite3_Step(st);
        if (st)
            sqlBase->SQLite3_Finalize(st);
    }
    if (handle)
        sqlBase->SQLite3_Close(handle);
    return heldByOther(rc);
}

void TliteDB::closeAsHeld()
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    close();
    ffailedToOpen = true;
    fopenError = sqlBUSY;
    fheld = true;
}

liteDetail::TownTrans::~TownTrans()
{
    if (own && !commit())
        qCWarning(lcStorage).noquote() << "A write to" << fdb->database() << "was not committed";
}

// ---- catalogue ----

void TliteDB::loadTables()
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    sqlite3_stmt* st = start(QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE type = 'table'"));
    if (!st)
        return;
    ftables.clear();
    while (getnext(st))
        ftables << getstr(st, 0);
    finish(st);
    ftables.sort(Qt::CaseInsensitive);
}

bool TliteDB::tableExists(const QString& name)
{
    return tableExists(QStringLiteral("sqlite_master"), name);
}

bool TliteDB::tableExists(const QString& masterTable, const QString& name)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    QString master;
    qsizetype dot = masterTable.lastIndexOf(QLatin1Char('.'));
    bool local = dot < 0;
    if (local)
        master = TsqlBase::quoteName(masterTable);
    else
        master = TsqlBase::quoteName(masterTable.left(dot)) + QLatin1Char('.')
            + TsqlBase::quoteName(masterTable.mid(dot + 1));
    // An exact name, with SQLite's own disregard of letter case; no wildcards.
    sqlite3_stmt* st = start(QStringLiteral("SELECT tbl_name FROM ") + master
                             + QStringLiteral(" WHERE type = 'table' AND tbl_name = ") + TsqlBase::q(name)
                             + QStringLiteral(" COLLATE NOCASE"));
    if (!st)
        return false;
    bool found = getnext(st);
    finish(st);
    if (found && local && !ftables.contains(name, Qt::CaseInsensitive))
        ftables << name;
    return found;
}

bool TliteDB::tableExists(const QString& name, bool& answered)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    lastGetNext = sqlMISUSE;   // a look that never reached its step stays unanswered
    const bool found = tableExists(name);
    answered = found || (lastGetNext & 0xff) == sqlDONE;
    return found;
}

// ---- error report ----

void TliteDB::report(const QString& sql)
{
    QString message;
    int code = fDB && sqlBase && sqlBase->loaded() ? sqlBase->SQLite3_ErrCode(fDB) : sqlOK;
    if (code != sqlOK)
        message = QString::fromUtf8(sqlBase->SQLite3_ErrMsg(fDB));
    reportFailure(code, message, sql);
}

void TliteDB::reportFailure(int code, const QString& message, const QString& sql, bool writing)
{
    code &= 0xff;
    // A disk that fails a read is no refused write: only a write's failure is said so.
    const bool refused = refusedWrite(code) && (code != sqlIOERR || writing || inTrans);
    // Shipped data may be read-only: a write they refuse (a cache row, a new term) is skipped
    // without a word.
    if (openMode != TliteOpen::normal && unwritable(code)) {
        errorStr = sql;
        return;
    }
    // The user's own data in a folder that takes no writes (read-only, full, or a disk that
    // fails), or held by another program past the wait: said in plain words; each refused
    // statement goes to the log.
    if (openMode == TliteOpen::normal && (refused || heldByOther(code)) && !onError) {
        errorStr = sql;
        qCWarning(lcStorage).noquote() << "Not saved in" << fname << ":" << message << "in" << sql;
        sayRefused(code);
        return;
    }
    reportText(message, sql);
}

bool TliteDB::sayUnsaved(int code)
{
    code &= 0xff;
    if (openMode != TliteOpen::normal || !refusedWrite(code))
        return false;
    return sayRefused(code);
}

bool TliteDB::sayRefused(int code)
{
    {
        // The user hears of each save refused; of the program's own writes, once.
        std::lock_guard<std::recursive_mutex> lock(fmutex);
        if (fsaidUnsaved && funasked > 0)
            return true;
        fsaidUnsaved = true;
    }
    liteDetail::deliver(false, QStringLiteral("Changes could not be saved to \"") + fname + QStringLiteral("\": ")
                                   + (heldByOther(code)    ? QStringLiteral("another program is using it; try again.")
                                          : code == sqlFULL  ? QStringLiteral("the disk is full.")
                                          : code == sqlIOERR ? QStringLiteral("the disk failed to write it.")
                                                             : QStringLiteral("the file or its folder is read-only.")));
    return true;
}

TliteDB::Unasked::Unasked(TliteDB* db) : fdb(db)
{
    std::lock_guard<std::recursive_mutex> lock(fdb->fmutex);
    ++fdb->funasked;
}

TliteDB::Unasked::~Unasked()
{
    std::lock_guard<std::recursive_mutex> lock(fdb->fmutex);
    --fdb->funasked;
}

void TliteDB::reportText(const QString& message, const QString& sql)
{
    if (onError) {
        errorStr = sql;
        onError(this);
        return;
    }
    liteDetail::deliver(false, QStringLiteral("Error raised: ") + message + QLatin1Char('\n') + sql);
}
