#pragma once
// SQLite storage: the library bound at run time, connections, table cursors, column values
// and the key/value settings table.
//
// SQL is built as text. Table and column names are quoted with quoteName (backticks, embedded
// backticks doubled), string values with TsqlBase::q (single quotes, embedded quotes doubled).
// Conditions (`wherestr`) and orders are SQL written by the program itself, never user input.
// Every connection serialises its calls (a recursive mutex), so one connection may be shared
// between the interface thread and a worker thread.
#include "types.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_blob;
class TliteDB;
class TliteRead;
class TLiteColumn;
class TliteIni;
class TPtrStream;
class Tnotes;

// Blobs bound to a statement's parameters ?1 .. ?n, in order; nullptr or an empty array binds NULL.
using memArray = std::vector<const QByteArray*>;
// Row ids: SQLite's are 64-bit.
using TrowIDs = std::vector<qint64>;

// SQLite result codes the callers meet.
constexpr int sqlOK = 0;
constexpr int sqlERROR = 1;
constexpr int sqlBUSY = 5;
constexpr int sqlLOCKED = 6;
constexpr int sqlIOERR = 10;
constexpr int sqlFULL = 13;
constexpr int sqlMISUSE = 21;
constexpr int sqlROW = 100;
constexpr int sqlDONE = 101;

// The one binding of the SQLite library, loaded by its soname and bound by name. When the
// library or one of its entry points is missing nothing is bound, the failure is reported
// once, and every connection fails cleanly.
class TsqlBase {
public:
    explicit TsqlBase(const QString& soname = QString());
    TsqlBase(const TsqlBase&) = delete;
    TsqlBase& operator=(const TsqlBase&) = delete;
    virtual ~TsqlBase();

    // Every entry point is bound.
    bool loaded() const { return fok; }
    QString loadError() const { return floadError; }

    std::vector<TliteDB*> a;   // the connections that exist, in order of creation
    void* h = nullptr;         // the library handle
    QString dllname;           // the library's file (its full path once loaded)

    // The entry points, called with SQLite's own arguments; null while not loaded.
    using i64 = long long;
    int (*SQLite3_Open)(const char*, sqlite3**) = nullptr;
    int (*SQLite3_Open16)(const void*, sqlite3**) = nullptr;
    int (*SQLite3_Open_v2)(const char*, sqlite3**, int, const char*) = nullptr;
    int (*SQLite3_Close)(sqlite3*) = nullptr;
    int (*SQLite3_Exec)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**) = nullptr;
    const char* (*SQLite3_Version)() = nullptr;
    const char* (*SQLite3_ErrMsg)(sqlite3*) = nullptr;
    int (*SQLite3_ErrCode)(sqlite3*) = nullptr;
    void (*SQlite3_Free)(void*) = nullptr;
    void (*SQlite3_Free16)(void*) = nullptr;
    i64 (*SQLite3_LastInsertRowID)(sqlite3*) = nullptr;
    void (*SQLite3_Interrupt)(sqlite3*) = nullptr;
    int (*SQLite3_BusyHandler)(sqlite3*, int (*)(void*, int), void*) = nullptr;
    int (*SQLite3_BusyTimeout)(sqlite3*, int) = nullptr;
    int (*SQLite3_Changes)(sqlite3*) = nullptr;
    int (*SQLite3_TotalChanges)(sqlite3*) = nullptr;
    int (*SQLite3_Prepare)(sqlite3*, const char*, int, sqlite3_stmt**, const char**) = nullptr;
    int (*SQLite3_Prepare16)(sqlite3*, const void*, int, sqlite3_stmt**, const void**) = nullptr;
    int (*SQLite3_ColumnCount)(sqlite3_stmt*) = nullptr;
    const char* (*Sqlite3_ColumnName)(sqlite3_stmt*, int) = nullptr;
    const void* (*Sqlite3_ColumnName16)(sqlite3_stmt*, int) = nullptr;
    const char* (*Sqlite3_ColumnDeclType)(sqlite3_stmt*, int) = nullptr;
    const void* (*Sqlite3_ColumnDeclType16)(sqlite3_stmt*, int) = nullptr;
    const void* (*Sqlite3_ColumnBlob)(sqlite3_stmt*, int) = nullptr;
    int (*Sqlite3_ColumnBytes)(sqlite3_stmt*, int) = nullptr;
    int (*Sqlite3_ColumnBytes16)(sqlite3_stmt*, int) = nullptr;
    double (*Sqlite3_ColumnDouble)(sqlite3_stmt*, int) = nullptr;
    int (*Sqlite3_ColumnInt)(sqlite3_stmt*, int) = nullptr;
    const unsigned char* (*Sqlite3_ColumnText)(sqlite3_stmt*, int) = nullptr;
    const void* (*Sqlite3_ColumnText16)(sqlite3_stmt*, int) = nullptr;
    int (*Sqlite3_ColumnType)(sqlite3_stmt*, int) = nullptr;
    i64 (*Sqlite3_ColumnInt64)(sqlite3_stmt*, int) = nullptr;
    int (*SQLite3_Finalize)(sqlite3_stmt*) = nullptr;
    int (*SQLite3_Reset)(sqlite3_stmt*) = nullptr;
    int (*SQLite3_Clear_Bindings)(sqlite3_stmt*) = nullptr;
    int (*SQLite3_BindBlob)(sqlite3_stmt*, int, const void*, int, void (*)(void*)) = nullptr;
    int (*SQLite3_BindNull)(sqlite3_stmt*, int) = nullptr;
    int (*SQLite3_blob_open)(sqlite3*, const char*, const char*, const char*, i64, int, sqlite3_blob**) = nullptr;
    int (*SQLite3_blob_reopen)(sqlite3_blob*, i64) = nullptr;
    int (*SQLite3_blob_close)(sqlite3_blob*) = nullptr;
    int (*SQLite3_blob_bytes)(sqlite3_blob*) = nullptr;
    int (*SQLite3_blob_read)(sqlite3_blob*, void*, int, int) = nullptr;
    int (*Sqlite3_Step)(sqlite3_stmt*) = nullptr;
    int (*SQLite3_DataCount)(sqlite3_stmt*) = nullptr;

    // 0 when the library is missing.
    int SQLite3_release_memory(int n);

    // Appends one line to the SQL log "sql.txt" in the per-user cache folder.
    void recordSQL(const QString& s);

    // Vocabulary of column-type codes.
    static int genericType(int ftType);         // storage class: 1 text, 3 integer, 6 double, 15 blob
    static QString TypeName(int ftType);        // SQL type name used in a column definition
    static int TypeCode(const QString& name);   // code of an SQL type name (exact, any case)
    static int DeclTypeCode(const QString& declared);   // code of a result column's declared type
    static QString errorMessage(int code);      // text of a result code

    // Quoting.
    static QString q(const QString& s);         // 'O''Hara'
    static QString k(const QString& s);         // O''Hara
    static QString dequote(const QString& s);   // '' -> '
    static QString quoteName(const QString& s); // `na``me`
    // One field of delimited text as RFC 4180 has it: quoted when asked or when it holds the
    // separator, a quote or a line break, with embedded quotes doubled. A text that starts with
    // "=", "+", "-" or "@" and is no number is quoted behind an apostrophe, so that a
    // spreadsheet reads it as text, not as a formula.
    static QString csvField(const QString& value, bool quoted, QChar separator = QLatin1Char(','));

    // POLYXYBLOB: int32 bytes per point (16), int32 parts, then per part int32 n and n (x, y) doubles,
    // all little-endian.
    static void XYtoMem(const TpolyXyValues& xy, QByteArray& mem);
    // False, leaving xy as it was, for a missing value, one of 8 bytes or fewer, or one whose
    // counts do not fit its length; otherwise true when the last part has a point.
    static bool MemToXY(const QByteArray* mem, TpolyXyValues& xy);
    static bool MemToXY(const void* data, qint64 size, TpolyXyValues& xy);
    // The same over an open incremental blob; true when it has parts.
    bool MemToXY(sqlite3_blob* blobPtr, TpolyXyValues& xy);

    static bool isSQLite(const QString& filename);

    // Registry of the connections.
    void add(TliteDB* db);
    void remove(TliteDB* db);
    bool inUse(const QString& filename) const;
    // Replaces one database file by a copy of another while connections to the target are open.
    bool copyfile(const QString& source, const QString& target);

