// File picker over a temporary folder tree: the type filter, sorting, links that lead out of the
// folder, typed names, new folders, the path strip and the results of a shown picker.
#include "test_base_support.h"
#include "i_Edit_fields.h"
#include "i_Edit_filepick.h"
#include "i_Edit_lists.h"
#include "i_Edit_prompt.h"
#include "i_message.h"
#include "test_dialog_support.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include "i_Edit_dialog.h"
#include "i_dismiss.h"
#include "i_File.h"
#include "i_sqlite.h"

using namespace widgets;
using wtest::ToolkitTest;

namespace {

// `bytes` sets the file size. B.txt gets 5000 bytes so that sorting by size can be told apart from
// sorting by name.
void touch(const QString& path, int bytes = 1)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(QByteArray(bytes, 'x'));
}

// root/
//   a.txt  B.txt  c.ntf  d.QVcolour  e.png  f.zip  notes.QVnotes
//   arch.zip/  (a folder the shell would show as an archive)
//   Sub/  sub2/  New directory/  New directory 1/
//   inside -> Sub   (a link that stays inside)
//   out -> <elsewhere>/secret   outfile.txt -> <elsewhere>/secret.txt   gone -> <nowhere>
struct Tree : ToolkitTest {
    // `elsewhere` is a second folder outside `root`. It is the target of the links that lead out.
    QTemporaryDir tmp, elsewhere;
    QString root;
    void SetUp() override
    {
        ToolkitTest::SetUp();
        ASSERT_TRUE(tmp.isValid() && elsewhere.isValid());
        root = tmp.path() + QLatin1Char('/');
        for (const char* n : {"a.txt", "c.ntf", "d.QVcolour", "e.png", "f.zip", "notes.QVnotes"})
            touch(root + QLatin1String(n));
        touch(root + QStringLiteral("B.txt"), 5000);
        for (const char* d : {"arch.zip", "Sub", "sub2", "New directory", "New directory 1"})
            ASSERT_TRUE(QDir(root).mkdir(QLatin1String(d)));
        touch(root + QStringLiteral("Sub/inner.txt"));
        QDir(elsewhere.path()).mkdir(QStringLiteral("secret"));
        touch(elsewhere.path() + QStringLiteral("/secret.txt"));
        // QFile::link makes symbolic links. `inside` stays within root, `out` and `outfile.txt`
        // lead into `elsewhere`, and `gone` points at a path that does not exist.
        ASSERT_TRUE(QFile::link(root + QStringLiteral("Sub"), root + QStringLiteral("inside")));
        ASSERT_TRUE(QFile::link(elsewhere.path() + QStringLiteral("/secret"), root + QStringLiteral("out")));
        ASSERT_TRUE(QFile::link(elsewhere.path() + QStringLiteral("/secret.txt"), root + QStringLiteral("outfile.txt")));
        ASSERT_TRUE(QFile::link(root + QStringLiteral("missing"), root + QStringLiteral("gone")));
    }
};

using FilePick = Tree;

// Setting the default type and then refreshing makes the list apply that type's filter. The names
// come back in display order, folders first, so callers sort them before comparing.
QStringList listed(TfilePick& p, int type)
{
    p.setDefaultType(type);
    p.sl->refresh();
    return p.sl->names();
}

} // namespace

TEST_F(FilePick, TypeFilterListsTheRightFiles)
{
    TfilePick p;
    // Every type in the table is added so that each can be made the default. The five folders are
    // expected in every case, whatever the type.
    p.AddFileTypes(TtypeSet{20, 28, 29, 130, 156});
    ASSERT_TRUE(p.sl->setFolder(root));
    const QStringList folders = {QStringLiteral("inside"), QStringLiteral("New directory"),
                                 QStringLiteral("New directory 1"), QStringLiteral("Sub"), QStringLiteral("sub2")};
    // Type 0 lists the files of all added types together. Type 255 lists every file, and the
    // folder arch.zip then appears among the files. Type 29 matches nothing here, so only folders
    // are left.
    struct Case {
        int type;
        QStringList files;
    } cases[] = {
        {20, {QStringLiteral("a.txt"), QStringLiteral("B.txt")}},
        {28, {QStringLiteral("c.ntf")}},   // code 9 shares the Land-Line extension
        {29, {}},
        {130, {QStringLiteral("d.QVcolour")}},
        {0, {QStringLiteral("a.txt"), QStringLiteral("B.txt"), QStringLiteral("c.ntf"), QStringLiteral("d.QVcolour"),
             QStringLiteral("notes.QVnotes")}},
        {255, {QStringLiteral("a.txt"), QStringLiteral("arch.zip"), QStringLiteral("B.txt"), QStringLiteral("c.ntf"),
               QStringLiteral("d.QVcolour"), QStringLiteral("e.png"), QStringLiteral("f.zip"),
               QStringLiteral("notes.QVnotes")}},
    };
    for (const Case& c : cases) {
        // Both lists are sorted, because only the set of names is checked here and not the order.
        QStringList want = folders + c.files;
        QStringList got = listed(p, c.type);
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << "type " << c.type;
    }
    // With no type added every file is listed; the zip folder is judged like a file.
    TfilePick all;
    all.sl->setFolder(root);
    EXPECT_TRUE(all.sl->names().contains(QStringLiteral("e.png")));
    TfilePick zips;
    zips.AddFileType(25);
    zips.sl->setFolder(root);
    EXPECT_TRUE(zips.sl->names().contains(QStringLiteral("arch.zip")));
    EXPECT_TRUE(zips.sl->names().contains(QStringLiteral("f.zip")));
    EXPECT_FALSE(zips.sl->names().contains(QStringLiteral("a.txt")));
}

