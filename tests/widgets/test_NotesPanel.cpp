// The notes panel: its list and sizes, the entry menu, the panel menu with its confirmation
// before clearing, drops, export and the read-only form.
#include "i_NotesPanel.h"
#include "i_dismiss.h"
#include "i_notes.h"
#include "i_sqlite.h"
#include "test_panels_support.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace widgets;

namespace {

// Fixture that swaps the panel's prompt hooks for recorders, so each test can script menu choices,
// yes/no answers and file picks, then read back what was shown or asked.
struct NotesPanel : wtest::PanelTest {
    Tnotes store;
    QList<QStringList> menus;          // the captions of every menu shown
    QList<int> menuAnswers;            // what the menus answer, in turn (0 when none is left)
    // Texts handed to the are-you-sure prompt, in order; tests compare its size to count how many
    // confirmations were asked.
    QStringList questions;
    // Returned by every file pick: the add test packs a folder and names joined by '|' into it,
    // and the export tests give one path.
    QString pickAnswer;

    void SetUp() override
    {
        PanelTest::SetUp();
        // Each menu records its captions before it answers, so a test can check what was offered
        // even when its answer picks nothing; answers are taken from the front, 1 being the first
        // caption.
        panelPrompts().menu = [this](const QRect&, const QList<TpanelPromptItem>& items) {
            QStringList caps;
            for (const auto& it : items)
                caps << it.caption;
            menus << caps;
            return menuAnswers.isEmpty() ? 0 : menuAnswers.takeFirst();
        };
        // Records the question and replies with `answer`, which tests set to false or true to
        // drive both branches.
        panelPrompts().areYouSure = [this](const QRect&, const QString& text) {
            questions << text;
            return answer;
        };
        panelPrompts().pickFile = [this](int, const QString&, bool, bool) { return pickAnswer; };
    }

    // Writes the bytes to a file of that name in the scratch folder and returns its full path,
    // ready to add, link or drop.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = scratch.filePath(name);
        wtest::writeFile(path, bytes);
        return path;
    }

    // Two attachments and a link.
    void fill()
    {
        store.add(file(QStringLiteral("a.txt"), "alpha"));
        store.add(file(QStringLiteral("b.csv"), "1,2"));
        store.addAsLink(file(QStringLiteral("c.pdf"), "%PDF"));
    }

    // Finds an entry by its exact caption; -1 when absent lets tests assert that an entry was
    // deleted or renamed away.
    int row(TNotesPanel& p, const QString& name)
    {
        const auto found = p.listBox->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? -1 : p.listBox->row(found.first());
    }
};

} // namespace

TEST_F(NotesPanel, TheListGrowsToSixEntriesThenKeepsItsHeightAndFiresNothing)
{
    TNotesPanel panel;
    panel.resize(200, 40);
    int fired = 0;
    // Counts change notifications; attaching the three-entry store fires one.
    panel.onChangeCount = [&](QObject*) { ++fired; };
    fill();
    panel.setNotes(&store);
    ASSERT_EQ(panel.listBox->count(), 3);
    panel.Update();
    const int ih = panel.listBox->itemHeight();
    // With ih the item height, three rows give a height of 16 + 3 * ih + 4.
    EXPECT_EQ(panel.height(), 16 + 3 * ih + 4);
    EXPECT_EQ(fired, 1);

    QStringList more;
    for (int i = 0; i < 5; ++i)
        more << file(QStringLiteral("more%1.txt").arg(i), "x");
    // Three more entries reach six rows: the height becomes 16 + 6 * ih + 4 and a second
    // notification fires.
    panel.dropFiles(more.mid(0, 3));   // 6 entries
    EXPECT_EQ(panel.height(), 16 + 6 * ih + 4);
    EXPECT_EQ(fired, 2);
    panel.dropFiles(more.mid(3));      // 8: above the limit
    // All eight entries are listed, but the height stays at six rows and the count stays at 2.
    EXPECT_EQ(panel.listBox->count(), 8);
    EXPECT_EQ(panel.height(), 16 + 6 * ih + 4);
    EXPECT_EQ(fired, 2);
}