private:
    bool fok = false;
    QString floadError;
    int (*frelease_memory)(int) = nullptr;
};

// The one binding; created by the first connection, freed at program end.
extern TsqlBase* sqlBase;
// The library's own settings store; never assigned by either program.
extern TliteIni* libraryIni;
// The soname the binding loads; "libsqlite3.so.0". Tests point it elsewhere to simulate a
// missing library (then free sqlBase so that the next connection binds again).
extern QString sqliteLibraryName;
// The connection still exists (registered with the binding, not yet freed) and is open: a
// pointer kept by a long-lived object may outlive the connection it names.
bool connectionAlive(const TliteDB* db);

// How a connection opens its file.
enum class TliteOpen {
    normal,     // read-write, created when missing, committed to disk safely (per-user data)
    shipped,    // never created; read-write when the file allows it, else read-only; no disk sync
    readOnly    // never created, never written
};

// ---- opening per-user data with a check ----

// A table a program relies on and the columns it cannot do without (names compared as SQLite
// does, letter case aside). A table that is absent is no fault: the program makes it as usual.
struct TliteExpectedTable {
    QString name;
    QStringList columns;
};

// What openChecked found and did.
struct TliteCheckResult {
    bool opened = false;    // db is open and valid: the file as it was, or a fresh one in its place
    bool replaced = false;  // the old file was unusable, moved aside, and a fresh database made
    QString movedTo;        // where the unusable file (or folder) now is; empty unless it was moved
    QString problem;        // what was wrong, for the log; empty when the file was sound
    QString message;        // one text for the user when something happened; empty otherwise
    bool held = false;      // another program held the file past the wait: kept as it is, not opened
};

// Fills a database made afresh, and says what it then holds to the user (empty: nothing to say).
using TliteFreshFill = std::function<QString(TliteDB& fresh)>;