TEST_F(FilePick, FoldersFirstThenSortedByTheClickedColumn)
{
    TfilePick p;
    p.AddFileType(20);
    p.sl->setFolder(root);
    // By default, folders come before files and both are sorted by name ignoring case: "inside"
    // before "New directory", and "a.txt" before "B.txt".
    EXPECT_EQ(p.sl->names(), (QStringList{QStringLiteral("inside"), QStringLiteral("New directory"),
                                          QStringLiteral("New directory 1"), QStringLiteral("Sub"),
                                          QStringLiteral("sub2"), QStringLiteral("a.txt"), QStringLiteral("B.txt")}));
    // Sorting by name in descending order still keeps folders first. The five folders are
    // reversed, so "inside" comes fifth, and the two files follow in reverse.
    p.sl->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(p.sl->names().first(5).last(), QStringLiteral("inside"));
    EXPECT_EQ(p.sl->names().last(2), (QStringList{QStringLiteral("B.txt"), QStringLiteral("a.txt")}));
    // By size: the 5000-byte file after the 1-byte one.
    p.sl->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(p.sl->names().last(2), (QStringList{QStringLiteral("a.txt"), QStringLiteral("B.txt")}));
    p.sl->sortByColumn(1, Qt::DescendingOrder);
    // mid(5) skips the five folders, which stay first in either order.
    EXPECT_EQ(p.sl->names().mid(5), (QStringList{QStringLiteral("B.txt"), QStringLiteral("a.txt")}));
}

TEST_F(FilePick, LinksOutOfTheFolderAreNeitherListedNorFollowed)
{
    TfilePick p;
    p.sl->setFolder(root);
    const QStringList names = p.sl->names();
    EXPECT_TRUE(names.contains(QStringLiteral("inside")));
    for (const char* n : {"out", "outfile.txt", "gone"})
        EXPECT_FALSE(names.contains(QLatin1String(n))) << n;

    // The tree offers the same sub-folders.
    QTreeWidgetItem* node = p.sv->nodeFor(root);
    ASSERT_NE(node, nullptr);
    p.sv->fill(node);
    QStringList subs;
    for (int i = 0; i < node->childCount(); ++i)
        subs << node->child(i)->text(0);
    EXPECT_TRUE(subs.contains(QStringLiteral("inside")));
    EXPECT_FALSE(subs.contains(QStringLiteral("out")));

    // A link that stays inside opens; one whose target moved out since the listing does not.
    ASSERT_TRUE(p.sl->enter(p.sl->itemNamed(QStringLiteral("inside"))));
    EXPECT_TRUE(p.sl->names().contains(QStringLiteral("inner.txt")));
    p.sl->setFolder(root);
    // The item is taken from the listing first and the link is then pointed outside. enter()
    // checks the target again when it opens, so it refuses and the folder does not change.
    QTreeWidgetItem* inside = p.sl->itemNamed(QStringLiteral("inside"));
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("inside")));
    ASSERT_TRUE(QFile::link(elsewhere.path() + QStringLiteral("/secret"), root + QStringLiteral("inside")));
    EXPECT_FALSE(p.sl->enter(inside));
    EXPECT_EQ(p.sl->folder(), root);

    // staysInside is also checked on its own: a link that leads out fails, and a plain file in
    // root passes.
    EXPECT_FALSE(staysInside(QFileInfo(root + QStringLiteral("out")), root));
    EXPECT_TRUE(staysInside(QFileInfo(root + QStringLiteral("a.txt")), root));
}

// Rules checked by the cases: a bare name gets ".txt"; a trailing dot is replaced by it; ".TXT" in
// any case is kept as typed; surrounding spaces are trimmed; another extension is kept and ".txt"
// is added after it; an empty name stays empty. With type 255, nothing is added.
TEST_F(FilePick, TypedNamesTakeTheTypesExtension)
{
    TfilePick p;
    p.AddFileType(20);
    struct Case {
        const char* typed;
        const char* name;
    } cases[] = {
        {"places", "places.txt"}, {"places.", "places.txt"}, {"places.TXT", "places.TXT"},
        {"  places  ", "places.txt"}, {"my.places", "my.places.txt"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.typedName(QLatin1String(c.typed)), QLatin1String(c.name)) << c.typed;
    TfilePick any;
    any.AddFileType(255);
    EXPECT_EQ(any.typedName(QStringLiteral("places")), QStringLiteral("places"));
}

TEST_F(FilePick, NewFolderTakesTheFirstFreeNumber)
{
    // "New directory" and "New directory 1" exist, so the first free number is 2.
    EXPECT_EQ(TfilePick::freeFolderName(root), QStringLiteral("New directory 2"));
    TfilePick p;
    p.setPath(root);
    p.sl->setFolder(root);
    // newFolder creates the folder on disk, returns its name and selects it in the list. After
    // that the next free number is 3.
    EXPECT_EQ(p.newFolder(), QStringLiteral("New directory 2"));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("New directory 2")).isDir());
    EXPECT_EQ(TfilePick::freeFolderName(root), QStringLiteral("New directory 3"));
    EXPECT_TRUE(p.sl->itemNamed(QStringLiteral("New directory 2"))->isSelected());
}