TEST_F(NotesPanel, TheEntryMenuOffersSaveOnlyForAttachmentsAndDeletingAsksOnlyForThem)
{
    fill();
    TNotesPanel panel;
    panel.setNotes(&store);
    // Answer 3 picks Delete, the third caption.
    menuAnswers = {3};
    // c.pdf was added as a link: its menu has no Save as..., and deleting it asks no question.
    panel.clickEntry(row(panel, QStringLiteral("c.pdf")), true);
    EXPECT_EQ(menus.last(), (QStringList{"View", "Rename", "Delete"}));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(row(panel, QStringLiteral("c.pdf")), -1);
    EXPECT_FALSE(store.userKeys().contains(QStringLiteral("c.pdf")));

    // A No to the confirmation keeps the attachment in the list.
    answer = false;
    menuAnswers = {3};
    panel.clickEntry(row(panel, QStringLiteral("a.txt")), true);
    EXPECT_EQ(menus.last(), (QStringList{"View", "Rename", "Delete", "Save as..."}));
    EXPECT_EQ(questions, QStringList{"Do you want to permanantly delete this attachment - \"a.txt\""});
    EXPECT_NE(row(panel, QStringLiteral("a.txt")), -1);

    // With a Yes the attachment goes; b.csv is all that is left, as c.pdf was deleted above.
    answer = true;
    menuAnswers = {3};
    panel.clickEntry(row(panel, QStringLiteral("a.txt")), true);
    EXPECT_EQ(row(panel, QStringLiteral("a.txt")), -1);
    EXPECT_EQ(store.userKeys(), QStringList{"b.csv"});
}

TEST_F(NotesPanel, RenamingTakesAFreeNameAndRefusesATakenOne)
{
    fill();
    TNotesPanel panel;
    panel.setNotes(&store);
    QStringList prohibitedSeen;
    QString typed;
    // Records the names the prompt is told to refuse and returns the typed text as if confirmed.
    panelPrompts().input = [&](const QRect&, const QString&, const QString&, QString& value, const QStringList& no) {
        prohibitedSeen = no;
        value = typed;
        return true;
    };
    // A taken name: the panel refuses the store's own keys, so a.txt keeps its name.
    typed = QStringLiteral("b.csv");
    menuAnswers = {2};
    panel.clickEntry(row(panel, QStringLiteral("a.txt")), true);
    EXPECT_EQ(prohibitedSeen, store.userKeys());
    EXPECT_NE(row(panel, QStringLiteral("a.txt")), -1);

    typed = QStringLiteral("renamed.txt");
    menuAnswers = {2};
    panel.clickEntry(row(panel, QStringLiteral("a.txt")), true);
    EXPECT_EQ(row(panel, QStringLiteral("a.txt")), -1);
    EXPECT_NE(row(panel, QStringLiteral("renamed.txt")), -1);
    EXPECT_TRUE(store.userKeys().contains(QStringLiteral("renamed.txt")));
}

TEST_F(NotesPanel, ViewingOpensTheAttachmentCopyOrTheLinkAndReportsAMissingLink)
{
    fill();
    TNotesPanel panel;
    panel.setNotes(&store);
    // A click without the menu views the entry: the launched file is named a.txt and holds the
    // stored bytes.
    panel.clickEntry(row(panel, QStringLiteral("a.txt")), false);
    ASSERT_EQ(launched.size(), 1);
    EXPECT_EQ(QFileInfo(launched[0].args.value(0)).fileName(), QStringLiteral("a.txt"));
    EXPECT_EQ(wtest::readAll(launched[0].args.value(0)), QByteArray("alpha"));

    panel.showNote(QStringLiteral("c.pdf"));
    ASSERT_EQ(launched.size(), 2);
    // A link launches its target path unchanged.
    EXPECT_EQ(launched[1].args, QStringList{scratch.filePath(QStringLiteral("c.pdf"))});

    QFile::remove(scratch.filePath(QStringLiteral("c.pdf")));
    // With the linked file gone, viewing launches nothing and reports the quoted path instead.
    panel.showNote(QStringLiteral("c.pdf"));
    EXPECT_EQ(launched.size(), 2);
    EXPECT_EQ(messages, QStringList{"\"" + scratch.filePath(QStringLiteral("c.pdf")) + "\" does not exist"});
}

TEST_F(NotesPanel, ViewFromAPopUpClosesThePopUp)
{
    fill();
    // The dialogue hook below registers the window with the dismiss manager, so one must exist.
    if (!dismissMan)
        dismissMan = new TdismissMan();
    TpopNotes pop;
    pop.fnotes = &store;
    bool shown = false;
    // Stands in for showing the pop-up: registers its window, picks View (answer 1) on the first
    // entry and checks that the registration is gone, which is how closing is observed.
    panelPrompts().dialogue = [&](QWidget* win, const QRect&) {
        shown = true;
        dismissMan->New(win, {});
        EXPECT_EQ(dismissMan->count(), 1);
        menuAnswers = {1};
        pop.clickEntry(0, true);
        EXPECT_EQ(dismissMan->count(), 0);
        return false;
    };
    // execute passes on the hook's false; afterwards the pop-up flag is set and exactly one file
    // was launched.
    EXPECT_FALSE(pop.execute(QRect(100, 100, 50, 20)));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(pop.asPopUp);
    EXPECT_EQ(launched.size(), 1);
}

