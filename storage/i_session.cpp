#include "i_session.h"
#include "i_base.h"
#include "i_sqlite.h"
#include "storagelog.h"

#include <dlfcn.h>
#include <utility>

namespace {
const QString wordsTable = QStringLiteral("words");
const QString english = QStringLiteral("English");

// The pieces of the SQLite C interface that reading the change counter needs (sqlite3.h:
// sqlite3_file_control with SQLITE_FCNTL_FILE_POINTER, and the xRead method of the
// sqlite3_file object it gives). The library is bound at run time, so they are declared here.
constexpr int fcntlFilePointer = 7;
struct LiteFile;
struct LiteIoMethods {
    int iVersion;
    int (*xClose)(LiteFile*);
    int (*xRead)(LiteFile*, void* buffer, int amount, long long offset);
};
struct LiteFile {
    const LiteIoMethods* pMethods;
};
using FileControl = int (*)(sqlite3*, const char*, int, void*);
}

bool holdsTranslations(TliteDB& db)
{
    if (!db.valid() || !db.tableExists(wordsTable))
        return false;
    const QStringList columns = db.columnNames(wordsTable);
    for (const QString& c : columns)
        if (c.compare(QLatin1String("group"), Qt::CaseInsensitive) != 0
            && c.compare(english, Qt::CaseInsensitive) != 0
            && db.GetRowCount(wordsTable, TsqlBase::quoteName(c) + QStringLiteral(" <> ''")) > 0)
            return true;
    return false;
}

// While the store itself works on its connection, a failure is noted, never shown: the message
// window's own caption is translated, so a report would come straight back here. The page that
// edits the table on the same connection gets the connection's usual reports.
class Tlingua::Quiet {
public:
    explicit Quiet(Tlingua* store)
        : fdb(store->db), fshown(std::exchange(fdb->onError, [store](TliteDB* d) {
              if (store->ffailure.isEmpty())
                  store->ffailure = d->db() && sqlBase ? QString::fromUtf8(sqlBase->SQLite3_ErrMsg(d->db()))
                                                       : QStringLiteral("no database is open");
          }))
    {
    }
    ~Quiet() { fdb->onError = std::move(fshown); }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    TliteDB* fdb;
    std::function<void(TliteDB*)> fshown;
};

Tlingua::Tlingua(const QString& filename)
    : Tlingua([&filename] {
          auto c = std::make_unique<TliteDB>();
          c->open(filename, TliteOpen::shipped);
          return c;
      }())
{
}

Tlingua::Tlingua(std::unique_ptr<TliteDB> connection) : db(connection ? connection.release() : new TliteDB)
{
    {
        const Quiet quiet(this);
        // A look that could not be made (the file held by another program) is no missing table.
        bool answered = false;
        if (!db->tableExists(wordsTable, answered) && answered) {
            db->startTable(wordsTable);
            db->addField(QStringLiteral("group"), 1);
            db->addField(english, 1);
            db->finishTable();
        }
    }
    lr = new TliteRead(db, wordsTable);
    if (sqlBase && sqlBase->h)
        ffileControl = dlsym(sqlBase->h, "sqlite3_file_control");
}

Tlingua::~Tlingua()
{
    delete lr;
    lr = nullptr;
    delete db;
    db = nullptr;
    if (os)
        os->onLingua = nullptr;
}

void Tlingua::install()
{
    if (os)
        os->onLingua = [this](QObject* sender) { doTranslation(sender); };
}

void Tlingua::addLanguageColumn()
{
    if (flanguage.isEmpty() || flanguage == english || flanguage == fmissing || lr->IndexOf(flanguage) >= 0)
        return;
    if (lr->FindOrAddCol(flanguage, 1) < 0)
        fmissing = flanguage;   // not asked again on every lookup
}

void Tlingua::add(const QString& name)
{
    setLanguage(name);
    addLanguageColumn();
}