// Opens filename read-write (created when missing) into db and checks it: SQLite's quick check,
// then every expected table that exists must hold its columns. A file that is no database, is
// damaged, fails the check, or is a folder, is renamed (with its journal files) to
// "<filename>.damaged-YYYYMMDD-HHMMSS" (a number added when that is taken; nothing is ever
// deleted or overwritten), and a fresh database is opened under filename. A file that cannot be
// opened for other reasons (permissions, locked by another program) is left where it is and
// the result is not opened; one another program held is the user's file all the same (held):
// the connection opens it at its first write (TliteDB::onFreed). A file another program judged
// at the same time and set aside first is not set aside again: the fresh database that program
// made is opened (replaced, movedTo where the file went). Nothing is shown: the result's message is for the caller to show
// once; it is also logged as a warning. freshMeans ends the message of a file replaced: what
// the fresh one means to the user (nothing added when empty). Never throws.
// A fresh database (the file missing, empty, or set aside) is made under a lock on its folder,
// which another program opening the file at the same moment waits for, and fill runs on it
// there; its answer stands for freshMeans, and is the message of a file that was missing or
// empty. A file another program made and filled meanwhile is opened as it is; fill also runs on
// the fresh database another program made of a file both judged (it finds it filled, or fills it).
TliteCheckResult openChecked(TliteDB& db, const QString& filename, const std::vector<TliteExpectedTable>& expected,
                             const QString& freshMeans = QStringLiteral("your settings start from their defaults"),
                             const TliteFreshFill& fill = {});
// What openChecked says of a file another program held past the wait, for a caller that finds it
// so later (a look the lock held up after the open).
QString heldFileMessage(const QString& filename);
// For tests: called with the file's name when openChecked has judged it missing, empty or
// unusable, before it takes the folder's lock (where another program that judged the same file
// may make the fresh one first).
extern std::function<void(const QString& filename)> openCheckedJudged;
// What openChecked's check finds in an open connection: SQLite's quick check, then the columns
// of every expected table that exists; for a connection that failed to open, why. Empty when the
// database is sound. Nothing is shown or written.
QString checkDatabase(TliteDB& db, const std::vector<TliteExpectedTable>& expected);

// Process-wide, off by default. On (a background program): storage error reports ("Error
// raised: ...", a missing SQLite library) never open a window; they go to the log as warnings
// (category "tolvern.storage"), and a report whose first line was already given is logged at
// info level only, with a warning at its 10th, 100th, 1000th... repetition.
void setBackgroundReports(bool on);
bool backgroundReports();

// One table of TliteDB::ImportTables: rows of the other file's table `table` into this file's
// table of that name, as make lays it out (made anew). Only the columns named that both tables
// have are taken, and only the rows wherestr takes (all when empty).
struct TliteRowsImport {
    QString table;
    QStringList columns;
    QString wherestr;
    std::function<bool(TliteDB& db)> make;
};

// One connection to one SQLite file.
class TliteDB {
    friend class TliteRead;
    friend class TLiteColumn;
    friend TliteCheckResult openChecked(TliteDB&, const QString&, const std::vector<TliteExpectedTable>&, const QString&,
                                        const TliteFreshFill&);

public:
    TliteDB();
    TliteDB(const TliteDB&) = delete;
    TliteDB& operator=(const TliteDB&) = delete;
    virtual ~TliteDB();

    // ---- file ----
    TliteOpen openMode = TliteOpen::normal;   // used by the next open
    QString database() const { return fname; }
    void setDatabase(const QString& name);    // closes, then opens; the empty name only closes
    bool open(const QString& name, TliteOpen mode);   // openMode := mode, setDatabase; returns valid
    void close();
    void vacuum();
    TDateTime lastModified() const;
    // Vacuums; copies the file to filename unless it is this file. True when the file is there.
    bool saveAs(const QString& filename);

    sqlite3* db() const { return fDB; }
    bool FailedToOpen() const { return ffailedToOpen; }
    // SQLite's result code of the last failed open (sqlOK after a good one); 26 for a file that
    // is no database, 11 for a damaged one.
    int openError() const { return fopenError; }
    bool valid() const { return fvalid; }
    int state() const { return fstate; }
    void setState(int value) { fstate = value; }
    bool is8bit() const { return f8; }
    const QStringList& tables() const { return ftables; }
    bool inTransaction() const { return inTrans; }

    // Held for each whole operation; a caller may hold it across several calls.
    std::recursive_mutex& mutex() const { return fmutex; }

    // ---- statements ----
    sqlite3_stmt* start(const QString& s);
    bool getnext(sqlite3_stmt* stmt);
    void finish(sqlite3_stmt*& stmt);
    bool ExecSQL(const QString& SQL, const memArray& Blobs, bool asUpdate);
    bool ExecSQL(const QString& SQL, const memArray& Blobs);
    bool ExecSQL(const QString& SQL);
    void RawExecSQL(const QString& sql);
    QString getstr(const QString& sql);

    // ---- the current row of a statement (columns from 0) ----
    int ColumnCount(sqlite3_stmt* stmt);
    QString ColumnName(sqlite3_stmt* stmt, int col);
    int ColumnType(sqlite3_stmt* stmt, int col);
    bool getvalid(sqlite3_stmt* stmt, int col);
    QString getstr(sqlite3_stmt* stmt, int col);
    int getint(sqlite3_stmt* stmt, int col);   // the low 32 bits
    qint64 getint64(sqlite3_stmt* stmt, int col);   // the whole value: for row ids
    double getdouble(sqlite3_stmt* stmt, int col);
    bool getBlob(sqlite3_stmt* stmt, int col, QByteArray& mem);
    bool getXY(sqlite3_stmt* stmt, int col, TpolyXyValues& xy);
    QString getAsStr(sqlite3_stmt* stmt, int ftType, int col);

