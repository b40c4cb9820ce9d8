// The translation editor: the language box and grid, adding (with the key names refused) and
// deleting languages, the grid's value exchange, export, import in one transaction, and a
// table that cannot be written.
#include "i_Edit_fields.h"
#include "i_Edit_lists.h"
#include "i_Grid.h"
#include "i_Grid_cols.h"
#include "i_Lingua.h"
#include "i_base.h"
#include "i_session.h"
#include "i_sqlite.h"
#include "test_panels_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace widgets;

namespace {

struct Lingua : wtest::PanelTest {
    QString mapFile;
    std::unique_ptr<TliteDB> db;
    std::unique_ptr<TliteRead> words;
    std::unique_ptr<TliteIni> settings;
    QStringList questions;
    QString typed;

    void SetUp() override
    {
        PanelTest::SetUp();
        mapFile = scratch.filePath(QStringLiteral("map.db"));
        makeWords(mapFile, {"group", "English", "Deutsch"},
                  {{"general", "Yes", "Ja"}, {"general", "No", "Nein"}, {"brivane", "Map", ""}, {"data", "none", "keine"}});
        open(TliteOpen::normal);
        settings = std::make_unique<TliteIni>(scratch.filePath(QStringLiteral("user.db")), QStringLiteral("ini"));
        panelPrompts().areYouSure = [this](const QRect&, const QString& text) {
            questions << text;
            return answer;
        };
        panelPrompts().input = [this](const QRect&, const QString&, const QString&, QString& value, const QStringList&) {
            value = typed;
            return true;
        };
    }
    void TearDown() override
    {
        words.reset();
        db.reset();
        settings.reset();
        PanelTest::TearDown();
    }

    void open(TliteOpen mode)
    {
        words.reset();
        db = std::make_unique<TliteDB>();
        ASSERT_TRUE(db->open(mapFile, mode));
        words = std::make_unique<TliteRead>(db.get(), QStringLiteral("words"));
    }

    static void makeWords(const QString& file, const QStringList& cols, const QList<QStringList>& rows)
    {
        TliteDB d;
        ASSERT_TRUE(d.open(file, TliteOpen::normal));
        QStringList defs;
        for (const QString& c : cols)
            defs << TsqlBase::quoteName(c) + QStringLiteral(" TEXT");
        ASSERT_TRUE(d.ExecSQL(QStringLiteral("CREATE TABLE `words` (") + defs.join(QStringLiteral(", ")) + QLatin1Char(')')));
        d.beginUpdate();
        for (const QStringList& r : rows) {
            QStringList vals;
            for (const QString& v : r)
                vals << TsqlBase::q(v);
            d.ExecSQL(QStringLiteral("INSERT INTO `words` VALUES (") + vals.join(QStringLiteral(", ")) + QLatin1Char(')'));
        }
        d.endUpdate();
    }

    // The page as the set-up tabs make it: on its first use, on an owner already shown.
    QWidget host;
    std::unique_ptr<TlinguaPage> page(const QString& language)
    {
        host.resize(600, 400);
        host.show();
        auto p = std::make_unique<TlinguaPage>(&host);
        p->resize(600, 400);
        p->setTable(words.get());
        p->setLanguage(language);
        p->ini = settings.get();
        return p;
    }

    QString cell(const QString& col, const QString& group, const QString& english)
    {
        return db->getColumnValue(QStringLiteral("words"), col,
                                  QStringLiteral("`group` = ") + TsqlBase::q(group) + QStringLiteral(" AND `English` = ")
                                      + TsqlBase::q(english));
    }

    static QStringList boxItems(TlinguaPage& p)
    {
        QStringList r;
        for (int i = 0; i < p.linguaBox->count(); ++i)
            r << p.linguaBox->itemText(i);
        return r;
    }

    // SQLite's file change counter (bytes 24..27 of the header): one more for every write
    // transaction committed in rollback-journal mode.
    static quint32 changeCounter(const QString& file)
    {
        const QByteArray head = wtest::readAll(file).left(28);
        return head.size() < 28 ? 0 : qFromBigEndian<quint32>(head.constData() + 24);
    }
};

// The grid's row of an English term, as the page fetches it; -1: none.
int rowOf(Tgrid* g, const char* english)
{
    for (int r = 0; r < g->rows(); ++r) {
        g->pendingrow = r;
        g->pendingColName = QStringLiteral("English");
        g->onPending(g);
        if (g->pendingString == QLatin1String(english))
            return r;
    }
    return -1;
}

} // namespace