void Tlingua::setLanguage(const QString& name)
{
    flanguage = name;
    fanswers.clear();
    fstamped = false;
}

bool Tlingua::dataStamp(std::uint32_t& stamp) const
{
    // SQLite's database file format: the file change counter is the big-endian 32-bit number
    // at offset 24 of the header, moved on by every commit that changed the file, whichever
    // connection made it. It is read through the connection's own file object: a second
    // descriptor, once closed, would drop the locks SQLite holds on the file.
    if (!ffileControl || !db || !db->valid() || !db->db())
        return false;
    LiteFile* file = nullptr;
    if (reinterpret_cast<FileControl>(ffileControl)(db->db(), "main", fcntlFilePointer, &file) != sqlOK || !file
        || !file->pMethods || !file->pMethods->xRead)
        return false;
    unsigned char b[4] = {};
    if (file->pMethods->xRead(file, b, 4, 24) != sqlOK)
        return false;
    stamp = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    return true;
}

void Tlingua::doTranslation(QObject* sender)
{
    Q_UNUSED(sender);
    if (!os || fbusy)
        return;
    fbusy = true;
    const QString group = os->linguaGroup;
    const QString term = os->linguaTerm;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    const Quiet quiet(this);

    addLanguageColumn();
    // While this connection has a transaction open its changes are not in the file yet, so the
    // counter cannot tell of them: nothing is kept then.
    std::uint32_t stamp = 0;
    const bool keep = !db->inTransaction() && dataStamp(stamp);
    if (!keep || !fstamped || stamp != fstamp) {
        fanswers.clear();
        fstamped = keep;
        fstamp = stamp;
    }
    // A change saved to the file since a record was refused: it may take one again.
    if (fpaused && keep && stamp != fpausedAt)
        fpaused = false;
    const QPair<QString, QString> key(group, term);
    if (keep) {
        const auto known = fanswers.constFind(key);
        if (known != fanswers.constEnd()) {
            os->linguaTerm = *known;
            fbusy = false;
            return;
        }
    }

    lr->clearvalues();
    const QString condition = QStringLiteral("`group` = ") + TsqlBase::q(group) + QStringLiteral(" AND `English` = ")
        + TsqlBase::q(term);
    bool found = false, read = false;
    const bool translate = flanguage != english && lr->IndexOf(flanguage) >= 0;
    if (lr->StartRead(condition, QString())) {
        while (lr->nextRow()) {
            found = true;
            if (translate) {
                const QString t = lr->getnamed(flanguage)->s();
                if (!t.isEmpty())
                    os->linguaTerm = t;
            }
        }
        read = lr->validRead;
    }

    // A term met for the first time is recorded, while the file takes writes. After a read that
    // failed the term may well be there: it is not recorded again.
    if (!found && read && !fpaused && lr->tableexists) {
        ffailure.clear();
        bool onlyChange = false, committed = false;
        {
            liteDetail::TownTrans trans(db);
            lr->clearvalues();
            lr->getnamed(QStringLiteral("group"))->setS(group);
            lr->getnamed(english)->setS(term);
            lr->insertNew();
            // The insert holds the file's write lock until its commit: a counter that has not
            // moved since the lookup began means this commit will be the file's only change.
            std::uint32_t now = 0;
            onlyChange = keep && dataStamp(now) && now == stamp;
            committed = trans.commit();
        }
        if (!committed || !ffailure.isEmpty()) {
            fpaused = true;
            fpausedAt = stamp;
            qCWarning(lcStorage).noquote() << QStringLiteral("New words are not recorded in \"") + db->database()
                    + QStringLiteral("\" (") + (ffailure.isEmpty() ? QStringLiteral("the write was refused") : ffailure)
                    + QStringLiteral("): they are recorded again once a change to the file is saved");
        } else if (onlyChange)
            fstamp = stamp + 1;   // a commit moves the counter on by one
    }
    if (keep)
        fanswers.insert(key, os->linguaTerm);
    fbusy = false;
}