    // How long a statement waits for another connection's lock, and how many times it tries:
    // defaultBusyTimeout and defaultBusyTries unless set. A caller that must wait less sets less
    // for its writes and sets the old values back after them. Once a wait gave out, the
    // connection's statements try without waiting until none has found the lock held for
    // waitAgainAfter: the statements of one action (a click, the start, the end) wait for another
    // program once in all, and a value set meanwhile applies after that.
    static constexpr int defaultBusyTimeout = 1000;
    static constexpr int defaultBusyTries = 1;
    static constexpr int waitAgainAfter = 3000;
    void setBusyWait(int timeoutMs, int tries);
    int busyTimeout() const { return fbusyTimeout; }
    int busyTries() const { return fbusyTries; }

    // ---- transactions (one level) ----
    // The transaction keeps the connection's lock until endUpdate (on the same thread): other
    // threads' calls wait rather than join it. A second beginUpdate is reported and refused.
    // The write lock is waited for once: when another program holds it past the wait, the
    // transaction's statements try once more without waiting, and a refused one is said (for
    // the user's own data, in plain words). A file another program held when it was opened is
    // opened here, without waiting for that program (the open waited), and one opened read-only
    // that takes writes since is opened again; a file still held refuses the transaction, said
    // when it ends.
    bool beginUpdate();
    // Commits; a commit that fails is reported and rolled back, and gives false.
    bool endUpdate();
    void rollbackUpdate();   // ends the transaction of beginUpdate, undoing its writes

    // ---- catalogue (names compared exactly, letter case aside as SQLite does) ----
    bool tableExists(const QString& name);
    bool tableExists(const QString& masterTable, const QString& name);
    // The same, with `answered` false when the look could not be made or finished (another
    // program holding the file past the wait): that is no absence, and nothing may be made on it.
    bool tableExists(const QString& name, bool& answered);

    // ---- table definition and schema changes ----
    void startTable(const QString& tablename);
    bool addField(const QString& fieldname, int ftType);
    bool addField(const QString& fieldname, int ftType, const QString& defaultValue);
    bool addField(const QString& tablename, const QString& fieldname, int ftType, const QString& defaultValue);
    QString NewTableStr(const QString& tablename);
    int finishTable();
    void createtable(const QString& creationstr);
    bool Addcolumns();
    const QStringList& columnNames(const QString& table);   // with columnTypes() in step
    const std::vector<int>& columnTypes() const { return fcolumnTypes; }
    int ColumnType(const QString& table, const QString& colName);
    bool columnExists(const QString& table, const QString& name);
    QString TableCreationStr(const QString& tablename);
    QString TableCreationStr(const QString& tablename, const QStringList& columnswanted);
    bool copyTableStructure(const QString& original, const QString& newName, const QStringList* columnswanted);
    bool copyTableStructure(const QString& original, const QString& newName);
    bool copyTable(const QString& original, const QString& newName);
    bool copyTable(const QString& original, const QString& newName, const QString& wherestr);
    bool copyTable(const QString& original, const QString& newName, const QString& wherestr,
                   const QStringList* columnswanted);
    bool ReorderColumns(const QString& table, const QStringList& columnswanted);
    bool swapColumns(const QString& table, const QString& colnameA, const QString& colnameB);
    bool insertField(const QString& tablename, const QString& fieldname, int ftType, int index,
                     const QString& defaultValue);
    bool DeleteColumn(const QString& table, const QString& name);
    bool DeleteColumns(const QString& table, const QString& barList);
    bool renameTable(const QString& oldname, const QString& newname);
    bool deleteTable(const QString& tablename);

    // ---- exchange with another database file (attached as "newdb") ----
    // The local table is replaced only once the copy is complete; false leaves it as it was.
    bool ImportTable(const QString& localTable, const QString& database, const QString& table,
                     const QString& wherestr, const QStringList* columnswanted);
    bool ImportTable(const QString& localTable, const QString& database, const QString& table);
    bool ImportTable(const QString& localTable, const QString& database, const QString& table,
                     const QString& wherestr);
    bool ImportTables(const QString& database, const QStringList& tables);
    // Replaces this file's tables by ones made anew and filled with rows of the other file's
    // (see TliteRowsImport), in one transaction: every table is replaced or none. The file is
    // attached before it begins, as SQLite attaches none inside a transaction. A table the other
    // file lacks is left as it is. False, with nothing changed, when the file is not there or
    // cannot be attached, a transaction is open already, or a statement fails (reported).
    bool ImportTables(const QString& database, const std::vector<TliteRowsImport>& tables);
    bool Replace(const QString& filename);
    bool ExportTable(const QString& localTable, const QStringList* columnswanted, const QString& database,
                     const QString& table, const QString& wherestr);
    bool ExportTable(const QString& localTable, const QString& database, const QString& table);
    bool ExportTable(const QString& localTable, const QString& database, const QString& table,
                     const QString& wherestr);
    bool AppendRecords(const QString& localTable, const QString& database, const QString& table,
                       const QString& wherestr);
    bool AppendRecords(const QString& localTable, const QString& table, const QString& wherestr);
    bool AppendRecords(const QString& localTable, const QString& database, const QString& table,
                       const QString& indexcol, const QString& wherestr, bool overwriteExistingOfSameName);
    bool mergeTables(const QString& localTable, const QString& database, const QString& table,
                     const QStringList& indexcols, const QString& wherestr);
    bool mergeTables(const QString& localTable, const QString& database, const QString& table,
                     const QStringList& indexcols);

