#include "datafile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "i_session.h"
#include "i_sqlite.h"

namespace databuilder {

namespace {

const QString kWords = QStringLiteral("words");

// What SQLite said about a failed statement, else the statement.
QString problemOf(TliteDB* db)
{
    if (db->db() && sqlBase && sqlBase->loaded()) return QString::fromUtf8(sqlBase->SQLite3_ErrMsg(db->db()));
    return db->errorStr;
}

}  // namespace

DataFile::DataFile(const QString& path) : m_path(path), m_tempPath(path + QStringLiteral(".part"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(m_tempPath);
    m_db = std::make_unique<TliteDB>();
    // Failures come back here rather than to a message window.
    m_db->onError = [this](TliteDB* db) { fail(db->errorStr); };
    m_ok = m_db->open(m_tempPath, TliteOpen::normal);
    if (!m_ok && m_error.isEmpty()) m_error = QStringLiteral("cannot create %1").arg(m_tempPath);
}

DataFile::~DataFile()
{
    m_tables.clear();
    m_db.reset();
    if (!m_done) QFile::remove(m_tempPath);  // finish() was not reached
}

void DataFile::fail(const QString& what)
{
    if (!m_error.isEmpty()) return;
    m_ok = false;
    m_error = QStringLiteral("%1: %2").arg(QFileInfo(m_path).fileName(), what);
}

void DataFile::endTable()
{
    if (m_db && m_db->inTransaction() && !m_db->endUpdate()) fail(QStringLiteral("the commit was refused"));
}

void DataFile::createTable(const QString& name, const std::vector<Field>& fields)
{
    if (!m_ok) return;
    endTable();
    m_db->startTable(name);
    for (const Field& f : fields) m_db->addField(f.name, f.type);
    if (m_db->finishTable() < 0) fail(QStringLiteral("cannot create table %1").arg(name));
    if (!m_ok) return;
    m_tables.push_back({name, fields, std::make_unique<TliteRead>(m_db.get(), name)});
    m_db->beginUpdate();
}

void DataFile::insert(const QString& table, const std::vector<Value>& values)
{
    if (!m_ok) return;
    Table* t = nullptr;
    for (Table& x : m_tables)
        if (x.name == table) t = &x;
    if (!t || values.size() != t->fields.size()) {
        fail(QStringLiteral("insert into %1: wrong table or column count").arg(table));
        return;
    }
    TliteRead& lr = *t->cursor;
    lr.clearvalues();
    for (size_t i = 0; i < values.size(); ++i) {
        TLiteColumn* col = lr.getnamed(t->fields[i].name);
        const Value& v = values[i];
        if (const auto* s = std::get_if<QString>(&v))
            col->setS(*s);
        else if (const auto* d = std::get_if<double>(&v))
            col->setD(*d);
        else if (const auto* n = std::get_if<int>(&v))
            col->setI(*n);
        else if (const auto* b = std::get_if<QByteArray>(&v))
            col->setMem(b);
        else if (const auto* xy = std::get_if<TpolyXyValues>(&v))
            col->setxy(*xy);
        else
            col->setNull(true);
    }
    lr.insertNew();
}

// Translations typed with an older version are in the words table of the file being replaced;
// the program copies them into the user's own words file at its first start, so a rebuild before
// that start keeps them. An old file that cannot be read is said and left to be replaced.
void DataFile::keepTranslations()
{
    if (!QFileInfo(m_path).isFile()) return;
    QString problem;
    bool translated = false;
    {
        TliteDB old;
        old.onError = [&problem](TliteDB* db) {
            if (problem.isEmpty()) problem = problemOf(db);
        };
        if (old.open(m_path, TliteOpen::readOnly))
            translated = holdsTranslations(old);
        else
            problem = TsqlBase::errorMessage(old.openError());
    }
    if (translated && problem.isEmpty()) {
        // A failed copy leaves the new table as built and the build goes on.
        const auto own = m_db->onError;
        m_db->onError = [&problem](TliteDB* db) {
            if (problem.isEmpty()) problem = problemOf(db);
        };
        if (!m_db->ImportTable(kWords, m_path, kWords) && problem.isEmpty())
            problem = QStringLiteral("the table could not be copied");
        m_db->onError = own;
    }
    if (!problem.isEmpty())
        qWarning().noquote() << QStringLiteral("%1: the file being replaced could not be read (%2); "
                                               "translations in it are not kept")
                                    .arg(QFileInfo(m_path).fileName(), problem);
}

bool DataFile::finish()
{
    endTable();
    m_tables.clear();
    if (m_ok) keepTranslations();
    m_db.reset();
    m_done = true;
    if (!m_ok) {
        QFile::remove(m_tempPath);
        return false;
    }
    QFile::remove(m_path);
    if (!QFile::rename(m_tempPath, m_path)) {
        fail(QStringLiteral("cannot move it into place"));
        QFile::remove(m_tempPath);
        return false;
    }
    return true;
}

}  // namespace databuilder