TEST_F(Lingua, ALanguageFillsTheBoxAndTheGridAndEnglishShowsOnlyTheKeys)
{
    auto p = page(QStringLiteral("Deutsch"));
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(p->linguaBox->isVisible()) << "the language selector shows beside its caption";
    EXPECT_EQ(boxItems(*p), (QStringList{"English", "Deutsch"}));
    EXPECT_EQ(p->linguaBox->text(), QStringLiteral("Deutsch"));
    EXPECT_TRUE(p->delBut->enabled());
    EXPECT_EQ(p->delBut->caption(), QStringLiteral("Delete \"Deutsch\""));
    ASSERT_EQ(p->grid->columnCount(), 3);
    EXPECT_TRUE(p->grid->columns[0]->readonly);
    EXPECT_TRUE(p->grid->columns[1]->readonly);
    EXPECT_FALSE(p->grid->columns[2]->readonly);
    EXPECT_EQ(p->grid->rows(), 4);

    p->setLanguage(QStringLiteral("English"));
    EXPECT_EQ(p->grid->columnCount(), 2);
    EXPECT_FALSE(p->delBut->enabled());
    EXPECT_EQ(p->delBut->caption(), QStringLiteral("Delete language"));
    EXPECT_TRUE(settings->readIni(QStringLiteral("language"), QStringLiteral("unset")) == QStringLiteral("unset"));
}

TEST_F(Lingua, CellsAreFetchedInGroupAndEnglishOrderAndOnlyTheLanguageIsWritten)
{
    auto p = page(QStringLiteral("Deutsch"));
    Tgrid* g = p->grid;
    // Sorted: brivane/Map, data/none, general/No, general/Yes.
    g->pendingrow = 2;
    g->pendingColName = QStringLiteral("Deutsch");
    g->onPending(g);
    EXPECT_EQ(g->pendingString, QStringLiteral("Nein"));
    g->pendingrow = 0;
    g->pendingColName = QStringLiteral("English");
    g->onPending(g);
    EXPECT_EQ(g->pendingString, QStringLiteral("Map"));

    g->pendingrow = 0;
    g->pendingColName = QStringLiteral("English");   // whatever the grid says, the language is written
    g->pendingString = QStringLiteral("Karte");
    g->onChangeValue(g);
    EXPECT_EQ(cell(QStringLiteral("Deutsch"), QStringLiteral("brivane"), QStringLiteral("Map")), QStringLiteral("Karte"));
    EXPECT_EQ(cell(QStringLiteral("English"), QStringLiteral("brivane"), QStringLiteral("Map")), QStringLiteral("Map"));
}

// A row id past 32 bits reaches its own row, not the row its low bits name.
TEST_F(Lingua, ARowIdPast32BitsIsFetchedAndWrittenWhole)
{
    ASSERT_TRUE(db->ExecSQL(QStringLiteral(
        "INSERT INTO `words` (ROWID, `group`, `English`, `Deutsch`) VALUES (4294967298, 'aaa', 'Zebra', 'Zebra')")));
    auto p = page(QStringLiteral("Deutsch"));
    Tgrid* g = p->grid;
    g->pendingrow = 0;   // aaa/Zebra sorts first; the low bits of its id name general/No
    g->pendingColName = QStringLiteral("Deutsch");
    g->onPending(g);
    EXPECT_EQ(g->pendingString, QStringLiteral("Zebra"));
    g->pendingString = QStringLiteral("Zebra2");
    g->onChangeValue(g);
    EXPECT_EQ(cell(QStringLiteral("Deutsch"), QStringLiteral("aaa"), QStringLiteral("Zebra")), QStringLiteral("Zebra2"));
    EXPECT_EQ(cell(QStringLiteral("Deutsch"), QStringLiteral("general"), QStringLiteral("No")), QStringLiteral("Nein"));
}

TEST_F(Lingua, TheKeyColumnsAndTakenNamesAreRefusedAsNewLanguages)
{
    auto p = page(QStringLiteral("Deutsch"));
    const QStringList before = words->columns();
    for (const char* name : {"group", "GROUP", "Group", "english", "ENGLISH", "deutsch", "  "}) {
        SCOPED_TRACE(name);
        typed = QString::fromUtf8(name);
        p->addLanguage();
        EXPECT_EQ(words->columns(), before);
        EXPECT_EQ(boxItems(*p), (QStringList{"English", "Deutsch"}));
        EXPECT_EQ(p->Language(), QStringLiteral("Deutsch"));
        EXPECT_EQ(p->grid->columnCount(), 3);
    }
    EXPECT_EQ(settings->readIni(QStringLiteral("language"), QStringLiteral("unset")), QStringLiteral("unset"));
    // Deleting can never reach a key column either.
    p->setLanguage(QStringLiteral("group"));
    EXPECT_FALSE(p->delBut->enabled());
    p->deleteLanguage();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(words->columns(), before);
}