    // ---- one-value queries and updates ----
    int getMaxI(const QString& table, const QString& column, const QString& wherestr);
    int getMaxI(const QString& table, const QString& column);
    int getMinI(const QString& table, const QString& column, const QString& wherestr);
    double getMaxD(const QString& table, const QString& column, const QString& wherestr);
    double getMaxD(const QString& table, const QString& column);
    double getMinD(const QString& table, const QString& column, const QString& wherestr);
    int getI(const QString& table, const QString& column, const QString& wherestr);
    double getD(const QString& table, const QString& column, const QString& wherestr);
    QString getS(const QString& table, const QString& column, const QString& wherestr);
    QString getColumnValue(const QString& table, const QString& colName, const QString& wherestr);
    void getColumnValues(const QString& table, const QString& colName, const QString& wherestr, QStringList& list);
    qint64 getRowID(const QString& table, const QString& wherestr);   // -1 when no row matches
    void getRowIDs(const QString& table, const QString& wherestr, TrowIDs& list);
    int GetRowCount(const QString& table, const QString& wherestr);
    bool exists(const QString& table, const QString& wherestr);
    bool isColumnNull(const QString& table, const QString& colname, const QString& wherestr);
    double getFunction(const QString& func, const QString& table, const QString& colname, const QString& wherestr);
    double getTotal(const QString& table, const QString& colname, const QString& wherestr);
    void UniqueValuesList(const QString& table, const QString& colname, const QString& wherestr, QStringList& list);
    QString uniqueName(const QString& table, const QString& colname, const QString& basename);
    QString uniqueName(const QString& table, const QString& colname, const QString& wherestr, const QString& basename);
    bool getColumnBlob(const QString& table, const QString& colName, const QString& wherestr, QByteArray& mem);
    bool getColumnBlob(const QString& table, const QString& colName, QByteArray& mem, const QString& wherestr);
    // The same value as getColumnBlob, handed to use in pieces rather than whole: use gets its
    // size and a reader of any part of it (offset, bytes, into). A big image is then decoded
    // without a copy of it held at all. False when getColumnBlob would be, or when use is.
    using TblobReadAt = std::function<bool(qint64 offset, qint64 bytes, uchar* into)>;
    bool readColumnBlob(const QString& table, const QString& colName, const QString& wherestr,
                        const std::function<bool(qint64 size, const TblobReadAt& read)>& use);
    bool getColumnXY(const QString& table, const QString& colName, const QString& wherestr, TpolyXyValues& xy);
    bool setColumnValue(const QString& table, const QString& colName, const QString& wherestr, const QString& value);
    bool setColumnValue(const QString& table, const QString& colName, const QString& value,
                        const QString& wherecol, const QString& wherevalue);
    bool addNewValue(const QString& table, const QString& colName, const QString& value);
    bool setColumnBlob(const QString& table, const QString& colName, const QString& wherestr, const QByteArray* mem);
    bool setColumnNull(const QString& table, const QString& colname, const QString& wherestr);
    bool Delete(const QString& table, const QString& where);

    // ---- notes stores kept in a blob column (see i_notes.h) ----
    // A blob under 2000 bytes counts as none (no SQLite file is that small); true when one was taken.
    bool getColumnNotes(const QString& table, const QString& colName, const QString& wherestr, Tnotes* notes);
    bool setColumnNotes(const QString& table, const QString& colName, const QString& wherestr, Tnotes* notes);

    // ---- a file another program held ----
    // Closes the connection as one whose file another program held past the wait when it was
    // opened: reads give nothing, and the next write opens it again. For a caller that found
    // the file held after the open.
    void closeAsHeld();
    bool held() const { return fheld; }
    // Whether another program still holds the file of a connection held(): tried once, without
    // waiting for it, and the connection left as it is. False for a connection not held.
    bool stillHeld();
    // Called when a write opened a file another program held when the connection was opened:
    // false refuses that write, unsaid, and leaves the connection as held again (what the caller
    // read meanwhile were no file's values: it takes up the file by itself). Unset: the write goes on.
    std::function<bool(TliteDB* sender)> onFreed;

    // ---- error report ----
    // When set, a failing statement is handed here (errorStr holds its SQL) instead of being shown.
    std::function<void(TliteDB* sender)> onError;
    // A failure with SQLite's result code `code` that is the user's own file (opened normal)
    // refusing a write, read-only, full or failing on the disk: said in plain words, without
    // SQL, as a failure without onError is. A save the user asked for is said each time it is
    // refused; under an Unasked, once per opened file. For a handler that took the failure and
    // shows its own words otherwise. False, with nothing said, for any other failure.
    bool sayUnsaved(int code);
    // Held around a write the program makes by itself, not one the user asked for: its refusal
    // is said once per opened file, not at each try.
    class Unasked {
    public:
        explicit Unasked(TliteDB* db);
        ~Unasked();
        Unasked(const Unasked&) = delete;
        Unasked& operator=(const Unasked&) = delete;

