// The key/value settings table.
#include "i_sqlite.h"
#include "storagelog.h"
#include <QLocale>

namespace {

// Whole numbers as the settings have always been read: an optional sign, then decimal
// digits, or hexadecimal ones after "$" or "0x". Nothing else may follow.
bool parseInt(const QString& text, int& value)
{
    QString t = text;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!(base == 16 ? (c.isDigit() || QStringLiteral("abcdefABCDEF").contains(c)) : c.isDigit()))
            return false;
    bool ok = false;
    qlonglong v = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    if (negative)
        v = -v;
    if (base == 16 && !negative && v > 0x7FFFFFFFLL && v <= 0xFFFFFFFFLL)
        v -= 0x100000000LL;   // hexadecimal gives the bit pattern
    if (v < -2147483648LL || v > 2147483647LL)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Whether the key has a row: 1 or 0, or -1 when the look could not be answered (another
// program's lock held past the wait), which is logged and must never be taken for "absent".
int lookKey(TliteDB* db, const QString& table, const QString& key)
{
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    sqlite3_stmt* st = db->start(QStringLiteral("SELECT `value` FROM ") + table + QStringLiteral(" WHERE `key` = ")
                                 + TsqlBase::q(key));
    if (!st)
        return -1;
    const int r = db->getnext(st) ? 1 : db->lastGetNext == sqlDONE ? 0 : -1;
    const int code = db->lastGetNext;
    db->finish(st);
    if (r < 0)
        qCWarning(lcStorage).noquote() << "Whether" << key << "is set in" << db->database()
                                       << "could not be read:" << TsqlBase::errorMessage(code);
    return r;
}

// The condition of an INSERT that adds the key's row only when it has none.
QString whereAbsent(const QString& table, const QString& key)
{
    return QStringLiteral(" WHERE NOT EXISTS ( SELECT 1 FROM ") + table + QStringLiteral(" WHERE `key` = ")
        + TsqlBase::q(key) + QStringLiteral(" )");
}

}   // namespace

TliteIni::TliteIni(TliteDB* db, const QString& tablename) : db(db), fname(tablename)
{
    reload();
}

TliteIni::TliteIni(const QString& filename, const QString& tablename) : fname(tablename)
{
    db = new TliteDB;
    db->setDatabase(filename);
    dbOwned = true;
    reload();
}

TliteIni::TliteIni(const QString& filename) : TliteIni(filename, QStringLiteral("ini"))
{
}

TliteIni::~TliteIni()
{
    if (dbOwned)
        delete db;
}

QString TliteIni::T() const
{
    return TsqlBase::quoteName(fname);
}

void TliteIni::reload()
{
    if (!db)
        return;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    // A look another program's lock held up is no missing table: nothing is made or dropped on it.
    bool answered = false;
    if (db->tableExists(fname, answered) || !answered)
        return;
    // Another program starting on the same file may make the table after that look: looked at
    // again under the write lock, so that one it made is taken as it is, never made again.
    liteDetail::TownTrans trans(db);
    if (db->tableExists(fname, answered) || !answered)
        return;
    db->deleteTable(fname);
    db->startTable(fname);
    db->addField(QStringLiteral("key"), 1);
    db->addField(QStringLiteral("value"), 1);
    db->addField(QStringLiteral("blob"), 15);
    db->finishTable();
    trans.commit();
}

// ---- reading ----

QString TliteIni::readIni(const QString& key, const QString& defaultvalue)
{
    if (!db)
        return defaultvalue;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    sqlite3_stmt* st = db->start(QStringLiteral("SELECT `value` FROM ") + T() + QStringLiteral(" WHERE `key` = ")
                                 + TsqlBase::q(key));
    if (!st)
        return defaultvalue;
    QString r = db->getnext(st) ? db->getstr(st, 0) : defaultvalue;
    db->finish(st);
    return r;
}

int TliteIni::readIniI(const QString& key, int defaultvalue)
{
    int v = 0;
    return parseInt(readIni(key, QString()), v) ? v : defaultvalue;
}

double TliteIni::readIniD(const QString& key, double defaultvalue)
{
    QString s = readIni(key, QString());
    if (s.isEmpty())
        return defaultvalue;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = c.toDouble(s, &ok);
    return ok ? v : defaultvalue;
}

bool TliteIni::readIniBlob(const QString& key, QByteArray& mem)
{
    if (!db) {
        mem.clear();
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    sqlite3_stmt* st = db->start(QStringLiteral("SELECT `blob` FROM ") + T() + QStringLiteral(" WHERE `key` = ")
                                 + TsqlBase::q(key));
    if (!st) {
        mem.clear();
        return false;
    }
    bool r = db->getnext(st) && db->getBlob(st, 0, mem);
    db->finish(st);
    return r;
}

QString TliteIni::readOrInitIni(const QString& key, const QString& defaultvalue)
{
    if (!db)
        return defaultvalue;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    sqlite3_stmt* st = db->start(QStringLiteral("SELECT `value` FROM ") + T() + QStringLiteral(" WHERE `key` = ")
                                 + TsqlBase::q(key));
    if (!st)
        return defaultvalue;
    QString r;
    const bool found = db->getnext(st);
    if (found)
        r = db->getstr(st, 0);
    const bool absent = !found && db->lastGetNext == sqlDONE;
    db->finish(st);
    if (found)
        return r;
    // A read another program's lock held up says nothing of the key: its value may be there.
    if (absent)
        writeIni(key, defaultvalue);
    return defaultvalue;
}

bool TliteIni::keyExists(const QString& key)
{
    return db && lookKey(db, T(), key) == 1;
}

const QStringList& TliteIni::keys()
{
    fkeys.clear();
    if (!db)
        return fkeys;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    sqlite3_stmt* st = db->start(QStringLiteral("SELECT `key` FROM ") + T());
    if (!st)
        return fkeys;
    while (db->getnext(st))
        fkeys << db->getstr(st, 0);
    db->finish(st);
    return fkeys;
}

// ---- writing ----

bool TliteIni::writeIni(const QString& key, const QString& value)
{
    return writeIni(key, value, true);
}

bool TliteIni::writeIni(const QString& key, const QString& value, bool doit)
{
    if (!db)
        return false;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    bool opened = false;
    if (doit || immediateWrite) {
        if (!db->beginUpdate())
            return false;
        opened = true;
    }
    // The row is chosen by the statements themselves, inside the write's transaction: a look
    // before it may fail under another program's lock, and the key would be given a second row.
    bool ok = db->ExecSQL(QStringLiteral("UPDATE ") + T() + QStringLiteral(" SET `value` = ") + TsqlBase::q(value)
                          + QStringLiteral(" WHERE `key` = ") + TsqlBase::q(key))
        && db->ExecSQL(QStringLiteral("INSERT INTO ") + T() + QStringLiteral(" ( `key`, `value` ) SELECT ")
                       + TsqlBase::q(key) + QStringLiteral(", ") + TsqlBase::q(value) + whereAbsent(T(), key));
    if (opened)
        ok = db->endUpdate() && ok;
    return ok;
}

bool TliteIni::writeIniI(const QString& key, int value)
{
    return writeIni(key, QString::number(value));
}

bool TliteIni::writeIniD(const QString& key, double value)
{
    return writeIni(key, QString::number(value, 'f', 6));
}

bool TliteIni::writeIniBlob(const QString& key, const QByteArray* value)
{
    if (!db)
        return false;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    if (!db->beginUpdate())
        return false;
    // Chosen inside the transaction, as writeIni does.
    bool ok = db->ExecSQL(QStringLiteral("UPDATE ") + T() + QStringLiteral(" SET `blob` = ? WHERE `key` = ") + TsqlBase::q(key),
                          memArray{value})
        && db->ExecSQL(QStringLiteral("INSERT INTO ") + T() + QStringLiteral(" ( `key`, `blob` ) SELECT ")
                           + TsqlBase::q(key) + QStringLiteral(", ?") + whereAbsent(T(), key),
                       memArray{value});
    return db->endUpdate() && ok;
}

bool TliteIni::deleteKey(const QString& key)
{
    if (!db)
        return false;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    if (!db->beginUpdate())
        return false;
    bool ok = db->ExecSQL(QStringLiteral("DELETE FROM ") + T() + QStringLiteral(" WHERE `key` = ") + TsqlBase::q(key));
    return db->endUpdate() && ok;
}

bool TliteIni::RenameKey(const QString& key, const QString& newName)
{
    if (!db)
        return false;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    if (!db->beginUpdate())
        return false;
    // Looked at inside the transaction; a look that could not be answered refuses, as a taken name does.
    if (lookKey(db, T(), newName) != 0) {
        db->rollbackUpdate();
        return false;
    }
    bool ok = db->ExecSQL(QStringLiteral("UPDATE ") + T() + QStringLiteral(" SET `key` = ") + TsqlBase::q(newName)
                          + QStringLiteral(" WHERE `key` = ") + TsqlBase::q(key));
    return db->endUpdate() && ok;
}

bool TliteIni::clear()
{
    if (!db)
        return false;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    QStringList all = keys();
    if (all.isEmpty())
        return true;
    if (!db->beginUpdate())
        return false;
    bool ok = true;
    for (const QString& key : all)
        ok = db->ExecSQL(QStringLiteral("DELETE FROM ") + T() + QStringLiteral(" WHERE `key` = ") + TsqlBase::q(key)) && ok;
    return db->endUpdate() && ok;
}
