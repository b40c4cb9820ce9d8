// Style sets (one SQLite database with its "qv_styles" table, the bitmaps its symbols use) and the
// line drawer that picks a line style by hierarchy level.
#include "i_Geom.h"
#include "i_base.h"
#include "i_message.h"
#include "i_sqlite.h"
#include "i_style.h"
#include "i_style_def.h"
#include "i_style_draw.h"
#include "i_symbol.h"
#include "i_symbol_rows.h"
#include "i_view.h"
#include "styleslog.h"
#include <QFileInfo>
#include <QRegularExpression>

using styleRecords::lit;

namespace {

const QString kStyles = QStringLiteral("qv_styles");
// The default styles file that loaddefaults looks for in the installation base folder.
const QString kDefaultStyles = QStringLiteral("default styles.QVstyle");

// Symbol bitmap files are read only from the installation's symbols folder.
QString installedSymbolFolder() { return os ? os->basedir() + QStringLiteral("data/symbols/") : QString(); }

}   // namespace

// ---- the style table ----

void TstyleMan::initStylesTable(TliteDB* db) { initStylesTable(db, kStyles); }

// Returns at once for a null or invalid database, an empty table name or an existing table, so
// callers may call it before every write.
void TstyleMan::initStylesTable(TliteDB* db, const QString& tablename)
{
    if (!db || !db->valid() || tablename.isEmpty() || db->tableExists(tablename))
        return;
    db->startTable(tablename);
    db->addField(lit("qv_name"), 1);
    db->addField(lit("qv_type"), 1);
    db->addField(lit("qv_preview"), 17);
    db->addField(lit("qv_based on"), 1);
    db->addField(lit("qv_definition"), 1);
    db->addField(lit("qv_number"), 6);
    // A negative result from finishTable means the table was not made; this is only logged.
    if (db->finishTable() < 0)
        qCWarning(lcStyles).noquote() << QStringLiteral("the style table \"%1\" could not be made in %2")
                                             .arg(tablename, db->database());
}

// ---- style sets ----

Tstylesetrec::Tstylesetrec(TliteDB* db) : symbolFolder(installedSymbolFolder()), fdb(db) { reload(); }

// Unlike the other constructor, this one imports no defaults and scans no definitions. It only
// ensures the table exists and opens the reader, tagged with this set's address.
Tstylesetrec::Tstylesetrec(TliteDB* db, EmptyTag) : symbolFolder(installedSymbolFolder()), fdb(db)
{
    TstyleMan::initStylesTable(fdb);
    if (!fdb || !fdb->valid())
        return;
    lr = std::make_unique<TliteRead>(fdb, kStyles);
    lr->tag = reinterpret_cast<intptr_t>(this);
}

std::unique_ptr<Tstylesetrec> Tstylesetrec::createEmpty(TliteDB* db)
{
    return std::unique_ptr<Tstylesetrec>(new Tstylesetrec(db, EmptyTag{}));
}

// step records how far teardown got, so the error message names the stage that threw.
Tstylesetrec::~Tstylesetrec()
{
    const char* step = "a";
    try {
        for (auto& entry : fBitmaps)
            entry.second.reset();
        step = "b";
        fBitmaps.clear();
        lr.reset();
        step = "c";
        list.clear();
        stylesUsed.clear();
        step = "d";
        fCapSymb.clear();
    } catch (...) {
        classErrorMessage("Tstylesetrec", lit("destroy ") + QLatin1String(step));
    }
}

void Tstylesetrec::reload()
{
    // Caches are dropped before the validity check, so a set whose database is unusable keeps no
    // bitmaps.
    fBitmaps.clear();
    fCapSymb.clear();
    lr.reset();
    if (!fdb || !fdb->valid()) {
        qCWarning(lcStyles) << "a style set needs an open database";
        return;
    }
    // Defaults are imported only into a database without a style table. initStylesTable then makes
    // the table if the import gave none.
    if (!fdb->tableExists(kStyles))
        loaddefaults();
    TstyleMan::initStylesTable(fdb);
    pointstyle = linestyle = polystyle = textstyle = lit("none");
    lr = std::make_unique<TliteRead>(fdb, kStyles);
    // Adds the qv_number column to tables that lack it.
    lr->FindOrAddCol(lit("qv_number"), 6);
    lr->tag = reinterpret_cast<intptr_t>(this);
    // Any style whose definition text contains "caption.symbol.type" anywhere is listed in
    // fCapSymb; this is a plain substring test.
    if (lr->StartPartialRead(lit("`qv_name`, `qv_definition`"), QString())) {
        while (lr->nextRow())
            if (lr->getnamed(lit("qv_definition"))->s().contains(QLatin1String("caption.symbol.type")))
                fCapSymb << lr->getnamed(lit("qv_name"))->s();
        lr->finishRead();
    }
}

// Only files that are there are read: importing never makes a database file.
void Tstylesetrec::loaddefaults()
{
    // The installed default styles file wins. When it exists but cannot be imported, the library
    // is not tried. Only without that file is the library's style table copied, and never from the
    // set's own database.
    if (!fdb || !fdb->valid())
        return;
    if (os) {
        const QString file = os->basedir() + kDefaultStyles;
        if (QFileInfo(file).isFile()) {
            if (!fdb->ImportTable(kStyles, file, kStyles))
                qCWarning(lcStyles).noquote() << QStringLiteral("the default styles of %1 could not be read").arg(file);
            return;
        }
    }
    TliteDB* lib = libraryIni ? libraryIni->db : nullptr;
    if (lib && lib != fdb && lib->valid() && lib->database() != fdb->database() && lib->tableExists(kStyles))
        fdb->ImportTable(kStyles, lib->database(), kStyles);
}

