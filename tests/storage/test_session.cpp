// The translations table behind the service object's word lookup.
#include "i_session.h"
#include "i_base.h"
#include "i_message.h"
#include "i_sqlite.h"
#include "warninglog.h"
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

class LinguaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!os)
            os = new Tos();
        os->onLingua = nullptr;
        old = setMessageHook([this](TmessageKind, const QString& text) {
            messages << text;
            // The message window translates its own button caption.
            if (os)
                os->wd(QStringLiteral("general"), QStringLiteral("OK"));
            return false;
        });
        file = dir.filePath(QStringLiteral("Brivane75-1920.db"));
        TliteDB make;
        ASSERT_TRUE(make.open(file, TliteOpen::normal));   // the shipped file exists
    }
    void TearDown() override
    {
        lingua.reset();
        setMessageHook(old);
    }
    void start(const QString& language)
    {
        lingua = std::make_unique<Tlingua>(file);
        lingua->setLanguage(language);
        lingua->install();
    }
    // The shipped file with a words table (English and Deutsch) of one row.
    void shipWords(const char* row)
    {
        TliteDB db;
        ASSERT_TRUE(db.open(file, TliteOpen::normal));
        ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE words (`group` TEXT, English TEXT, Deutsch TEXT)")));
        ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO words VALUES ") + QLatin1String(row)));
    }
    QStringList column(const char* name, const QString& where = QString())
    {
        TliteDB db;
        EXPECT_TRUE(db.open(file, TliteOpen::readOnly));
        QStringList v;
        db.getColumnValues(QStringLiteral("words"), QLatin1String(name), where, v);
        return v;
    }

    // Counts the statements the lookups' connection runs, through SQLite's trace callback
    // (sqlite3_trace_v2 with SQLITE_TRACE_STMT, bound like the rest of the library).
    void countQueries()
    {
        using Callback = int (*)(unsigned, void*, void*, void*);
        using Trace = int (*)(sqlite3*, unsigned, Callback, void*);
        ASSERT_TRUE(sqlBase && sqlBase->h);
        const auto trace = reinterpret_cast<Trace>(dlsym(sqlBase->h, "sqlite3_trace_v2"));
        ASSERT_TRUE(trace);
        constexpr unsigned traceStmt = 1;
        trace(lingua->lr->db->db(), traceStmt, [](unsigned, void* ctx, void*, void*) {
            ++*static_cast<int*>(ctx);
            return 0;
        }, &queries);
    }

    QTemporaryDir dir;
    QString file;
    int queries = 0;
    std::unique_ptr<Tlingua> lingua;
    QStringList messages;
    TmessageHook old;
};

}   // namespace

