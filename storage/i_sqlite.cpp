// The SQLite binding and the SQL vocabulary.
#include "i_sqlite.h"
#include "i_message.h"
#include "i_base.h"
#include "storagelog.h"
#include <QHash>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <cstring>
#include <dlfcn.h>

// The one binding the program uses; null before it is made and again once sqlFinal has freed it,
// so code such as connectionAlive tests it before use.
TsqlBase* sqlBase = nullptr;
TliteIni* libraryIni = nullptr;
// The soname TsqlBase opens when it is given an empty name.
QString sqliteLibraryName = QStringLiteral("libsqlite3.so.0");

namespace {

// Frees the globals at program end, after the connections' owners.
struct TsqlFinal {
    ~TsqlFinal()
    {
        // Each global is set to null before it is deleted, so anything the deletion runs finds
        // null rather than an object half torn down; the ini goes before the binding.
        TliteIni* ini = libraryIni;
        libraryIni = nullptr;
        delete ini;
        TsqlBase* b = sqlBase;
        sqlBase = nullptr;
        delete b;
    }
} sqlFinal;

// Looks one symbol up in the opened library. A missing one is added to missing by name and target
// is left untouched, so the caller can name every absent entry at once.
template <class F> bool bindOne(void* h, const char* name, F& target, QStringList& missing)
{
    void* p = dlsym(h, name);
    if (!p) {
        missing << QString::fromLatin1(name);
        return false;
    }
    target = reinterpret_cast<F>(p);
    return true;
}

// Every entry point with the field it is bound to.
#define LITE_ENTRIES(X) \
    X("sqlite3_open", SQLite3_Open) X("sqlite3_open16", SQLite3_Open16) X("sqlite3_open_v2", SQLite3_Open_v2) \
    X("sqlite3_close", SQLite3_Close) X("sqlite3_exec", SQLite3_Exec) X("sqlite3_libversion", SQLite3_Version) \
    X("sqlite3_errmsg", SQLite3_ErrMsg) X("sqlite3_errcode", SQLite3_ErrCode) X("sqlite3_free", SQlite3_Free) \
    X("sqlite3_free", SQlite3_Free16) X("sqlite3_release_memory", frelease_memory) \
    X("sqlite3_last_insert_rowid", SQLite3_LastInsertRowID) X("sqlite3_interrupt", SQLite3_Interrupt) \
    X("sqlite3_busy_handler", SQLite3_BusyHandler) X("sqlite3_busy_timeout", SQLite3_BusyTimeout) \
    X("sqlite3_changes", SQLite3_Changes) X("sqlite3_total_changes", SQLite3_TotalChanges) \
    X("sqlite3_prepare", SQLite3_Prepare) X("sqlite3_prepare16_v2", SQLite3_Prepare16) \
    X("sqlite3_column_count", SQLite3_ColumnCount) X("sqlite3_column_name", Sqlite3_ColumnName) \
    X("sqlite3_column_name16", Sqlite3_ColumnName16) X("sqlite3_column_decltype", Sqlite3_ColumnDeclType) \
    X("sqlite3_column_decltype16", Sqlite3_ColumnDeclType16) X("sqlite3_column_blob", Sqlite3_ColumnBlob) \
    X("sqlite3_column_bytes", Sqlite3_ColumnBytes) X("sqlite3_column_bytes16", Sqlite3_ColumnBytes16) \
    X("sqlite3_column_double", Sqlite3_ColumnDouble) X("sqlite3_column_int", Sqlite3_ColumnInt) \
    X("sqlite3_column_text", Sqlite3_ColumnText) X("sqlite3_column_text16", Sqlite3_ColumnText16) \
    X("sqlite3_column_type", Sqlite3_ColumnType) X("sqlite3_column_int64", Sqlite3_ColumnInt64) \
    X("sqlite3_finalize", SQLite3_Finalize) X("sqlite3_reset", SQLite3_Reset) \
    X("sqlite3_clear_bindings", SQLite3_Clear_Bindings) X("sqlite3_bind_blob", SQLite3_BindBlob) \
    X("sqlite3_bind_null", SQLite3_BindNull) X("sqlite3_blob_open", SQLite3_blob_open) \
    X("sqlite3_blob_reopen", SQLite3_blob_reopen) X("sqlite3_blob_close", SQLite3_blob_close) \
    X("sqlite3_blob_bytes", SQLite3_blob_bytes) X("sqlite3_blob_read", SQLite3_blob_read) \
    X("sqlite3_step", Sqlite3_Step) X("sqlite3_data_count", SQLite3_DataCount)

// While true, deliver sends reports to logReport instead of opening message windows; atomic
// because deliver is called from any thread.
std::atomic<bool> quietReports{false};

// A background program logs its reports; the same fault met again and again (one wrong table
// read by every statement) is counted, not repeated.
void logReport(const QString& text)
{
    // Counts per key, under a mutex because reports arrive from several threads.
    static std::mutex mutex;
    static QHash<QString, qint64> seen;
    // Only the first line is the key, so reports that share it are counted as one fault whatever
    // follows.
    const QString key = text.section(QLatin1Char('\n'), 0, 0);
    qint64 n;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Once 1000 distinct keys are held and a new one comes, the whole table is emptied and
        // every count starts again from one.
        if (seen.size() >= 1000 && !seen.contains(key))
            seen.clear();   // bounded: a long-running program meets ever new statements
        n = ++seen[key];
    }
    // First sighting: the whole text as a warning.
    if (n == 1) {
        qCWarning(lcStorage).noquote() << text;
        return;
    }
    // Later sightings are warned again only when the count is a power of ten. For n = 100, p goes
    // 10, 100 and equals n, so the key is warned with "(reported 100 times)"; for n = 57, p stops
    // at 100 and the text goes out at info level only.
    qint64 p = 10;
    while (p < n)
        p *= 10;
    if (p == n)
        qCWarning(lcStorage).noquote() << key << QStringLiteral("(reported %1 times)").arg(n);
    else
        qCInfo(lcStorage).noquote() << text;
}