    private:
        TliteDB* fdb;
    };
    QString errorStr;
    QString lastquery;
    TDateTime lastUpdate = 0;
    int lastGetNext = 0;
    bool debug = false;

private:
    bool ok() const;                     // bound and open
    bool alive(sqlite3_stmt* stmt) const;
    void report(const QString& sql);
    // writing: the failure is a write's (a commit), said as a refused write even out of a transaction.
    void reportFailure(int code, const QString& message, const QString& sql, bool writing = false);
    void reportText(const QString& message, const QString& sql);
    void loadTables();
    int stepOnce(sqlite3_stmt* stmt);
    void resumeWaits();                  // before a statement: the waits back once their pause is over
    int noteHeld(int rc);                // after one: a lock met pauses the waits; rc as it is
    int runStep(const QString& sql);     // prepare, step, finish: the step's code (or the prepare's); no report
    bool openForWrite();                 // see beginUpdate; false when onFreed refused the write
    bool sayRefused(int code);           // sayUnsaved, and a file held by another program
    bool runSimple(const QString& sql);  // prepare, step to DONE, finish; no report
    QString tableRef(const QString& name) const;
    QString creationBody(const QString& tablename, const QStringList* columnswanted);
    bool dropTableRaw(const QString& name);
    bool finishOwn(bool own, bool success);   // false when a commit was refused or success was false
    bool copyTableData(const QString& source, const QString& target, const QString& wherestr,
                       const QStringList* columnswanted, bool addToList);
    QString freeTableName(const QString& base, const QString& schema);
    bool attach(const QString& database);
    void detach();
    sqlite3_stmt* startSelect(const QString& sql);
    bool blobColumn(sqlite3_stmt* stmt, int col);

    QString fname;
    QString fNewTable;
    bool ffailedToOpen = false;
    int fopenError = 0;
    bool f8 = true;
    sqlite3* fDB = nullptr;
    std::set<sqlite3_stmt*> openStmts;
    std::vector<std::pair<QString, int>> newfields;
    QStringList fcolumns;
    std::vector<int> fcolumnTypes;
    QString encoding;
    bool inTrans = false;
    bool sqlTransOpen = false;
    bool fvalid = false;
    int fstate = 0;
    QStringList ftables;
    mutable std::recursive_mutex fmutex;
    std::thread::id transThread;
    bool transLocked = false;
    int fbusyTimeout = defaultBusyTimeout;
    int fbusyTries = defaultBusyTries;
    bool fwaitsOff = false;      // a wait gave out lately: the connection's busy timeout is 0
    std::chrono::steady_clock::time_point fwaitAgainAt;   // when the waits come back unless the lock is met again
    bool fsaidUnsaved = false;   // the plain report of a file that takes no writes was shown
    bool fheld = false;          // closed: another program held the file past the wait at its open
    bool freadOnlyAtOpen = false;   // the file took no writes when it was opened: SQLite opened it read-only
    bool fwaitedOut = false;     // this transaction waited out another program's lock: no second wait
    int frefusedOpen = sqlOK;    // this transaction found its file held (sqlBUSY) or refused by onFreed (sqlMISUSE)
    int funasked = 0;            // Unasked objects held
};

// The value of one column in its cursor's current row.
class TLiteColumn {
    friend class TliteRead;

public:
    TLiteColumn() = default;
    TLiteColumn(const TLiteColumn&) = delete;
    TLiteColumn& operator=(const TLiteColumn&) = delete;
    virtual ~TLiteColumn();

    // Reading (once per row) and setting (marks the column for the next row write).
    bool null();
    void setNull(bool value);
    int i();
    void setI(int value);
    double d();
    void setD(double value);
    QString s();
    void setS(const QString& value);
    QByteArray* mem();                    // owned by the column; nullptr when absent
    void setMem(const QByteArray* value);
    TPtrStream* memDirect();              // SQLite's own buffer; valid until the cursor moves
    void readValue();
    bool getXY(TpolyXyValues& xy);
    void setxy(const TpolyXyValues& xy);
    double max();
    double min();
    void assign(TLiteColumn* source);

    // Files and databases kept in a blob column.
    bool openFile(const QString& filename);
    bool openFile(QString& filename, const QString& ext);   // into a new temporary file
    void storeFile(const QString& filename);
    void closeFile(const QString& filename);
    // A whole SQLite database kept in the column: opened from a temporary copy, stored back.
    bool openDB(TliteDB*& db);
    void closeDB(TliteDB*& db);
    // A notes store kept in the column: written back whole (NULL when it has no entries), read
    // into a fresh working copy.
    void writeNotes(Tnotes* value);
    bool readNotes(Tnotes* value);

    TliteRead* lr = nullptr;
    int width = 0;
    int decplaces = 0;
    bool hidden = false;
    bool readonly = false;
    QString description;
    bool MarkForDeletion = false;
    int startIndex = -1;
    int index = 0;
    int colnameIndex = 0;
    bool used = false;
    bool primary = false;
    bool valid = false;
    int ftType = 1;
    const QByteArray* directMem = nullptr;   // not owned: written as this column's blob without copying
    bool toNull() const { return ftoNull; }

private:
    double minmax(const char* func);
    TliteDB* cdb() const;
    sqlite3_stmt* cstmt() const;

    double fd = 0;
    int fi = 0;
    QString fs;
    std::unique_ptr<TPtrStream> fptr;
    bool ftoNull = false;
    std::unique_ptr<QByteArray> fmem;
};

