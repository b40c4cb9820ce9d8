// Recent files and folders.
#include "i_File.h"
#include "i_sqlite.h"
#include "i_base.h"
#include "i_date.h"
#include "storagelog.h"
#include <QDateTime>
#include <QFileInfo>
#include <memory>

// Deleted and set back to null by recentRelease when static objects are destroyed at program end.
Trecent* recent = nullptr;

namespace {

const QString recentTable = QStringLiteral("recent");

// Frees the store at program end.
struct TrecentRelease {
    ~TrecentRelease()
    {
        delete recent;
        recent = nullptr;
    }
} recentRelease;

// The stamp stored in the date column: the date manager's SQL timestamp when there is one,
// otherwise the local clock in the same "yyyy-MM-dd HH:mm:ss" form.
QString now()
{
    if (dateMan)
        return dateMan->SQLtimestamp();
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// With no date manager every entry gets 0, so in listing all entries tie and keep the order in
// which their rows were read.
double julian(const QString& stamp)
{
    return dateMan ? dateMan->SQLtime(stamp) : 0;
}

// Builds a condition such as group = 'value'. Both the column name and the value are quoted
// through TsqlBase, so the SQL keyword group can be used as a column.
QString eq(const char* column, const QString& value)
{
    return TsqlBase::quoteName(QLatin1String(column)) + QStringLiteral(" = ") + TsqlBase::q(value);
}

}   // namespace

// An existing "recent" table is left as it is. Otherwise it is made with the four fields, each
// added with type 1.
Trecent::Trecent(TliteDB* db) : db(db)
{
    if (!db || db->tableExists(recentTable))
        return;
    db->startTable(recentTable);
    for (const char* c : {"group", "file", "location", "date"})
        db->addField(QLatin1String(c), 1);
    db->finishTable();
}

Trecent::~Trecent() = default;

QString Trecent::getrecent(const QString& group)
{
    QString r;
    if (db) {
        TliteRead lr(db, recentTable);
        // Rows are read in the table's order, and the last non-empty location wins.
        const QString cond = eq("group", group) + QStringLiteral(" AND `location` IS NOT NULL");
        if (lr.StartRead(cond))
            while (lr.nextRow()) {
                const QString s = lr.getnamed(QStringLiteral("location"))->s();
                if (!s.isEmpty())
                    r = s;
            }
    }
    if (!r.isEmpty() && os)
        os->checkpath(r);
    // A stored folder is returned only while it still exists as a directory; otherwise the default
    // data folder is used.
    if (!r.isEmpty() && QFileInfo(r).isDir())
        return r;
    if (!os)
        return QString();
    // The default data folder is worked out once and cached in os->defaultDataDir. It ends with
    // '/'.
    if (os->defaultDataDir.isEmpty()) {
        const QString docs = Tos::LocationOf(CSIDL_PERSONAL);
        if (docs.isEmpty()) {
            qCInfo(lcStorage) << "No documents folder: no default data folder";
            return QString();
        }
        os->defaultDataDir = docs + os->wd(QStringLiteral("general"), QStringLiteral("My Maps")) + QLatin1Char('/');
    }
    // A folder that cannot be made is only logged; its path is still returned.
    if (!Tos::MakeDirectory(os->defaultDataDir))
        qCInfo(lcStorage).noquote() << "The data folder" << os->defaultDataDir << "could not be made";
    return os->defaultDataDir;
}

void Trecent::setRecent(const QString& group, const QString& value)
{
    if (!db)
        return;
    const QString stored = os ? os->checkPathReverse(value) : value;
    const QString cond = eq("group", group) + QStringLiteral(" AND `location` IS NOT NULL");
    TliteRead lr(db, recentTable);
    // The lock is taken before the existence check, so the check and the write that follows are
    // not interleaved with another thread. If a row exists, every row matching the condition is
    // updated.
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    const bool e = lr.exists(cond);
    liteDetail::TownTrans trans(db);
    lr.clearvalues();
    lr.getnamed(QStringLiteral("group"))->setS(group);
    lr.getnamed(QStringLiteral("location"))->setS(stored);
    if (e)
        lr.update(cond);
    else
        lr.insertNew();
}

void Trecent::touch(const QString& condition, const QString& group, const QString& file, const QString& location)
{
    // A row used again is written anew, so that among entries of the same second the latest
    // use lists first (rows are listed newest row first).
    TliteRead lr(db, recentTable);
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    liteDetail::TownTrans trans(db);
    // The old row is deleted and a new one inserted, so the entry gets a fresh ROWID and sorts as
    // the newest row.
    if (lr.exists(condition))
        db->ExecSQL(QStringLiteral("DELETE from recent WHERE ") + condition);
    lr.clearvalues();
    // Folder rows keep group and file null, which the "`group` IS NULL" conditions elsewhere
    // depend on.
    if (!group.isEmpty() || !file.isEmpty()) {
        lr.getnamed(QStringLiteral("group"))->setS(group);
        lr.getnamed(QStringLiteral("file"))->setS(file);
    }
    if (!location.isEmpty())
        lr.getnamed(QStringLiteral("location"))->setS(location);
    lr.getnamed(QStringLiteral("date"))->setS(now());
    lr.insertNew();
}

void Trecent::add(const QString& group, const QString& filename)
{
    if (!db)
        return;
    touch(eq("group", group) + QStringLiteral(" AND ") + eq("file", filename), group, filename, QString());
    // For "/data/a.map" the slash is at 5, so the folder is "/data/". A name without a slash
    // records no folder.
    const qsizetype slash = filename.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return;
    const QString folder = filename.left(slash + 1);
    touch(eq("location", folder) + QStringLiteral(" AND `group` IS NULL"), QString(), QString(), folder);
}

// For "/maps|a.x|b.x", "/maps/a.x" and "/maps/b.x" are added. An empty folder leaves each name
// unprefixed, and empty names are skipped.
void Trecent::addMultifile(const QString& group, const QString& barlist)
{
    QString rest = barlist;
    QString folder = Tos::GetnextEx(rest, QLatin1Char('|'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    while (!rest.isEmpty()) {
        const QString item = Tos::GetnextEx(rest, QLatin1Char('|'));
        if (!item.isEmpty())
            add(group, folder + item);
    }
}

const TrecentList& Trecent::listing(const QString& condition, const QString& column, bool files, const QString& group)
{
    list.clear();
    if (!db || !db->tables().contains(recentTable, Qt::CaseInsensitive))
        return list;
    TliteRead lr(db, recentTable);
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    // Newest row first, so that entries of the same time keep the order of their last use.
    if (lr.StartRead(condition, QStringLiteral("ROWID DESC"))) {
        while (lr.nextRow()) {
            Ttime t;
            t.jd = julian(lr.getnamed(QStringLiteral("date"))->s());
            // Insertion sort: the new entry moves up only past entries with a strictly earlier
            // time, so ties keep row order. Rows with times 10, 12, 11 end up as 12, 11, 10.
            qsizetype i = list.strings.size();
            list.strings << lr.getnamed(column)->s();
            list.objects.push_back(t);
            while (i > 0 && list.objects[static_cast<size_t>(i - 1)].jd < list.objects[static_cast<size_t>(i)].jd) {
                list.strings.swapItemsAt(i - 1, i);
                std::swap(list.objects[static_cast<size_t>(i - 1)], list.objects[static_cast<size_t>(i)]);
                --i;
            }
        }
    }
    if (list.strings.isEmpty())
        return list;
    auto drop = [&](qsizetype i) {
        const QString& entry = list.strings[i];
        db->ExecSQL(files ? QStringLiteral("DELETE from recent WHERE ") + eq("group", group) + QStringLiteral(" AND ")
                                + eq("file", entry)
                          : QStringLiteral("DELETE from recent WHERE ") + eq("location", entry)
                                + QStringLiteral(" AND `group` IS NULL"));
        list.strings.removeAt(i);
        list.objects.erase(list.objects.begin() + i);
    };
    liteDetail::TownTrans trans(db);
    // The loop runs backwards, so removing an entry does not shift entries that are still to be
    // checked.
    for (qsizetype i = list.strings.size() - 1; i >= 0; --i) {
        const QString& entry = list.strings[i];
        const bool there = files ? entry.contains(QLatin1Char('[')) || QFileInfo(entry).isFile() : QFileInfo(entry).isDir();
        if (!there)
            drop(i);
    }
    // Entries beyond limit are removed from the oldest end, and their rows are deleted as well.
    while (list.strings.size() > limit)
        drop(list.strings.size() - 1);
    return list;
}

const TrecentList& Trecent::getGroup(const QString& group)
{
    // Only rows with a file are listed here; the group's folder row from setRecent has none.
    return listing(eq("group", group) + QStringLiteral(" AND `file` IS NOT NULL"), QStringLiteral("file"), true, group);
}

const TrecentList& Trecent::recentlocations()
{
    // Lists the folder rows that add writes with no group.
    return listing(QStringLiteral("`group` IS NULL"), QStringLiteral("location"), false, QString());
}
