// The writer of the shipped databases replacing a file that an older version's user has used:
// translations typed into its words table survive the rebuild until the program carries them
// over; anything else is replaced as built.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "datafile.h"
#include "i_sqlite.h"
#include "warninglog.h"

using namespace databuilder;

namespace {

// What the builder writes into the map database, in small: a table before the words, the empty
// words table, a table after it.
bool writeMap(const QString& path)
{
    DataFile db(path);
    db.createTable(QStringLiteral("ini"), {{QStringLiteral("key"), ftText}, {QStringLiteral("blob"), ftBlob}});
    db.insert(QStringLiteral("ini"), {QStringLiteral("moon"), QByteArray(3000, 'm')});
    db.createTable(QStringLiteral("words"), {{QStringLiteral("group"), ftText}, {QStringLiteral("English"), ftText}});
    db.createTable(QStringLiteral("stars"), {{QStringLiteral("ra"), ftInteger}, {QStringLiteral("mag"), ftInteger}});
    for (int i = 0; i < 50; ++i) db.insert(QStringLiteral("stars"), {i * 7, i % 6});
    return db.finish();
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every row of a table as "a|b|c" lines (as text, so that a failure shows them).
std::vector<std::string> rowsOf(const QString& path, const QString& table, const QStringList& columns)
{
    TliteDB db;
    db.onError = [](TliteDB* d) { ADD_FAILURE() << d->errorStr.toStdString(); };
    std::vector<std::string> out;
    if (!db.open(path, TliteOpen::readOnly)) return out;
    TliteRead lr(&db, table);
    if (!lr.StartRead(QString())) return out;
    while (lr.nextRow()) {
        QStringList r;
        for (const QString& c : columns) r << lr.getnamed(c)->s();
        out.push_back(r.join(QLatin1Char('|')).toStdString());
    }
    return out;
}

}  // namespace

TEST(DataFile, ReplacingAFileKeepsTheTranslationsOfItsWordsTableAndNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file as built where there was none before.
    const QString fresh = dir.filePath(QStringLiteral("fresh.db"));
    ASSERT_TRUE(writeMap(fresh));
    const QByteArray built = contents(fresh);

    struct Case {
        const char* name;
        QStringList oldSql;                   // makes the file being replaced; none: a damaged file
        std::vector<std::string> keptWords;   // group|English|Deutsch after; none: replaced as built
        bool warned;
    };
    const QString words = QStringLiteral("CREATE TABLE `words` (`group` TEXT, `English` TEXT, `Deutsch` TEXT)");
    const std::vector<Case> cases = {
        {"translated by the user",
         {words, "INSERT INTO words VALUES ('interface', 'Map', 'Karte'), ('interface', 'Sky', '')",
          "CREATE TABLE `junk` (`x` TEXT)"},
         {"interface|Map|Karte", "interface|Sky|"},
         false},
        {"a language added, nothing translated",
         {words, "INSERT INTO words VALUES ('interface', 'Map', NULL), ('interface', 'Sky', '')"},
         {},
         false},
        {"terms recorded, no language",
         {"CREATE TABLE `words` (`group` TEXT, `English` TEXT)", "INSERT INTO words VALUES ('interface', 'Map')"},
         {},
         false},
        {"damaged", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".db"));
        if (c.oldSql.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        } else {
            TliteDB old;
            old.onError = [](TliteDB* d) { ADD_FAILURE() << d->errorStr.toStdString(); };
            ASSERT_TRUE(old.open(path, TliteOpen::normal));
            for (const QString& sql : c.oldSql) ASSERT_TRUE(old.ExecSQL(sql)) << sql.toStdString();
        }

        WarningLog warnings;
        ASSERT_TRUE(writeMap(path));
        const QStringList said = WarningLog::lines;
        EXPECT_EQ(said.size(), c.warned ? 1 : 0) << said.join(QLatin1Char('\n')).toStdString();
        if (c.warned && !said.isEmpty())
            EXPECT_TRUE(said[0].contains(QStringLiteral("translations"))) << said[0].toStdString();

        if (c.keptWords.empty()) {
            EXPECT_TRUE(contents(path) == built) << "not replaced as built";
            continue;
        }
        EXPECT_EQ(rowsOf(path, QStringLiteral("words"), {"group", "English", "Deutsch"}), c.keptWords);
        // The builder's tables as built, nothing else of the old file.
        const QStringList star = {"ra", "mag"};
        EXPECT_EQ(rowsOf(path, QStringLiteral("stars"), star), rowsOf(fresh, QStringLiteral("stars"), star));
        EXPECT_EQ(rowsOf(path, QStringLiteral("ini"), {"key"}), rowsOf(fresh, QStringLiteral("ini"), {"key"}));
        TliteDB db;
        ASSERT_TRUE(db.open(path, TliteOpen::readOnly));
        EXPECT_FALSE(db.tableExists(QStringLiteral("junk")));
        EXPECT_EQ(db.tables().size(), 3);
    }
}