// Little-endian whatever the host order, as XYtoMem writes the blobs.
qint32 readI32(const unsigned char* p)
{
    return qFromLittleEndian<qint32>(p);
}

}   // namespace

void setBackgroundReports(bool on)
{
    quietReports.store(on);
}

bool backgroundReports()
{
    return quietReports.load();
}

// ---- shared helpers ----

namespace liteDetail {

// Logs while background reports are on; otherwise shows an error or info message, queued to the
// application's thread when called from another one. With no application object the message is
// shown on the calling thread.
void deliver(bool isError, const QString& text)
{
    if (quietReports.load()) {
        logReport(text);
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // Message windows belong to the interface thread.
        QMetaObject::invokeMethod(app, [isError, text] {
            if (isError)
                errorMessage(text);
            else
                infoMessage(text);
        }, Qt::QueuedConnection);
        return;
    }
    if (isError)
        errorMessage(text);
    else
        infoMessage(text);
}

QString formatDouble(double d, int maxdec, QChar separator)
{
    if (!std::isfinite(d))
        d = 0;
    if (maxdec < 0)
        maxdec = 0;
    QString s = QString::number(d, 'f', maxdec);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // With maxdec 2, -0.0001 prints as "-0.00", is trimmed to "-0" and ends here as "0".
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    // QString::number always writes a point, so the trimming above looks only for '.'; the
    // caller's separator replaces it last.
    if (separator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), separator);
    return s;
}

QChar decimalSeparator()
{
    // The service object's separator when there is one, else the first character of the system
    // locale's decimal point, '.' if that is empty.
    if (os)
        return os->decimalseparator;
    QString d = QLocale::system().decimalPoint();
    return d.isEmpty() ? QLatin1Char('.') : d.at(0);
}

// Tries the C locale first with group separators refused. Only when that fails and the text holds
// the local separator but no point is it read once more with the separator turned into a point.
// With ',' as separator, "1,5" reads 1.5. Blank text fails, and d is left alone on any failure.
bool textToDouble(const QString& s, double& d)
{
    QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = c.toDouble(t, &ok);
    if (!ok) {
        QChar sep = decimalSeparator();
        if (sep != QLatin1Char('.') && t.contains(sep) && !t.contains(QLatin1Char('.'))) {
            t.replace(sep, QLatin1Char('.'));
            v = c.toDouble(t, &ok);
        }
    }
    if (ok)
        d = v;
    return ok;
}

bool isNumberLiteral(const QString& s)
{
    // An optional sign, digits with an optional point and fraction or a point followed by digits,
    // then an optional exponent: "12", "-3.", ".5e-2" match; spaces, a bare "." and hex do not.
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?$"));
    return number.match(s).hasMatch();
}