TEST_F(FilePick, TypeRowsOwnTypesFirst)
{
    TfilePick p;
    p.AddFileTypes(TtypeSet{20, 5, 156, 130});
    // Four types give five rows: 130 and 156 first, then the others, then row 0 for "All the
    // above".
    const TidStrings rows = p.typeRows();
    ASSERT_EQ(rows.count(), 5);
    EXPECT_EQ(rows.ids.mid(0, 2), (QList<int>{130, 156}));   // "Tolvern colours", "Tolvern notes"
    EXPECT_EQ(rows.ids.last(), 0);                           // "All the above"
    // With allowNew (a save picker) the "All the above" row is dropped, leaving four rows.
    p.allowNew = true;
    EXPECT_EQ(p.typeRows().count(), 4) << "no \"All the above\" when saving";
    TfilePick any;
    // When 255 is in the set there is no row 0, and the default type is 20 rather than 255.
    any.AddFileTypes(TtypeSet{20, 255});
    EXPECT_FALSE(any.typeRows().ids.contains(0));
    EXPECT_EQ(any.defaultType(), 20);

    // One type: no list; the picker names the type instead.
    TfilePick one;
    one.AddFileType(20);
    one.resize(600, 400);
    one.layout();
    EXPECT_FALSE(one.typeList()->isVisibleTo(&one));
    TfilePick two;
    two.AddFileTypes(TtypeSet{20, 27});
    two.resize(600, 400);
    two.layout();
    EXPECT_TRUE(two.typeList()->isVisibleTo(&two));
    EXPECT_EQ(two.typeList()->count(), 3);
}

TEST_F(FilePick, PathStripLinksEveryFolderButTheDeepest)
{
    TfilePick p;
    TPathPick* strip = p.pathStrip();
    strip->resize(2000, 20);
    strip->setPath(QStringLiteral("/home/user/maps/"));
    // Links run from the deepest folder up to "/": links[0] is "maps" with its full path, and each
    // following link goes one folder up.
    const auto& links = strip->links();
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0].name, QStringLiteral("maps"));
    EXPECT_EQ(links[0].fullname, QStringLiteral("/home/user/maps/"));
    EXPECT_EQ(links[1].fullname, QStringLiteral("/home/user/"));
    EXPECT_EQ(links[2].fullname, QStringLiteral("/home/"));
    EXPECT_EQ(links[3].fullname, QStringLiteral("/"));
    EXPECT_EQ(links[3].index, 0);
    // Painting and grabbing the strip give the links their boxes before hitAt is used. hitAt
    // returns the link's position, or -1 for the deepest folder.
    strip->repaint();
    (void)strip->grab();
    EXPECT_EQ(strip->hitAt(links[0].box.center()), -1) << "the deepest folder is never a link";
    EXPECT_EQ(strip->hitAt(links[1].box.center()), 1);

    // A narrow strip elides the middle: those segments are inactive.
    strip->resize(uiPx(150), 20);
    strip->setPath(QStringLiteral("/home/user/a very long folder name/another long folder name/maps/"));
    ASSERT_TRUE(strip->shortened().contains(QStringLiteral("...")));
    int inactive = 0;
    for (const TpathLink& l : strip->links())
        if (l.fullname.isEmpty()) {
            ++inactive;
            EXPECT_TRUE(l.name.isEmpty());
        }
    EXPECT_GE(inactive, 1);
    EXPECT_EQ(strip->links().back().fullname, QStringLiteral("/"));
}

TEST_F(FilePick, PendingMultiNameSelectsItsFiles)
{
    TfilePick p;
    p.AddFileType(20);
    // A multi-name given before the picker is shown is only applied by showStep. That switches on
    // multi-selection and selects the files in the given order.
    p.setMultiname(root + QStringLiteral("|a.txt|B.txt"));
    EXPECT_FALSE(p.shown());
    p.resize(600, 400);
    p.showStep();
    EXPECT_TRUE(p.multiselect());
    QStringList sel;
    for (QTreeWidgetItem* i : p.sl->selectedInOrder())
        sel << TshellList::itemName(i);
    EXPECT_EQ(sel, (QStringList{QStringLiteral("a.txt"), QStringLiteral("B.txt")}));
    EXPECT_EQ(p.multiname(), root + QStringLiteral("|a.txt|B.txt"));
    EXPECT_EQ(p.filenames(), (QStringList{root + QStringLiteral("a.txt"), root + QStringLiteral("B.txt")}));
    p.finishShow(true);
    // After confirming, filename() is the first of the selected files.
    EXPECT_EQ(p.filename(), root + QStringLiteral("a.txt"));
    EXPECT_EQ(p.shortFilenames(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("B.txt")}));
}

TEST_F(FilePick, PendingNameInSaveModeAndOverwriteQuestion)
{
    TfilePick p;
    p.AddFileType(20);
    p.allowNew = true;
    // Given in a spelling that differs only in case, the pending name is shown and returned as the
    // listed file's spelling, a.txt, and counts as a change.
    p.setFilename(root + QStringLiteral("A.TXT"));   // another spelling of a listed file
    p.resize(600, 400);
    p.showStep();
    EXPECT_EQ(p.nameField()->text(), QStringLiteral("a.txt"));
    EXPECT_TRUE(p.changed());
    EXPECT_EQ(p.filename(), root + QStringLiteral("a.txt"));

    int asked = 0;
    bool answer = false;
    // The hook answers every message in place of a box and returns `answer`. The previous hook is
    // put back before the end.
    auto old = setMessageHook([&](TmessageKind, const QString& text) {
        ++asked;
        EXPECT_TRUE(text.contains(QStringLiteral("a.txt\" exists")));
        return answer;
    });
    // For an existing file, a "No" makes overwriteCheck false and a "Yes" makes it true.
    EXPECT_FALSE(p.overwriteCheck());
    answer = true;
    EXPECT_TRUE(p.overwriteCheck());
    // `original` names the same file in another spelling. The check passes without a question, so
    // the comparison ignores case.
    p.original = root + QStringLiteral("A.txt");
    EXPECT_TRUE(p.overwriteCheck());
    EXPECT_EQ(asked, 2) << "the original file is overwritten without asking";
    // Its return value is not used. A name with no existing file passes without a question, and
    // confirming gives it the type's extension.
    p.nameField()->setText(QStringLiteral("fresh"));
    p.typedName(p.nameField()->text());
    EXPECT_TRUE(p.overwriteCheck());
    EXPECT_EQ(asked, 2);
    setMessageHook(old);
    p.finishShow(true);
    EXPECT_EQ(p.filename(), root + QStringLiteral("fresh.txt"));
}

