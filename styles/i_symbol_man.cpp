// The symbol manager: user symbols and their bitmaps as rows of a style set's style table, and
// the basic symbols of the library database.
#include "i_base.h"
#include "i_bitmapread.h"
#include "i_message.h"
#include "i_sqlite.h"
#include "i_style.h"
#include "i_style_def.h"
#include "i_style_records.h"
#include "i_symbol.h"
#include "i_symbol_rows.h"
#include "styleslog.h"
#include <QBuffer>
#include <QImage>
#include <set>

namespace symbolRows {

// Gives false, leaving definition untouched, when db is null or no row of that type and name
// exists; otherwise reads the matching row with the highest ROWID, so of several rows sharing type
// and name the last inserted wins.
bool lastDefinition(TliteDB* db, const QString& type, const QString& name, QString& definition)
{
    if (!db || !db->exists(table(), where(type, name)))
        return false;
    definition = db->getstr(QStringLiteral("SELECT qv_definition FROM qv_styles WHERE ") + where(type, name)
                            + QStringLiteral(" ORDER BY ROWID DESC LIMIT 1"));
    return true;
}

// A single INSERT with no transaction of its own and the preview column left unset; db is used
// without a check, so it must not be null.
bool insertRow(TliteDB* db, const QString& name, const QString& type, const QString& definition)
{
    return db->ExecSQL(QStringLiteral("INSERT INTO qv_styles (qv_name, qv_type, qv_definition) VALUES (")
                           + TsqlBase::q(name) + QLatin1Char(',') + TsqlBase::q(type) + QLatin1Char(',')
                           + TsqlBase::q(definition) + QLatin1Char(')'),
                       memArray(), false);
}

// The existence test and the write share one transaction; UPDATE changes every row of that type
// and name, so afterwards they all hold the same definition. True only when write and commit both
// succeed, and the commit is attempted either way.
bool writeRow(TliteDB* db, const QString& name, const QString& type, const QString& definition)
{
    Ttransaction trans(db);
    const bool written = db->exists(table(), where(type, name))
        ? db->ExecSQL(QStringLiteral("UPDATE qv_styles SET qv_definition = ") + TsqlBase::q(definition)
                          + QStringLiteral(" WHERE ") + where(type, name),
                      memArray(), false)
        : insertRow(db, name, type, definition);
    return trans.commit() && written;
}

// data is emptied before the read; the row read is the bitmap row of that name with the highest
// ROWID, the same rule lastDefinition follows.
bool bitmapData(TliteDB* db, const QString& name, QByteArray& data)
{
    if (!db)
        return false;
    data.clear();
    // The last row, as every read of the table takes it; a NULL preview holds no image.
    return db->getColumnBlob(table(), QStringLiteral("qv_preview"),
                             QStringLiteral("ROWID = (SELECT MAX(ROWID) FROM qv_styles WHERE ")
                                 + where(QStringLiteral("bitmap"), name) + QLatin1Char(')'),
                             data);
}

// The bytes go in as bound parameter ?1 through memArray, not as quoted SQL text; an inserted row
// gets type 'bitmap', a name and a preview but no definition. As in writeRow, every matching row
// is updated and success needs both write and commit.
bool writeBitmapRow(TliteDB* db, const QString& name, const QByteArray& data)
{
    const QString w = where(QStringLiteral("bitmap"), name);
    Ttransaction trans(db);
    const bool written = db->exists(table(), w)
        ? db->ExecSQL(QStringLiteral("UPDATE qv_styles SET qv_preview = ?1 WHERE ") + w, memArray{&data}, false)
        : db->ExecSQL(QStringLiteral("INSERT INTO qv_styles (qv_name, qv_type, qv_preview) VALUES (") + TsqlBase::q(name)
                          + QStringLiteral(",'bitmap',?1)"),
                      memArray{&data}, false);
    return trans.commit() && written;
}

// Encodes the image as PNG into an in-memory byte array; if saving fails it logs a warning and
// returns whatever the buffer holds, which callers store as it is.
QByteArray imageData(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        qCWarning(lcStyles) << "a bitmap of" << image.size() << "could not be written";
    return data;
}

}   // namespace symbolRows