// A cursor over one table: reads rows forward, writes the columns that were set.
class TliteRead {
    friend class TLiteColumn;

public:
    TliteRead(TliteDB* db, const QString& tablename);
    TliteRead(const TliteRead&) = delete;
    TliteRead& operator=(const TliteRead&) = delete;
    virtual ~TliteRead();

    // ---- binding ----
    QString name() const { return fname; }
    void setName(const QString& value);
    void refresh();
    bool withrowid() const { return fwithrowid; }
    void setWithrowid(bool value);
    QString wherestr() const;                 // the standing conditions joined with " AND "
    void setWherestr(const QString& lines);   // one condition a line
    QStringList columns() const;
    int rows() const { return frowcount; }
    int row() const { return frow; }
    qint64 rowid() const { return frowid; }
    int columnCount() const { return static_cast<int>(fcols.size()); }

    // ---- column objects ----
    TLiteColumn* getItem(int index);
    TLiteColumn* getrawItem(int index);
    TLiteColumn* getnamed(const QString& name);   // a dummy column for an unknown name
    int IndexOf(const QString& name) const;
    void clearvalues();
    void getvalues(bool withblobs);
    int FindOrAddCol(const QString& name, int ftType);   // -1 when the column could not be added
    int FindOrAddCol(const QString& name, int ftType, const QString& defaultValue);
    bool DeleteColumn(const QString& name);

    // ---- reading ----
    bool StartPartialRead(const QString& columns, const QString& wherestr, const QString& orderby);
    bool StartPartialRead(const QString& columns, const QString& wherestr);
    bool StartRead(const QString& wherestr, const QString& orderby);
    bool StartRead(const QString& wherestr);
    bool StartRead();
    bool nextRow();
    void finishRead();

    // ---- writing ----
    void insertNew();
    void insertNew(bool clear);
    // As insertNew; the id of the row this insert made (read on this connection), 0 when the
    // insert failed.
    qint64 insertRow();
    void update(const QString& wherestr);
    void update(const QString& wherestr, bool clear);
    // As update; the number of rows changed, -1 when the statement failed.
    int updateRows(const QString& wherestr);
    void updateOrAdd(const QString& wherestr);

    // ---- single-statement queries ----
    bool exists(const QString& wherestr);
    int GetRowCount(const QString& wherestr);
    int count(const QString& wherestr);
    int count();
    bool getRow(const QString& wherestr, bool withBlobs);
    bool getRow(const QString& idcol, const QString& value);
    bool getRow(const QString& idcol, const char* value) { return getRow(idcol, QString::fromUtf8(value)); }
    QString getColumnValue(const QString& colName, const QString& wherestr);
    void setColumnValue(const QString& colName, const QString& wherestr, const QString& value);
    QByteArray* getColumnMem(const QString& colName, const QString& wherestr);
    void getColumnValues(const QString& column, const QString& wherestr, QStringList& list);
    bool getColumnNotes(const QString& colname, const QString& wherestr, Tnotes* notes);
    // Reloads the row-id list afterwards; false when the statement failed (none matching is no failure).
    bool Delete(const QString& where);
    bool deleteAll();

    // ---- row-id list, cells by position, bulk operations (i_sqlite_rows.cpp) ----
    // Row position p is the row whose ROWID is idList[p]. The cell operations load the list
    // when it is empty; a position or column outside it reads as no row and writes nothing.
    void refreshIDs(const QString& wherestr, const QString& orderstr);
    void refreshIDs();
    bool getRow(int row, bool withBlobs);
    // These three leave their read open for the caller to finish (finishRead).
    bool gotorow(int row);
    bool gotoLastRow();
    bool gotoLastRow(const QString& wherestr);
    // The value's bytes inside SQLite, valid until finishRead; nullptr for an empty value.
    const void* gotocolrow(int col, int row);
    qint64 getLastRowID();   // 0 for an empty table, -1 when the statement fails
    qint64 getRowID(const QString& wherestr);
    int getRows(const QString& idcol, const QStringList& values);
    QString getstr(int col, int row);
    void setstr(int col, int row, const QString& value);
    bool getNull(int col, int row);
    void setNull(int col, int row, bool value);
    QByteArray* getmem(int col, int row);   // the cursor's own buffer; nullptr without row or blob
    void setmem(int col, int row, const QByteArray* value);
    void SetItem(const QString& colname, int ftType, int row, const QString& value);
    void SetItem(const QString& colname, int ftType, int row, int value);
    void SetItem(const QString& colname, int ftType, int row, double value);
    void SetItem(const QString& colname, int ftType, int row, const QByteArray* value);
    QString getColumnValues(int col, const QString& wherestr);   // joined with "\r"; col < 0: row ids
    QString getColumnValues(int col);
    void setcolumnValues(int col, const QString& value);
    void Delete(int row);
    void Delete(const TiList& rows);   // nothing at all when one position is outside the list
    void copyRows(const QString& wherestr, const QString& changestr);
    // Exchanges every column but the key of two existing rows; false (nothing changed) otherwise.
    bool swapRows(qint64 rowidA, qint64 rowidB);
    void importtable(const QString& database, const QString& tablename, const QString& wherestr,
                     const QString& changestr);
    void importtable(const QString& tablename, const QString& wherestr, const QString& changestr);
    // UTF-8, quoted as RFC 4180, lines ended by CR LF; the file is replaced whole or not at all.
    bool SaveAsCSV(const QString& filename, const QString& wherestr, const QStringList* columnsWanted);
    bool SaveAsCSV(const QString& filename, const QString& wherestr);
    sqlite3_blob* BlobPtr(const QString& colname, qint64 rowid);   // read-only; nullptr when it cannot open
    int BlobSize(sqlite3_blob* blobPtr);
    void CloseBlobPtr(sqlite3_blob*& blobPtr);