TEST_F(FilePick, ANewNameTypedWithAFolderGoesToThatFolder)
{
    // Folder `root/elsewhere/sub` exists so that both the absolute and the relative name point
    // into an existing folder.
    QDir().mkpath(root + QStringLiteral("elsewhere/sub"));
    struct Case {
        QString typed, file;
    } cases[] = {
        {root + QStringLiteral("elsewhere/places"), root + QStringLiteral("elsewhere/places.txt")},   // absolute
        {QStringLiteral("sub/places.txt"), root + QStringLiteral("elsewhere/sub/places.txt")},       // under the folder shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TfilePick p;
        p.AddFileType(20);
        p.allowNew = true;
        // The picker shows root/elsewhere, so the relative "sub/places.txt" resolves under it.
        // onChange is called directly, as an edit by hand would trigger it.
        p.setPath(root + QStringLiteral("elsewhere"));
        p.resize(600, 400);
        p.showStep();
        p.nameField()->setText(c.typed);
        p.nameField()->onChange(p.nameField());
        EXPECT_EQ(p.filename(), c.file);
        p.finishShow(true);
        EXPECT_EQ(p.filename(), c.file);
        // The folder of the typed name becomes the picker's path, with a trailing slash, and the
        // multi-name is built from it.
        EXPECT_EQ(p.path(), QFileInfo(c.file).path() + QLatin1Char('/'));
        EXPECT_EQ(p.multiname(), QFileInfo(c.file).path() + QStringLiteral("/|places.txt"));
    }
}

TEST_F(FilePick, PathAcceptsOnlyExistingFolders)
{
    TfilePick p;
    // setPath only takes folders that exist. A missing path and a path to a file both leave the
    // previous path in place.
    p.setPath(root);
    EXPECT_EQ(p.path(), root);
    p.setPath(root + QStringLiteral("nowhere"));
    EXPECT_EQ(p.path(), root);
    p.setPath(root + QStringLiteral("a.txt"));
    EXPECT_EQ(p.path(), root);
}

namespace {

// Runs `step` once the picker shows in its dialogue (polled from the dialogue's own loop).
void whenShown(TfilePick& p, std::function<void()> step)
{
    // The timer has no parent and ticks every 10 ms in whatever event loop is running, which is
    // the modal dialogue's loop while open() or save() blocks. The step runs only once the picker
    // is shown inside a modal dialogue.
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, &p, step] {
        if (!p.shown() || !p.dialogue() || !p.dialogue()->modalMode())
            return;
        // The timer stops and schedules its own deletion before the step runs, so the step runs
        // once even if it spins the event loop. The picker is captured by reference and must
        // outlive the timer.
        t->stop();
        t->deleteLater();
        step();
    });
    t->start();
}

} // namespace

TEST_F(FilePick, OpenRunsInItsDialogueFromTheDocumentsFolderThenTheLastFolderUsed)
{
    // the folder the program was started in is no start folder
    const QString before = QDir::currentPath();
    // The working folder is set to root to show that the picker does not start there. No library
    // database is open, so nothing is stored.
    ASSERT_TRUE(QDir::setCurrent(root));
    ASSERT_EQ(libraryIni, nullptr);
    TfilePick p;
    p.AddFileType(20);
    QString startedIn, caption;
    whenShown(p, [&] {
        startedIn = p.path();
        caption = p.dialogue()->caption;
        p.setFilename(root + QStringLiteral("B.txt"));
        EXPECT_TRUE(p.dialogue()->changed());
        // Confirming with the dialogue's button ends the modal loop, so open() returns true with
        // B.txt, and the dialogue is gone afterwards.
        p.dialogue()->doConfirm(p.dialogue()->but);
    });
    EXPECT_TRUE(p.open(QStringLiteral("locations")));
    EXPECT_EQ(startedIn, pickerStartFolder());
    EXPECT_NE(startedIn, root);
    EXPECT_EQ(caption, QStringLiteral("Choose file"));
    EXPECT_EQ(p.filename(), root + QStringLiteral("B.txt"));
    EXPECT_EQ(p.multiname(), root + QStringLiteral("|B.txt"));
    EXPECT_EQ(p.dialogue(), nullptr);
    EXPECT_EQ(recent, nullptr) << "nothing stored without the library database";

    // the next picker of the group starts where the last one ended, for the session
    TfilePick again;
    again.AddFileType(20);
    whenShown(again, [&] {
        startedIn = again.path();
        again.dialogue()->close(mrCancelled);
    });
    EXPECT_FALSE(again.open(QStringLiteral("locations")));
    EXPECT_EQ(startedIn, root);

    // A click on the picker's bare surface cancels.
    TfilePick q;
    q.AddFileType(20);
    whenShown(q, [&] {
        // The point lies in the top band where "Files of type" is written. childAt returns null
        // there, so the release reaches the picker's own surface and cancels.
        const QPoint bare(q.sl->x() + 10, uiPx(8));   // where "Files of type" is written
        EXPECT_EQ(q.childAt(bare), nullptr);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(bare), q.mapToGlobal(QPointF(bare)), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&q, &up);
    });
    EXPECT_FALSE(q.open());
    // Puts back the working folder the program had before.
    QDir::setCurrent(before);
}

