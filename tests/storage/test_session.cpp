// The translations table behind the service object's word lookup.
#include "i_session.h"
#include "i_base.h"
#include "i_message.h"
#include "i_sqlite.h"
#include <QTemporaryDir>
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
        lingua->language = language;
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

    QTemporaryDir dir;
    QString file;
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
    EXPECT_EQ(lingua->language, QStringLiteral("Deutsch"));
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
    lingua->language = QStringLiteral("Español");   // its column cannot be added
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