TEST_F(NotesPanel, ClearAllAsksFirstAndANoKeepsEveryEntry)
{
    fill();
    TNotesPanel panel;
    panel.setNotes(&store);
    // Clear all (answer 3) with a No: one question asked, and all three entries stay in both store
    // and list.
    answer = false;
    menuAnswers = {3};
    panel.panelClick();
    EXPECT_EQ(menus.last(), (QStringList{"Add attachment", "Add link", "Clear all", "Export", "Import"}));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(store.userKeys().size(), 3);
    EXPECT_EQ(panel.listBox->count(), 3);

    answer = true;
    menuAnswers = {3};
    // With a Yes the second question empties both the store and the list.
    panel.panelClick();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(store.userKeys().isEmpty());
    EXPECT_EQ(panel.listBox->count(), 0);
}

TEST_F(NotesPanel, FilesAreAddedFromThePickerAsAttachmentsOrLinks)
{
    TNotesPanel panel;
    // Writing and then deleting a throwaway key leaves the store with no entries before the panel
    // is attached.
    store.settext(QStringLiteral("seed"), QStringLiteral("opens the store"));
    store.deleteKey(QStringLiteral("seed"));
    panel.setNotes(&store);
    file(QStringLiteral("one.txt"), "1");
    file(QStringLiteral("two.txt"), "2");
    // A multiple pick: the folder, then each file name, joined by '|'; Add attachment (answer 1)
    // stores both as attachments.
    pickAnswer = scratch.path() + QStringLiteral("|one.txt|two.txt");
    menuAnswers = {1};
    panel.panelClick();
    EXPECT_EQ(panel.listBox->count(), 2);
    EXPECT_FALSE(store.isLink(QStringLiteral("one.txt")));

    // Add link (answer 2) with a single path stores it as a link, the third entry.
    pickAnswer = scratch.filePath(QStringLiteral("c.link"));
    file(QStringLiteral("c.link"), "x");
    menuAnswers = {2};
    panel.panelClick();
    EXPECT_TRUE(store.isLink(QStringLiteral("c.link")));
    EXPECT_EQ(panel.listBox->count(), 3);
}

TEST_F(NotesPanel, ReadOnlyOffersOnlyExportAndTakesNoDrop)
{
    fill();
    TNotesPanel panel;
    panel.readonly = true;
    panel.setNotes(&store);
    panel.resize(200, 80);
    menuAnswers = {3};   // not offered: ignored
    panel.panelClick();
    EXPECT_EQ(menus.last(), QStringList{"Export"});
    // Answer 3 points past the single Export caption, so nothing is cleared.
    EXPECT_EQ(store.userKeys().size(), 3);
    EXPECT_FALSE(panel.acceptDrops());
    // A drop on the read-only panel adds nothing.
    panel.dropFiles({file(QStringLiteral("d.txt"), "d")});
    EXPECT_EQ(store.userKeys().size(), 3);
    // A click on an entry shows it; no menu.
    const int shown = menus.size();
    // The click that brings up the entry menu in the editable form only views the entry here: no
    // menu is recorded and one file is launched.
    panel.clickEntry(0, true);
    EXPECT_EQ(menus.size(), shown);
    EXPECT_EQ(launched.size(), 1);
}

TEST_F(NotesPanel, ExportAndSaveAsWriteCopiesAndKeepTheTargetWhenNothingCanBeWritten)
{
    fill();
    TNotesPanel panel;
    panel.setNotes(&store);
    // Export (answer 4) writes the whole store to the picked file, which reopens as a database
    // whose notes table has three rows.
    pickAnswer = scratch.filePath(QStringLiteral("all.QVnotes"));
    menuAnswers = {4};
    panel.panelClick();
    TliteDB back;
    ASSERT_TRUE(back.open(pickAnswer, TliteOpen::readOnly));
    EXPECT_EQ(back.GetRowCount(QStringLiteral("notes"), QString()), 3);

    pickAnswer = scratch.filePath(QStringLiteral("saved.txt"));
    menuAnswers = {4};
    // Save as... (answer 4 in the entry menu) writes a.txt's stored bytes to the picked path.
    panel.clickEntry(row(panel, QStringLiteral("a.txt")), true);
    EXPECT_EQ(wtest::readAll(pickAnswer), QByteArray("alpha"));

    // A target in a folder that does not exist: nothing written, nothing else touched.
    pickAnswer = scratch.filePath(QStringLiteral("no/such/saved.txt"));
    menuAnswers = {4};
    panel.clickEntry(row(panel, QStringLiteral("a.txt")), true);
    // The folders are not made and no file appears at the target.
    EXPECT_FALSE(QFileInfo::exists(pickAnswer));
}
