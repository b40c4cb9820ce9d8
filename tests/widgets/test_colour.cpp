// Colour picker and colour files: the palette and its spot, the colour notation, the sliders and
// the "No colour" state, and colour files written and read back through the file buttons.
#include "test_base_support.h"
#include "test_dialog_support.h"
#include "i_Edit_dialog.h"
#include "i_Edit_fields.h"
#include "i_Edit_lists.h"
#include "i_Edit_check.h"
#include "i_Edit_colour.h"
#include "i_Edit_slider.h"
#include "i_message.h"
#include "i_sqlite.h"

#include <QMouseEvent>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

using namespace widgets;
using wtest::ToolkitTest;

namespace {

// Only a button release is sent, mapped to global coordinates as well; the palette tests below
// pass with it alone, so the picker acts on the release.
void clickAt(QWidget* w, QPoint p)
{
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

// Counts the rows of the colours table whose name matches, for checking that a save added, updated
// or removed exactly one row; the name goes through TsqlBase::q before joining the condition.
int rowsNamed(const QString& file, const QString& name)
{
    TliteDB db;
    // A failed open is recorded as a test failure but does not return early, since the helper must
    // still return an int.
    EXPECT_TRUE(db.open(file, TliteOpen::readOnly));
    return db.GetRowCount(QStringLiteral("colours"), QStringLiteral("`name` = ") + TsqlBase::q(name));
}

using ColourPick = ToolkitTest;

} // namespace

TEST_F(ColourPick, PaletteSpotFollowsTheColour)
{
    // Each case gives a colour and the palette column and row its spot should sit in; column -1
    // with row 5 is what the picker reports for a colour with no palette cell, -1 (no colour)
    // included.
    struct Case {
        TColor colour;
        int column, row;
    } cases[] = {
        {0x0040FF, 5, 4},    // red 255 (counts as 256), green 64, blue 0
        {0x102030, -1, 5},   // no palette level
        {0xFFFFFF, 24, 4},
        {0x000000, 0, 0},
        {0xC08000, 13, 0},   // blue 192, green 128
        {0x00003F, -1, 5},   // 63 is one short of a level
        {-1, -1, 5},
    };
    TcolourPick p(nullptr);
    // Colours are streamed in hex, so a failing case names the colour that broke it.
    for (const Case& c : cases) {
        p.setColour(c.colour);
        EXPECT_EQ(p.spotx(), c.column) << std::hex << c.colour;
        EXPECT_EQ(p.spoty(), c.row) << std::hex << c.colour;
    }
}

TEST_F(ColourPick, PaletteClickPicksTheCellColour)
{
    TcolourPick p(nullptr);
    // Clicks are placed relative to paletteBox, so they land in the same cells whatever the
    // widget's scaled size.
    const QRect b = p.paletteBox();
    // One pixel in from the corner keeps the click inside the last cell rather than on the box's
    // edge.
    clickAt(&p, b.bottomRight() - QPoint(1, 1));
    EXPECT_EQ(p.colour(), 0xFFFFFF);
    clickAt(&p, b.topLeft() + QPoint(1, 1));
    EXPECT_EQ(p.colour(), 0x000000);
    // Row 2 (red 128), column 7 (green 64, blue 128).
    clickAt(&p, QPoint(b.left() + b.width() * 15 / 50, b.top() + b.height() / 2));
    EXPECT_EQ(p.colour(), RGB(128, 64, 128));
    const TColor before = p.colour();
    // Twenty pixels right of the box is inside the widget but outside the palette, so the colour
    // must not change.
    clickAt(&p, QPoint(b.right() + 20, b.top()));   // outside the palette: nothing
    EXPECT_EQ(p.colour(), before);
}

TEST_F(ColourPick, NotationReadAndWritten)
{
    TcolourPick p(nullptr);
    // Intensity is set before the colour; the notation carries both, joined by a colon.
    p.setIntensity(60);
    p.setColour(0x123456);
    // 0x123456 is 18 x 65536 + 52 x 256 + 86 = 1193046.
    EXPECT_EQ(p.colourStr(), QStringLiteral("1193046:60"));   // no named colour: the decimal value

    p.setColourStr(QStringLiteral("1193046:25"));
    EXPECT_EQ(p.colour(), 0x123456);
    EXPECT_EQ(p.intensity(), 25);
    // Slider 3 is the intensity slider, so reading the notation also moves it.
    EXPECT_EQ(p.slider(3)->position(), 25);

    p.setColour(0x0000FF);
    p.setIntensity(100);
    const QString named = p.colourStr();
    // 0x0000FF as a decimal value would be 255, so a string that does not start with "255:" shows
    // a name was written instead.
    EXPECT_FALSE(named.startsWith(QStringLiteral("255:"))) << "a named colour reads as its name";
    TcolourPick q(nullptr);
    // A fresh picker reads the name back, proving the named form round-trips to both colour and
    // intensity.
    q.setColourStr(named);
    EXPECT_EQ(q.colour(), 0x0000FF);
    EXPECT_EQ(q.intensity(), 100);
}

TEST_F(ColourPick, NoColourGreysAndDisables)
{
    TcolourPick p(nullptr);
    p.resize(p.size());
    p.setColour(-1);
    EXPECT_TRUE(p.NoColour());
    EXPECT_TRUE(p.noColourBox()->checked());
    EXPECT_EQ(p.colourStr(), QStringLiteral("none"));
    // All four sliders, the three colour ones and intensity, are disabled while there is no
    // colour.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(p.slider(i)->isEnabled()) << i;
    EXPECT_FALSE(p.loadButton()->enabled());
    EXPECT_FALSE(p.saveButton()->enabled());
    // The "Red" caption is drawn silver, not red.
    const QImage img = wtest::shot(&p);
    // The caption strip sits 14 scaled pixels above slider 0 and is 30 wide; pixels are counted
    // with a tolerance of 40.
    const QRect caption(p.slider(0)->x(), p.slider(0)->y() - uiPx(14), uiPx(30), uiPx(14));
    EXPECT_EQ(wtest::count(img, caption, clRed, 40), 0);
    EXPECT_GT(wtest::count(img, caption, clSilver, 40), 0);

    p.setColourStr(QStringLiteral("none"));
    EXPECT_TRUE(p.NoColour());
    // Any real colour leaves the no-colour state and enables the controls again.
    p.setColour(0x00FF00);
    EXPECT_FALSE(p.NoColour());
    EXPECT_TRUE(p.slider(0)->isEnabled());
    EXPECT_TRUE(p.saveButton()->enabled());
}

TEST_F(ColourPick, SlidersMakeTheColourAndSettersFireNothing)
{
    TcolourPick p(nullptr);
    p.setColour(0x0080FF);
    // Positions run 0 to 100: red 255 gives 100, green 128 gives 50, blue 0 gives 0.
    EXPECT_EQ(p.slider(0)->position(), 100);
    EXPECT_EQ(p.slider(1)->position(), 50);   // 128 / 2.55 = 50.2
    EXPECT_EQ(p.slider(2)->position(), 0);
    EXPECT_EQ(p.colour(), 0x0080FF) << "setting the sliders from code does not round the colour";

    p.slider(2)->setPosition(100);
    // Moving a slider from code fires nothing, so changed is called by hand as a user's drag
    // would.
    p.changed(p.slider(2));
    // 50 x 2.55 is 127.4999... in binary: green comes back as 127.
    EXPECT_EQ(p.colour(), RGB(255, 127, 255));
    p.slider(3)->setPosition(40);
    p.changed(p.slider(3));
    EXPECT_EQ(p.intensity(), 40);
    // The faded colour is the chosen colour faded towards white by the intensity.
    EXPECT_EQ(p.fadedColour(), Tos::FadeColour(clWhite, p.colour(), 40));
}

TEST_F(ColourPick, ColourFileSavedAndReadBack)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString file = tmp.filePath(QStringLiteral("mine.QVcolour"));

