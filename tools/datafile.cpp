#include "datafile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "i_sqlite.h"

namespace databuilder {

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

bool DataFile::finish()
{
    endTable();
    m_tables.clear();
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
