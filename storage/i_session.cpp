#include "i_session.h"
#include "i_base.h"
#include "i_sqlite.h"
#include "storagelog.h"

#include <dlfcn.h>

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

Tlingua::Tlingua(const QString& filename)
{
    db = new TliteDB;
    // Nothing the translations do may show a message: the message window's own caption is
    // translated, so a report would come straight back here.
    db->onError = [this](TliteDB*) { ffailed = true; };
    db->open(filename, TliteOpen::shipped);
    if (!db->tableExists(wordsTable)) {
        db->startTable(wordsTable);
        db->addField(QStringLiteral("group"), 1);
        db->addField(english, 1);
        db->finishTable();
    }
    lr = new TliteRead(db, wordsTable);
    if (!lr->tableexists)
        fwritable = false;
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
    ffailed = false;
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
    bool found = false;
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
    }

    // A term met for the first time is recorded, while the file takes writes.
    if (!found && fwritable && lr->tableexists) {
        ffailed = false;
        bool onlyChange = false;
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
            if (!trans.commit())
                ffailed = true;
        }
        if (ffailed) {
            fwritable = false;
            qCInfo(lcStorage).noquote() << "New terms are no longer recorded in" << db->database() << ": a write failed";
        } else if (onlyChange)
            fstamp = stamp + 1;   // a commit moves the counter on by one
    }
    if (keep)
        fanswers.insert(key, os->linguaTerm);
    fbusy = false;
}