    bool debug = false;
    bool tableexists = false;
    bool validRead = false;
    std::function<void(TliteRead* sender)> onNextRow;
    intptr_t tag = 0;
    sqlite3_stmt* stmt = nullptr;
    TliteDB* db = nullptr;
    QStringList whereList;
    TrowIDs idList;

private:
    bool writeRow(const QString& wherestr, bool clear);   // false when the statement failed
    void freeColumns();
    QString tableSql() const;
    bool idAt(int row, qint64& id);
    bool cellAt(int col, int row, qint64& id);   // a valid column, and the row's id
    bool startCell(int col, qint64 id);          // the cell's select in the stmt slot
    QString cellSql(int col, qint64 id) const;
    QString sqlValue(int col, const QString& value);
    QString copyColumnList() const;

    QByteArray fmem;
    std::vector<std::pair<QString, TLiteColumn*>> fcols;
    std::vector<std::pair<QString, TLiteColumn*>> fstartcols;
    QString fname;
    int frow = -1;
    int frowcount = 0;
    qint64 frowid = 0;
    bool fwithrowid = false;
    std::unique_ptr<TLiteColumn> dummycol;
};

// Settings as key/value rows of one table (key TEXT, value TEXT, blob BLOB). Every write goes
// to the database at once; each operation holds the connection's lock for its whole length,
// so a worker thread may read the same store.
class TliteIni {
public:
    TliteIni(TliteDB* db, const QString& tablename);
    TliteIni(const QString& filename, const QString& tablename);
    explicit TliteIni(const QString& filename);
    TliteIni(const TliteIni&) = delete;
    TliteIni& operator=(const TliteIni&) = delete;
    virtual ~TliteIni();

    void reload();
    QString tableName() const { return fname; }

    QString readIni(const QString& key, const QString& defaultvalue);
    int readIniI(const QString& key, int defaultvalue);
    double readIniD(const QString& key, double defaultvalue);
    bool readIniBlob(const QString& key, QByteArray& mem);
    QString readOrInitIni(const QString& key, const QString& defaultvalue);
    bool keyExists(const QString& key);
    const QStringList& keys();

    // Writes answer whether they are in the database (false too after a refused commit).
    bool writeIni(const QString& key, const QString& value);
    bool writeIni(const QString& key, const QString& value, bool doit);
    bool writeIniI(const QString& key, int value);
    bool writeIniD(const QString& key, double value);
    bool writeIniBlob(const QString& key, const QByteArray* value);
    bool deleteKey(const QString& key);
    bool RenameKey(const QString& key, const QString& newName);
    bool clear();
    // A notes store kept in the key's blob (i_notes.h).
    bool readIniNotes(const QString& key, Tnotes* notes);
    void writeIniNotes(const QString& key, Tnotes* value);

    TliteDB* db = nullptr;
    bool immediateWrite = false;

private:
    QString T() const;
    bool dbOwned = false;
    QString fname;
    QStringList fkeys;
};

// Shared by the storage sources; not for other callers.
namespace liteDetail {
// Shows a message through the foundation's routines on the interface thread (queued there
// when called from a worker thread).
void deliver(bool isError, const QString& text);
// A double as text with at most maxdec decimals, trailing zeros cut, and the given separator.
QString formatDouble(double d, int maxdec, QChar separator);
// The program's decimal separator (the user's locale).
QChar decimalSeparator();
// Text to double: a point always; the program's separator as well.
bool textToDouble(const QString& s, double& d);
// Decodes a POLYXYBLOB; false (parts untouched) when the value does not fit its length.
bool decodeXY(const void* data, qint64 size, TpolyXyValues& parts);
// A plain decimal number that SQL takes as it stands.
bool isNumberLiteral(const QString& s);
// Splits "schema.'table'" (the form of a table in an attached database) into its two names.
bool splitQualified(const QString& name, QString& schema, QString& table);
// "schema.'table'".
inline QString qualified(const QString& schema, const QString& table)
{
    return schema + QStringLiteral(".'") + TsqlBase::k(table) + QLatin1Char('\'');
}
// A write that runs in a transaction of its own unless one is already open, which it joins.
class TownTrans {
public:
    explicit TownTrans(TliteDB* db) : fdb(db), own(!db->inTransaction())
    {
        if (own)
            fdb->beginUpdate();
    }
    // Ends a transaction of its own that commit did not: a refused commit is logged.
    ~TownTrans();
    // Commits a transaction of its own: false when the commit was refused (reported and rolled
    // back). A joined transaction is the caller's to end: true.
    bool commit()
    {
        if (!own)
            return true;
        own = false;
        return fdb->endUpdate();
    }
    TownTrans(const TownTrans&) = delete;
    TownTrans& operator=(const TownTrans&) = delete;

private:
    TliteDB* fdb;
    bool own;
};
}
