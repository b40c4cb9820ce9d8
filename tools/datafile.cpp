#include "datafile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <sqlite3.h>

namespace databuilder {

namespace {

QString typeName(int type)
{
    switch (type) {
    case ftInteger: return QStringLiteral("INTEGER");
    case ftDouble: return QStringLiteral("DOUBLE");
    case ftBlob: return QStringLiteral("BLOB");
    case ftPolyXY: return QStringLiteral("POLYXYBLOB");
    default: return QStringLiteral("TEXT");
    }
}

QString quoteIdentifier(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + s + QLatin1Char('`');
}

void appendInt32(QByteArray& out, qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void appendDouble(QByteArray& out, double v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

sqlite3* handle(void* p) { return static_cast<sqlite3*>(p); }

}  // namespace

QByteArray polyXyBlob(const TpolyXyValues& xy)
{
    QByteArray out;
    qsizetype size = 8;
    for (const Txyvalues& part : xy) size += 4 + 16 * qsizetype(part.size());
    out.reserve(size);
    appendInt32(out, 16);
    appendInt32(out, qint32(xy.size()));
    for (const Txyvalues& part : xy) {
        appendInt32(out, qint32(part.size()));
        for (const xyrec& p : part) {
            appendDouble(out, p.x);
            appendDouble(out, p.y);
        }
    }
    return out;
}

DataFile::DataFile(const QString& path) : m_path(path), m_tempPath(path + QStringLiteral(".part"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(m_tempPath);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(m_tempPath).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        m_error = QStringLiteral("cannot create %1").arg(m_tempPath);
        sqlite3_close(db);
        return;
    }
    m_db = db;
    m_ok = true;
    exec(QStringLiteral("PRAGMA journal_mode=OFF"));
    exec(QStringLiteral("PRAGMA synchronous=OFF"));
    exec(QStringLiteral("BEGIN"));
}

DataFile::~DataFile()
{
    for (Table& t : m_tables) sqlite3_finalize(static_cast<sqlite3_stmt*>(t.insertStmt));
    if (m_db) sqlite3_close(handle(m_db));
    if (!m_done) QFile::remove(m_tempPath);  // finish() was not reached
}

void DataFile::fail(const QString& what)
{
    if (!m_ok) return;
    m_ok = false;
    m_error = what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(handle(m_db)));
}

void DataFile::exec(const QString& sql)
{
    if (!m_ok) return;
    char* err = nullptr;
    if (sqlite3_exec(handle(m_db), sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        m_ok = false;
        m_error = sql + QStringLiteral(": ") + QString::fromUtf8(err ? err : "");
    }
    sqlite3_free(err);
}

void DataFile::createTable(const QString& name, const std::vector<Field>& fields)
{
    QStringList cols, marks;
    for (const Field& f : fields) {
        cols << quoteIdentifier(f.name) + QLatin1Char(' ') + typeName(f.type);
        marks << QStringLiteral("?");
    }
    exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(name), cols.join(QStringLiteral(", "))));
    if (!m_ok) return;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                               .arg(quoteIdentifier(name), marks.join(QStringLiteral(", ")))
                               .toUtf8();
    if (sqlite3_prepare_v2(handle(m_db), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        fail(QStringLiteral("prepare insert into %1").arg(name));
        return;
    }
    m_tables.push_back({name, fields, stmt});
}

void DataFile::insert(const QString& table, const std::vector<Value>& values)
{
    if (!m_ok) return;
    Table* t = nullptr;
    for (Table& x : m_tables)
        if (x.name == table) t = &x;
    if (!t || values.size() != t->fields.size()) {
        m_ok = false;
        m_error = QStringLiteral("insert into %1: wrong table or column count").arg(table);
        return;
    }
    auto* stmt = static_cast<sqlite3_stmt*>(t->insertStmt);
    sqlite3_reset(stmt);
    for (size_t i = 0; i < values.size(); ++i) {
        const int col = int(i) + 1;
        const Value& v = values[i];
        if (const auto* s = std::get_if<QString>(&v)) {
            const QByteArray u = s->toUtf8();
            sqlite3_bind_text(stmt, col, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        } else if (const auto* d = std::get_if<double>(&v)) {
            sqlite3_bind_double(stmt, col, *d);
        } else if (const auto* n = std::get_if<qint64>(&v)) {
            sqlite3_bind_int64(stmt, col, *n);
        } else if (const auto* b = std::get_if<QByteArray>(&v)) {
            sqlite3_bind_blob(stmt, col, b->constData(), int(b->size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(stmt, col);
        }
    }
    if (sqlite3_step(stmt) != SQLITE_DONE) fail(QStringLiteral("insert into %1").arg(table));
}

bool DataFile::finish()
{
    exec(QStringLiteral("COMMIT"));
    for (Table& t : m_tables) {
        sqlite3_finalize(static_cast<sqlite3_stmt*>(t.insertStmt));
        t.insertStmt = nullptr;
    }
    if (m_db) sqlite3_close(handle(m_db));
    m_db = nullptr;
    m_done = true;
    if (!m_ok) {
        QFile::remove(m_tempPath);
        return false;
    }
    QFile::remove(m_path);
    if (!QFile::rename(m_tempPath, m_path)) {
        m_error = QStringLiteral("cannot move %1 into place").arg(m_path);
        QFile::remove(m_tempPath);
        m_ok = false;
        return false;
    }
    return true;
}

}  // namespace databuilder