TEST_F(FilePick, SaveAsksBeforeOverwritingAndStaysOpenOnNo)
{
    TfilePick p;
    p.AddFileType(20);
    p.setPath(root);
    int asked = 0;
    // The hook answers "No" to the first question and "Yes" to the second.
    auto old = setMessageHook([&](TmessageKind, const QString&) { return ++asked == 2; });
    bool stayedOpen = false;
    whenShown(p, [&] {
        EXPECT_EQ(p.dialogue()->caption, QStringLiteral("Choose file or name a new one"));
        p.nameField()->setText(QStringLiteral("a"));
        p.nameField()->onChange(p.nameField());
        // The typed "a" matches the existing a.txt. The first confirm is refused, leaving
        // modalresult at 0 so the dialogue stays open, and the second confirm saves a.txt.
        p.dialogue()->doConfirm(p.dialogue()->but);   // "No": the dialogue stays
        stayedOpen = p.dialogue()->modalresult() == 0;
        p.dialogue()->doConfirm(p.dialogue()->but);   // "Yes"
    });
    EXPECT_TRUE(p.save());
    setMessageHook(old);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(p.filename(), root + QStringLiteral("a.txt"));
}

TEST_F(FilePick, ChooseDirectoryShowsOnlyTheTreeAndMakesNewFolders)
{
    TfilePick p;
    p.allowNew = true;
    p.setPath(root);
    bool listHidden = false, confirmable = false;
    QString secondCaption;
    whenShown(p, [&] {
        // In directory mode the file list and the path strip are hidden, and confirm is possible
        // at once.
        listHidden = !p.sl->isVisibleTo(&p) && !p.pathStrip()->isVisibleTo(&p);
        confirmable = p.dialogue()->changed();
        secondCaption = p.dialogue()->secondBut->caption();
        p.dialogue()->secondBut->onClick(p.dialogue()->secondBut);   // "Create a new sub-directory"
        // The click on the second button creates "New directory 2" and moves the picker into it.
        // processEvents lets queued work finish before confirming.
        QApplication::processEvents();
        p.dialogue()->doConfirm(p.dialogue()->but);
    });
    EXPECT_TRUE(p.ChooseDirectory());
    EXPECT_TRUE(listHidden);
    EXPECT_TRUE(confirmable);
    EXPECT_EQ(secondCaption, QStringLiteral("Create a new sub-directory"));
    // The path after confirming is the new folder, with a trailing slash.
    EXPECT_EQ(p.path(), root + QStringLiteral("New directory 2/"));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("New directory 2")).isDir());
}

