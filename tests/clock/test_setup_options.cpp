// The map, sky-view, year-clock and screen-saver option pages on the fixture clock state: each
// control writes its own key and no other, the map page follows at its next redraw, the
// dependent controls' enabling, the settings read at the start (with their out-of-range
// values), the screen-saver button on a settings file of the X screen saver daemon, and the
// pages' layout at the set-up's sizes.
#include "test_page_support.h"
#include "held_files.h"
#include "test_locations_host.h"

#include "i_Edit_check.h"
#include "i_Edit_fields.h"
#include "i_Edit_lists.h"
#include "i_Edit_slider.h"
#include "i_Font.h"
#include "i_Tabs.h"
#include "i_screensave.h"
#include "quorvelmain.h"
#include "recording_painter.h"
#include "s_Map.h"
#include "s_locations.h"
#include "s_setup.h"
#include "s_setup_options.h"
#include "savedenv.h"
#include "comma_locale.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QMap>
#include <QTest>
#include <memory>

using namespace clocktest;
using widgets::TcheckBox;
using widgets::Tslider;

namespace {

using Settings = QMap<QString, QString>;

// Every value row of table "ini".
Settings readSettings(TsunBase* s)
{
    // Builds a map from key to value over the rows of table "ini". When StartRead fails, the map
    // comes back empty, so a table that cannot be read looks like one with no settings.
    Settings r;
    TliteRead rows(s->userDB, QStringLiteral("ini"));
    if (rows.StartRead())
        while (rows.nextRow())
            r.insert(rows.getnamed(QStringLiteral("key"))->s(), rows.getnamed(QStringLiteral("value"))->s());
    return r;
}

// The keys whose values differ between two readings.
QStringList changedKeys(const Settings& before, const Settings& after)
{
    // A key counts when it is new or its value differs. For example, before {a:1, b:2} and after
    // {a:1, b:3, c:4} give b, c. Keys found only before are added after those, so a removed key
    // counts too.
    QStringList r;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            r << it.key();
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            r << it.key();
    return r;
}

// By default the click lands at (4, 4), just inside the widget's top-left corner.
void click(QWidget* w, QPoint at = QPoint(4, 4)) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at); }

// A click on a slider's bar at a fraction of its length.
void clickBar(Tslider* s, double fraction)
{
    // The x is the bar's right end scaled and truncated: barRight 200 with fraction 0.63 gives x =
    // 126. The y is the slider's middle.
    click(s, QPoint(int(s->barRight() * fraction), s->height() / 2));
}

// A click on row `row` of an option box.
void clickRow(widgets::ToptionBox* b, int row)
{
    // Rows start uiPx(4) down and the click aims at a row's middle. For example, with a row height
    // of 20, row 2 is hit at uiPx(4) + 50.
    click(b, QPoint(b->width() / 2, widgets::uiPx(4) + row * b->rowHeight() + b->rowHeight() / 2));
}