TEST_F(LinguaTest, EnglishRecordsNewTermsOnce)
{
    start(QStringLiteral("English"));
    EXPECT_EQ(lingua->lr->columns(), (QStringList{"group", "English"}));
    const QString term = QStringLiteral("Sun's \"rise\" — ☀");
    EXPECT_EQ(os->wd(QStringLiteral("brivane"), term), term);
    EXPECT_EQ(os->wd(QStringLiteral("brivane"), term), term);
    EXPECT_EQ(os->wd(QStringLiteral("general"), QStringLiteral("OK")), QStringLiteral("OK"));
    EXPECT_EQ(column("English"), (QStringList{"Sun's ~rise~ — ☀", "OK"}));
    EXPECT_EQ(column("group"), (QStringList{"brivane", "general"}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LinguaTest, AnUnknownLanguageGetsItsColumnAndTranslationsAreUsed)
{
    start(QStringLiteral("English"));
    os->wd(QStringLiteral("general"), QStringLiteral("Yes"));
    os->wd(QStringLiteral("general"), QStringLiteral("No"));
    lingua.reset();

    start(QStringLiteral("Français"));
    EXPECT_EQ(os->wd(QStringLiteral("general"), QStringLiteral("Yes")), QStringLiteral("Yes"));   // NULL: untranslated
    EXPECT_EQ(lingua->lr->columns(), (QStringList{"group", "English", "Français"}));
    {
        TliteDB db;
        ASSERT_TRUE(db.open(file, TliteOpen::normal));
        EXPECT_TRUE(db.setColumnValue(QStringLiteral("words"), QStringLiteral("Français"),
                                      QStringLiteral("`English` = 'Yes'"), QStringLiteral("Oui \"bien\" l'été")));
        EXPECT_TRUE(db.setColumnValue(QStringLiteral("words"), QStringLiteral("Français"),
                                      QStringLiteral("`English` = 'No'"), QString()));
        // A second row of the same term: the last one with a translation wins.
        EXPECT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO words VALUES ('general', 'Yes', 'Oui!')")));
        EXPECT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO words VALUES ('general', 'Yes', '')")));
    }
    EXPECT_EQ(os->wd(QStringLiteral("general"), QStringLiteral("Yes")), QStringLiteral("Oui!"));
    EXPECT_EQ(os->wd(QStringLiteral("general"), QStringLiteral("No")), QStringLiteral("No"));   // empty: untranslated
    EXPECT_EQ(os->wd(QStringLiteral("other"), QStringLiteral("Yes")), QStringLiteral("Yes"));   // another group
    EXPECT_EQ(column("English").count(QStringLiteral("Yes")), 4);
    EXPECT_TRUE(messages.isEmpty());

    lingua->add(QStringLiteral("Deutsch"));
    EXPECT_EQ(lingua->language(), QStringLiteral("Deutsch"));
    EXPECT_EQ(lingua->lr->IndexOf(QStringLiteral("Deutsch")), 3);
}

TEST_F(LinguaTest, AnEmptyGroupMatchesOnlyTheEmptyGroup)
{
    ASSERT_NO_FATAL_FAILURE(shipWords("(NULL, 'Map', 'Karte')"));
    start(QStringLiteral("Deutsch"));
    EXPECT_EQ(os->wd(QStringLiteral("Map")), QStringLiteral("Map"));   // the NULL group is another group
    EXPECT_EQ(column("English", QStringLiteral("`group` = ''")), QStringList{"Map"});
    EXPECT_EQ(os->wd(QStringLiteral("brivane"), QStringLiteral("Map")), QStringLiteral("Map"));
    EXPECT_EQ(column("English").size(), 3);
}

TEST_F(LinguaTest, AReadOnlyFileTranslatesSilently)
{
    ASSERT_NO_FATAL_FAILURE(shipWords("('general', 'Map', 'Karte')"));
    start(QStringLiteral("Deutsch"));
    lingua->lr->db->RawExecSQL(QStringLiteral("PRAGMA query_only = 1"));   // as a file the user cannot write
    EXPECT_EQ(os->wd(QStringLiteral("general"), QStringLiteral("Map")), QStringLiteral("Karte"));
    EXPECT_EQ(os->wd(QStringLiteral("general"), QStringLiteral("New term")), QStringLiteral("New term"));
    EXPECT_EQ(os->wd(QStringLiteral("general"), QStringLiteral("Other")), QStringLiteral("Other"));
    lingua->setLanguage(QStringLiteral("Español"));   // its column cannot be added
    EXPECT_EQ(os->wd(QStringLiteral("general"), QStringLiteral("Map")), QStringLiteral("Map"));
    EXPECT_EQ(os->wd(QStringLiteral("general"), QStringLiteral("Map")), QStringLiteral("Map"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(column("English"), QStringList{"Map"});
}

TEST_F(LinguaTest, AMissingFileLeavesTermsUnchangedAndCreatesNothing)
{
    file = dir.filePath(QStringLiteral("missing.db"));
    start(QStringLiteral("Deutsch"));
    EXPECT_EQ(os->wd(QStringLiteral("general"), QStringLiteral("OK")), QStringLiteral("OK"));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LinguaTest, FreeingUnhooks)
{
    start(QStringLiteral("English"));
    EXPECT_TRUE(static_cast<bool>(os->onLingua));
    lingua.reset();
    EXPECT_FALSE(static_cast<bool>(os->onLingua));
    EXPECT_EQ(os->wd(QStringLiteral("general"), QStringLiteral("OK")), QStringLiteral("OK"));
}

TEST_F(LinguaTest, ASecondLookupOfAWordRunsNoQuery)
{
    ASSERT_NO_FATAL_FAILURE(shipWords("('general', 'Map', 'Karte')"));
    struct Case {
        const char* language;
        const char* term;
        const char* answer;
    };
    const Case cases[] = {
        {"English", "Map", "Map"},        // known, not translated
        {"English", "Clock", "Clock"},    // first seen: recorded, then known
        {"Deutsch", "Map", "Karte"},
        {"Deutsch", "Globe", "Globe"},    // first seen in a language without its text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.term);
        start(QString::fromUtf8(c.language));
        ASSERT_NO_FATAL_FAILURE(countQueries());
        const QString term = QString::fromUtf8(c.term);
        EXPECT_EQ(os->wd(QStringLiteral("general"), term), QString::fromUtf8(c.answer));
        EXPECT_GT(queries, 0);
        os->wd(QStringLiteral("other"), QStringLiteral("Map"));   // another word, first seen
        queries = 0;
        EXPECT_EQ(os->wd(QStringLiteral("general"), term), QString::fromUtf8(c.answer));
        EXPECT_EQ(os->wd(QStringLiteral("other"), QStringLiteral("Map")), QStringLiteral("Map"));
        EXPECT_EQ(os->wd(QStringLiteral("general"), term), QString::fromUtf8(c.answer));
        EXPECT_EQ(queries, 0);
        lingua.reset();
        EXPECT_EQ(column("English", QStringLiteral("`group` = 'general' AND `English` = ") + TsqlBase::q(term)).size(), 1)
            << "a word first seen is recorded once";
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LinguaTest, AChangedLanguageOrAnEditedTranslationIsSeenAtTheNextLookup)
{
    ASSERT_NO_FATAL_FAILURE(shipWords("('general', 'Map', 'Karte')"));
    start(QStringLiteral("Deutsch"));
    const auto map = [] { return os->wd(QStringLiteral("general"), QStringLiteral("Map")); };
    EXPECT_EQ(map(), QStringLiteral("Karte"));
    lingua->setLanguage(QStringLiteral("English"));
    EXPECT_EQ(map(), QStringLiteral("Map"));
    lingua->setLanguage(QStringLiteral("Deutsch"));
    EXPECT_EQ(map(), QStringLiteral("Karte"));
    lingua->add(QStringLiteral("Français"));
    EXPECT_EQ(map(), QStringLiteral("Map"));
    lingua->setLanguage(QStringLiteral("Deutsch"));
    EXPECT_EQ(map(), QStringLiteral("Karte"));

    // An edit through the lookups' own connection, as the translation editor makes it.
    TliteDB* own = lingua->lr->db;
    const QString where = QStringLiteral("`English` = 'Map'");
    ASSERT_TRUE(own->setColumnValue(QStringLiteral("words"), QStringLiteral("Deutsch"), where, QStringLiteral("Landkarte")));
    EXPECT_EQ(map(), QStringLiteral("Landkarte"));
    // One from another program on the same file.
    {
        TliteDB other;
        ASSERT_TRUE(other.open(file, TliteOpen::normal));
        ASSERT_TRUE(other.setColumnValue(QStringLiteral("words"), QStringLiteral("Deutsch"), where, QStringLiteral("Plan")));
    }
    EXPECT_EQ(map(), QStringLiteral("Plan"));
    // A whole language column deleted: the lookup adds it again, empty.
    ASSERT_TRUE(own->DeleteColumn(QStringLiteral("words"), QStringLiteral("Deutsch")));
    lingua->lr->refresh();
    EXPECT_EQ(map(), QStringLiteral("Map"));
    EXPECT_GE(lingua->lr->IndexOf(QStringLiteral("Deutsch")), 0);
    // Within a transaction of its own connection a lookup sees the uncommitted text.
    ASSERT_TRUE(own->beginUpdate());
    ASSERT_TRUE(own->setColumnValue(QStringLiteral("words"), QStringLiteral("Deutsch"), where, QStringLiteral("Karte")));
    EXPECT_EQ(map(), QStringLiteral("Karte"));
    own->rollbackUpdate();
    EXPECT_EQ(map(), QStringLiteral("Map"));
    EXPECT_TRUE(messages.isEmpty());
}

// A read that another connection holds up fails; the word may well be in the table, so it is
// not recorded again, even though the other connection has let go by the time it would be.
TEST_F(LinguaTest, ALookupWhoseReadFailsRecordsNoSecondRow)
{
    ASSERT_NO_FATAL_FAILURE(shipWords("('general', 'Map', 'Karte')"));
    start(QStringLiteral("Deutsch"));
    TliteDB other;
    ASSERT_TRUE(other.open(file, TliteOpen::normal));
    other.RawExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
    // sqlite3_busy_handler, bound like the rest: the lookup's read gives up at once, and the
    // other connection commits then.
    using Handler = int (*)(void*, int);
    using BusyHandler = int (*)(sqlite3*, Handler, void*);
    const auto busyHandler = reinterpret_cast<BusyHandler>(dlsym(sqlBase->h, "sqlite3_busy_handler"));
    ASSERT_TRUE(busyHandler);
    lingua->lr->db->setBusyWait(0, 1);
    static TliteDB* holder = nullptr;
    holder = &other;
    busyHandler(lingua->lr->db->db(), [](void*, int) {
        if (holder)
            holder->RawExecSQL(QStringLiteral("COMMIT"));
        holder = nullptr;
        return 0;
    }, nullptr);
    EXPECT_EQ(os->wd(QStringLiteral("general"), QStringLiteral("Map")), QStringLiteral("Map"));
    EXPECT_EQ(holder, nullptr) << "the read was held up";
    EXPECT_EQ(column("English", QStringLiteral("`English` = 'Map'")).size(), 1);
    EXPECT_EQ(os->wd(QStringLiteral("other"), QStringLiteral("Globe")), QStringLiteral("Globe"));
    EXPECT_EQ(column("English", QStringLiteral("`English` = 'Globe'")).size(), 1) << "a word read in full is recorded";
    EXPECT_TRUE(messages.isEmpty());
}

// A record the file refuses (the disk full) shows nothing, is logged once as a warning naming
// the file and why, and none is tried until a change is saved to the file: then the words met
// are recorded again, the refused one among them.
TEST_F(LinguaTest, ARefusedRecordIsLoggedAndRecordingGoesOnOnceTheFileChanges)
{
    start(QStringLiteral("English"));
    TliteDB* own = lingua->lr->db;
    own->RawExecSQL(QStringLiteral("PRAGMA max_page_count = ") + own->getstr(QStringLiteral("PRAGMA page_count")));
    const QString first(6000, QLatin1Char('a')), second(6000, QLatin1Char('b'));
    const QString longWords = QStringLiteral("length(`English`) > 100");
    {
        WarningLog log("tolvern.storage");
        EXPECT_EQ(os->wd(QStringLiteral("general"), first), first);
        EXPECT_EQ(os->wd(QStringLiteral("general"), second), second);
        EXPECT_EQ(WarningLog::lines.size(), 1) << WarningLog::lines.join(QLatin1Char('\n')).toStdString();
        const QString line = WarningLog::lines.value(0);
        EXPECT_TRUE(line.contains(file) && line.contains(QLatin1String("full"))) << line.toStdString();
    }
    EXPECT_TRUE(column("English", longWords).isEmpty());

    // Space again, and a change saved to the file (a translation typed, another program).
    own->RawExecSQL(QStringLiteral("PRAGMA max_page_count = 1073741823"));
    {
        TliteDB other;
        ASSERT_TRUE(other.open(file, TliteOpen::normal));
        ASSERT_TRUE(other.ExecSQL(QStringLiteral("INSERT INTO words VALUES ('general', 'Other')")));
    }
    EXPECT_EQ(os->wd(QStringLiteral("general"), second), second);
    EXPECT_EQ(os->wd(QStringLiteral("general"), first), first);
    EXPECT_EQ(column("English", longWords).size(), 2);
    EXPECT_TRUE(messages.isEmpty());
}