TEST_F(FilePick, EnterInTheNameFieldConfirmsTheName)
{
    TfilePick p;
    p.AddFileType(20);
    p.setPath(root);
    dialogtest::Watchdog dog;
    whenShown(p, [&] {
        QWidget* field = p.nameField()->inner();
        field->setFocus();
        // Return in the name field confirms the typed name, which gets ".txt".
        QTest::keyClicks(field, "places");
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_TRUE(p.save());
    EXPECT_EQ(p.filename(), root + QStringLiteral("places.txt"));
    // An existing name is asked about first; "No" keeps the picker open for another name.
    TfilePick q;
    q.AddFileType(20);
    q.setPath(root);
    int asked = 0;
    // The hook answers "No" to the first question and "Yes" after it. "a" matches a.txt, so the
    // first Return is refused and the picker stays open. The keypad Enter then confirms.
    auto old = setMessageHook([&](TmessageKind, const QString&) { return ++asked > 1; });
    bool stayedOpen = false;
    whenShown(q, [&] {
        QWidget* field = q.nameField()->inner();
        field->setFocus();
        QTest::keyClicks(field, "a");
        QTest::keyClick(field, Qt::Key_Return);
        stayedOpen = q.dialogue() && q.dialogue()->modalresult() == mrNone;
        QTest::keyClick(field, Qt::Key_Enter);
    });
    EXPECT_TRUE(q.save());
    setMessageHook(old);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(q.filename(), root + QStringLiteral("a.txt"));
}

// The new-folder button asks for the name, offering the first free one; a cancelled question
// makes nothing, and a name already taken is not accepted.
TEST_F(FilePick, TheNewFolderButtonAsksForTheName)
{
    // Two numbered folders exist, so the name offered is always "New directory 2".
    struct Case {
        const char* name;
        const char* typed;   // nullptr: the offered name is kept
        bool cancel;
        const char* made;    // nullptr: nothing made
    } cases[] = {
        {"a typed name", "maps", false, "maps"},
        {"the offered name", nullptr, false, "New directory 2"},
        {"cancelled", "maps", true, nullptr},
        {"a taken name", "Sub", false, nullptr},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString r = dir.path() + QLatin1Char('/');
        for (const char* d : {"Sub", "New directory", "New directory 1"})
            ASSERT_TRUE(QDir(r).mkdir(QLatin1String(d)));
        TfilePick p;
        p.AddFileType(20);
        p.setPath(r);
        dialogtest::Watchdog dog;
        QString offered;
        bool accepted = true;
        whenShown(p, [&] {
            // The question is queued before the key press because Space on the button opens it and
            // does not return until it closes.
            dialogtest::soon([&] {
                auto* pd = dynamic_cast<TpopDialogue*>(dialogtest::topControl());
                auto* in = pd ? dynamic_cast<Tinput*>(pd->win()) : nullptr;
                ASSERT_NE(in, nullptr) << c.name << ": a question for the name";
                QWidget* field = in->ed->inner();
                offered = in->ed->text();
                if (c.typed) {
                    in->ed->setText(QString());
                    QTest::keyClicks(field, c.typed);
                }
                // The question's confirm button is disabled for a name that is already taken. In
                // that case Escape closes the question instead of Return.
                accepted = pd->but->enabled();
                QTest::keyClick(field, c.cancel || !accepted ? Qt::Key_Escape : Qt::Key_Return);
            });
            p.newFolderButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(p.newFolderButton(), Qt::Key_Space);
            // The picker is cancelled after each case, so save() is false and only the folder made
            // matters.
            p.dialogue()->close(mrCancelled);
        });
        EXPECT_FALSE(p.save());
        EXPECT_EQ(offered, QStringLiteral("New directory 2")) << c.name;
        // A null `typed` becomes a null string, which is not "Sub", so only the taken-name case
        // expects the name to be refused.
        EXPECT_EQ(accepted, QString::fromLatin1(c.typed) != QLatin1String("Sub")) << c.name;
        QStringList folders = QDir(r).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const char* d : {"Sub", "New directory", "New directory 1"})
            folders.removeOne(QLatin1String(d));
        // The three folders from set-up are removed from the listing, leaving only the one made,
        // or nothing.
        EXPECT_EQ(folders, c.made ? QStringList{QLatin1String(c.made)} : QStringList()) << c.name;
    }
}

// Tab walks the picker's controls, each showing that it has the focus: the edit its caret, the
// others the toolkit's blue frame. The dialogue's own frame, which can show none, is no stop.
TEST_F(FilePick, EveryTabStopShowsItsFocus)
{
    TfilePick p;
    p.AddFileType(20);
    p.AddFileType(5);   // two types: the type list shows
    p.setPath(root);
    dialogtest::Watchdog dog;
    QStringList visited, unmarked;
    bool startsInTheName = false;
    whenShown(p, [&] {
        QWidget* name = p.nameField()->inner();
        startsInTheName = QTest::qWaitFor([name] { return name->hasFocus(); }, 2000);
        name->setFocus(Qt::TabFocusReason);
        // Typing a name enables the confirm button, which then joins the Tab order.
        QTest::keyClicks(name, "x");   // a name: the confirm button is a stop too
        // Seven Tabs from the name field are enough to pass every stop, so each expected stop must
        // appear in `visited`.
        for (int i = 0; i < 7; ++i) {
            QWidget* f = QApplication::focusWidget();
            ASSERT_NE(f, nullptr);
            const QString what = f == name                      ? QStringLiteral("name")
                                 : f == p.newFolderButton()     ? QStringLiteral("new folder")
                                 : f == p.dialogue()->but       ? QStringLiteral("confirm")
                                 : f == p.sv                    ? QStringLiteral("tree")
                                 : f == p.sl                    ? QStringLiteral("list")
                                 : f == p.typeList()            ? QStringLiteral("types")
                                 : f == p.dialogue()            ? QStringLiteral("dialogue")
                                                                : QString::fromLatin1(f->metaObject()->className());
            visited << what;
            if (f != name) {
                // The grab is converted to RGB32 before counting. A control counts as marked when
                // at least as many pixels in its rectangle match clBlue (with the given tolerance)
                // as the rectangle is wide.
                const QImage img = p.dialogue()->grab().toImage().convertToFormat(QImage::Format_RGB32);
                const QRect r(f->mapTo(p.dialogue(), QPoint(0, 0)), f->size());
                if (wtest::count(img, r, clBlue, 8) < r.width())
                    unmarked << what;
            }
            QTest::keyClick(f, Qt::Key_Tab);
        }
        p.dialogue()->close(mrCancelled);
    });
    EXPECT_FALSE(p.save());
    EXPECT_TRUE(startsInTheName) << "the focus starts in the name";
    for (const char* stop : {"name", "new folder", "confirm", "tree", "list", "types"})
        EXPECT_TRUE(visited.contains(QLatin1String(stop))) << stop << " in " << visited.join(u',').toStdString();
    EXPECT_FALSE(visited.contains(QStringLiteral("dialogue"))) << visited.join(u',').toStdString();
    EXPECT_TRUE(unmarked.isEmpty()) << unmarked.join(u',').toStdString();
}

// After the new folder's name is given from the keyboard the keys go on in the picker: the focus
// is on the new folder. A window manager that then hands the focus to the window behind (as it
// may when the question's window closes) gets it taken back, and the keys sent there meanwhile
// press nothing under the picker.
TEST_F(FilePick, TheKeysStayInThePickerAfterTheNewFoldersName)
{
    dialogtest::Page behind;
    auto* backBut = new QPushButton(QStringLiteral("Export"), &behind.w);
    int backPresses = 0;
    QObject::connect(backBut, &QPushButton::clicked, [&] { ++backPresses; });
    backBut->show();
    QApplication::setActiveWindow(&behind.w);
    backBut->setFocus(Qt::TabFocusReason);
    // The picker's parent is the window behind, which holds a button that counts its clicks.
    TfilePick p(&behind.w);
    p.AddFileType(20);
    p.setPath(root);
    dialogtest::Watchdog dog;
    bool onTheNewFolder = false, backInThePicker = false;
    whenShown(p, [&] {
        dialogtest::soon([&] {
            auto* pd = dynamic_cast<TpopDialogue*>(dialogtest::topControl());
            auto* in = pd ? dynamic_cast<Tinput*>(pd->win()) : nullptr;
            ASSERT_NE(in, nullptr);
            // Return takes the offered name, "New directory 2".
            QTest::keyClick(in->ed->inner(), Qt::Key_Return);
        });
        p.newFolderButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(p.newFolderButton(), Qt::Key_Space);
        QApplication::processEvents();
        const QList<QTreeWidgetItem*> chosen = p.sl->selectedItems();
        // After the name is given, the list has the focus with the new folder as the only selected
        // row.
        onTheNewFolder = QApplication::focusWidget() == p.sl && chosen.size() == 1
                         && TshellList::itemName(chosen.first()) == QLatin1String("New directory 2");
        // the window behind made active, as a window manager may
        QApplication::setActiveWindow(&behind.w);
        // These keys are sent to the button behind while it is active. None of them may click it.
        for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Tab})
            QTest::keyClick(backBut, k);
        // Within two seconds the picker's window must be active again, with the focus still on the
        // list.
        backInThePicker = QTest::qWaitFor([&] { return QApplication::activeWindow() == p.window(); }, 2000)
                          && QApplication::focusWidget() == p.sl;
        p.dialogue()->close(mrCancelled);
    });
    EXPECT_FALSE(p.save());
    EXPECT_TRUE(onTheNewFolder) << "the focus is on the new folder in the picker";
    EXPECT_EQ(backPresses, 0) << "the window behind took keys";
    EXPECT_TRUE(backInThePicker) << "the picker is the active window again, its focus as it was";
}