TEST_F(Lingua, ANewLanguageIsAddedChosenAndStoredWithoutARestartNotice)
{
    auto p = page(QStringLiteral("Deutsch"));
    typed = QStringLiteral("Français");
    p->addLanguage();
    EXPECT_TRUE(words->columns().contains(QStringLiteral("Français")));
    EXPECT_EQ(boxItems(*p), (QStringList{"English", "Deutsch", "Français"}));
    EXPECT_EQ(p->Language(), QStringLiteral("Français"));
    EXPECT_EQ(settings->readIni(QStringLiteral("language"), QString()), QStringLiteral("Français"));
    EXPECT_TRUE(messages.isEmpty());

    p->chooseLanguage(QStringLiteral("Deutsch"));
    EXPECT_EQ(settings->readIni(QStringLiteral("language"), QString()), QStringLiteral("Deutsch"));
    EXPECT_EQ(messages, QStringList{"You must restart the program for this change to take effect"});
}

TEST_F(Lingua, DeletingALanguageAsksAndFallsBackToEnglish)
{
    auto p = page(QStringLiteral("Deutsch"));
    answer = false;
    p->deleteLanguage();
    EXPECT_EQ(questions, QStringList{"Do you really want to permanently delete \"Deutsch\""});
    EXPECT_TRUE(words->columns().contains(QStringLiteral("Deutsch")));

    answer = true;
    p->deleteLanguage();
    EXPECT_FALSE(db->columnExists(QStringLiteral("words"), QStringLiteral("Deutsch")));
    EXPECT_EQ(p->Language(), QStringLiteral("English"));
    EXPECT_EQ(settings->readIni(QStringLiteral("language"), QString()), QStringLiteral("English"));
    EXPECT_EQ(boxItems(*p), QStringList{"English"});
    EXPECT_EQ(p->grid->columnCount(), 2);
}

// The translations the program runs with follow a delete of their language: English from then
// on, and their lookups add no column back. Deleting another language leaves them alone.
TEST_F(Lingua, DeletingTheLanguageTheProgramRunsInReachesItsTranslations)
{
    words.reset();
    db.reset();
    {
        TliteDB d;
        ASSERT_TRUE(d.open(mapFile, TliteOpen::normal));
        ASSERT_TRUE(d.addField(QStringLiteral("words"), QStringLiteral("Français"), 1, QString()));
    }
    Tlingua lingua(mapFile);
    lingua.setLanguage(QStringLiteral("Deutsch"));
    lingua.install();
    const auto word = [] { return os->wd(QStringLiteral("general"), QStringLiteral("Yes")).toStdString(); };
    host.resize(600, 400);
    host.show();
    TlinguaPage p(&host);
    p.resize(600, 400);
    p.setTable(lingua.lr);
    p.lingua = &lingua;
    p.setLanguage(QStringLiteral("Français"));
    p.ini = settings.get();
    answer = true;

    p.deleteLanguage();
    EXPECT_EQ(lingua.language().toStdString(), "Deutsch");
    EXPECT_EQ(word(), "Ja");

    p.setLanguage(QStringLiteral("Deutsch"));
    p.deleteLanguage();
    EXPECT_EQ(lingua.language().toStdString(), "English");
    EXPECT_EQ(word(), "Yes");
    EXPECT_EQ(os->wd(QStringLiteral("general"), QStringLiteral("A new term")), QStringLiteral("A new term"));
    EXPECT_EQ(lingua.lr->db->columnNames(QStringLiteral("words")).join(QLatin1Char(',')).toStdString(), "group,English");
    EXPECT_EQ(boxItems(p), QStringList{"English"});
}

TEST_F(Lingua, ExportWritesTheShownColumnsOfTheRowsThatHaveAText)
{
    auto p = page(QStringLiteral("Deutsch"));
    const QString out = scratch.filePath(QStringLiteral("de.QVlingua"));
    makeWords(out, {"stale"}, {{"old"}});
    ASSERT_TRUE(p->exportTo(out));
    TliteDB back;
    ASSERT_TRUE(back.open(out, TliteOpen::readOnly));
    EXPECT_EQ(back.columnNames(QStringLiteral("words")), (QStringList{"group", "English", "Deutsch"}));
    EXPECT_EQ(back.GetRowCount(QStringLiteral("words"), QString()), 3);   // "Map" has no German text

    p->setLanguage(QStringLiteral("English"));
    ASSERT_TRUE(p->exportTo(out));
    TliteDB back2;
    ASSERT_TRUE(back2.open(out, TliteOpen::readOnly));
    EXPECT_EQ(back2.columnNames(QStringLiteral("words")), (QStringList{"group", "English"}));
    EXPECT_EQ(back2.GetRowCount(QStringLiteral("words"), QString()), 4);
}