// Reads "priority" from the definition of the named style; obType 0 searches all four kinds. The
// split lines stay in list. The result is 0 with no database, no such style or no priority;
// "priority=3" gives 3.
int Tstylesetrec::StyleLevel(const QString& stylename, int obType)
{
    if (!fdb || !fdb->valid())
        return 0;
    QString where = obType == 0 ? lit("qv_type IN ('polygon','line','point','text')")
                                : lit("qv_type = ") + TsqlBase::q(TstyleMan::ObjectName(obType));
    where += lit(" AND qv_name = ") + TsqlBase::q(stylename);
    // Lines split at CRLF, CR or LF, so texts read alike whatever line ends they were stored with.
    list = fdb->getColumnValue(kStyles, lit("qv_definition"), where).split(QRegularExpression(lit("\r\n|\r|\n")));
    return styleRecords::readWhole(Tos::ReadS(list, lit("priority"), lit("0")));
}

bool Tstylesetrec::macro(Tmacro* mc)
{
    // A null macro returns false before the style manager is created.
    return mc && ensureStyleMan()->macro(mc, this);
}

// When no symbol is found, definition is left untouched.
bool Tstylesetrec::getSymbol(const QString& name, QString& definition)
{
    Tsymbol* sym = nullptr;
    if (!ensureStyleMan()->getSymbol(this, name, sym) || !sym)
        return false;
    definition = sym->definition();
    return true;
}

// Names compare without case. An entry whose image is null counts as not cached, so the caller
// reads it again.
QImage* Tstylesetrec::cachedBitmap(const QString& name)
{
    for (auto& entry : fBitmaps)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second->isNull() ? nullptr : entry.second.get();   // an emptied entry is to be read again
    return nullptr;
}

// A null image returns null and leaves the cache unchanged.
QImage* Tstylesetrec::cacheBitmap(const QString& name, std::unique_ptr<QImage> bm)
{
    if (!bm)
        return nullptr;
    for (auto& entry : fBitmaps)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            // The same object: records and renderers that point at it see the new picture.
            *entry.second = std::move(*bm);
            return entry.second.get();
        }
    fBitmaps.emplace_back(name, std::move(bm));
    return fBitmaps.back().second.get();
}

// The rows as the symbol manager reads and writes them: the last "bitmap" row of the name is
// read, and storing updates the rows of that name or inserts one.
bool Tstylesetrec::bitmapRow(const QString& name, QByteArray& data)
{
    // Without a style table there is nothing to read, so the query is skipped.
    if (!fdb || !fdb->valid() || !fdb->tableExists(kStyles))
        return false;
    return symbolRows::bitmapData(fdb, name, data);
}

bool Tstylesetrec::addBitmapRow(const QString& name, const QByteArray& data)
{
    if (!fdb || !fdb->valid())
        return false;
    // The table is ensured first, so a set whose table was never made can still take bitmaps.
    TstyleMan::initStylesTable(fdb);
    return symbolRows::writeBitmapRow(fdb, name, data);   // joins a caller's transaction
}

// ---- hierarchy lines ----

QStringList ThierarchyLines::builtInLine(int level)
{
    // Used for levels with no loaded line. Levels 0 to 4 thin from width 2 to 0.2, from level 2 on
    // dashed, with gaps widening. Levels 5 and up are gray. A negative level gives no items,
    // leaving the cleared style's defaults.
    switch (level) {
    case 0: return {lit("line.width=2")};
    case 1: return {lit("line.width=1")};
    case 2: return {lit("line.width=0.5"), lit("line.type=dashed")};
    case 3: return {lit("line.width=0.3"), lit("line.type=dashed"), lit("line.gap=2")};
    case 4: return {lit("line.width=0.2"), lit("line.type=dashed"), lit("line.gap=3"), lit("line.dash=1")};
    default: return level >= 5 ? QStringList{lit("line.colour=gray")} : QStringList();
    }
}

// Rebuilds the shared styledef on each call as a line style from the level's items, then loads it
// into the line drawer. For example, level 3 with no loaded list draws width 0.3, dashed, gap 2.
void ThierarchyLines::DrawHierarchicalLine(Tview* vw, int level, const Txyvalues& xy)
{
    if (!vw || !styledef)
        return;
    Tpoints a;
    vw->screenXY(xy, a);
    // The style manager takes this view's pixels per millimetre before the style is applied and
    // drawn.
    ensureStyleMan()->ppmm = vw->ppmm();
    styledef->clear();
    styledef->obType = 2;
    // A loaded level is one line of comma-separated key=value items.
    const QStringList items = level >= 0 && level < flist.size() ? flist.at(level).split(QLatin1Char(','))
                                                                  : builtInLine(level);
    for (const QString& item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // eq > 0 skips items with no "=" or with nothing before it; " line.width = 2 " becomes key
        // "line.width", value "2".
        if (eq > 0)
            styledef->setProperty(item.left(eq).trimmed(), item.mid(eq + 1).trimmed());
    }
    TlineMan& lm = ensureLineMan();
    if (line) {
        line->load(styledef);
        // Whether the line is drawn closed is decided by the line manager from the points.
        line->Draw(vw->canvas, a, lm.closed(xy));
    }
}