using namespace symbolRows;

namespace {

const QString kSymbol = QStringLiteral("symbol");
const QString kBitmap = QStringLiteral("bitmap");

// The qv_name of every symbol row, a name repeated once per row that carries it; db must not be
// null.
QStringList symbolNames(TliteDB* db)
{
    QStringList names;
    db->getColumnValues(table(), QStringLiteral("qv_name"), whereType(kSymbol), names);
    return names;
}

using Tcache = std::vector<std::pair<QString, std::unique_ptr<QImage>>>;

// A linear scan of the style set's bitmap cache, matching names case-insensitively; gives the
// cache's end() when the name is absent.
Tcache::iterator cached(Tstylesetrec* ssr, const QString& name)
{
    Tcache& cache = ssr->bitmaps();
    // Names as the style set's own cache compares them.
    return std::find_if(cache.begin(), cache.end(),
                        [&](const auto& item) { return item.first.compare(name, Qt::CaseInsensitive) == 0; });
}

}   // namespace

TsymbolMan::TsymbolMan() : TsymbolMan(libraryIni ? libraryIni->db : nullptr) {}

TsymbolMan::TsymbolMan(TliteDB* libraryDb) : TsymbolMan(libraryDb, Tos::isUK()) {}

// symb is the single symbol that getbasic fills and returns; build runs once here, with a null
// database when none was given, leaving the basic lists empty.
TsymbolMan::TsymbolMan(TliteDB* libraryDb, bool withSplitCircle) : symb(std::make_unique<Tsymbol>()), fdb(libraryDb)
{
    build(libraryDb, withSplitCircle);
}

TsymbolMan::~TsymbolMan() = default;

void TsymbolMan::SymbolList(Tstylesetrec* ssr, QStringList& list)
{
    list.clear();
    if (TliteDB* db = dbOf(ssr))
        list = symbolNames(db);
}

// Removes only rows of type "symbol"; bitmap rows they named stay until PurgeBitmaps finds them
// unused.
void TsymbolMan::DeleteAllSymbols(Tstylesetrec* ssr)
{
    if (TliteDB* db = dbOf(ssr))
        db->Delete(table(), whereType(kSymbol));
}

bool TsymbolMan::symbolExists(Tstylesetrec* ssr, const QString& name)
{
    TliteDB* db = dbOf(ssr);
    return db && db->exists(table(), where(kSymbol, name));
}

// Inserts a symbol row with an empty definition under a name from Tos::UniqueName, given the
// current symbol names and the word "New" (taken from os when it exists); the name comes back only
// when the commit succeeds, otherwise an empty string.
QString TsymbolMan::NewSymbol(Tstylesetrec* ssr)
{
    TliteDB* db = dbOf(ssr);
    if (!db)
        return QString();
    const QString word = os ? os->wd(QStringLiteral("styles"), QStringLiteral("New")) : QStringLiteral("New");
    const QString name = Tos::UniqueName(symbolNames(db), word);
    Ttransaction trans(db);
    insertRow(db, name, kSymbol, QString());
    return trans.commit() ? name : QString();
}

// copyRows gets the condition selecting every row of the old symbol and the assignment setting
// qv_name to the new name; newname is returned whatever copyRows does.
QString TsymbolMan::DuplicateSymbol(Tstylesetrec* ssr, const QString& name)
{
    TliteDB* db = dbOf(ssr);
    if (!db)
        return QString();
    const QString newname = Tos::UniqueName(symbolNames(db), name);
    TliteRead lr(db, table());
    lr.copyRows(where(kSymbol, name), QStringLiteral("qv_name = ") + TsqlBase::q(newname));
    return newname;
}

