// File buttons: the menu's entries with the group's recent files, when the picker opens at once,
// and what each kind of entry delivers.
#include "test_base_support.h"
#include "test_dialog_support.h"
#include "i_Edit_menu.h"
#include "i_Edit_dialog.h"
#include "i_Edit_filebuttons.h"
#include "i_File.h"
#include "i_sqlite.h"

#include <QFile>
#include <QTemporaryDir>

using namespace widgets;

namespace {

// Creates or truncates the file with one byte so that it exists when the button checks recent
// files. ASSERT_TRUE in a void helper only returns from this helper, so a failed open is reported
// but the calling set-up goes on.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// A library settings database with its recent-files store, for the length of a test.
struct Recent : wtest::ToolkitTest {
    // The temporary folder is deleted with everything in it when the fixture ends. `dir` keeps its
    // path with a trailing slash, so file names are appended to it directly.
    QTemporaryDir tmp;
    QString dir;
    void SetUp() override
    {
        ToolkitTest::SetUp();
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path() + QLatin1Char('/');
        // The global library database must exist before any button is built, because the button
        // makes the recent-files store (`recent`) on it.
        libraryIni = new TliteIni(dir + QStringLiteral("library.db"));
        // The five files exist from the start. gone.txt is removed later by a test, after it has
        // been stored, to show that missing files are left out of the menu.
        for (const char* n : {"old.txt", "new.txt", "picture.png", "default.txt", "gone.txt"})
            touch(dir + QLatin1String(n));
    }
    void TearDown() override
    {
        // The recent-files store is deleted before the database it was made on. Both globals are
        // reset to null, so the next test starts with neither.
        delete recent;
        recent = nullptr;
        delete libraryIni;
        libraryIni = nullptr;
        ToolkitTest::TearDown();
    }
    // A button whose menu and picker are recorded instead of shown.
    struct Probe {
        // Each counter goes up once per call of the matching callback, so a test can tell which
        // path a click took.
        int menus = 0, pickers = 0, results = 0, aborts = 0;
        QList<TfileMenuEntry> shown;
        int pick = -1;              // the entry the menu returns
        QString pickerFile;         // what the picker returns; empty: cancelled
    };
    // The lambdas capture the Probe by reference, so the Probe must outlive every click of the
    // button.
    void wire(TopenFileButton& b, Probe& p)
    {
        b.runMenu = [&p](TopenFileButton*, const QList<TfileMenuEntry>& m) {
            ++p.menus;
            p.shown = m;
            return p.pick;
        };
        // An empty `pickerFile` stands for a cancelled picker and returns false. Otherwise the
        // real TfilePick is laid out, shown with the file pending and confirmed, so the button
        // reads the choice back from the picker as it would after a real dialogue.
        b.runPicker = [&p](TfilePick* fp, const QString&) {
            ++p.pickers;
            if (p.pickerFile.isEmpty())
                return false;
            // The picker shown with the file pending, and confirmed.
            fp->setFilename(p.pickerFile);
            fp->resize(600, 400);
            fp->showStep();
            fp->finishShow(true);
            return true;
        };
        b.onResult = [&p](QObject*) { ++p.results; };
        b.onAbort = [&p](QObject*) { ++p.aborts; };
    }
};

using FileButton = Recent;

// Returns the position of the first entry with this id, and with this data when `data` is given,
// or -1. Probe::pick needs a position in the menu, not an id.
int indexOfId(const QList<TfileMenuEntry>& m, int id, const QString& data = QString())
{
    for (int i = 0; i < m.size(); ++i)
        if (m[i].id == id && (data.isEmpty() || m[i].data == data))
            return i;
    return -1;
}

} // namespace