// Layout as XYtoMem writes it: an int32 that must be 16, an int32 part count, then per part an
// int32 point count and that many pairs of doubles. Each count is checked against the bytes left
// before anything is allocated, and parts changes only when the whole blob decodes.
bool decodeXY(const void* data, qint64 size, TpolyXyValues& parts)
{
    if (!data || size < 8)
        return false;
    const auto* p = static_cast<const unsigned char*>(data);
    qint32 bpp = readI32(p);
    qint32 count = readI32(p + 4);
    if (bpp != 16 || count < 0)
        return false;
    qint64 pos = 8;
    TpolyXyValues result;
    // Every part takes at least its 4-byte count, so more than (size - 8) / 4 parts cannot fit;
    // this bounds reserve against a huge count.
    if (count > (size - pos) / 4)
        return false;
    result.reserve(static_cast<size_t>(count));
    for (qint32 i = 0; i < count; ++i) {
        if (size - pos < 4)
            return false;
        qint32 n = readI32(p + pos);
        pos += 4;
        // A point is 16 bytes: with 40 bytes left a part may claim at most 2 points.
        if (n < 0 || static_cast<qint64>(n) > (size - pos) / 16)
            return false;
        Txyvalues part(static_cast<size_t>(n));
        for (qint32 j = 0; j < n; ++j) {
            part[static_cast<size_t>(j)].x = qFromLittleEndian<double>(p + pos);
            part[static_cast<size_t>(j)].y = qFromLittleEndian<double>(p + pos + 8);
            pos += 16;
        }
        result.push_back(std::move(part));
    }
    parts = std::move(result);
    return true;
}

// Splits schema.'table': something must come before the dot and the name must end in a quote; the
// quoted body is unescaped. "aux.'it''s'" gives schema "aux" and table "it's"; "aux.''" gives an
// empty table.
bool splitQualified(const QString& name, QString& schema, QString& table)
{
    qsizetype dot = name.indexOf(QLatin1String(".'"));
    if (dot <= 0 || !name.endsWith(QLatin1Char('\'')) || name.size() < dot + 3)
        return false;
    schema = name.left(dot);
    table = TsqlBase::dequote(name.mid(dot + 2, name.size() - dot - 3));
    return true;
}

}   // namespace liteDetail

// ---- binding ----

TsqlBase::TsqlBase(const QString& soname)
{
    // An empty soname means sqliteLibraryName.
    dllname = soname.isEmpty() ? sqliteLibraryName : soname;
    // Loaded by its soname only: the system's library search, never a folder of the program.
    h = dlopen(dllname.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        // dlerror's text, or "not found" when it has none.
        const char* e = dlerror();
        floadError = e ? QString::fromLocal8Bit(e) : QStringLiteral("not found");
    } else {
        // Every entry is tried even after one fails, so the report names all that are missing.
        QStringList missing;
#define LITE_BIND(sym, field) bindOne(h, sym, field, missing);
        LITE_ENTRIES(LITE_BIND)
#undef LITE_BIND
        if (missing.isEmpty()) {
            // dllname becomes the file the step function came from, as dladdr reports it, rather
            // than the soname asked for.
            fok = true;
            Dl_info info;
            if (dladdr(reinterpret_cast<void*>(Sqlite3_Step), &info) && info.dli_fname)
                dllname = QString::fromLocal8Bit(info.dli_fname);
        } else {
            floadError = QStringLiteral("missing ") + missing.join(QStringLiteral(", "));
            // All or nothing: no call may go through half a binding.
#define LITE_CLEAR(sym, field) field = nullptr;
            // Fields bound before a missing one are cleared too, so fok false always comes with
            // every pointer null.
            LITE_ENTRIES(LITE_CLEAR)
#undef LITE_CLEAR
        }
    }
    // An absent or incomplete library is reported once, as an error, through deliver.
    if (!fok)
        liteDetail::deliver(true, QStringLiteral("The SQLite library \"") + dllname
            + QStringLiteral("\" cannot be used (") + floadError
            + QStringLiteral("). No database can be opened."));
}

TsqlBase::~TsqlBase()
{
    // The connections themselves stay; they find no registry once it is gone.
    a.clear();
}

int TsqlBase::SQLite3_release_memory(int n)
{
    // Zero when the entry is not bound, so callers need not check fok.
    return frelease_memory ? frelease_memory(n) : 0;
}