// Equal names succeed at once without touching the table; otherwise every row of the old name is
// renamed under one transaction, and true needs both the update and the commit.
bool TsymbolMan::RenameSymbol(Tstylesetrec* ssr, const QString& oldname, const QString& newname)
{
    TliteDB* db = dbOf(ssr);
    if (!db)
        return false;
    if (oldname == newname)
        return true;
    // Reads take the last row of a name: a second symbol of that name would hide the first.
    if (db->exists(table(), where(kSymbol, newname))) {
        qCInfo(lcStyles) << "symbol" << oldname << "not renamed:" << newname << "exists";
        return false;
    }
    Ttransaction trans(db);
    const bool renamed = db->ExecSQL(QStringLiteral("UPDATE qv_styles SET qv_name = ") + TsqlBase::q(newname)
                                         + QStringLiteral(" WHERE ") + where(kSymbol, oldname),
                                     memArray(), false);
    return trans.commit() && renamed;
}

void TsymbolMan::DeleteSymbol(Tstylesetrec* ssr, const QString& name)
{
    if (TliteDB* db = dbOf(ssr))
        db->Delete(table(), where(kSymbol, name));
}

// From every row of the symbol, each definition line containing "symbol=" adds the text after its
// first '=': "fill.symbol=dots" gives "dots". Results are joined with '~', so two give "a~b";
// duplicates stay, and no match or no database gives an empty string.
QString TsymbolMan::SymbolRefs(Tstylesetrec* ssr, const QString& name)
{
    TliteDB* db = dbOf(ssr);
    if (!db)
        return QString();
    QStringList definitions, names;
    db->getColumnValues(table(), QStringLiteral("qv_definition"), where(kSymbol, name), definitions);
    for (const QString& definition : definitions)
        for (const QString& line : lines(definition))
            if (line.contains(QLatin1String("symbol=")))
                names << line.mid(line.indexOf(QLatin1Char('=')) + 1);
    return names.join(QLatin1Char('~'));
}

QString TsymbolMan::getdesc(Tstylesetrec* ssr, const QString& name)
{
    QString definition;
    if (!lastDefinition(dbOf(ssr), kSymbol, name, definition))
        return QString();
    return Tos::ReadS(definition, QStringLiteral("description"), QString());
}

// Changes the description in the last row's definition and writes the whole text back with
// writeRow, which sets it on every row of the name; with no row nothing is written or created.
void TsymbolMan::setdesc(Tstylesetrec* ssr, const QString& name, const QString& value)
{
    TliteDB* db = dbOf(ssr);
    QString definition;
    if (!lastDefinition(db, kSymbol, name, definition))
        return;
    Tos::WriteS(definition, QStringLiteral("description"), value);
    writeRow(db, name, kSymbol, definition);
}

// The cache is asked before the database; an image read from its row is cached only when it
// decodes, so an unreadable row gives null and is read again on the next call.
QImage* TsymbolMan::storedBitmap(Tstylesetrec* ssr, const QString& name)
{
    if (!dbOf(ssr) || name.isEmpty())
        return nullptr;
    if (QImage* found = ssr->cachedBitmap(name))
        return found;
    QByteArray data;
    if (!bitmapData(ssr->db(), name, data))
        return nullptr;
    auto image = std::make_unique<QImage>();
    if (!image->loadFromData(data)) {
        qCWarning(lcStyles) << "the bitmap row" << name << "holds no readable image";
        return nullptr;
    }
    return ssr->cacheBitmap(name, std::move(image));   // an emptied entry is filled in place
}

// When neither cache nor database holds the bitmap it comes from a file, is stored in the set as
// PNG and cached, so later calls are served by storedBitmap.
QImage* TsymbolMan::getBitmap(Tstylesetrec* ssr, const QString& name)
{
    if (QImage* found = storedBitmap(ssr, name))
        return found;
    if (!dbOf(ssr))
        return nullptr;
    // Only inside the set's own symbol folder: a set from elsewhere must not read any file.
    const QString file = styleRecords::bitmapFile(ssr->symbolFolder, name);
    if (file.isEmpty())
        return nullptr;
    TBitmapRead reader;
    auto image = std::make_unique<QImage>();
    if (!reader.getAsBMP(*image, file)) {
        qCWarning(lcStyles) << "the bitmap file" << file << "could not be read";
        return nullptr;
    }
    // A failed store only logs: the image is still cached and returned for this run, though the
    // set lacks its row.
    if (!writeBitmapRow(ssr->db(), name, imageData(*image)))
        qCWarning(lcStyles) << "the bitmap" << name << "could not be stored in the style set";
    return ssr->cacheBitmap(name, std::move(image));   // an emptied entry is filled in place
}

