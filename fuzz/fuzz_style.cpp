// Style exchange from bytes: the input as a sectioned style file and as text lines of styles.
// An import that fails leaves the style table as it was; whatever was taken in exports as text
// lines that read back into a fresh set as the same number of rows, and as CSV whose every
// record has the header's number of fields.
#include "fuzz_support.h"
#include "i_sqlite.h"
#include "i_style.h"
#include "i_style_def.h"

#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<TliteDB> styleDb(const QString& file)
{
    QFile::remove(file);
    auto db = std::make_unique<TliteDB>();
    if (!db->open(file, TliteOpen::normal))
        std::abort();
    db->ExecSQL(QStringLiteral("CREATE TABLE qv_styles (qv_name TEXT, qv_type TEXT, qv_preview BLOB, "
                               "`qv_based on` TEXT, qv_definition TEXT, qv_number DOUBLE)"));
    db->setDatabase(db->database());
    return db;
}

QStringList dump(TliteDB& db)
{
    QStringList r;
    sqlite3_stmt* st = db.start(QStringLiteral("SELECT qv_name, qv_type, qv_definition FROM qv_styles ORDER BY ROWID"));
    while (st && db.getnext(st))
        r << db.getstr(st, 0) + QLatin1Char('|') + db.getstr(st, 1) + QLatin1Char('|') + db.getstr(st, 2);
    db.finish(st);
    return r;
}

// The number of fields of each RFC 4180 record of the text.
QList<int> csvShape(const QString& text)
{
    QList<int> shape;
    int fields = 1;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                    ++i;
                else
                    quoted = false;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            ++fields;
        } else if (c == QLatin1Char('\n')) {
            shape << fields;
            fields = 1;
        }
    }
    return shape;
}

QString readText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* dir = fuzzServiceSetUp();
    static TstyleMan* sm = ensureStyleMan();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString in = dir->filePath(QStringLiteral("in.txt"));
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }

    auto db = styleDb(dir->filePath(QStringLiteral("set.db")));
    auto ssr = Tstylesetrec::createEmpty(db.get());
    sm->AddStyle(ssr.get(), QStringLiteral("kept,type=line,line.type=dashed"));
    const QStringList before = dump(*db);
    if (!sm->Importstyles(ssr.get(), in, false, true) && dump(*db) != before)
        std::abort();   // a failed import changed the table
    for (const QString& line : TstyleMan::styleLineRecords(QString::fromUtf8(bytes)).mid(0, 50))
        sm->AddStyle(ssr.get(), line);
    // A style without a name (a section that names none) has no line to come back by.
    int rows = 0;
    for (const QString& r : dump(*db))
        rows += !r.startsWith(QLatin1Char('|'));

    const QString txt = dir->filePath(QStringLiteral("out.txt"));
    if (sm->ExportStyles(ssr.get(), TstyleFilter(), txt)) {
        auto db2 = styleDb(dir->filePath(QStringLiteral("again.db")));
        auto ssr2 = Tstylesetrec::createEmpty(db2.get());
        for (const QString& line : TstyleMan::styleLineRecords(readText(txt)))
            sm->AddStyle(ssr2.get(), line);
        int back = 0;
        for (const QString& r : dump(*db2))
            back += !r.startsWith(QLatin1Char('|'));
        if (back != rows)
            std::abort();
    }
    const QString csv = dir->filePath(QStringLiteral("out.csv"));
    if (sm->ExportStyles(ssr.get(), TstyleFilter(), csv)) {
        const QList<int> shape = csvShape(readText(csv));
        for (int n : shape)
            if (n != shape.first())
                std::abort();
    }
    return 0;
}