TEST_F(Lingua, AnImportOfThousandsOfRowsMergesInOneTransaction)
{
    // A table of 3000 terms, and a file with German texts for most of them.
    words.reset();
    db.reset();
    QFile::remove(mapFile);
    QList<QStringList> rows, fileRows;
    for (int i = 0; i < 3000; ++i) {
        rows << QStringList{QStringLiteral("g%1").arg(i % 7), QStringLiteral("term %1").arg(i), QStringLiteral("alt %1").arg(i)};
        // Every third row of the file is empty (the old text stays); one row is unknown here.
        fileRows << QStringList{QStringLiteral("g%1").arg(i % 7), QStringLiteral("term %1").arg(i),
                                i % 3 == 0 ? QString() : QStringLiteral("neu %1").arg(i)};
    }
    fileRows << QStringList{"g1", "not in the table", "fremd"};
    makeWords(mapFile, {"group", "English", "Deutsch"}, rows);
    const QString in = scratch.filePath(QStringLiteral("import.QVlingua"));
    makeWords(in, {"group", "English", "Deutsch"}, fileRows);
    open(TliteOpen::normal);
    auto p = page(QStringLiteral("English"));
    settings->writeIni(QStringLiteral("language"), QStringLiteral("English"));

    const quint32 before = changeCounter(mapFile);
    const QByteArray fileBefore = wtest::readAll(in);
    ASSERT_TRUE(p->importFrom(in));
    EXPECT_EQ(changeCounter(mapFile), before + 1);
    EXPECT_EQ(wtest::readAll(in), fileBefore);
    EXPECT_EQ(cell(QStringLiteral("Deutsch"), QStringLiteral("g1"), QStringLiteral("term 1")), QStringLiteral("neu 1"));
    EXPECT_EQ(cell(QStringLiteral("Deutsch"), QStringLiteral("g3"), QStringLiteral("term 3")), QStringLiteral("alt 3"));
    EXPECT_EQ(db->GetRowCount(QStringLiteral("words"), QString()), 3000);
    EXPECT_EQ(p->Language(), QStringLiteral("English"));
    EXPECT_EQ(p->grid->rows(), 3000);
    EXPECT_EQ(settings->readIni(QStringLiteral("language"), QString()), QStringLiteral("English"));
}

TEST_F(Lingua, ANewLanguageFromAFileIsAddedAndShownButNotStored)
{
    auto p = page(QStringLiteral("Deutsch"));
    const QString in = scratch.filePath(QStringLiteral("it.QVlingua"));
    // The keys in another letter case, and in another order.
    makeWords(in, {"ENGLISH", "Group", "Italiano"}, {{"Yes", "general", "Sì"}, {"Map", "brivane", "Mappa"}});
    ASSERT_TRUE(p->importFrom(in));
    EXPECT_EQ(p->Language(), QStringLiteral("Italiano"));
    EXPECT_EQ(p->grid->columnCount(), 3);
    EXPECT_EQ(cell(QStringLiteral("Italiano"), QStringLiteral("general"), QStringLiteral("Yes")), QStringLiteral("Sì"));
    EXPECT_EQ(cell(QStringLiteral("Italiano"), QStringLiteral("general"), QStringLiteral("No")), QString());
    EXPECT_EQ(db->GetRowCount(QStringLiteral("words"), QStringLiteral("`group` = 'general'")), 2);
    EXPECT_EQ(settings->readIni(QStringLiteral("language"), QStringLiteral("unset")), QStringLiteral("unset"));
}