    TcolourPick p(nullptr);
    p.setIntensity(70);
    // Intensity 70 is stored with the colour and must come back in the loading picker below.
    p.setColour(RGB(10, 20, 30));
    TopenColourButton* save = p.saveButton();
    save->setFilename(file);
    save->colourName = QStringLiteral("O'Hara's teal");
    // The file is created first; changed on the save button only writes into an existing file.
    ASSERT_TRUE(colourFile::create(file));
    p.changed(save);
    // A completed save clears the button's name, so a later changed does not save again unasked.
    EXPECT_TRUE(save->colourName.isEmpty());
    p.setColour(RGB(40, 50, 60));
    save->colourName = QStringLiteral("O'Hara's teal");   // the same name: the row is updated
    p.changed(save);
    // A name holding quotes and SQL text is stored as just another name; the counts below show it
    // neither matched nor touched the other row.
    save->colourName = QStringLiteral("x' OR '1'='1");
    p.changed(save);
    EXPECT_EQ(rowsNamed(file, QStringLiteral("O'Hara's teal")), 1);
    // Two entries: the teal updated in place and the quoted name.
    EXPECT_EQ(colourFile::list(file).size(), 2u);

    TcolourPick q(nullptr);
    TopenColourButton* load = q.loadButton();
    load->setFilename(file);
    load->colourName = QStringLiteral("O'Hara's teal");
    q.changed(load);
    // The loaded colour is the second save's, confirming the same name replaced rather than added
    // a row.
    EXPECT_EQ(q.colour(), RGB(40, 50, 60));
    EXPECT_EQ(q.intensity(), 70);
    EXPECT_TRUE(load->colourName.isEmpty());