TEST_F(FileButton, RecentFilesOfferedByTypeAndExistence)
{
    TopenFileButton b(nullptr, QStringLiteral("places"), 20, TtypeSet{20});
    ASSERT_NE(recent, nullptr) << "the button makes the store on the library database";
    // The files are added in this order, so new.txt is the newest and comes first in the menu. The
    // entry in group "other" must not appear.
    recent->add(QStringLiteral("places"), dir + QStringLiteral("old.txt"));
    recent->add(QStringLiteral("places"), dir + QStringLiteral("picture.png"));
    recent->add(QStringLiteral("places"), dir + QStringLiteral("gone.txt"));
    recent->add(QStringLiteral("places"), dir + QStringLiteral("default.txt"));
    recent->add(QStringLiteral("places"), dir + QStringLiteral("new.txt"));
    recent->add(QStringLiteral("other"), dir + QStringLiteral("old.txt"));
    // The file is removed after it was stored, so the store still holds it and only the existence
    // check can drop it.
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("gone.txt")));
    // The default file is set in upper case. The stored default.txt matches it when case is
    // ignored, so it is not offered a second time among the recent files.
    b.defaultfile = dir + QStringLiteral("DEFAULT.TXT");
    touch(b.defaultfile);

    QList<TfileMenuEntry> m = b.menuEntries();
    QStringList captions;
    for (const TfileMenuEntry& e : m)
        captions << e.caption;
    // Browse, the default file after a separator, then the recent files of the type, newest first,
    // without the default file (names compared without case) and without the missing file.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Browse"), QStringLiteral("-"), b.defaultfile,
                                     QStringLiteral("new.txt"), QStringLiteral("old.txt")}));
    // Entry 0 is Browse, 1 the separator and 2 the default file, so entry 3 is the newest recent
    // file. Its caption is the bare name, while data and hint hold the full path.
    EXPECT_EQ(m[3].data, dir + QStringLiteral("new.txt"));
    EXPECT_EQ(m[3].hint, dir + QStringLiteral("new.txt"));
    EXPECT_EQ(m[3].colour, 0xDCFFFF);
    EXPECT_EQ(m[2].fontcolour, 0x00A000);

    // With 255 in the filter and no default file, picture.png and default.txt both show as recent
    // files, and one separator is left.
    b.filter.insert(255);   // every recent file goes through
    b.defaultfile.clear();
    m = b.menuEntries();
    captions.clear();
    for (const TfileMenuEntry& e : m)
        captions << e.caption;
    EXPECT_TRUE(captions.contains(QStringLiteral("picture.png")));
    EXPECT_TRUE(captions.contains(QStringLiteral("default.txt")));
    EXPECT_EQ(captions.count(QStringLiteral("-")), 1);
}

TEST_F(FileButton, OnlyBrowseOpensThePickerAtOnce)
{
    // A group with no recent files has no menu to offer, so the click goes straight to the picker.
    TopenFileButton b(nullptr, QStringLiteral("fresh group"), 20, TtypeSet{20});
    Probe p;
    wire(b, p);
    p.pickerFile = dir + QStringLiteral("new.txt");
    b.click();
    EXPECT_EQ(p.menus, 0);
    EXPECT_EQ(p.pickers, 1);
    EXPECT_EQ(p.results, 1);
    EXPECT_EQ(b.filename(), dir + QStringLiteral("new.txt"));
    EXPECT_EQ(b.count(), 1);
    // The choice is now a recent file of the group: the next click shows the menu.
    ASSERT_EQ(recent->getGroup(QStringLiteral("fresh group")).strings,
              QStringList{dir + QStringLiteral("new.txt")});
    // A menu result of -1 is a dismissed menu.
    p.pick = -1;
    b.click();
    EXPECT_EQ(p.menus, 1);
    EXPECT_EQ(p.aborts, 1) << "a dismissed menu aborts";
    EXPECT_EQ(p.results, 1);

    // Browsing cancelled: no result, an abort.
    p.pick = indexOfId(p.shown, 1);
    p.pickerFile.clear();
    b.click();
    EXPECT_EQ(p.pickers, 2);
    EXPECT_EQ(p.aborts, 2);
    EXPECT_TRUE(b.filename().isEmpty());
}