// With bm set, the picture is stored as PNG and cached, and bm ends up null: a new cache entry
// takes ownership, while an existing one gets the picture moved into its own QImage. With bm null,
// a cached bitmap is emptied and its rows deleted.
void TsymbolMan::UpdateBitmap(Tstylesetrec* ssr, const QString& name, std::unique_ptr<QImage>& bm)
{
    TliteDB* db = dbOf(ssr);
    if (!db)
        return;
    auto it = cached(ssr, name);
    if (bm) {
        writeBitmapRow(db, name, imageData(*bm));
        if (it == ssr->bitmaps().end())
            ssr->bitmaps().emplace_back(name, std::move(bm));
        else
            *it->second = std::move(*bm);   // the same object: symbols that show it see the new picture
        // In the new-entry branch bm is already empty after the move; in the other it still owns
        // the moved-from QImage, which this frees.
        bm.reset();
    } else if (it != ssr->bitmaps().end()) {
        // Records and renderers of any style may still point at the cached object: it stays,
        // empty, and is filled again when the bitmap comes back.
        *it->second = QImage();
        db->Delete(table(), where(kBitmap, name));
    }
}

bool TsymbolMan::BitmapList(Tstylesetrec* ssr, QStringList& list)
{
    list.clear();
    if (TliteDB* db = dbOf(ssr))
        db->getColumnValues(table(), QStringLiteral("qv_name"), whereType(kBitmap), list);
    return !list.isEmpty();
}

// Deletes, under one transaction, each bitmap row whose name no definition line of a non-bitmap
// row refers to; names must match exactly, case included. The cache is untouched, and
// bitmapschanged is cleared and beep() runs even when there were no bitmaps.
void TsymbolMan::PurgeBitmaps(Tstylesetrec* ssr)
{
    TliteDB* db = dbOf(ssr);
    if (!db)
        return;
    QStringList bitmaps;
    if (BitmapList(ssr, bitmaps)) {
        // Symbols name their bitmaps in "bitmap file=" lines, styles in "symbol.filename=" lines
        // (also under "caption.", "fill." and the other records).
        std::set<QString> used;
        QStringList definitions;
        // IFNULL makes rows with a NULL type count as non-bitmap rows; a bare <> would compare
        // NULL as unknown and skip them.
        db->getColumnValues(table(), QStringLiteral("qv_definition"),
                            QStringLiteral("IFNULL(qv_type, '') <> ") + TsqlBase::q(kBitmap), definitions);
        for (const QString& definition : definitions)
            for (const QString& line : lines(definition)) {
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                if (eq < 0)
                    continue;
                const QStringView key = QStringView(line).left(eq);
                // Keys match by their ending: "fill.symbol.filename=brick.bmp" has a key ending in
                // "symbol.filename", so "brick.bmp" counts as used.
                if (key.endsWith(QLatin1String("bitmap file")) || key.endsWith(QLatin1String("symbol.filename")))
                    used.insert(line.mid(eq + 1));
            }
        Ttransaction trans(db);
        for (const QString& name : bitmaps)
            if (!used.count(name))
                db->ExecSQL(QStringLiteral("DELETE FROM qv_styles WHERE ") + where(kBitmap, name), memArray(), false);
    }
    ssr->bitmapschanged = false;
    beep();
}

// Returns the same symb object on every call, so each call overwrites what the previous one
// returned; null when the name is not in basicSymbols or has no definition at its index. That
// index also picks the uid from basicIds.
Tsymbol* TsymbolMan::getbasic(const QString& name)
{
    // From the definitions kept at build: no query of the table for each lookup.
    const qsizetype i = basicSymbols.indexOf(name);
    if (i < 0 || i >= basicDefinitions.size())
        return nullptr;
    symb->setDefinition(basicDefinitions.at(i));
    symb->setName(name);
    symb->isPredefined = true;
    symb->uid = basicIds[size_t(i)];
    return symb.get();
}