// From the keyboard alone: Enter on a folder of the list opens it, as a double click does, and
// the tree follows; Enter on a file still confirms it.
TEST_F(FilePick, EnterOnAFolderOpensItAndOnAFileConfirms)
{
    TfilePick p;
    p.AddFileType(20);
    p.setPath(root);
    dialogtest::Watchdog dog;
    QString listIn, treeIn;
    bool stillOpen = false;
    whenShown(p, [&] {
        p.sl->setFocus(Qt::TabFocusReason);
        p.sl->setCurrentItem(p.sl->itemNamed(QStringLiteral("Sub")));
        // Return on a folder row opens it in both the list and the tree, and the dialogue stays
        // open.
        QTest::keyClick(p.sl, Qt::Key_Return);
        listIn = p.sl->folder();
        treeIn = p.sv->path();
        stillOpen = p.dialogue()->modalresult() == mrNone;
        p.sl->setCurrentItem(p.sl->itemNamed(QStringLiteral("inner.txt")));
        // The keypad Enter on a file row confirms it, so open() returns true with that file.
        QTest::keyClick(p.sl, Qt::Key_Enter);
    });
    EXPECT_TRUE(p.open());
    EXPECT_EQ(listIn, root + QStringLiteral("Sub/"));
    EXPECT_EQ(treeIn, root + QStringLiteral("Sub/"));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(p.filename(), root + QStringLiteral("Sub/inner.txt"));
}