// A language column named in another letter case is the same column; and an import that
// fails half way leaves the table as it was, without a new column.
TEST_F(Lingua, ColumnsMatchWithoutRegardToCaseAndAFailedImportChangesNothing)
{
    auto p = page(QStringLiteral("Deutsch"));
    const QString lower = scratch.filePath(QStringLiteral("de.QVlingua"));
    makeWords(lower, {"group", "English", "deutsch"}, {{"brivane", "Map", "Karte"}, {"general", "Yes", ""}});
    ASSERT_TRUE(p->importFrom(lower));
    EXPECT_EQ(db->columnNames(QStringLiteral("words")), (QStringList{"group", "English", "Deutsch"}));
    EXPECT_EQ(cell(QStringLiteral("Deutsch"), QStringLiteral("brivane"), QStringLiteral("Map")), QStringLiteral("Karte"));
    EXPECT_EQ(cell(QStringLiteral("Deutsch"), QStringLiteral("general"), QStringLiteral("Yes")), QStringLiteral("Ja"));

    // The table refuses one of the texts: nothing of the import stays.
    ASSERT_TRUE(db->ExecSQL(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON `words` WHEN NEW.`Deutsch` = 'boom' "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    const QString bad = scratch.filePath(QStringLiteral("bad.QVlingua"));
    makeWords(bad, {"group", "English", "Italiano", "DEUTSCH"},
              {{"general", "Yes", "Sì", "jawohl"}, {"general", "No", "No", "boom"}});
    const quint32 before = changeCounter(mapFile);
    EXPECT_FALSE(p->importFrom(bad));
    EXPECT_EQ(changeCounter(mapFile), before);
    EXPECT_EQ(db->columnNames(QStringLiteral("words")), (QStringList{"group", "English", "Deutsch"}));
    EXPECT_EQ(cell(QStringLiteral("Deutsch"), QStringLiteral("general"), QStringLiteral("Yes")), QStringLiteral("Ja"));
    EXPECT_EQ(p->Language(), QStringLiteral("Deutsch"));
    EXPECT_EQ(p->table()->IndexOf(QStringLiteral("Italiano")), -1);
}

// Another connection's open read holds up the import's commit: the import answers false once
// it is rolled back, the one report says so, and the page shows the table as it stayed.
TEST_F(Lingua, AnImportWhoseCommitIsRefusedChangesNothing)
{
    auto p = page(QStringLiteral("Deutsch"));
    const QString in = scratch.filePath(QStringLiteral("it.QVlingua"));
    makeWords(in, {"group", "English", "Italiano", "Deutsch"}, {{"general", "Yes", "Sì", "Jawohl"}});
    TliteDB other;
    ASSERT_TRUE(other.open(mapFile, TliteOpen::normal));
    sqlite3_stmt* reading = other.start(QStringLiteral("SELECT * FROM `words`"));
    ASSERT_TRUE(other.getnext(reading));   // its read lock lasts until it is finished
    db->setBusyWait(20, 1);
    EXPECT_FALSE(p->importFrom(in));
    other.finish(reading);
    EXPECT_EQ(messages.size(), 1) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db->columnNames(QStringLiteral("words")), (QStringList{"group", "English", "Deutsch"}));
    EXPECT_EQ(cell(QStringLiteral("Deutsch"), QStringLiteral("general"), QStringLiteral("Yes")), QStringLiteral("Ja"));
    EXPECT_EQ(p->Language(), QStringLiteral("Deutsch"));
    EXPECT_EQ(p->table()->IndexOf(QStringLiteral("Italiano")), -1);
    EXPECT_FALSE(boxItems(*p).contains(QStringLiteral("Italiano")));
}

TEST_F(Lingua, AFileWithoutLanguagesOrWithoutTranslationsChangesNothing)
{
    auto p = page(QStringLiteral("Deutsch"));
    const QString keysOnly = scratch.filePath(QStringLiteral("keys.QVlingua"));
    makeWords(keysOnly, {"group", "English"}, {{"general", "Yes"}});
    const QString notADb = scratch.filePath(QStringLiteral("text.QVlingua"));
    wtest::writeFile(notADb, "just some text, no database");
    const quint32 before = changeCounter(mapFile);
    EXPECT_FALSE(p->importFrom(keysOnly));
    EXPECT_FALSE(p->importFrom(notADb));
    EXPECT_EQ(changeCounter(mapFile), before);
    EXPECT_EQ(wtest::readAll(notADb), QByteArray("just some text, no database"));
    EXPECT_EQ(p->grid->rows(), 4);
}

TEST_F(Lingua, ATableThatCannotBeWrittenIsShownReadOnlyWithTheReason)
{
    open(TliteOpen::readOnly);
    auto p = page(QStringLiteral("Deutsch"));
    EXPECT_FALSE(p->writable());
    EXPECT_TRUE(p->readOnlyReason().contains(mapFile));
    EXPECT_FALSE(p->addBut->enabled());
    EXPECT_FALSE(p->delBut->enabled());
    EXPECT_FALSE(p->loadBut->enabled());
    EXPECT_TRUE(p->grid->readonly());
    ASSERT_EQ(p->grid->columnCount(), 3);
    EXPECT_TRUE(p->grid->columns[2]->readonly);
    EXPECT_EQ(p->grid->rows(), 4);

    Tgrid* g = p->grid;
    g->pendingrow = 2;
    g->pendingString = QStringLiteral("changed");
    g->onChangeValue(g);
    EXPECT_EQ(cell(QStringLiteral("Deutsch"), QStringLiteral("general"), QStringLiteral("No")), QStringLiteral("Nein"));
    // Export still works: it only reads.
    EXPECT_TRUE(p->exportTo(scratch.filePath(QStringLiteral("out.QVlingua"))));
}

TEST_F(Lingua, AnEditInTheGridAndAnImportAreSeenByTheNextLookup)
{
    // The page on the translations' own cursor, as the set-up tabs give it.
    words.reset();
    db.reset();
    Tlingua lingua(mapFile);
    lingua.setLanguage(QStringLiteral("Deutsch"));
    lingua.install();
    const auto word = [](const char* english) { return os->wd(QStringLiteral("general"), QString::fromUtf8(english)); };
    EXPECT_EQ(word("Yes"), QStringLiteral("Ja"));
    EXPECT_EQ(word("No"), QStringLiteral("Nein"));

    host.resize(600, 400);
    host.show();
    TlinguaPage p(&host);
    p.resize(600, 400);
    p.setTable(lingua.lr);
    p.setLanguage(QStringLiteral("Deutsch"));
    Tgrid* g = p.grid;
    // Every row of the table, whatever the lookups of the page's captions did to the
    // translations' cursor meanwhile.
    EXPECT_EQ(g->rows(), p.lr->rows());
    EXPECT_EQ(g->rows(), lingua.lr->db->GetRowCount(QStringLiteral("words"), QString()));
    // The row of general/Yes (the page's own words are in the table by now).
    const int yes = rowOf(g, "Yes");
    ASSERT_GE(yes, 0);
    g->pendingrow = yes;
    g->pendingColName = QStringLiteral("Deutsch");
    g->pendingString = QStringLiteral("Jawohl");
    g->onChangeValue(g);
    EXPECT_EQ(word("Yes"), QStringLiteral("Jawohl"));

    const QString in = scratch.filePath(QStringLiteral("import.QVlingua"));
    makeWords(in, {"group", "English", "Deutsch"}, {{"general", "No", "Nee"}});
    ASSERT_TRUE(p.importFrom(in));
    EXPECT_EQ(word("No"), QStringLiteral("Nee"));
    EXPECT_EQ(word("Yes"), QStringLiteral("Jawohl"));
}

// The user's words file refusing a write of the page, on the translations' own connection as
// the program opens it: said each time, in the words the settings use for their file (a lock in
// the page's own words); the grid shows the text stored; a read-only refusal leaves the page
// read-only with its notice, so that nothing more is tried; a full disk does not.
TEST_F(Lingua, AWriteTheFileRefusesIsSaidAndThePageShowsWhatIsStored)
{
    words.reset();
    db.reset();
    const QString big(6000, QLatin1Char('x'));   // more than the pages the file may grow by
    struct Case {
        const char* what;
        const char* refusal;   // on the translations' connection; empty: another program's lock
        bool addLanguage;      // the write: "Add language", else a cell of general/No
        const char* said;
        bool readOnly;
    };
    const Case cases[] = {
        {"read-only, a language added", "PRAGMA query_only = 1", true,
         "Changes could not be saved to \"FILE\": the file or its folder is read-only.", true},
        {"read-only, a cell", "PRAGMA query_only = 1", false,
         "Changes could not be saved to \"FILE\": the file or its folder is read-only.", true},
        {"disk full, a cell", "PRAGMA max_page_count = PAGES", false, "Changes could not be saved to \"FILE\": the disk is full.",
         false},
        {"a lock past the wait, a cell", "", false,
         "The translations could not be saved: another program is using them; try again", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        auto connection = std::make_unique<TliteDB>();
        ASSERT_TRUE(connection->open(mapFile, TliteOpen::normal));
        Tlingua store(std::move(connection));
        store.setLanguage(QStringLiteral("Deutsch"));
        store.install();
        TliteDB* own = store.lr->db;
        host.resize(600, 400);
        host.show();
        TlinguaPage p(&host);
        p.resize(600, 400);
        p.setTable(store.lr);
        p.lingua = &store;
        p.setLanguage(QStringLiteral("Deutsch"));
        p.ini = settings.get();
        ASSERT_TRUE(p.writable());
        Tgrid* g = p.grid;
        const int no = rowOf(g, "No");
        ASSERT_GE(no, 0);
        const auto shown = [g, no] {
            g->pendingrow = no;
            g->pendingColName = QStringLiteral("Deutsch");
            g->onPending(g);
            return g->pendingString.toStdString();
        };

        TliteDB other;
        sqlite3_stmt* reading = nullptr;
        if (*c.refusal) {
            own->RawExecSQL(QString::fromLatin1(c.refusal).replace(QStringLiteral("PAGES"),
                                                                   own->getstr(QStringLiteral("PRAGMA page_count"))));
        } else {
            ASSERT_TRUE(other.open(mapFile, TliteOpen::normal));
            reading = other.start(QStringLiteral("SELECT * FROM `words`"));
            ASSERT_TRUE(other.getnext(reading));   // its read lock holds up any commit
            own->setBusyWait(20, 1);
        }
        const auto write = [&] {
            if (c.addLanguage) {
                typed = QStringLiteral("Dansk");
                p.addLanguage();
            } else {
                g->pendingrow = no;
                g->pendingColName = QStringLiteral("Deutsch");
                g->pendingString = big;
                g->onChangeValue(g);
            }
        };
        write();
        const QString said = QString::fromUtf8(c.said).replace(QStringLiteral("FILE"), mapFile);
        EXPECT_EQ(messages.join(QLatin1Char('\n')).toStdString(), said.toStdString());
        EXPECT_EQ(shown(), "Nein");
        EXPECT_EQ(p.writable(), !c.readOnly);
        EXPECT_EQ(p.addBut->enabled(), !c.readOnly);
        EXPECT_EQ(p.grid->readonly(), c.readOnly);
        if (c.readOnly)
            EXPECT_TRUE(p.readOnlyReason().contains(mapFile)) << p.readOnlyReason().toStdString();
        if (*c.refusal) {
            write();
            EXPECT_EQ(messages.size(), c.readOnly ? 1 : 2) << messages.join(QLatin1Char('\n')).toStdString();
        }
        other.finish(reading);
        EXPECT_EQ(shown(), "Nein");
        EXPECT_EQ(boxItems(p), (QStringList{"English", "Deutsch"}));
        EXPECT_EQ(own->columnNames(QStringLiteral("words")), (QStringList{"group", "English", "Deutsch"}));
    }
}

// A words file that could not be opened (its folder cannot be written, another program held
// it at the start): the page is read-only and says so, rather than looking writable.
TEST_F(Lingua, AWordsFileThatCouldNotBeOpenedLeavesThePageReadOnly)
{
    Tlingua store(scratch.filePath(QStringLiteral("missing.db")));
    ASSERT_FALSE(store.lr->db->valid());
    host.resize(600, 400);
    host.show();
    TlinguaPage p(&host);
    p.resize(600, 400);
    p.setTable(store.lr);
    p.setLanguage(QStringLiteral("English"));
    EXPECT_FALSE(p.writable());
    EXPECT_FALSE(p.readOnlyReason().isEmpty());
    EXPECT_FALSE(p.addBut->enabled());
    EXPECT_FALSE(p.loadBut->enabled());
    EXPECT_TRUE(messages.isEmpty());
}

namespace {

// The page on the translations' own store, as the set-up tabs give it, shown.
struct StorePage {
    Tlingua store;
    TlinguaPage page;
    StorePage(std::unique_ptr<TliteDB> connection, QWidget* host, const QString& language, TliteIni* ini)
        : store(std::move(connection)), page(host)
    {
        store.setLanguage(language);
        store.install();
        host->resize(600, 400);
        host->show();
        page.resize(600, 400);
        page.setTable(store.lr);
        page.lingua = &store;
        page.setLanguage(language);
        page.ini = ini;
        page.show();
        QCoreApplication::processEvents();   // drawn: the captions looked up
    }
};

// Types text into a language cell as the user does: a click on it, F2 when the click left it
// closed, the text (a long one pasted), Enter.
void typeInto(Tgrid* g, int row, const QString& text)
{
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->cellRect(g->gridCol(2), row + 1).center());
    if (!g->inPlaceEditor() || !g->inPlaceEditor()->isVisible())
        QTest::keyClick(g->viewport(), Qt::Key_F2);
    ASSERT_TRUE(g->inPlaceEditor() && g->inPlaceEditor()->isVisible());
    g->inPlaceEditor()->selectAll();
    g->inPlaceEditor()->insert(text.chopped(1));   // pasted; the last character typed
    QTest::keyClicks(g->inPlaceEditor(), text.right(1));
    QTest::keyClick(g->inPlaceEditor(), Qt::Key_Return);
}

} // namespace

// A full disk refuses what needs another page: each save the user asks for (a cell, again, an
// import chosen with "Import language") is said, not only the first of the run.
TEST_F(Lingua, EachSaveAFullDiskRefusesIsSaid)
{
    words.reset();
    db.reset();
    auto connection = std::make_unique<TliteDB>();
    ASSERT_TRUE(connection->open(mapFile, TliteOpen::normal));
    StorePage s(std::move(connection), &host, QStringLiteral("Deutsch"), settings.get());
    TliteDB* own = s.store.lr->db;
    Tgrid* g = s.page.grid;
    const int no = rowOf(g, "No");
    ASSERT_GE(no, 0);
    own->RawExecSQL(QStringLiteral("PRAGMA max_page_count = ") + own->getstr(QStringLiteral("PRAGMA page_count")));
    const QString big(6000, QLatin1Char('x'));
    const QString in = scratch.filePath(QStringLiteral("big.QVlingua"));
    makeWords(in, {"group", "English", "Deutsch"}, {{"general", "No", big}});
    panelPrompts().pickFile = [&in](int, const QString&, bool, bool) { return in; };
    messages.clear();

    typeInto(g, no, big);
    typeInto(g, no, big + QLatin1Char('y'));
    QTest::mouseClick(s.page.loadBut, Qt::LeftButton, Qt::NoModifier, s.page.loadBut->rect().center());

    const std::string said = "Changes could not be saved to \"" + mapFile.toStdString() + "\": the disk is full.";
    EXPECT_EQ(messages.size(), 3) << messages.join(QLatin1Char('\n')).toStdString();
    for (const QString& m : messages)
        EXPECT_EQ(m.toStdString(), said);
    EXPECT_EQ(own->getColumnValue(QStringLiteral("words"), QStringLiteral("Deutsch"), QStringLiteral("`English` = 'No'")),
              QStringLiteral("Nein"));
}

// A first start on a full disk: the words file is made but takes no table. The page is read-only
// with its notice, and shows no SQL, drawn or with its buttons clicked.
TEST_F(Lingua, AWordsFileWithoutItsTableIsReadOnlyAndShowsNoSql)
{
    words.reset();
    db.reset();
    const QString file = scratch.filePath(QStringLiteral("words.db"));
    auto connection = std::make_unique<TliteDB>();
    ASSERT_TRUE(connection->open(file, TliteOpen::normal));
    connection->RawExecSQL(QStringLiteral("PRAGMA max_page_count = 1"));
    panelPrompts().pickFile = [this](int, const QString&, bool, bool) { return scratch.filePath(QStringLiteral("out.QVlingua")); };
    messages.clear();
    StorePage s(std::move(connection), &host, QStringLiteral("English"), settings.get());
    ASSERT_FALSE(s.store.lr->db->tableExists(QStringLiteral("words")));
    TlinguaPage& p = s.page;
    typed = QStringLiteral("Dansk");
    for (QWidget* b : std::initializer_list<QWidget*>{p.addBut, p.loadBut, p.saveBut})
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    QCoreApplication::processEvents();

    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(p.writable());
    EXPECT_TRUE(p.readOnlyReason().contains(file)) << p.readOnlyReason().toStdString();
    EXPECT_FALSE(p.addBut->enabled());
    EXPECT_FALSE(p.loadBut->enabled());
    EXPECT_TRUE(p.grid->readonly());
    EXPECT_FALSE(QFile::exists(scratch.filePath(QStringLiteral("out.QVlingua"))));
}

// A words file another program held when it was opened: the page is read-only and says why in
// plain words, naming the file; no table is made and nothing is said as stored.
TEST_F(Lingua, AWordsFileAnotherProgramHeldIsReadOnlyForThatReason)
{
    words.reset();
    db.reset();
    const QString file = scratch.filePath(QStringLiteral("words.db"));
    auto connection = std::make_unique<TliteDB>();
    ASSERT_TRUE(connection->open(file, TliteOpen::normal));
    connection->closeAsHeld();
    messages.clear();
    StorePage s(std::move(connection), &host, QStringLiteral("English"), settings.get());
    TlinguaPage& p = s.page;
    EXPECT_FALSE(p.writable());
    EXPECT_EQ(p.readOnlyReason().toStdString(),
              ("Read only: another program is using this file; it is read at the next start: " + file).toStdString());
    EXPECT_FALSE(p.addBut->enabled());
    EXPECT_TRUE(p.grid->readonly());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// Choosing, from the language box, the language the settings already name changes nothing: no
// restart is asked for and the setting is not written again. Another language still is.
TEST_F(Lingua, ChoosingTheLanguageAlreadySetAsksNothing)
{
    settings->writeIni(QStringLiteral("language"), QStringLiteral("Deutsch"));
    auto p = page(QStringLiteral("Deutsch"));
    const quint32 before = changeCounter(scratch.filePath(QStringLiteral("user.db")));
    TcomboBox* box = p->linguaBox;
    const auto choose = [box](Qt::Key key) {
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(10, box->height() / 2));
        ASSERT_TRUE(box->droppedDown());
        if (key != Qt::Key_unknown)
            QTest::keyClick(box->dropList(), key);
        QTest::keyClick(box->dropList(), Qt::Key_Return);
    };
    choose(Qt::Key_unknown);   // the item shown, Deutsch
    EXPECT_EQ(box->text(), QStringLiteral("Deutsch"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(changeCounter(scratch.filePath(QStringLiteral("user.db"))), before);

    choose(Qt::Key_Up);
    EXPECT_EQ(p->Language(), QStringLiteral("English"));
    EXPECT_EQ(settings->readIni(QStringLiteral("language"), QString()), QStringLiteral("English"));
    EXPECT_EQ(messages, QStringList{"You must restart the program for this change to take effect"});
}
