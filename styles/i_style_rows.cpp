// The style manager's rows beside the styles: colour ranges and charts, user symbols and the
// bitmaps they show.
#include "i_base.h"
#include "i_sqlite.h"
#include "i_style.h"
#include "i_style_def.h"
#include "i_style_store_internal.h"
#include "i_symbol.h"
#include "i_symbol_rows.h"
#include "styleslog.h"
#include <QFileInfo>
#include <algorithm>

using namespace symbolRows;

namespace {

// Looks the term up in the manager's vocabulary under group; with no os object the term itself is
// returned, so default names still work.
QString word(const QString& group, const QString& term) { return os ? os->wd(group, term) : term; }

// Every name of a typestr row in the style table, each once; a null database gives an empty list.
QStringList rangeNames(TliteDB* db, const QString& typestr)
{
    QStringList names;
    if (db)
        db->getColumnValues(table(), QStringLiteral("qv_name"), whereType(typestr), names);
    // Several rows may share a name, so the list is reduced to one entry per name, keeping the
    // first occurrence.
    names.removeDuplicates();
    return names;
}

// Builds one entry per range name. The code stays 0 except for charts, where it is the chart code
// of the "type" key of that name's definition. The list ends up sorted by name, ignoring case.
void rangeList(TliteDB* db, const QString& typestr, std::vector<TnamedCode>& list)
{
    list.clear();
    // Only chart definitions are read here; other range kinds cost no extra lookup per name.
    const bool charts = typestr == QLatin1String("chart");
    for (const QString& name : rangeNames(db, typestr)) {
        int code = 0;
        if (charts) {
            QString definition;
            lastDefinition(db, typestr, name, definition);
            code = TstyleMan::ChartCode(Tos::ReadS(definition, QStringLiteral("type"), QString()));
        }
        list.push_back({name, code});
    }
    // A stable sort keeps names that differ only in case in the order rangeNames gave them.
    std::stable_sort(list.begin(), list.end(),
                     [](const TnamedCode& a, const TnamedCode& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
}

// Returns original when no row of typestr has that name. Otherwise it returns the first untaken
// name in the series "original 1", "original 2", and so on. For example, with "Roads" and "Roads
// 1" taken, the result is "Roads 2".
QString freeName(TliteDB* db, const QString& typestr, const QString& original)
{
    if (!db->exists(table(), where(typestr, original)))
        return original;
    for (int n = 1;; ++n) {
        const QString candidate = original + QLatin1Char(' ') + QString::number(n);
        if (!db->exists(table(), where(typestr, candidate)))
            return candidate;
    }
}

// A style-set file opened for reading only: a name that is no database is never created or
// touched. False when the file has no style table.
bool openStyleFile(TliteDB& db, const QString& filename)
{
    // The file and its SQLite header are checked before open, so a missing or foreign file is
    // rejected without being created or altered.
    if (!QFileInfo(filename).isFile() || !TsqlBase::isSQLite(filename))
        return false;
    return db.open(filename, TliteOpen::readOnly) && db.tableExists(table());
}

// A style-set file to write into, made with its style table when missing.
bool openTargetFile(TliteDB& db, const QString& filename)
{
    if (!db.open(filename, TliteOpen::normal))
        return false;
    TstyleMan::initStylesTable(&db);
    // initStylesTable returns nothing and only logs, so the table is checked again here.
    if (!db.tableExists(table())) {
        qCWarning(lcStyles) << "no style table could be made in" << filename;
        return false;
    }
    return true;
}

// Copies ranges between two databases in one transaction; false, and the target as it was, when
// a write failed. The source rows are read before anything is written, so source and target may
// be one file; with overwrite a target range is replaced only by one the source holds.
bool copyRanges(const QString& typestr, TliteDB* source, TliteDB* target, const QStringList& names, bool overwrite)
{
    // found holds only the names the source has a definition for; other names in the list are
    // skipped silently.
    std::vector<std::pair<QString, QString>> found;
    for (const QString& name : names) {
        QString definition;
        if (lastDefinition(source, typestr, name, definition))
            found.emplace_back(name, definition);
    }
    styleStore::TwriteTrans t(target);
    for (const auto& [name, definition] : found) {
        QString newname = name;
        if (overwrite)
            t.exec(QStringLiteral("DELETE FROM qv_styles WHERE ") + where(typestr, name));
        else
            newname = freeName(target, typestr, name);
        // A failed DELETE (run through t.exec) or a failed insert ends the whole copy.
        if (t.failed || !insertRow(target, newname, typestr, definition)) {
            t.failed = true;
            qCWarning(lcStyles) << "copying" << typestr << "rows into" << target->database()
                                << "failed; the target is left as it was";
            return false;
        }
    }
    // A failed commit also makes the copy report false.
    return t.commit();
}

}   // namespace

// ---- ranges ----

void TstyleMan::getRangeList(const QString& typestr, Tstylesetrec* ssr, std::vector<TnamedCode>& list)
{
    // Cleared first, so a set with no database yields an empty list rather than old entries.
    list.clear();
    if (TliteDB* db = dbOf(ssr))
        rangeList(db, typestr, list);
}

// Same names in the same sorted order as the TnamedCode overload; the codes are dropped.
void TstyleMan::getRangeList(const QString& typestr, Tstylesetrec* ssr, QStringList& list)
{
    std::vector<TnamedCode> items;
    getRangeList(typestr, ssr, items);
    list.clear();
    for (const TnamedCode& item : items)
        list << item.name;
}

// The file must be a SQLite style set; any other file gives an empty list.
void TstyleMan::getRangeList(const QString& typestr, const QString& filename, std::vector<TnamedCode>& list)
{
    list.clear();
    TliteDB db;
    if (openStyleFile(db, filename))
        rangeList(&db, typestr, list);
}

void TstyleMan::getRangeList(const QString& typestr, const QString& filename, QStringList& list)
{
    std::vector<TnamedCode> items;
    getRangeList(typestr, filename, items);
    list.clear();
    for (const TnamedCode& item : items)
        list << item.name;
}

// True only when the set has a database and a row of typestr bears that name.
bool TstyleMan::RangeExists(const QString& typestr, Tstylesetrec* ssr, const QString& name)
{
    TliteDB* db = dbOf(ssr);
    return db && db->exists(table(), where(typestr, name));
}

bool TstyleMan::getRange(const QString& typestr, Tstylesetrec* ssr, const QString& name, QString& definition)
{
    return lastDefinition(dbOf(ssr), typestr, name, definition);
}

QString TstyleMan::addRange(const QString& typestr, Tstylesetrec* ssr, const QString& name, const QString& definition)
{
    TliteDB* db = dbOf(ssr);
    if (!db)
        return QString();
    // An empty name is stored under the vocabulary word for "default". That name is then made
    // unique like any other.
    const QString wanted = name.isEmpty() ? word(QStringLiteral("general"), QStringLiteral("default")) : name;
    // The free-name check and the insert share one transaction. On a failed commit the caller gets
    // an empty string.
    Ttransaction trans(db);
    const QString stored = freeName(db, typestr, wanted);
    insertRow(db, stored, typestr, definition);
    return trans.commit() ? stored : QString();
}

// Rewrites the definition of every typestr row of that name; when no such row exists, nothing
// changes.
void TstyleMan::UpdateRange(const QString& typestr, Tstylesetrec* ssr, const QString& name, const QString& definition)
{
    TliteDB* db = dbOf(ssr);
    if (!db)
        return;
    Ttransaction trans(db);
    db->ExecSQL(QStringLiteral("UPDATE qv_styles SET qv_definition = ") + TsqlBase::q(definition) + QStringLiteral(" WHERE ")
                    + where(typestr, name),
                memArray(), false);
}

bool TstyleMan::RenameRange(const QString& typestr, Tstylesetrec* ssr, const QString& oldname, const QString& newname)
{
    TliteDB* db = dbOf(ssr);
    // A new name already used by that type is refused before anything is written. This includes
    // renaming a range to its own name, which returns false.
    if (!db || db->exists(table(), where(typestr, newname)))
        return false;
    Ttransaction trans(db);
    const bool renamed = db->ExecSQL(QStringLiteral("UPDATE qv_styles SET qv_name = ") + TsqlBase::q(newname)
                                         + QStringLiteral(" WHERE ") + where(typestr, oldname),
                                     memArray(), false);
    // commit runs first in any case; the result is false when either the commit or the update
    // failed.
    return trans.commit() && renamed;
}

// Without a database, the wished-for name is returned unchecked.
QString TstyleMan::NewRangeName(const QString& typestr, Tstylesetrec* ssr, const QString& original)
{
    TliteDB* db = dbOf(ssr);
    return db ? freeName(db, typestr, original) : original;
}

// The wished-for name is the vocabulary word for "New", so the results run "New", "New 1", and so
// on.
QString TstyleMan::NewRangeName(const QString& typestr, Tstylesetrec* ssr)
{
    return NewRangeName(typestr, ssr, word(QStringLiteral("general"), QStringLiteral("New")));
}

void TstyleMan::deleteRange(const QString& typestr, Tstylesetrec* ssr, const QString& name)
{
    if (TliteDB* db = dbOf(ssr))
        db->Delete(table(), where(typestr, name));
}

void TstyleMan::ImportRanges(const QString& typestr, Tstylesetrec* source, Tstylesetrec* target, const QStringList& names,
                             bool overwrite)
{
    // Nothing happens unless both sets have databases; a failed copy is only logged, since this
    // overload returns nothing.
    if (dbOf(source) && dbOf(target))
        copyRanges(typestr, source->db(), target->db(), names, overwrite);
}

// Imports every range of the type that the file holds. False when the set has no database, the
// file is no style set, the file holds no such ranges, or the copy failed.
bool TstyleMan::ImportRanges(const QString& typestr, Tstylesetrec* ssr, const QString& filename, bool overwrite)
{
    TliteDB* db = dbOf(ssr);
    TliteDB source;
    if (!db || !openStyleFile(source, filename))
        return false;
    const QStringList names = rangeNames(&source, typestr);
    if (names.isEmpty())
        return false;
    return copyRanges(typestr, &source, db, names, overwrite);
}

// The target file is opened, and possibly made, only after the source is known to hold ranges. An
// import with nothing to copy therefore makes no file.
bool TstyleMan::ImportRanges(const QString& typestr, const QString& source, const QString& target, bool overwrite)
{
    TliteDB from;
    if (!openStyleFile(from, source))
        return false;
    const QStringList names = rangeNames(&from, typestr);
    TliteDB to;
    if (names.isEmpty() || !openTargetFile(to, target))
        return false;
    return copyRanges(typestr, &from, &to, names, overwrite);
}

// Export always overwrites: a range of the same name already in the file is replaced. An empty
// name list returns false before the file is touched.
bool TstyleMan::ExportRanges(const QString& typestr, Tstylesetrec* ssr, const QString& filename, const QStringList& names)
{
    TliteDB* db = dbOf(ssr);
    TliteDB to;
    if (!db || names.isEmpty() || !openTargetFile(to, filename))
        return false;
    return copyRanges(typestr, db, &to, names, true);
}

bool TstyleMan::ExportRanges(const QString& typestr, Tstylesetrec* ssr, const QString& filename)
{
    // rangeNames of a null database is empty, so a set without a database exports nothing and
    // returns false.
    return ExportRanges(typestr, ssr, filename, rangeNames(dbOf(ssr), typestr));
}

// ---- symbols ----

void TstyleMan::addSymbol(Tsymbol* symbol, Tstylesetrec* ssr)
{
    // Stores the symbol row, then a bitmap row for each element that names a bitmap file and has
    // an image loaded; elements without an image are skipped.
    TliteDB* db = dbOf(ssr);
    if (!symbol || !db)
        return;
    writeRow(db, symbol->name(), QStringLiteral("symbol"), symbol->definition());
    for (const auto& e : symbol->elements)
        if (!e->bitmapfile.isEmpty() && e->bm)
            writeBitmapRow(db, e->bitmapfile, imageData(*e->bm));
    // The symbol manager purges bitmaps only when the set flags its bitmaps as changed.
    if (ssr->bitmapschanged)
        symbolMan->PurgeBitmaps(ssr);
}

// A user symbol of the set comes first: the shared fsym object is cleared and refilled, so a
// pointer from an earlier call now shows the new symbol. Next comes a basic symbol of that name.
// An unknown name falls back to the basic symbol at index 1. The result is false only when none of
// these exists.
bool TstyleMan::getSymbol(Tstylesetrec* ssr, const QString& name, Tsymbol*& sym)
{
    sym = nullptr;
    QString definition;
    if (lastDefinition(dbOf(ssr), QStringLiteral("symbol"), name, definition)) {
        fsym->clear();
        fsym->ssr = ssr;
        fsym->isPredefined = false;
        fsym->setDefinition(definition);
        for (const auto& e : fsym->elements)
            if (!e->bitmapfile.isEmpty())
                e->bm = symbolMan->storedBitmap(ssr, e->bitmapfile);
        fsym->setName(name);
        sym = fsym.get();
        return true;
    }
    Tsymbol* basic = symbolMan->getbasic(name);
    // The fallback is used only when the basic list has at least two entries.
    if (!basic && symbolMan->basicSymbols.size() > 1)
        basic = symbolMan->getbasic(symbolMan->basicSymbols.at(1));
    if (!basic)
        return false;
    // The shared basic symbol is pointed at this set, so its later lookups go to ssr.
    basic->ssr = ssr;
    sym = basic;
    return true;
}

// Unlike rangeNames, repeated names are not reduced here; a null reader gives an empty list.
void TstyleMan::getSymbolList(TliteRead* lr, QStringList& list)
{
    list.clear();
    if (lr)
        lr->getColumnValues(QStringLiteral("qv_name"), whereType(QStringLiteral("symbol")), list);
}