    // A name that is not there leaves the colour as it was; an empty name writes nothing.
    load->colourName = QStringLiteral("nothing");
    q.changed(load);
    EXPECT_EQ(q.colour(), RGB(40, 50, 60));
    TsavedColour none{QString(), 1, 2, 3, 4};
    // A save with an empty name answers false and writes nothing.
    EXPECT_FALSE(colourFile::save(file, none));

    // Removal by the same quoted name deletes only its own row.
    EXPECT_TRUE(colourFile::remove(file, QStringLiteral("x' OR '1'='1")));
    const auto left = colourFile::list(file);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, QStringLiteral("O'Hara's teal"));
}

// A disk that fills at the commit: the process may write no file past the colour file's size,
// and the pages a long name adds past its end are only written then (the file already holds
// one such name, so that the rollback journal fits). The save answers false, is said in plain
// words, and adds no row.
TEST_F(ColourPick, ASaveWhoseCommitIsRefusedAnswersFalse)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString file = tmp.filePath(QStringLiteral("mine.QVcolour"));
    // The first long name makes the file large enough that its rollback journal fits under the
    // limit set below.
    ASSERT_TRUE(colourFile::save(file, {QString(8000, QLatin1Char('m')), 1, 2, 3, 4}));
    const TsavedColour c{QString(8000, QLatin1Char('n')), 10, 20, 30, 40};
    QStringList said;
    // The hook collects every message instead of showing it; returning false is its answer to the
    // message.
    const TmessageHook oldHook = setMessageHook([&](TmessageKind, const QString& text) {
        said << text;
        return false;
    });
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit full = old;
    // The limit is the file's current size, so the file cannot grow at the commit.
    full.rlim_cur = rlim_t(QFileInfo(file).size());
    // SIGXFSZ is ignored so that passing the limit makes the write fail with an error instead of
    // ending the process.
    const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    const bool saved = colourFile::save(file, c);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);
    setMessageHook(oldHook);
    EXPECT_FALSE(saved);
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0], QStringLiteral("Changes could not be saved to \"") + file + QStringLiteral("\": the disk failed to write it."));
    EXPECT_EQ(rowsNamed(file, c.name), 0);
    // With the limit lifted the same save succeeds, showing the refused one left the file usable.
    EXPECT_TRUE(colourFile::save(file, c));
    EXPECT_EQ(rowsNamed(file, c.name), 1);
}

TEST_F(ColourPick, NameStepMakesTheFileAndTakesTheListsChoice)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("new.QVcolour"));
    TcolourPick p(nullptr);
    TopenColourButton* save = p.saveButton();
    std::vector<TsavedColour> offered;
    int asked = 0;
    // The stub stands in for the name list: it counts calls, keeps the rows it was offered and
    // answers "sea".
    save->runNameList = [&](TopenColourButton*, const std::vector<TsavedColour>& rows) {
        ++asked;
        offered = rows;
        return QStringLiteral("sea");
    };
    save->setFilename(file);
    save->nameStep();
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(save->colourName, QStringLiteral("sea"));
    // The file was new, so the list was offered no rows.
    EXPECT_TRUE(offered.empty());
    // Saves the colour under "sea", giving the load step below one row to offer.
    p.changed(save);

    save->colourName = QStringLiteral("given");   // a name already set: no list
    save->nameStep();
    // The count stays 1: a name already set skips the list.
    EXPECT_EQ(asked, 1);

    TopenColourButton* load = p.loadButton();
    load->runNameList = [&](TopenColourButton*, const std::vector<TsavedColour>& rows) {
        offered = rows;
        return QString();   // cancelled
    };
    load->setFilename(file);
    load->nameStep();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].name, QStringLiteral("sea"));
    // Cancelling the list clears the filename, so nothing is loaded.
    EXPECT_TRUE(load->filename().isEmpty()) << "a cancelled name list delivers nothing";
}