void TsqlBase::recordSQL(const QString& s)
{
    // Appends each statement as a UTF-8 line to sql.txt in the program's folder under the user's
    // generic cache location, making the folder when missing; a file that cannot be opened is
    // passed over without a report.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Tolvern");
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/sql.txt"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        f.write((s + QLatin1Char('\n')).toUtf8());
}

// ---- vocabulary ----

int TsqlBase::genericType(int ftType)
{
    // Folds field type codes into four families, returned as the codes whose TypeName is INTEGER
    // (3), DOUBLE (6), BLOB (15) and TEXT (1); any code not listed counts as text.
    switch (ftType) {
    case 2: case 3: case 4: case 7: case 52:
        return 3;
    case 6: case 26: case 27: case 28:
        return 6;
    case 15: case 17: case 29: case 54: case 61: case 67:
        return 15;
    default:
        return 1;
    }
}

QString TsqlBase::TypeName(int ftType)
{
    // The declared type written for a field type code; unknown codes become TEXT. Each custom name
    // still holds INT, DOUB, BLOB or TEXT, so DeclTypeCode reads it back into the same family.
    switch (ftType) {
    case 2: case 3: case 4: return QStringLiteral("INTEGER");
    case 5: return QStringLiteral("BOOLTEXT");
    case 6: return QStringLiteral("DOUBLE");
    case 9: return QStringLiteral("DATETEXT");
    case 10: return QStringLiteral("TIMETEXT");
    case 11: return QStringLiteral("DATETIMETEXT");
    case 14: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case 15: return QStringLiteral("BLOB");
    case 16: return QStringLiteral("MEMOTEXT");
    case 17: case 62: return QStringLiteral("IMAGEBLOB");
    case 25: return QStringLiteral("INTEGER PRIMARY KEY");
    case 26: return QStringLiteral("LINEARDOUBLE");
    case 27: return QStringLiteral("AREADOUBLE");
    case 28: return QStringLiteral("PAPERDOUBLE");
    case 29: return QStringLiteral("NOTEBLOB");
    case 51: return QStringLiteral("COLOURTEXT");
    case 52: return QStringLiteral("PERCENTINT");
    case 54: return QStringLiteral("FILEBLOB");
    case 61: return QStringLiteral("XYBLOB");
    case 67: return QStringLiteral("POLYXYBLOB");
    case 68: return QStringLiteral("GMTTEXT");
    default: return QStringLiteral("TEXT");
    }
}

int TsqlBase::TypeCode(const QString& name)
{
    static const struct { const char* n; int code; } names[] = {
        {"INTEGER", 3}, {"BOOLTEXT", 5}, {"DOUBLE", 6}, {"DATETEXT", 9}, {"TIMETEXT", 10},
        {"DATETIMETEXT", 11}, {"INTEGER PRIMARY KEY AUTOINCREMENT", 25}, {"BLOB", 15}, {"MEMOTEXT", 16},
        {"IMAGEBLOB", 17}, {"INTEGER PRIMARY KEY", 25}, {"LINEARDOUBLE", 26}, {"AREADOUBLE", 27},
        {"PAPERDOUBLE", 28}, {"NOTEBLOB", 29}, {"COLOURTEXT", 51}, {"PERCENTINT", 52}, {"FILEBLOB", 54},
        {"XYBLOB", 61}, {"POLYXYBLOB", 67}, {"GMTTEXT", 68},
    };
    // Whole name, case-insensitive; any name not in the table gives 1.
    QString u = name.toUpper();
    for (const auto& e : names)
        if (u == QLatin1String(e.n))
            return e.code;
    return 1;
}

