// The translations store as the clock runs it: the Language tab of the set-up works on the
// running store, so deleting the language the program runs in reaches its lookups; and a word
// met while another connection holds the settings' file is recorded at once, in the words'
// own file.
#include "test_page_support.h"

#include "i_Edit_base.h"
#include "i_Lingua.h"
#include "i_Tabs.h"
#include "i_panelPrompts.h"
#include "i_session.h"
#include "s_setup.h"
#include "savedenv.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace clocktest;

namespace {

class SetUpLingua : public DrawnClockTest {
protected:
    void SetUp() override
    {
        DrawnClockTest::SetUp();
        // No desktop program runs for this test: its socket would be looked for here.
        env.set("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        savedAreYouSure = widgets::panelPrompts().areYouSure;
    }
    void TearDown() override
    {
        tabs.reset();
        widgets::panelPrompts().areYouSure = savedAreYouSure;
        env.restore();
        DrawnClockTest::TearDown();
    }

    static QString columns(const QString& file)
    {
        TliteDB d;
        return d.open(file, TliteOpen::readOnly) ? d.columnNames(QStringLiteral("words")).join(QLatin1Char(','))
                                                 : QStringLiteral("<not opened>");
    }

    QTemporaryDir runtime;
    SavedEnv env;
    decltype(widgets::panelPrompts().areYouSure) savedAreYouSure;
    std::unique_ptr<TsetUpTabs> tabs;
};

} // namespace

// The program runs in "Deutsch"; the language is deleted on the Language tab the set-up tabs
// make. The running store turns to English: its lookups find no translation and add no column back.
TEST_F(SetUpLingua, DeletingTheRunningLanguageOnTheLanguageTabKeepsItDeleted)
{
    const QString wordsFile = userFolder() + "words.db";
    makeWithoutClouds();
    sunBase->ini->writeIni(QStringLiteral("language"), QStringLiteral("Deutsch"));
    finalizeSunBase();
    {
        TliteDB d;
        ASSERT_TRUE(d.open(wordsFile, TliteOpen::normal));
        ASSERT_TRUE(d.ExecSQL("ALTER TABLE `words` ADD COLUMN `Deutsch` TEXT"));
        ASSERT_TRUE(d.ExecSQL("INSERT INTO `words` (`group`, `English`, `Deutsch`) VALUES ('general', 'Yes', 'Ja')"));
    }
    makeWithoutClouds();
    const auto yes = [] { return os->wd(QStringLiteral("general"), QStringLiteral("Yes")).toStdString(); };
    ASSERT_EQ(yes(), "Ja");

    tabs = std::make_unique<TsetUpTabs>(nullptr);
    tabs->resize(900, 600);
    tabs->show();
    QCoreApplication::processEvents();
    tabs->tabs()->setSelected(tabs->linguaTab);
    QCoreApplication::processEvents();
    widgets::TlinguaPage* p = tabs->linP;
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Language().toStdString(), "Deutsch");

    int asked = 0;
    widgets::panelPrompts().areYouSure = [&asked](const QRect&, const QString&) {
        ++asked;
        return true;
    };
    ASSERT_TRUE(p->delBut->isEnabled());
    QTest::mouseClick(p->delBut, Qt::LeftButton, Qt::NoModifier, p->delBut->rect().center());
    QCoreApplication::processEvents();   // the page drawn again, its words looked up
    ASSERT_EQ(asked, 1);
    EXPECT_EQ(p->Language().toStdString(), "English");

    EXPECT_EQ(sunBase->lingua->language().toStdString(), "English");
    EXPECT_EQ(yes(), "Yes");
    EXPECT_EQ(os->wd(QStringLiteral("general"), QStringLiteral("A new term")), QStringLiteral("A new term"));
    EXPECT_EQ(columns(wordsFile).toStdString(), "group,English") << "a lookup brought the deleted language back";
}

// Another connection (the places page, the other program) holds the settings' file for writing:
// a word the running store meets for the first time is recorded all the same.
TEST_F(SetUpLingua, AWordMetWhileTheSettingsFileIsHeldIsRecorded)
{
    makeWithoutClouds();
    ASSERT_NE(sunBase->lingua, nullptr);
    const QString storeFile = sunBase->lingua->lr->db->database();
    TliteDB other;
    ASSERT_TRUE(other.open(userFolder() + "user.db", TliteOpen::normal));
    ASSERT_TRUE(other.beginUpdate());   // BEGIN IMMEDIATE: the file's write lock, held
    ASSERT_TRUE(other.ExecSQL("UPDATE `ini` SET `value` = `value`"));

    EXPECT_EQ(os->wd(QStringLiteral("test"), QStringLiteral("met while held")), QStringLiteral("met while held"));
    const int recorded = sunBase->lingua->lr->db->GetRowCount(QStringLiteral("words"),
                                                               QStringLiteral("`English` = 'met while held'"));
    other.rollbackUpdate();
    EXPECT_EQ(recorded, 1) << "in " << storeFile.toStdString();
    EXPECT_EQ(storeFile.toStdString(), (userFolder() + "words.db").toStdString());
}