TEST_F(ColourPick, ExecuteConfirmsAPaletteClick)
{
    dialogtest::Page page;
    dialogtest::Watchdog dog;
    TcolourPick p(nullptr);
    // With withNoColour set the No colour box is shown in the dialogue, checked below.
    p.withNoColour = true;
    bool changedBefore = true, changedAfter = false, boxShown = false;
    // The lambda runs while execute's modal run is open, since it needs the dialogue that exists
    // only then.
    dialogtest::soon([&] {
        ASSERT_NE(p.dialogue(), nullptr);
        // The dialogue starts unchanged; the palette click marks it changed, which is what enables
        // its confirm.
        changedBefore = p.dialogue()->changed();
        boxShown = p.noColourBox()->isVisibleTo(&p);
        clickAt(&p, p.paletteBox().bottomRight() - QPoint(1, 1));
        changedAfter = p.dialogue()->changed();
        p.dialogue()->doConfirm(p.dialogue()->but);
    });
    EXPECT_TRUE(p.execute());
    EXPECT_FALSE(changedBefore);
    EXPECT_TRUE(changedAfter);
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(p.colour(), 0xFFFFFF);
    // The dialogue is gone once execute returns.
    EXPECT_EQ(p.dialogue(), nullptr);

    dialogtest::soon([&] { dialogtest::clickOutside(&page.w); });
    // A click outside the dialogue ends the run unconfirmed, so execute answers false.
    EXPECT_FALSE(p.execute(QRect(100, 100, 40, 20)));
}

TEST_F(ColourPick, NameListTypesPicksAndDeletes)
{
    dialogtest::Page page;
    dialogtest::Watchdog dog;
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("named.QVcolour"));
    ASSERT_TRUE(colourFile::save(file, {QStringLiteral("sea"), 0, 0, 255, 100}));
    ASSERT_TRUE(colourFile::save(file, {QStringLiteral("sky"), 128, 128, 255, 50}));
    // The name list is the top control while its run is open; a failed cast is reported here and
    // checked again by each caller.
    auto nameList = [] {
        auto* pd = dynamic_cast<TpopDialogue*>(dialogtest::topControl());
        EXPECT_NE(pd, nullptr);
        return pd;
    };

    TopenColourButton* save = TopenColourButton::createAsSave(&page.w, QStringLiteral("colours"));
    save->setFilename(file);
    dialogtest::soon([&] {
        TpopDialogue* pd = nameList();
        ASSERT_NE(pd, nullptr);
        TnewList* nl = pd->list();
        EXPECT_EQ(nl->List, (QStringList{QStringLiteral("sea"), QStringLiteral("sky")}));
        nl->edit->setText(QStringLiteral("dusk"));
        // Setting the text from code fires nothing, so changeRule is called to update the
        // dialogue's state as typing would.
        nl->changeRule(nl->edit);
        EXPECT_TRUE(pd->changed());
        pd->doConfirm(pd->but);
    });
    save->nameStep();
    EXPECT_EQ(save->colourName, QStringLiteral("dusk"));

    TopenColourButton load(&page.w, QStringLiteral("colours"));
    load.setFilename(file);
    dialogtest::soon([&] {
        TpopDialogue* pd = nameList();
        ASSERT_NE(pd, nullptr);
        TnewList* nl = pd->list();
        // A load button opens the list in choose mode: no edit, only existing names.
        EXPECT_FALSE(nl->edit->isVisible()) << "choose mode shows only the list";
        nl->ListBox->setCurrentRow(1);
        nl->changeRule(nl->ListBox);
        pd->doConfirm(pd->but);
    });
    load.nameStep();
    EXPECT_EQ(load.colourName, QStringLiteral("sky"));

    // Deleting an entry deletes its rows; dismissing the list delivers nothing.
    load.colourName.clear();
    dialogtest::soon([&] {
        TpopDialogue* pd = nameList();
        ASSERT_NE(pd, nullptr);
        TnewList* nl = pd->list();
        nl->ListBox->setCurrentRow(0);
        nl->changeRule(nl->ListBox);
        // Deleting removes the entry's rows from the file at once, before the list is closed.
        nl->deleteSelected();
        // Result 2 is the dismissed result, as for a click outside, so nothing is delivered.
        pd->close(2);
    });
    load.nameStep();
    EXPECT_TRUE(load.colourName.isEmpty());
    EXPECT_TRUE(load.filename().isEmpty());
    const auto left = colourFile::list(file);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, QStringLiteral("sky"));
}