int TsqlBase::DeclTypeCode(const QString& declared)
{
    // Substrings are tried in a fixed order and the first hit wins: anything holding INT is an
    // integer, PERCENTINT alone kept apart, so "POINT" gives 3. Then the double family, then BLOB,
    // then the named text types.
    QString u = declared.toUpper();
    if (u.contains(QLatin1String("INT")))
        return u == QLatin1String("PERCENTINT") ? 52 : 3;
    if (u == QLatin1String("NUMERIC") || u.contains(QLatin1String("FLOA")) || u.contains(QLatin1String("REAL"))
        || u.contains(QLatin1String("DOUB"))) {
        if (u == QLatin1String("LINEARDOUBLE")) return 26;
        if (u == QLatin1String("AREADOUBLE")) return 27;
        if (u == QLatin1String("PAPERDOUBLE")) return 28;
        return 6;
    }
    if (u.contains(QLatin1String("BLOB"))) {
        if (u == QLatin1String("XYBLOB")) return 61;
        if (u == QLatin1String("POLYXYBLOB")) return 67;
        if (u == QLatin1String("IMAGEBLOB")) return 17;
        if (u == QLatin1String("FILEBLOB")) return 54;
        if (u == QLatin1String("NOTEBLOB")) return 29;
        return 15;
    }
    if (u == QLatin1String("BOOLTEXT")) return 5;
    if (u == QLatin1String("DATETEXT")) return 9;
    if (u == QLatin1String("DATETIMETEXT")) return 11;
    if (u == QLatin1String("TIMETEXT")) return 10;
    if (u == QLatin1String("GMTTEXT")) return 68;
    if (u == QLatin1String("WIDETEXT")) return 1;
    if (u == QLatin1String("MEMOTEXT")) return 16;
    if (u == QLatin1String("COLOURTEXT")) return 51;
    if (u.contains(QLatin1String("CLOB")) || u.contains(QLatin1String("CHAR")) || u.contains(QLatin1String("TEXT")))
        return 1;
    // A declaration matching none, an empty one included, is read as a double.
    return 6;
}

QString TsqlBase::errorMessage(int code)
{
    // Indexed by SQLite's primary result code, 0 through 26.
    static const char* texts[] = {
        "Successful result",
        "SQL error or missing database",
        "An internal logic error in SQLite",
        "Access permission denied",
        "Callback routine requested an abort",
        "The database file is locked",
        "A table in the database is locked",
        "A malloc() failed",
        "Attempt to write a readonly database",
        "Operation terminated by sqlite3_interrupt()",
        "Some kind of disk I/O error occurred",
        "The database disk image is malformed",
        "(Internal Only) Table or record not found",
        "Insertion failed because database is full",
        "Unable to open the database file",
        "Database lock protocol error",
        "Database is empty",
        "The database schema changed",
        "Too much data for one row of a table",
        "Abort due to contraint violation",
        "Data type mismatch",
        "Library used incorrectly",
        "Uses OS features not supported on host",
        "Authorization denied",
        "Auxiliary database format error",
        "2nd parameter to sqlite3_bind out of range",
        "File opened that is not a database file",
    };
    if (code >= 0 && code <= 26)
        return QString::fromLatin1(texts[code]);
    if (code == 100)
        return QStringLiteral("sqlite3_step() has another row ready");
    if (code == 101)
        return QStringLiteral("sqlite3_step() has finished executing");
    // Extended result codes and any other number get this text with the number.
    return QStringLiteral("Unknown SQLite Error Code \"") + QString::number(code) + QLatin1Char('"');
}

// ---- quoting ----

QString TsqlBase::q(const QString& s)
{
    // "it's" becomes 'it''s': k doubles the quotes, then the literal is wrapped.
    return QLatin1Char('\'') + k(s) + QLatin1Char('\'');
}

QString TsqlBase::k(const QString& s)
{
    // Escapes without outer quotes, for text the caller places inside a literal of its own.
    QString r = s;
    return r.replace(QLatin1String("'"), QLatin1String("''"));
}

QString TsqlBase::dequote(const QString& s)
{
    // Undoes k on a body whose outer quotes are already gone.
    QString r = s;
    return r.replace(QLatin1String("''"), QLatin1String("'"));
}

QString TsqlBase::quoteName(const QString& s)
{
    QString r = s;
    // a`b becomes `a``b`.
    return QLatin1Char('`') + r.replace(QLatin1String("`"), QLatin1String("``")) + QLatin1Char('`');
}

// ---- POLYXYBLOB ----

void TsqlBase::XYtoMem(const TpolyXyValues& xy, QByteArray& mem)
{
    // Size first: 8 header bytes, then per part 4 for its count and 16 per point. Parts of 3 and 1
    // points take 8 + 52 + 20 = 80 bytes.
    qint64 len = 8;
    for (const auto& part : xy)
        len += 4 + 16 * static_cast<qint64>(part.size());
    mem.resize(static_cast<qsizetype>(len));
    auto* p = reinterpret_cast<unsigned char*>(mem.data());
    // The 16 is the bytes per point that decodeXY insists on.
    qToLittleEndian<qint32>(16, p);
    qToLittleEndian<qint32>(static_cast<qint32>(xy.size()), p + 4);
    qint64 pos = 8;
    for (const auto& part : xy) {
        qToLittleEndian<qint32>(static_cast<qint32>(part.size()), p + pos);
        pos += 4;
        for (const auto& pt : part) {
            qToLittleEndian<double>(pt.x, p + pos);
            qToLittleEndian<double>(pt.y, p + pos + 8);
            pos += 16;
        }
    }
}