TEST_F(FileButton, EntriesDeliverWhatTheyStandFor)
{
    TopenFileButton b(nullptr, QStringLiteral("places"), 20, TtypeSet{20});
    Probe p;
    wire(b, p);
    b.defaultfile = dir + QStringLiteral("default.txt");
    // Adds a custom entry "Mine" with id 12. `withclear` adds the clear entry, which is picked
    // below by id 2.
    Tos::addListID(b.customList, QStringLiteral("Mine"), 12);
    b.withclear = true;

    // Id 3 with the default file's path as data is the default-file entry. Picking it delivers
    // that file without opening the picker.
    p.pick = indexOfId(b.menuEntries(), 3, b.defaultfile);
    b.click();
    EXPECT_EQ(b.count(), 1);
    EXPECT_EQ(b.filename(), b.defaultfile);
    // The multi-name form is the folder with its trailing slash, then '|' and each file name.
    EXPECT_EQ(b.multiname, dir + QStringLiteral("|default.txt"));
    EXPECT_EQ(p.pickers, 0);

    p.pick = indexOfId(b.menuEntries(), 12);
    b.click();
    // A custom entry delivers "$" followed by its id, as both filename and multiname.
    EXPECT_EQ(b.filename(), QStringLiteral("$12"));
    EXPECT_EQ(b.multiname, QStringLiteral("$12"));

    p.pick = indexOfId(b.menuEntries(), 2);
    b.click();
    EXPECT_EQ(b.filename(), QStringLiteral("clear"));
    // Three results, one for each pick above. The clear entry delivers the text "clear".
    EXPECT_EQ(p.results, 3);

    // Without a file type Browse does nothing.
    b.defaultext = 0;
    p.pick = indexOfId(b.menuEntries(), 1);
    b.click();
    EXPECT_EQ(p.pickers, 0);
    EXPECT_EQ(p.results, 3);
}

TEST_F(FileButton, FilterTextAndMultiNameSplit)
{
    // A save button built with an empty type set; its types come only from the filter text below.
    TsaveFileButton b(nullptr, QStringLiteral("g"), 0, TtypeSet{});
    EXPECT_TRUE(b.issave);
    b.setFilterstr(QStringLiteral("csv,txt"));
    EXPECT_EQ(b.defaultext, 27);
    EXPECT_EQ(b.filter, (TtypeSet{20, 27}));
    // A source file in multi-name form makes the menu offer entry 5.
    b.sourcefile = QStringLiteral("/a/|x.txt|y.txt");
    EXPECT_NE(indexOfId(b.menuEntries(), 5), -1) << "a multi-name source offers saving as several files";

    b.multiname = QStringLiteral("/maps/|a.txt|b.txt");
    QString d;
    QStringList names;
    // asList splits the multi-name into the folder and the names, and returns how many names there
    // are.
    EXPECT_EQ(b.asList(d, names), 2);
    EXPECT_EQ(d, QStringLiteral("/maps/"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
}

TEST_F(FileButton, MenuWalkedByKeysPicksARecentFile)
{
    dialogtest::Page page;
    dialogtest::Watchdog dog;
    TopenFileButton b(&page.w, QStringLiteral("places"), 20, TtypeSet{20});
    b.setGeometry(10, 10, 80, 20);
    b.show();
    recent->add(QStringLiteral("places"), dir + QStringLiteral("old.txt"));
    QString result;
    int aborts = 0;
    b.onResult = [&](QObject*) { result = b.filename(); };
    b.onAbort = [&](QObject*) { ++aborts; };
    // The step is queued before click() because click() only returns once the menu is closed, so
    // the step runs while the menu is up.
    dialogtest::soon([&] {
        auto* pd = dynamic_cast<TpopDialogue*>(dialogtest::topControl());
        ASSERT_NE(pd, nullptr);
        auto* menu = dynamic_cast<TPopMenu*>(pd->win());
        ASSERT_NE(menu, nullptr);
        // Presses Down at most six times, until the hovered item is old.txt, so a missing item
        // cannot loop forever. Return then takes whatever item is hovered.
        for (int i = 0; i < 6 && !(menu->overItem() && menu->overItem()->caption == QStringLiteral("old.txt")); ++i)
            dialogtest::key(menu, Qt::Key_Down);
        dialogtest::key(menu, Qt::Key_Return);
    });
    b.click();
    EXPECT_EQ(result, dir + QStringLiteral("old.txt"));
    EXPECT_EQ(b.multiname, dir + QStringLiteral("|old.txt"));

    dialogtest::soon([&] {
        auto* pd = dynamic_cast<TpopDialogue*>(dialogtest::topControl());
        ASSERT_NE(pd, nullptr);
        // Escape closes the menu without a choice, which counts as an abort.
        dialogtest::key(pd->win(), Qt::Key_Escape);
    });
    b.click();
    EXPECT_EQ(aborts, 1);
}