// Backspace, wherever it edits no text, and Alt+Up, wherever the focus is in the picker, go to
// the folder above; Backspace in the name field edits the name.
TEST_F(FilePick, BackspaceOrAltUpGoesToTheFolderAbove)
{
    enum Where { list, tree, types, name };
    struct Case {
        const char* name;
        Where where;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool up;
    } cases[] = {
        {"Backspace in the list", list, Qt::Key_Backspace, Qt::NoModifier, true},
        {"Alt+Up in the list", list, Qt::Key_Up, Qt::AltModifier, true},
        {"Backspace in the tree", tree, Qt::Key_Backspace, Qt::NoModifier, true},
        {"Alt+Up in the tree", tree, Qt::Key_Up, Qt::AltModifier, true},
        {"Backspace in the type list", types, Qt::Key_Backspace, Qt::NoModifier, true},
        {"Alt+Up in the name field", name, Qt::Key_Up, Qt::AltModifier, true},
        {"Backspace in the name field", name, Qt::Key_Backspace, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        TfilePick p;
        p.AddFileType(20);
        p.AddFileType(5);   // two types: the type list shows
        // The start folder is Sub, so going up leads to root.
        p.setPath(root + QStringLiteral("Sub"));
        dialogtest::Watchdog dog;
        QString listIn, treeIn, typed;
        whenShown(p, [&] {
            QWidget* field = p.nameField()->inner();
            field->setFocus(Qt::TabFocusReason);
            // "places" is typed first so that a Backspace in the name field shows up as "place".
            QTest::keyClicks(field, "places");
            QWidget* w = c.where == list    ? static_cast<QWidget*>(p.sl)
                         : c.where == tree  ? static_cast<QWidget*>(p.sv)
                         : c.where == types ? static_cast<QWidget*>(p.typeList())
                                            : field;
            w->setFocus(Qt::TabFocusReason);
            QTest::keyClick(w, c.key, c.mods);
            listIn = p.sl->folder();
            treeIn = p.sv->path();
            typed = p.nameField()->text();
            p.dialogue()->close(mrCancelled);
        });
        EXPECT_FALSE(p.save()) << c.name;
        // Every key except Backspace in the name field moves both the list and the tree up to root
        // and leaves the typed name as it was.
        const QString want = c.up ? root : root + QStringLiteral("Sub/");
        EXPECT_EQ(listIn, want) << c.name;
        EXPECT_EQ(treeIn, want) << c.name;
        EXPECT_EQ(typed, c.up ? QStringLiteral("places") : QStringLiteral("place")) << c.name;
    }
}

// Enter acts on the list's current row whether or not it is selected: a file is taken, a folder
// opened. Tabbed to, a list's first row is current but not selected; after going up, the folder
// come from is the current row, shown, and Enter goes back into it. In a save picker a typed name
// is kept: Enter on a file row the user did not select confirms that name instead.
TEST_F(FilePick, EnterActsOnTheCurrentRowAndGoingUpMakesTheFolderComeFromCurrent)
{
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("onefile")));
    touch(root + QStringLiteral("onefile/only.txt"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("onefolder/inner")));
    // Sixty folders f00 to f59 (the number padded to two digits). Coming up from f50 puts the
    // current row below the visible part, so the list has to scroll to show it.
    for (int i = 0; i < 60; ++i)   // more rows than the list shows: the one come from is far down
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("many/f%1").arg(i, 2, 10, QLatin1Char('0'))));
    struct Case {
        const char* name;
        QString start;
        // An empty typed name ("") still makes a save picker. Only nullptr makes an open picker.
        const char* typed;   // nullptr: an open picker; else a save picker, this name typed first
        Qt::Key up;          // Qt::Key_unknown: no going up
        Qt::KeyboardModifiers mods;
        QString current;     // the current row before Enter
        QString opened;      // the folder Enter opens; empty: Enter takes `file`
        const char* file;    // in the start folder
        int asked;           // overwrite questions (answered yes)
    } cases[] = {
        {"a file row tabbed to", root + QStringLiteral("onefile"), nullptr, Qt::Key_unknown, Qt::NoModifier,
         QStringLiteral("only.txt"), QString(), "only.txt", 0},
        {"a folder row tabbed to", root + QStringLiteral("onefolder"), nullptr, Qt::Key_unknown, Qt::NoModifier,
         QStringLiteral("inner"), root + QStringLiteral("onefolder/inner/"), nullptr, 0},
        {"after Backspace", root + QStringLiteral("many/f50"), nullptr, Qt::Key_Backspace, Qt::NoModifier,
         QStringLiteral("f50"), root + QStringLiteral("many/f50/"), nullptr, 0},
        {"after Alt+Up", root + QStringLiteral("many/f50"), nullptr, Qt::Key_Up, Qt::AltModifier,
         QStringLiteral("f50"), root + QStringLiteral("many/f50/"), nullptr, 0},
        {"saving, no name typed", root + QStringLiteral("onefile"), "", Qt::Key_unknown, Qt::NoModifier,
         QStringLiteral("only.txt"), QString(), "only.txt", 1},
        {"saving, a name typed", root + QStringLiteral("onefile"), "brandnew", Qt::Key_unknown, Qt::NoModifier,
         QStringLiteral("only.txt"), QString(), "brandnew.txt", 0},
        {"saving, a name typed, a folder row", root + QStringLiteral("onefolder"), "brandnew", Qt::Key_unknown,
         Qt::NoModifier, QStringLiteral("inner"), root + QStringLiteral("onefolder/inner/"), nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfilePick p;
        p.AddFileType(20);
        p.setPath(c.start);
        dialogtest::Watchdog dog;
        int asked = 0;
        // The comma expression counts the question and then answers "Yes".
        auto old = setMessageHook([&](TmessageKind, const QString&) { return ++asked, true; });
        QString current, opened;
        bool inList = false, selected = true, shown = false, stillOpen = false;
        whenShown(p, [&] {
            // Tab to the list: from the tree, or saving, on from the name typed.
            QWidget* from = c.typed ? p.nameField()->inner() : static_cast<QWidget*>(p.sv);
            from->setFocus(Qt::TabFocusReason);
            QTest::qWaitFor([&] { return from->hasFocus(); }, 2000);
            if (c.typed)
                QTest::keyClicks(from, c.typed);
            for (int i = 0; i < 6 && !p.sl->hasFocus(); ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            inList = p.sl->hasFocus();
            if (c.up != Qt::Key_unknown)
                QTest::keyClick(p.sl, c.up, c.mods);
            QTreeWidgetItem* i = p.sl->currentItem();
            current = TshellList::itemName(i);
            selected = i && i->isSelected();
            // The current row must lie fully inside the list's visible area.
            shown = i && p.sl->viewport()->rect().contains(p.sl->visualItemRect(i));
            QTest::keyClick(p.sl, Qt::Key_Return);
            stillOpen = p.dialogue()->modalresult() == mrNone;
            opened = p.sl->folder();
            // The dialogue is closed only if Enter left it open. If Enter took a file, the
            // dialogue has already ended.
            if (stillOpen)
                p.dialogue()->close(mrCancelled);
        });
        const bool taken = c.typed ? p.save() : p.open();
        setMessageHook(old);
        ASSERT_TRUE(inList) << "Tab reaches the list";
        EXPECT_EQ(current.toStdString(), c.current.toStdString());
        EXPECT_FALSE(selected) << "tabbed to or come from, the row is current but not selected";
        EXPECT_TRUE(shown) << "the current row is in view";
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(taken);
            // setPath was given the start folder without a slash, so the expected file adds one.
            EXPECT_EQ(p.filename().toStdString(), (c.start + QStringLiteral("/") + QLatin1String(c.file)).toStdString());
        } else {
            EXPECT_FALSE(taken);
            EXPECT_TRUE(stillOpen);
            EXPECT_EQ(opened.toStdString(), c.opened.toStdString());
        }
        // Only saving onto the existing only.txt asks a question. A typed new name, and every open
        // picker, ask none.
        EXPECT_EQ(asked, c.asked) << "overwrite questions";
    }
}