bool TsqlBase::MemToXY(const QByteArray* mem, TpolyXyValues& xy)
{
    if (!mem)
        return false;
    return MemToXY(mem->constData(), mem->size(), xy);
}

bool TsqlBase::MemToXY(const void* data, qint64 size, TpolyXyValues& xy)
{
    // Needs more than the 8 header bytes. xy is replaced whenever the blob decodes, yet the result
    // is true only with at least one part whose last part holds a point.
    if (!data || size <= 8)
        return false;
    TpolyXyValues parts;
    if (!liteDetail::decodeXY(data, size, parts))
        return false;
    xy = std::move(parts);
    return !xy.empty() && !xy.back().empty();
}

bool TsqlBase::MemToXY(sqlite3_blob* blobPtr, TpolyXyValues& xy)
{
    // Reads the whole blob through the open handle from offset 0; false when the binding is
    // unusable, the blob is under 8 bytes or the read fails. Here one part is enough for true.
    if (!fok || !blobPtr)
        return false;
    int size = SQLite3_blob_bytes(blobPtr);
    if (size < 8)
        return false;
    QByteArray bytes(size, Qt::Uninitialized);
    if (SQLite3_blob_read(blobPtr, bytes.data(), size, 0) != sqlOK)
        return false;
    TpolyXyValues parts;
    if (!liteDetail::decodeXY(bytes.constData(), size, parts))
        return false;
    xy = std::move(parts);
    return !xy.empty();
}

bool TsqlBase::isSQLite(const QString& filename)
{
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The file format's header begins with "SQLite"; an unreadable or shorter file gives false.
    return f.read(6) == QByteArrayLiteral("SQLite");
}

// ---- registry ----

void TsqlBase::add(TliteDB* db)
{
    // The list inUse, copyfile and connectionAlive search.
    a.push_back(db);
}

void TsqlBase::remove(TliteDB* db)
{
    // Only the first matching entry is taken out.
    for (auto it = a.begin(); it != a.end(); ++it)
        if (*it == db) {
            a.erase(it);
            return;
        }
}

namespace {
// File names are compared as the file system does: exactly, after making them absolute.
QString samePathKey(const QString& name)
{
    // An empty name stays empty, and callers never treat it as a match.
    return name.isEmpty() ? QString() : QFileInfo(name).absoluteFilePath();
}
}

bool connectionAlive(const TliteDB* db)
{
    // The pointer is only compared against the registry before valid() is called, so a connection
    // no longer registered is never touched.
    return db && sqlBase && std::find(sqlBase->a.begin(), sqlBase->a.end(), db) != sqlBase->a.end() && db->valid();
}

bool TsqlBase::inUse(const QString& filename) const
{
    QString key = samePathKey(filename);
    for (TliteDB* db : a)
        if (!key.isEmpty() && samePathKey(db->database()) == key)
            return true;
    return false;
}

bool TsqlBase::copyfile(const QString& source, const QString& target)
{
    // A target that resolves to nothing, or to the source itself, is taken as done and gives true.
    QString t = samePathKey(target);
    if (t.isEmpty() || samePathKey(source) == t)
        return true;
    if (!QFileInfo(source).isFile())
        return false;
    // Copy beside the target first: the target is replaced only by a complete copy.
    QString temp = t + QStringLiteral(".copy-") + QString::number(QCoreApplication::applicationPid());
    // QFile::copy will not overwrite, so a copy left by an earlier run under the same process id
    // is removed first.
    QFile::remove(temp);
    if (!QFile::copy(source, temp))
        return false;
    // Each valid connection on the target is closed before the rename and pointed back at the
    // target name afterwards, whether the rename worked or not.
    std::vector<TliteDB*> noted;
    for (TliteDB* db : a)
        if (db->valid() && samePathKey(db->database()) == t) {
            noted.push_back(db);
            db->close();
        }
    // On POSIX, rename replaces an existing target in one step, so the file is either the old one
    // or the whole copy; a failed rename removes the copy.
    bool ok = std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(t).constData()) == 0;
    if (!ok)
        QFile::remove(temp);
    for (TliteDB* db : noted)
        db->setDatabase(target);
    return ok;
}
