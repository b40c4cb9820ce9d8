// Language files imported into the translations table. The input's first line names the
// file's columns ("|" between them), each further line a row. Whatever the names (letter case,
// the key columns, odd characters) and texts, an import that fails leaves the table as it was,
// and one that works leaves no two columns that differ only in letter case, fills the texts the
// file has for the table's rows, and keeps the rows the table had.
#include "fuzz_support.h"
#include "i_Lingua.h"
#include "i_sqlite.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

QStringList tableDump(TliteDB& db)
{
    QStringList rows;
    const QStringList cols = db.columnNames(QStringLiteral("words"));
    rows << cols.join(QLatin1Char('|'));
    sqlite3_stmt* st = db.start(QStringLiteral("SELECT * FROM `words` ORDER BY ROWID"));
    while (st && db.getnext(st)) {
        QStringList r;
        for (int i = 0; i < cols.size(); ++i)
            r << db.getstr(st, i);
        rows << r.join(QLatin1Char('|'));
    }
    db.finish(st);
    return rows;
}

bool makeFile(const QString& file, const QStringList& cols, const QList<QStringList>& rows)
{
    QFile::remove(file);
    TliteDB d;
    if (!d.open(file, TliteOpen::normal))
        return false;
    QStringList defs;
    for (const QString& c : cols)
        defs << TsqlBase::quoteName(c) + QStringLiteral(" TEXT");
    if (!d.ExecSQL(QStringLiteral("CREATE TABLE `words` (") + defs.join(QStringLiteral(", ")) + QLatin1Char(')')))
        return false;
    d.beginUpdate();
    for (const QStringList& r : rows) {
        QStringList vals;
        for (int i = 0; i < cols.size(); ++i)
            vals << TsqlBase::q(i < r.size() ? r[i] : QString());
        d.ExecSQL(QStringLiteral("INSERT INTO `words` VALUES (") + vals.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    return d.endUpdate();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QCoreApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
    static QTemporaryDir* dir = fuzzServiceSetUp();

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList lines = text.split(QLatin1Char('\n'));
    const QStringList cols = lines.takeFirst().split(QLatin1Char('|')).mid(0, 6);
    QList<QStringList> rows;
    for (const QString& l : lines.mid(0, 20))
        rows << l.split(QLatin1Char('|'));
    const QString in = dir->filePath(QStringLiteral("in.QVlingua"));
    // Names SQLite refuses (twice the same, in any case) make no file to import.
    QSet<QString> seen;
    for (const QString& c : cols)
        if (c.isEmpty() || seen.contains(c.toLower()) || (seen.insert(c.toLower()), false))
            return 0;
    if (!makeFile(in, cols, rows))
        return 0;

    const QString mapFile = dir->filePath(QStringLiteral("map.db"));
    if (!makeFile(mapFile, {"group", "English", "Deutsch"},
                  {{"general", "Yes", "Ja"}, {"general", "No", "Nein"}, {"brivane", "Map", ""}}))
        std::abort();
    auto db = std::make_unique<TliteDB>();
    if (!db->open(mapFile, TliteOpen::normal))
        std::abort();
    auto words = std::make_unique<TliteRead>(db.get(), QStringLiteral("words"));
    const QStringList before = tableDump(*db);
    bool ok = false;
    {
        widgets::TlinguaPage page;
        page.setTable(words.get());
        page.setLanguage(QStringLiteral("Deutsch"));
        ok = page.importFrom(in);
    }
    const QStringList after = tableDump(*db);
    if (!ok) {
        if (after != before)
            std::abort();   // a failed import changed the table
    } else {
        QSet<QString> lower;
        for (const QString& c : db->columnNames(QStringLiteral("words")))
            if (lower.contains(c.toLower()) || (lower.insert(c.toLower()), false))
                std::abort();
        if (after.size() != before.size())
            std::abort();
    }
    words.reset();
    db.reset();
    QFile::remove(mapFile);
    return 0;
}