QByteArray readFile(const QString& f)
{
    QFile in(f);
    // A file that cannot be opened reads as an empty array.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void writeFile(const QString& f, const QByteArray& bytes)
{
    QFile out(f);
    // A failed open fails the test, but the assertion returns only from this helper; the caller
    // carries on.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

// What the map's paint box shows.
QImage painted(QWidget* box)
{
    QImage img(box->size(), QImage::Format_RGB32);
    // The odd fill colour marks pixels the box does not paint. With no render flags, neither the
    // window background nor child widgets are drawn, so the picture is the box's own painting.
    img.fill(QColor(1, 2, 3));
    box->render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    return img;
}

} // namespace

// Each test builds its pages on a fresh clock state through state(). host owns the set-up object
// and every page made by page(); map is owned apart from them.
class SetUpOptions : public DrawnClockTest {
protected:
    void TearDown() override
    {
        // host and map are freed before the base TearDown ends the clock state they were made on.
        host.reset();
        map.reset();
        DrawnClockTest::TearDown();
    }

    // The clock state with these settings written first, and the options page the pages belong to.
    TsunBase* state(const Settings& values = {})
    {
        // A fresh per-user folder: nothing stored by an earlier case.
        host.reset();
        // Everything made on the old state goes first, then the state itself, then the per-user
        // folder, so the new state starts on a new user database.
        map.reset();
        finalizeSunBase();
        QDir(userFolder()).removeRecursively();
        s = makeWithoutClouds();
        for (auto it = values.begin(); it != values.end(); ++it)
            s->ini->writeIni(it.key(), it.value());
        host = std::make_unique<QWidget>();
        host->resize(900, 600);
        // The set-up object is a child of host and is freed with it.
        setup = new TsetUp2(host.get());
        setup->setGeometry(0, 0, 900, 600);
        return s;
    }

    template <class Page>
    Page* page(QSize size = QSize(900, 560))
    {
        // The page is a child of setup, so it goes when host is reset. processEvents lets show and
        // layout be handled before a test clicks.
        auto* p = new Page(setup);
        p->setGeometry(QRect(QPoint(0, 0), size));
        p->show();
        host->show();
        QCoreApplication::processEvents();
        return p;
    }

    TsetUpMap* mapPage()
    {
        TsetUpMap* p = page<TsetUpMap>();
        p->setup = setup;
        return p;
    }

    // The main window's map page on the fixture at noon in June, handed to the map options.
    TsunMap* openMap(TsetUpMap* p)
    {
        // The clock is put at a fixed moment before the map is made, and the map's places are
        // cleared after it shows. After that, a later redraw can differ from the first only
        // through the options the test changes.
        s->setGmt(at(2024, 6, 13, 12, 0, 1));
        dateMan->fsec = 1;
        map = std::make_unique<TsunMap>(nullptr);
        map->resize(720, 600);
        map->show();
        QCoreApplication::processEvents();
        map->locations->clear();
        // The options page gets the map through fmap, then the map draws once as the starting
        // picture.
        p->fmap = map.get();
        map->Redraw();
        return map.get();
    }

    TsunBase* s = nullptr;
    std::unique_ptr<QWidget> host;
    TsetUp2* setup = nullptr;
    std::unique_ptr<TsunMap> map;
};

// ---------------------------------------------------------------- map

// An image address the cloud box needs; nothing is fetched in these tests.
const Settings withCloudAddress = {{"cloud url", "http://127.0.0.1:9/clouds/clouds_2048.jpg"}};

// Each box is clicked twice, so both answers are written: one click stores yes and the other no,
// whichever state the box starts in.
TEST_F(SetUpOptions, EachMapCheckBoxWritesItsOwnKeyAsYesOrNo)
{
    state(withCloudAddress);
    TsetUpMap* p = mapPage();
    struct Case {
        // Pointers to members let one loop run over every box of the single page built above.
        TcheckBox* TsetUpMap::*box;
        const char* key;
        bool TsunBase::*field;   // nullptr: read elsewhere from the settings or the places
    } cases[] = {
        {&TsetUpMap::centreBox, "centre on home", nullptr},
        {&TsetUpMap::withDateBox, "show location date", nullptr},
        {&TsetUpMap::centreLabelsBox, "centre align labels", nullptr},
        {&TsetUpMap::sunMoonBox, "show sun and moon", &TsunBase::showSunAndMoon},
        {&TsetUpMap::qiblahBox, "show qiblah", &TsunBase::showQiblah},
        {&TsetUpMap::latLongBox, "show grid lines", &TsunBase::showLatLong},
        {&TsetUpMap::justMapBox, "just map", &TsunBase::justMap},
        {&TsetUpMap::milesBox, "use miles", &TsunBase::useMiles},
        {&TsetUpMap::miniclockBox, "with mini clocks", nullptr},
        {&TsetUpMap::cloudBox, "show clouds", &TsunBase::wantclouds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TcheckBox* box = p->*c.box;
        for (int round = 0; round < 2; ++round) {
            const Settings before = readSettings(s);
            click(box);
            // Only the box's own key may change, and its value follows the box's new state. A box
            // with a clock-state field must also set that field the same way.
            EXPECT_EQ(changedKeys(before, readSettings(s)), QStringList{c.key});
            EXPECT_EQ(s->ini->readIni(c.key, "?"), box->checked() ? "yes" : "no");
            if (c.field)
                EXPECT_EQ(s->*c.field, box->checked());
        }
    }
}

TEST_F(SetUpOptions, MapSlidersWriteTheirRoundedPositions)
{
    state();
    TsetUpMap* p = mapPage();
    struct Case {
        Tslider* TsetUpMap::*slider;
        const char* key;
        int TsunBase::*field;
        double at;
    } cases[] = {
        {&TsetUpMap::llIntensityBox, "grid line intensity", &TsunBase::LLintensity, 0.63},
        {&TsetUpMap::tzIntensityBox, "time zone intensity", &TsunBase::TZopacity, 0.31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Tslider* slider = p->*c.slider;
        // Both sliders run from 0 to 100 in percent.
        EXPECT_EQ(slider->units, "%");
        EXPECT_EQ(slider->max, 100);
        const Settings before = readSettings(s);
        clickBar(slider, c.at);
        EXPECT_EQ(changedKeys(before, readSettings(s)), QStringList{c.key});
        // The setting and the clock state both hold roundEven of the position. The position must
        // lie within 3 of 100 times the fraction: 0.63 allows 60 to 66.
        EXPECT_EQ(s->ini->readIniI(c.key, -1), roundEven(slider->position()));
        EXPECT_EQ(s->*c.field, roundEven(slider->position()));
        EXPECT_NEAR(slider->position(), 100 * c.at, 3);
    }
}

// On a file that takes no writes, each step of a drag is written, refused and logged, and the
// clock takes it; the refusal is said once for the drag.
TEST_F(SetUpOptions, ASliderDraggedOnAFileThatTakesNoWritesSaysItOnce)
{
    state();
    TsetUpMap* p = mapPage();
    auto* sky = page<TsetUpSky>();
    struct Case {
        Tslider* slider;
        const char* key;
        int TsunBase::*field;
    } cases[] = {
        {p->llIntensityBox, "grid line intensity", &TsunBase::LLintensity},
        {p->tzIntensityBox, "time zone intensity", &TsunBase::TZopacity},
        {sky->nightIntensityBox, "night sky intensity", &TsunBase::nightBackgroundIntensity},
    };
    s->userDB->RawExecSQL("PRAGMA query_only = 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The value stored before the drag must still be there after it.
        const QString stored = s->ini->readIni(c.key, "none");
        messages.clear();
        LogCapture log;
        const int bar = c.slider->barRight(), y = c.slider->height() / 2;
        // The press and the three moves make four steps, each logged as not saved. The release
        // lands where the last move did, so it adds no step.
        QTest::mousePress(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(bar / 5, y));
        for (int x : {bar / 3, bar / 2, bar * 2 / 3})
            QTest::mouseMove(c.slider, QPoint(x, y));
        QTest::mouseRelease(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(bar * 2 / 3, y));
        EXPECT_EQ(LogCapture::with({"Not saved", c.key}).size(), 4);
        // However many steps are refused, one message is shown for the drag, and it names the file
        // as read-only.
        ASSERT_EQ(messages.size(), 1) << messages.join("\n").toStdString();
        EXPECT_TRUE(messages[0].endsWith("user.db\": the file or its folder is read-only.")) << messages[0].toStdString();
        // The clock state follows the slider even though nothing was stored.
        EXPECT_EQ(s->*c.field, roundEven(c.slider->position()));
        EXPECT_EQ(s->ini->readIni(c.key, "none"), stored);
    }
}

// In a run started while another program holds the user's file, which it holds still: each step
// of a drag is refused at once, and the refusal is said once, as the drag is made; the clock
// takes each step, and nothing is written.
TEST_F(SetUpOptions, ASliderDraggedWhileTheFileHeldAtTheStartIsHeldStillSaysItOnceAsItIsDragged)
{
    // A first state creates user.db, and it is closed again, so the next state can start while
    // another program already holds the file.
    const QString user = userFolder() + "user.db";
    state();
    host.reset();
    finalizeSunBase();
    // The three values as stored before the held run, read through a read-only connection.
    const Settings stored = [&] {
        TliteDB db;
        EXPECT_TRUE(db.open(user, TliteOpen::readOnly));
        TliteIni ini(&db, "ini");
        Settings values;
        for (const char* key : {"grid line intensity", "time zone intensity", "night sky intensity"})
            values[key] = ini.readIni(key, "none");
        return values;
    }();
    {
        // The file stays held until the end of this block, across the start of the clock state and
        // every drag.
        HeldFiles held({user});
        s = makeWithoutClouds();
        host = std::make_unique<QWidget>();
        host->resize(900, 600);
        setup = new TsetUp2(host.get());
        setup->setGeometry(0, 0, 900, 600);
        TsetUpMap* p = mapPage();
        auto* sky = page<TsetUpSky>();
        struct Case {
            Tslider* slider;
            const char* key;
            int TsunBase::*field;
        } cases[] = {
            {p->llIntensityBox, "grid line intensity", &TsunBase::LLintensity},
            {p->tzIntensityBox, "time zone intensity", &TsunBase::TZopacity},
            {sky->nightIntensityBox, "night sky intensity", &TsunBase::nightBackgroundIntensity},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            messages.clear();
            LogCapture log;
            const int bar = c.slider->barRight(), y = c.slider->height() / 2;
            QTest::mousePress(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(bar / 5, y));
            for (int x : {bar / 3, bar / 2, bar * 2 / 3})
                QTest::mouseMove(c.slider, QPoint(x, y));
            QTest::mouseRelease(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(bar * 2 / 3, y));
            // Four steps give four refusals in the log. A single message gives the path and asks
            // the user to try again.
            EXPECT_EQ(LogCapture::with({"Not saved"}).size(), 4);
            EXPECT_EQ(messages.join("\n---\n").toStdString(),
                      ("Changes could not be saved to \"" + user + "\": another program is using it; try again.")
                          .toStdString());
            EXPECT_EQ(s->*c.field, roundEven(c.slider->position()));
        }
    }
    // The run is ended first; then each of the three keys must read as it did before, since no
    // step was written.
    host.reset();
    finalizeSunBase();
    TliteDB db;
    ASSERT_TRUE(db.open(user, TliteOpen::readOnly));
    TliteIni ini(&db, "ini");
    for (auto it = stored.begin(); it != stored.end(); ++it)
        EXPECT_EQ(ini.readIni(it.key(), "none"), it.value()) << it.key().toStdString();
}

// With nothing stored, centre and clouds are off, sun and moon and the grid on, grid intensity 22
// and zones 0. The second case shows that only lowercase yes and no count: "Yes" and "No" leave
// centre and sun and moon at their defaults, while "no" and "yes" turn the grid off and the clouds
// on.
TEST_F(SetUpOptions, MapPageReadsItsSettingsOnceWithTheirDefaults)
{
    struct Case {
        const char* why;
        Settings values;
        bool centre, sunMoon, grid, clouds;
        int grid_intensity, tz;
    } cases[] = {
        {"nothing stored: the defaults", {}, false, true, true, false, 22, 0},
        {"only yes turns on, only no turns off",
         {{"centre on home", "Yes"}, {"show sun and moon", "No"}, {"show grid lines", "no"}, {"show clouds", "yes"},
          {"grid line intensity", "70"}, {"time zone intensity", "35"}},
         false, true, false, true, 70, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        state(c.values);
        TsetUpMap* p = mapPage();
        EXPECT_EQ(p->centreBox->checked(), c.centre);
        EXPECT_EQ(p->sunMoonBox->checked(), c.sunMoon);
        EXPECT_EQ(s->showSunAndMoon, c.sunMoon);
        EXPECT_EQ(p->latLongBox->checked(), c.grid);
        // The grid slider's enabling follows the grid box.
        EXPECT_EQ(p->llIntensityBox->isEnabled(), c.grid);
        EXPECT_EQ(p->cloudBox->checked(), c.clouds);
        EXPECT_EQ(s->wantclouds, c.clouds);
        EXPECT_EQ(p->llIntensityBox->position(), c.grid_intensity);
        EXPECT_EQ(s->LLintensity, c.grid_intensity);
        EXPECT_EQ(p->tzIntensityBox->position(), c.tz);
        EXPECT_EQ(s->TZopacity, c.tz);
        EXPECT_EQ(p->rssEdit, nullptr) << "no ticker, no feed edits";
        // host is freed at the end of each case; state() ends the clock state at the start of the
        // next.
        host.reset();
    }
}

TEST_F(SetUpOptions, GridSliderIsDisabledWithTheLinesAndKeepsItsValue)
{
    state({{"grid line intensity", "40"}});
    TsetUpMap* p = mapPage();
    ASSERT_TRUE(p->llIntensityBox->isEnabled());
    click(p->latLongBox);
    EXPECT_FALSE(p->llIntensityBox->isEnabled());
    // Turning the lines off disables the slider but keeps its position at 40.
    EXPECT_EQ(p->llIntensityBox->position(), 40);
    clickBar(p->llIntensityBox, 0.9);   // a disabled slider takes no click
    EXPECT_EQ(s->ini->readIniI("grid line intensity", -1), 40);
    click(p->latLongBox);
    EXPECT_TRUE(p->llIntensityBox->isEnabled());
    EXPECT_EQ(p->llIntensityBox->position(), 40);
    // Turning the lines back on enables the slider again, and the clock state still holds 40.
    EXPECT_EQ(s->LLintensity, 40);
}

TEST_F(SetUpOptions, MapPageFollowsAtItsNextRedraw)
{
    state();
    TsetUpMap* p = mapPage();
    TsunMap* m = openMap(p);
    // The picture with the grid on, from the first redraw.
    const QImage withGrid = painted(m->PaintBox1);

    click(p->latLongBox);   // off
    m->Redraw();
    const QImage noGrid = painted(m->PaintBox1);
    EXPECT_NE(noGrid, withGrid) << "the grid lines are gone";
    click(p->latLongBox);   // on again
    m->Redraw();
    // Turned back on, the grid gives exactly the first picture again.
    EXPECT_EQ(painted(m->PaintBox1), withGrid);

    // Half the bar gives a zone opacity near 50, above 0, so the zones now tint the map.
    clickBar(p->tzIntensityBox, 0.5);
    ASSERT_GT(s->TZopacity, 0);
    m->Redraw();
    EXPECT_NE(painted(m->PaintBox1), withGrid) << "the zones are tinted";

    // The centre box acts on the map at once, without a redraw.
    EXPECT_FALSE(m->centreOnHome);
    click(p->centreBox);
    EXPECT_TRUE(m->centreOnHome);
}

TEST_F(SetUpOptions, JustMapAndCloudsAskForARestartOthersDoNot)
{
    state(withCloudAddress);
    TsetUpMap* p = mapPage();
    openMap(p);
    // Five boxes that each leave needsRestart off.
    for (TcheckBox* b : {p->centreBox, p->withDateBox, p->sunMoonBox, p->milesBox, p->miniclockBox})
        click(b);
    EXPECT_FALSE(setup->needsRestart);
    click(p->cloudBox);
    EXPECT_TRUE(s->wantclouds);
    EXPECT_TRUE(setup->needsRestart);
    // The flag is cleared by hand, so each following box must set it itself.
    setup->needsRestart = false;
    click(p->cloudBox);
    EXPECT_FALSE(s->wantclouds);
    EXPECT_TRUE(setup->needsRestart) << "off needs the restart as much as on";
    setup->needsRestart = false;
    click(p->justMapBox);
    EXPECT_TRUE(s->justMap);
    EXPECT_TRUE(setup->needsRestart);
}

// Without an image address "Show clouds" could do nothing: it is disabled, takes no click, and
// one line under it says where the address is set; with one, the credits stand there.
TEST_F(SetUpOptions, CloudBoxNeedsAnImageAddress)
{
    // An empty address writes no setting at all. One of spaces is stored but trims to empty. Only
    // the third counts as set.
    for (const char* address : {"", "   ", "https://example.org/clouds/clouds_2048.jpg"}) {
        SCOPED_TRACE(address);
        state(*address ? Settings{{"cloud url", address}} : Settings{});
        TsetUpMap* p = mapPage();
        const bool set = !QString(address).trimmed().isEmpty();
        EXPECT_EQ(p->cloudBox->enabled(), set);
        if (set) {
            // With an address, the note under the box is the credits.
            EXPECT_EQ(p->cloudNote(), TsetUpMap::cloudCredits());
            continue;
        }
        ASSERT_EQ(p->cloudNote(), QStringList{TsetUpMap::cloudAddressHint()});
        EXPECT_TRUE(p->cloudNote().first().contains("\"cloud url\""));
        const Settings before = readSettings(s);
        // The disabled box takes the click without changing its state, the settings or the clock.
        click(p->cloudBox);
        EXPECT_FALSE(p->cloudBox->checked());
        EXPECT_EQ(changedKeys(before, readSettings(s)), QStringList());
        EXPECT_FALSE(s->wantclouds);
    }
}

TEST_F(SetUpOptions, LabelBoxesActOnThePlaces)
{
    state();
    TsetUpMap* p = mapPage();
    Tlocations* places = s->locations();
    ASSERT_NE(places, nullptr);
    // These two boxes have no clock-state field; they act on the Tlocations the state hands out.
    click(p->withDateBox);
    click(p->centreLabelsBox);
    EXPECT_TRUE(places->showdate);
    EXPECT_TRUE(places->centreAligned);
    click(p->withDateBox);
    EXPECT_FALSE(places->showdate);
}

TEST_F(SetUpOptions, FeedEditsWriteTheAddressAtEveryKeyAndOnlyNumericIntervals)
{
    PointLocale points;   // the interval is typed with a decimal point
    state({{"with rss", "yes"}, {"rss reload interval", "3"}});
    TsetUpMap* p = mapPage();
    ASSERT_NE(p->rssEdit, nullptr);
    ASSERT_NE(p->rssTimeEdit, nullptr);
    // The feed address starts at the default, since nothing was stored under "rss url".
    EXPECT_EQ(p->rssEdit->text(), TsunBase::defaultRSSurl());
    EXPECT_EQ(s->RSSurl, TsunBase::defaultRSSurl());
    EXPECT_EQ(p->rssTimeEdit->text(), "3");

    // selectAll makes the first keystroke replace the whole address.
    p->rssEdit->setFocus();
    p->rssEdit->selectAll();
    QTest::keyClicks(p->rssEdit, "http:");
    EXPECT_EQ(s->ini->readIni("rss url", ""), "http:") << "a partial address is stored on the way";
    QTest::keyClicks(p->rssEdit, "//feed.example/x");
    EXPECT_EQ(s->ini->readIni("rss url", ""), "http://feed.example/x");
    EXPECT_EQ(s->RSSurl, "http://feed.example/x");

    // Each step empties the edit and types its text. A value is stored only while the whole text
    // is a number: "abc" keeps 12, and emptying the edit stores nothing.
    struct Step {
        const char* typed;
        const char* stored;
    } steps[] = {
        {"", "3"},         // emptied on the way to another number
        {"12", "12"},
        {"abc", "12"},
        {"2.5", "2.5"},
        {"x5", "2.5"},   // every keystroke is a change: "5 min" would store its "5" on the way
    };
    p->rssTimeEdit->setFocus();
    for (const Step& st : steps) {
        SCOPED_TRACE(st.typed);
        p->rssTimeEdit->selectAll();
        QTest::keyClick(p->rssTimeEdit, Qt::Key_Delete);
        QTest::keyClicks(p->rssTimeEdit, st.typed);
        EXPECT_EQ(s->ini->readIni("rss reload interval", ""), st.stored);
    }
}

// ---------------------------------------------------------------- sky and year clock

TEST_F(SetUpOptions, SkyComboOffersTheTenOrientationsAndWritesTheChosenId)
{
    state({{"sky orientation", "135"}, {"night sky intensity", "60"}});
    TsetUpSky* p = page<TsetUpSky>();
    widgets::TcomboBox* box = p->skyBox;
    // The two negative ids come first, then eight steps of 45 degrees, so 135 is row 5.
    const int ids[] = {-1, -2, 0, 45, 90, 135, 180, 225, 270, 315};
    ASSERT_EQ(box->count(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(box->getID(i), ids[i]);
        EXPECT_EQ(box->itemText(i), TsunBase::SkyOptionName(ids[i]));
    }
    EXPECT_EQ(box->selId(), 135);
    EXPECT_EQ(s->skyOption, 135);
    EXPECT_EQ(p->nightIntensityBox->position(), 60);
    EXPECT_EQ(s->nightBackgroundIntensity, 60);

    box->setFocus();
    const Settings before = readSettings(s);
    // Down moves from row 5 to row 6, id 180, and writes only "sky orientation".
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(changedKeys(before, readSettings(s)), QStringList{"sky orientation"});
    EXPECT_EQ(s->ini->readIniI("sky orientation", 0), 180);
    EXPECT_EQ(s->skyOption, 180);

    // A quarter of the bar; the stored value and the clock state's intensity are roundEven of the
    // position.
    clickBar(p->nightIntensityBox, 0.25);
    EXPECT_EQ(s->ini->readIniI("night sky intensity", -1), roundEven(p->nightIntensityBox->position()));
    EXPECT_EQ(s->nightBackgroundIntensity, roundEven(p->nightIntensityBox->position()));
}

// An orientation not offered shows as the sun; the clock state and the settings keep it while
// the pages are only made (the sky page faces it) and fall back to the sun when set-up is entered.
TEST_F(SetUpOptions, SkyOrientationNotOfferedFallsBackToTheSun)
{
    // 30 is not a step of 45, -3 is neither negative id, and 360 is past 315, so each one shows as
    // row 0.
    for (const char* stored : {"30", "-3", "360"}) {
        SCOPED_TRACE(stored);
        state({{"sky orientation", stored}});
        TsetUpSky* p = page<TsetUpSky>();
        EXPECT_EQ(p->skyBox->currentIndex(), 0);
        EXPECT_EQ(p->skyBox->text(), TsunBase::SkyOptionName(-1));
        // Until set-up is entered, the state and the settings keep the stored number unchanged.
        EXPECT_EQ(s->skyOption, QString(stored).toInt());
        EXPECT_EQ(s->ini->readIni("sky orientation", ""), stored);
        // Once the page is known to the set-up, reenter replaces the value not offered with -1 in
        // both places.
        setup->skyP = p;
        setup->reenter();
        EXPECT_EQ(s->skyOption, -1);
        EXPECT_EQ(s->ini->readIniI("sky orientation", 0), -1);
        // showOption takes only an offered id: 30 is refused and 270 is selected.
        EXPECT_FALSE(p->showOption(30));
        EXPECT_TRUE(p->showOption(270));
        EXPECT_EQ(p->skyBox->selId(), 270);
        host.reset();
    }
}

TEST_F(SetUpOptions, YearClockBoxFollowsTheStateAndWritesYesOrNo)
{
    state({{"locations on year clock", "no"}});
    TsetUpClock* p = page<TsetUpClock>();
    EXPECT_FALSE(p->yearLocBox->checked());
    EXPECT_FALSE(s->locationsOnClock);
    const Settings before = readSettings(s);
    click(p->yearLocBox);
    EXPECT_EQ(changedKeys(before, readSettings(s)), QStringList{"locations on year clock"});
    EXPECT_EQ(s->ini->readIni("locations on year clock", ""), "yes");
    EXPECT_TRUE(s->locationsOnClock);
    // The state is changed behind the box; showLocationsOnClock reads it back into the box.
    s->locationsOnClock = false;
    p->showLocationsOnClock();
    EXPECT_FALSE(p->yearLocBox->checked());
}

// ---------------------------------------------------------------- screen saver

TEST_F(SetUpOptions, SaverOptionThreeMeansRotationWithItsIntervalBox)
{
    state({{"saver option", "3"}, {"rotate interval", "4"}});
    TsetUpSaver* p = page<TsetUpSaver>();
    // Row 3, the last of the list, is rotation. An interval of 4 minutes is row 3 of ten rows, one
    // minute per row.
    EXPECT_EQ(p->optBox->itemIndex(), 3);
    EXPECT_EQ(p->optBox->list().constLast(), "Rotate displays");
    EXPECT_TRUE(p->intervalBox->isEnabled());
    EXPECT_TRUE(s->rotateDisplay);
    EXPECT_EQ(p->intervalBox->count(), 10);
    EXPECT_EQ(p->intervalBox->itemText(0), "1 minute");
    EXPECT_EQ(p->intervalBox->itemText(9), "10 minutes");
    EXPECT_EQ(p->intervalBox->currentIndex(), 3);

    struct Choice {
        int row;
        int choice;
        bool rotating;
    } choices[] = {{3, 0, true}, {1, 1, false}, {2, 2, false}, {0, 0, false}, {3, 0, true}};
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.row);
        const Settings before = readSettings(s);
        // saverChoice is set to 7 before each click, so each click must set it itself.
        s->saverChoice = 7;
        clickRow(p->optBox, c.row);
        EXPECT_EQ(s->ini->readIniI("saver option", -1), c.row);
        EXPECT_EQ(s->saverChoice, c.choice);
        EXPECT_EQ(s->rotateDisplay, c.rotating);
        EXPECT_EQ(p->intervalBox->isEnabled(), c.rotating);
        // At most "saver option" changes; clicking the row already chosen may change nothing.
        EXPECT_TRUE(changedKeys(before, readSettings(s)).size() <= 1);
    }

    p->intervalBox->setFocus();
    // Down from row 3 chooses row 4, stored as 5 minutes.
    QTest::keyClick(p->intervalBox, Qt::Key_Down);
    EXPECT_EQ(s->ini->readIniI("rotate interval", -1), 5);
    EXPECT_EQ(s->rotateInterval, 5);
}

TEST_F(SetUpOptions, SaverStartValuesOutOfRange)
{
    // No case here chooses rotation, so the interval box is disabled in each. An interval of 12 is
    // past the ten rows, so no row is selected but 12 is kept. An interval of 0 is raised to 1,
    // row 0.
    struct Case {
        const char* why;
        Settings values;
        int option, intervalIndex, interval;
        bool quitOnMove;
    } cases[] = {
        {"defaults", {}, 0, 0, 1, false},
        {"an interval beyond the list selects none but is kept", {{"rotate interval", "12"}, {"saver option", "1"}}, 1, -1, 12, false},
        {"a rotation needs a minute", {{"rotate interval", "0"}, {"quit on move", "yes"}}, 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        state(c.values);
        TsetUpSaver* p = page<TsetUpSaver>();
        EXPECT_EQ(p->optBox->itemIndex(), c.option);
        EXPECT_FALSE(p->intervalBox->isEnabled());
        EXPECT_EQ(p->intervalBox->currentIndex(), c.intervalIndex);
        EXPECT_EQ(s->rotateInterval, c.interval);
        EXPECT_EQ(p->moveBox->checked(), c.quitOnMove);
        EXPECT_EQ(s->quitOnMove, c.quitOnMove);
        host.reset();
    }
}

TEST_F(SetUpOptions, ClearOnMoveWritesItsKey)
{
    state();
    TsetUpSaver* p = page<TsetUpSaver>();
    const Settings before = readSettings(s);
    click(p->moveBox);
    // Only "quit on move" changes, and it changes to yes.
    EXPECT_EQ(changedKeys(before, readSettings(s)), QStringList{"quit on move"});
    EXPECT_EQ(s->ini->readIni("quit on move", ""), "yes");
    EXPECT_TRUE(s->quitOnMove);
}

TEST_F(SetUpOptions, SaverButtonListsTheClockWithTheDaemonOnceThenHides)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    SavedEnv env;
    // HOME points at a temporary folder, so the settings file is looked for there.
    env.set("HOME", QFile::encodeName(home.path()));
    const QString file = home.path() + "/.xscreensaver";
    // A settings file whose programs list ends at the superquadrics line, with no backslash after
    // its \n.
    const QByteArray original = "timeout:\t0:10:00\n"
                                "programs:\t\t\\\n"
                                "\t\tmaze -root\t\\n\\\n"
                                "- GL:\tsuperquadrics -root\t\\n\n"
                                "\n"
                                "lock:\t\tFalse\n";

    state();
    // Without the settings file, the button is not shown.
    EXPECT_FALSE(page<TsetUpSaver>()->saverBut->isVisibleTo(setup)) << "no settings file: no button";

    writeFile(file, original);
    TsetUpSaver* p = page<TsetUpSaver>();
    // Outside the desktop program, the entry is the running program itself.
    EXPECT_EQ(p->saverFilename, QCoreApplication::applicationFilePath());
    ASSERT_TRUE(p->saverBut->isVisibleTo(setup));
    EXPECT_EQ(p->saverBut->caption(), "Set as screen saver");
    click(p->saverBut, QPoint(8, 8));
    EXPECT_FALSE(p->saverBut->isVisibleTo(setup));
    const QByteArray written = readFile(file);
    const QByteArray entry = "\t\t\t\t" + QFile::encodeName(p->saverFilename) + " -root\t\\n";
    // The click puts a continuation backslash after the former last program and adds the clock as
    // a new last line with -root. Every other line stays as it was.
    EXPECT_EQ(written, QByteArray(original).replace("superquadrics -root\t\\n\n",
                                                    "superquadrics -root\t\\n\\\n" + entry + "\n"));
    EXPECT_EQ(currentScreenSaver(), p->saverFilename) << "kept in the per-user store too";

    // A page made afterwards finds the clock already listed, hides its button and leaves the file
    // unchanged.
    EXPECT_FALSE(page<TsetUpSaver>()->saverBut->isVisibleTo(setup)) << "already listed";
    EXPECT_EQ(readFile(file), written);
    // The per-user store is cleared before the desktop-program case.
    setScreenSaver(QString());

    // The desktop program's set-up offers the clock beside it, not itself.
    setupInDesktopProgram = true;
    TsetUpSaver* inDesktop = page<TsetUpSaver>();
    setupInDesktopProgram = false;
    // Here the entry is quorvel in the running program's folder. It is not yet listed, so the
    // button shows.
    EXPECT_EQ(inDesktop->saverFilename, QCoreApplication::applicationDirPath() + "/quorvel");
    EXPECT_TRUE(inDesktop->saverBut->isVisibleTo(setup));
}

// ---------------------------------------------------------------- layout

// At the set-up's sizes in 1920 x 1080 and 1280 x 800 windows, every control lies inside its
// page and none covers another. TOLVERN_SETUP_SHOTS=<folder> keeps the pictures.
TEST_F(SetUpOptions, PagesFitWithoutOverlapsAtTheSetUpSizes)
{
    state({{"with rss", "yes"}});
    // Two rows of tabs are taken off the window's height, leaving the pages the room the set-up
    // gives them.
    const int tabRows = 2 * setup->tabs()->tabHeight;
    const QString shots = qEnvironmentVariable("TOLVERN_SETUP_SHOTS");
    for (QSize window : {QSize(1920, 1080), QSize(1280, 800)}) {
        const QSize size(window.width(), window.height() - tabRows);
        host->resize(window);
        // The second round makes its pages on a window that already shows.
        TsetUpMap* mapP = page<TsetUpMap>(size);
        TsetUpSky* skyP = page<TsetUpSky>(size);
        TsetUpSaver* saveP = page<TsetUpSaver>(size);
        const std::pair<const char*, QWidget*> pages[] = {
            {"map", mapP}, {"sky", skyP}, {"clock", page<TsetUpClock>(size)}, {"saver", saveP}};
        // With "with rss" stored, the feed edits exist; these controls must each show on their
        // parent.
        for (QWidget* c : std::initializer_list<QWidget*>{mapP->rssEdit, mapP->rssTimeEdit, skyP->skyBox,
                                                          saveP->intervalBox, saveP->optBox, saveP->moveBox})
            EXPECT_TRUE(c->isVisibleTo(c->parentWidget())) << c->metaObject()->className();
        for (auto [name, w] : pages) {
            SCOPED_TRACE(name);
            // Every page of a round lies at the same place in setup; raise puts this one on top
            // for its picture.
            w->raise();
            QList<QWidget*> controls;
            // Only direct children that show on the page and are not windows count as controls.
            for (QObject* o : w->children())
                if (auto* c = qobject_cast<QWidget*>(o); c && c->isVisibleTo(w) && !c->isWindow())
                    controls << c;
            // Every control must lie wholly inside the page, and each pair is checked once because
            // j starts past i.
            for (int i = 0; i < controls.size(); ++i) {
                const QRect r = controls[i]->geometry();
                EXPECT_TRUE(w->rect().contains(r)) << controls[i]->metaObject()->className();
                for (int j = i + 1; j < controls.size(); ++j)
                    EXPECT_FALSE(r.intersects(controls[j]->geometry()))
                        << controls[i]->metaObject()->className() << " and " << controls[j]->metaObject()->className();
            }
            if (!shots.isEmpty())
                w->grab().save(QStringLiteral("%1/sopt-%2-%3.png").arg(shots, name).arg(window.width()));
        }
    }
}

// The map options with the news ticker on, at the screens users have, in English and in a
// language of longer words: no two captions run into each other (each as wide as its text is
// drawn: the check boxes' in the box, the page's own beside or above their controls), and no
// caption of the page runs under a control.
TEST_F(SetUpOptions, MapCaptionsStandApartAtEachScreenAndInALanguageOfLongWords)
{
    const QHash<QString, QString> german = {
        {"Centre map on home location", "Karte auf den Heimatstandort zentrieren"},
        {"Show date for each location", "Datum f\u00fcr jeden Standort anzeigen"},
        {"Centre align the labels of locations", "Beschriftungen der Standorte zentriert ausrichten"},
        {"Show sun and moon on map", "Sonne und Mond auf der Weltkarte anzeigen"},
        {"Show Qiblah on the globe", "Qibla auf dem Globus anzeigen"},
        {"Show Latitude and Longitude lines", "Breitengrad- und L\u00e4ngengradlinien anzeigen"},
        {"Lat/long lines intensity", "Deutlichkeit der Breitengrad- und L\u00e4ngengradlinien"},
        {"Just map on map page", "Nur die Weltkarte auf der Kartenseite"},
        {"Use miles for distances", "Entfernungsangaben in Meilen"},
        {"Show mini-clocks at bottom of map", "Miniaturuhren am unteren Kartenrand anzeigen"},
        {"Time Zone intensity", "Deutlichkeit der Zeitzonengrenzen"},
        {"Show clouds (subject to availability)", "Wolkenbild anzeigen (soweit verf\u00fcgbar)"},
        {"RSS address", "Adresse des RSS-Nachrichtenabonnements"},
        {"RSS reload interval", "Aktualisierungsintervall des Nachrichtenbandes"},
        {"minutes", "Minuten"},
    };
    // the clock state's translations and the magnification as they were, whatever the end
    struct Restore {
        // Restore saves the hook and the magnification when it is declared. Its destructor puts
        // them back however the test ends, including a failed ASSERT.
        TNotifyEvent translations;
        double magnification = os->fontMagnification();
        ~Restore()
        {
            os->onLingua = translations;
            os->setFontMagnification(magnification);
        }
    } restore;
    for (bool translated : {false, true}) {
        for (QSize screen : {QSize(1024, 768), QSize(1920, 1080), QSize(3840, 2160)}) {
            SCOPED_TRACE(testing::Message() << screen.width() << " x " << screen.height() << (translated ? " translated" : ""));
            // Each screen gets the magnification the program would give a screen of that height.
            os->setFontMagnification(mainMagnification(screen.height()));   // as the program sets it
            state({{"with rss", "yes"}});
            // The present hook is kept in restore before the German one replaces it.
            restore.translations = os->onLingua;
            if (translated)
                os->onLingua = [&](QObject*) { os->linguaTerm = german.value(os->linguaTerm, os->linguaTerm); };
            host->resize(screen);
            // The page gets the screen less two rows of tabs.
            TsetUpMap* p = page<TsetUpMap>(QSize(screen.width(), screen.height() - 2 * setup->tabs()->tabHeight));
            ASSERT_NE(p->rssTimeEdit, nullptr);

            // the check boxes' captions where the box draws them, then the page's own as drawn
            std::vector<std::pair<QString, QRect>> captions;
            // A check box draws its caption uiPx(14) to the right of its left edge. The caption is
            // as wide as fontMan measures the text and as tall as the box.
            for (TcheckBox* b : {p->centreBox, p->withDateBox, p->centreLabelsBox, p->sunMoonBox, p->qiblahBox,
                                 p->latLongBox, p->justMapBox, p->milesBox, p->miniclockBox, p->cloudBox})
                captions.push_back({b->caption(), QRect(b->x() + widgets::uiPx(14), b->y(),
                                                        fontMan->TextWidth(widgets::uiFontname(), widgets::uiFontsize(), b->caption()),
                                                        b->height())});
            const size_t boxes = captions.size();
            RecordingDevice drawn(p->width(), p->height());
            // With only DrawWindowBackground, the child controls are not drawn, so the recorded
            // text calls are the page's own captions.
            p->render(&drawn, QPoint(), QRegion(), QWidget::DrawWindowBackground);
            // (the ink's height of the page's font: a line's leading may reach into the row above)
            const QFontMetricsF fm(makeFont(os->fontname(), os->fontsize()));
            for (const RecordedCall& c : drawn.callsOf(RecordedCall::Text)) {
                // Each caption's box starts at the baseline plus the ink's top and is as tall as
                // the ink, so a line's leading does not count. toAlignedRect rounds outward, and
                // the right edge is then pulled in by one pixel.
                const QRectF ink = fm.tightBoundingRect(c.text);
                const double baseline = c.points.first().y();
                captions.push_back({c.text, QRectF(c.rect.left(), baseline + ink.top(), c.rect.width(), ink.height())
                                                .toAlignedRect()
                                                .adjusted(0, 0, -1, 0)});
            }
            // Besides the ten box captions, at least five of the page's own must be drawn.
            ASSERT_GE(captions.size(), boxes + 5) << "the sliders', the feed's and the cloud's captions";
            // Every caption must lie in the page and is checked once against each later one.
            for (size_t i = 0; i < captions.size(); ++i) {
                const auto& [text, r] = captions[i];
                EXPECT_TRUE(p->rect().contains(r)) << text.toStdString();
                for (size_t j = i + 1; j < captions.size(); ++j)
                    EXPECT_FALSE(r.intersects(captions[j].second))
                        << text.toStdString() << " and " << captions[j].first.toStdString() << " at " << r.x() << ","
                        << r.y() << " " << r.width() << " x " << r.height() << " and " << captions[j].second.x() << ","
                        << captions[j].second.y() << " " << captions[j].second.width() << " x "
                        << captions[j].second.height();
                // Box captions are drawn inside their own boxes, so only the page's own captions
                // are also checked against every visible direct child.
                if (i < boxes) continue;
                for (const QWidget* c : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (c->isVisibleTo(p))
                        EXPECT_FALSE(r.intersects(c->geometry())) << text.toStdString() << " under a control at "
                                                                  << c->x() << "," << c->y();
            }
            const QString shots = qEnvironmentVariable("TOLVERN_SETUP_SHOTS");
            if (!shots.isEmpty())
                p->grab().save(QStringLiteral("%1/mapopt-%2%3.png").arg(shots).arg(screen.width()).arg(translated ? "-de" : ""));
        }
    }
}

// A box changed while another program holds the settings past the wait: the lock is waited for
// once, the refusal is said once in plain words, and the box and the clock state show the stored
// value again.
TEST_F(SetUpOptions, ABoxTheSettingsRefuseUnderAnotherProgramsLockShowsTheStoredValue)
{
    // The cloud address keeps the cloud box enabled, so its click reaches the settings.
    state(withCloudAddress);
    TsetUpMap* p = mapPage();
    auto* year = page<TsetUpClock>();
    auto* saver = page<TsetUpSaver>();
    struct Case {
        TcheckBox* box;
        const char* key;
        bool TsunBase::*field;   // nullptr: read elsewhere
    } cases[] = {
        {p->centreBox, "centre on home", nullptr},
        {p->withDateBox, "show location date", nullptr},
        {p->centreLabelsBox, "centre align labels", nullptr},
        {p->sunMoonBox, "show sun and moon", &TsunBase::showSunAndMoon},
        {p->qiblahBox, "show qiblah", &TsunBase::showQiblah},
        {p->latLongBox, "show grid lines", &TsunBase::showLatLong},
        {p->justMapBox, "just map", &TsunBase::justMap},
        {p->milesBox, "use miles", &TsunBase::useMiles},
        {p->miniclockBox, "with mini clocks", nullptr},
        {p->cloudBox, "show clouds", &TsunBase::wantclouds},
        {year->yearLocBox, "locations on year clock", &TsunBase::locationsOnClock},
        {saver->moveBox, "quit on move", &TsunBase::quitOnMove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The box's state and the settings before the click, for comparing after the refusal.
        const bool shown = c.box->checked();
        const Settings before = readSettings(s);
        messages.clear();
        {
            HeldByAnotherProgram held(s->userDB);
            click(c.box);
            // The click waits for the held lock exactly once.
            EXPECT_EQ(held.waits, 1);
        }
        // After the hold ends, one message is shown: the refusal text for this database.
        EXPECT_EQ(messages.join("\n---\n").toStdString(), HeldByAnotherProgram::refusal(s->userDB).toStdString());
        // The box, and its clock-state field where there is one, show the stored value again, and
        // no key changed.
        EXPECT_EQ(c.box->checked(), shown);
        if (c.field)
            EXPECT_EQ(s->*c.field, shown);
        EXPECT_EQ(changedKeys(before, readSettings(s)), QStringList{});
    }
    // Neither the clouds box nor the just-map box, both refused, asks for a restart.
    EXPECT_FALSE(setup->needsRestart);
}
