// The general options page on the small fixture: each control writes its own setting and acts on
// the clock state, the monitor box with one monitor, the map font percentage below the slider's
// range, 24-hour times reaching the map page's time strip, the fixed time through the picker,
// the names and contents of the start-up entry, the desktop boxes by the program file, the font
// change reaching every strip, and the page laid out at the set-up sizes.
#include "shots.h"
#include "test_page_support.h"
#include "held_files.h"
#include "test_locations_host.h"
#include "i_Edit_check.h"
#include "i_Edit_date.h"
#include "i_Edit_fields.h"
#include "i_Edit_fontpick.h"
#include "i_Edit_lists.h"
#include "i_Edit_slider.h"
#include "i_Font.h"
#include "i_Tabs.h"
#include "s_Map.h"
#include "s_Map_clock.h"
#include "s_setup.h"
#include "s_setup_general.h"
#include "s_setup_loc.h"
#include "savedenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace clocktest;
using widgets::TcheckBox;

namespace {

// The settings table as it stands.
QMap<QString, QString> settingsTable()
{
    QMap<QString, QString> all;
    TliteRead r(sunBase->userDB, QStringLiteral("ini"));
    if (r.StartRead()) {
        while (r.nextRow())
            all.insert(r.getnamed(QStringLiteral("key"))->s(), r.getnamed(QStringLiteral("value"))->s());
        r.finishRead();
    }
    return all;
}

// What changed between two states of the table: key -> new value.
QMap<QString, QString> changes(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    QMap<QString, QString> d;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            d.insert(it.key(), it.value());
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            d.insert(it.key(), QStringLiteral("<gone>"));
    return d;
}

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// The slider's "one step up" arrow.
void stepUp(widgets::Tslider* s)
{
    QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() - 3, 1));
}

// A desktop entry's string value with its escapes undone (freedesktop.org desktop entry
// format 1.5, "Possible value types").
QString stringValue(const QString& value)
{
    QString r;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value[++i];
            r += n == QLatin1Char('s') ? QChar(' ') : n == QLatin1Char('n') ? QChar('\n')
               : n == QLatin1Char('t') ? QChar('\t') : n == QLatin1Char('r') ? QChar('\r') : n;
        } else {
            r += value[i];
        }
    }
    return r;
}

// Decodes a desktop entry's Exec value as its readers do: string escapes first, then the
// quoting of arguments (freedesktop.org desktop entry format 1.5, "The Exec key").
QStringList execArguments(const QString& value)
{
    const QString line = stringValue(value);
    QStringList args;
    QString cur;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('%') && i + 1 < line.size() && line[i + 1] == QLatin1Char('%')) {
            cur += c;
            ++i;
            any = true;
        } else if (quoted && c == QLatin1Char('\\') && i + 1 < line.size()) {
            cur += line[++i];
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (!quoted && c == QLatin1Char(' ')) {
            if (any)
                args << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any)
        args << cur;
    return args;
}

// The "key=value" lines of a desktop entry.
QMap<QString, QString> entryValues(const QString& file)
{
    QMap<QString, QString> v;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return v;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            v.insert(line.left(eq), line.mid(eq + 1));
    }
    return v;
}

class GeneralPage : public DrawnClockTest {
protected:
    void SetUp() override
    {
        DrawnClockTest::SetUp();
        env.set("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        // No desktop program runs for this test: its socket would be looked for here.
        env.set("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        savedFont = os->fontname();
        setupInDesktopProgram = false;
    }
    void TearDown() override
    {
        page.reset();
        options.reset();
        outer.reset();
        map.reset();
        os->setFontname(savedFont);
        setupInDesktopProgram = false;
        productName.clear();
        env.restore();
        DrawnClockTest::TearDown();
    }

    // The page on a fresh clock state, inside an options page of its own, shown at set-up size.
    TsetUpGeneral* open(const std::vector<std::pair<QString, QString>>& settings = {})
    {
        TsunBase* s = makeWithoutClouds();
        for (const auto& [key, value] : settings)
            s->ini->writeIni(key, value);
        options = std::make_unique<TsetUp2>(nullptr);
        page = std::make_unique<TsetUpGeneral>(nullptr);
        page->setup = options.get();
        page->resize(900, 500);
        page->show();
        QCoreApplication::processEvents();
        return page.get();
    }
    // The map page shown beside the set-up, drawn once; its time strip.
    TtimeStrip* showMap()
    {
        map = std::make_unique<TsunMap>(nullptr);
        map->resize(1000, 800);
        map->show();
        QCoreApplication::processEvents();
        map->Redraw();
        return map->bottomStrip->timeStrip();
    }
    void makeProgramFile()
    {
        QFile f(install + "vantrel");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }

    QTemporaryDir config, runtime;
    SavedEnv env;
    QString savedFont;
    std::unique_ptr<TsetUp2> options;
    std::unique_ptr<TsetUpGeneral> page;
    std::unique_ptr<TsetUpTabs> outer;
    std::unique_ptr<TsunMap> map;
};

} // namespace

TEST_F(GeneralPage, ReadsItsSettingsOnce)
{
    TsetUpGeneral* p = open({{"use 24 hour format", "yes"}, {"map font percent", "130"}, {"font", "DejaVu Serif"}});
    EXPECT_TRUE(sunBase->use24);
    EXPECT_TRUE(p->Use24box->checked());
    EXPECT_EQ(sunBase->mapFontPercent, 130);
    EXPECT_EQ(p->fontSizeBox->position(), 130);
    EXPECT_EQ(os->fontname(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(p->fontList->fontname(), QStringLiteral("DejaVu Serif"));
    EXPECT_FALSE(p->wallBox->checked());
    EXPECT_FALSE(p->fixedBox->checked());
    EXPECT_TRUE(p->dateBut->isHidden());
}

TEST_F(GeneralPage, EachControlWritesOnlyTheKeyItNames)
{
    struct Case {
        const char* name;
        std::function<void(TsetUpGeneral*)> act;
        QMap<QString, QString> written;
        std::function<bool()> state;   // the clock state took the change
    };
    const QString otherFont = QStringLiteral("DejaVu Serif");
    const Case cases[] = {
        {"24 hours on", [](TsetUpGeneral* p) { click(p->Use24box); }, {{"use 24 hour format", "yes"}},
         [] { return sunBase->use24; }},
        {"wall display on", [](TsetUpGeneral* p) { click(p->wallBox); }, {{"wall display", "yes"}},
         [] { return sunBase->isWall(); }},
        {"map font one step up", [](TsetUpGeneral* p) { stepUp(p->fontSizeBox); }, {{"map font percent", "101"}},
         [] { return sunBase->mapFontPercent == 101; }},
        {"font picked",
         [otherFont](TsetUpGeneral* p) {
             const int row = p->fontList->findText(otherFont);
             ASSERT_GT(row, 0);
             p->fontList->setCurrentIndex(row - 1);
             QTest::keyClick(p->fontList, Qt::Key_Down);
         },
         {{"font", otherFont}}, [otherFont] { return os->fontname() == otherFont; }},
        {"fixed time on", [](TsetUpGeneral* p) { click(p->fixedBox); }, {{"use fixed time", "yes"}},
         [] { return sunBase->useFixedTime; }},
        {"start-up box", [](TsetUpGeneral* p) { click(p->startUpBox); }, {}, [] { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TsetUpGeneral* p = open({{"font", "DejaVu Sans"}});
        p->openPicker = [](widgets::TpickDate&, QWidget*) { return false; };
        const auto before = settingsTable();
        c.act(p);
        EXPECT_EQ(changes(before, settingsTable()), c.written);
        EXPECT_TRUE(c.state());
    }
    // Off again writes "no".
    TsetUpGeneral* p = open({{"use 24 hour format", "no"}});
    click(p->Use24box);
    click(p->Use24box);
    EXPECT_EQ(sunBase->ini->readIni("use 24 hour format", ""), "no");
    EXPECT_FALSE(sunBase->use24);
}

TEST_F(GeneralPage, WallDisplayAsksForARestart)
{
    TsetUpGeneral* p = open();
    click(p->Use24box);
    EXPECT_FALSE(options->needsRestart) << "24-hour times need none";
    click(p->wallBox);
    EXPECT_TRUE(options->needsRestart);
    click(p->wallBox);
    EXPECT_TRUE(options->needsRestart) << "never cleared: the program restarts";
    EXPECT_EQ(sunBase->ini->readIni("wall display", ""), "no");
}

TEST_F(GeneralPage, OneMonitorDisablesTheBoxAndTheSettingIsLeftAlone)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    TsetUpGeneral* p = open({{"monitor used", "2"}});
    EXPECT_EQ(sunBase->MonitorUsed, 0) << "not read with one monitor";
    EXPECT_FALSE(p->monitorBox->enabled());
    EXPECT_EQ(p->monitorBox->count(), 1);
    EXPECT_EQ(p->monitorBox->text(), "1");
    const auto before = settingsTable();
    QTest::keyClick(p->monitorBox, Qt::Key_Down);
    EXPECT_EQ(changes(before, settingsTable()), (QMap<QString, QString>{}));

    // With three the box is live and writes the index of the item.
    p->setMonitorCount(3);
    EXPECT_TRUE(p->monitorBox->enabled());
    EXPECT_EQ(p->monitorBox->count(), 3);
    QTest::keyClick(p->monitorBox, Qt::Key_Down);
    EXPECT_EQ(p->monitorBox->text(), "2");
    EXPECT_EQ(sunBase->MonitorUsed, 1);
    EXPECT_EQ(changes(before, settingsTable()), (QMap<QString, QString>{{"monitor used", "1"}}));
}

// A hand-edited percentage outside the slider's range is held to it when read, by the clock
// state, this page and the places; what is stored stays until the slider is moved.
TEST_F(GeneralPage, MapFontPercentOutsideTheSliderIsHeldToItsRange)
{
    struct Case {
        const char* stored;
        int used;
        int stepped;   // after one step up
    };
    for (const Case& c : {Case{"80", 100, 101}, Case{"100000", 160, 160}, Case{"-5", 100, 101}, Case{"130", 130, 131}}) {
        SCOPED_TRACE(c.stored);
        TsetUpGeneral* p = open({{"map font percent", c.stored}});
        EXPECT_EQ(p->fontSizeBox->position(), c.used);
        EXPECT_EQ(sunBase->mapFontPercent, c.used);
        EXPECT_EQ(sunBase->ini->readIni("map font percent", ""), c.stored);
        {
            Tlocations places(sunBase);
            places.load(sunBase->userDB);
            EXPECT_EQ(sunBase->mapFontPercent, c.used) << "as the places read it";
        }
        page.reset();
        options.reset();
        EXPECT_EQ(make()->mapFontPercent, c.used) << "as the clock state reads it";
        p = open({});
        stepUp(p->fontSizeBox);
        EXPECT_EQ(sunBase->mapFontPercent, c.stepped);
        EXPECT_EQ(sunBase->ini->readIni("map font percent", ""), QString::number(c.stepped));
    }
}

// On a file that takes no writes, each step of the map font slider is written, refused and logged
// as before, and the clock takes it; the refusal is said once for each gesture (a drag, a key held
// down), each click on an arrow being one.
TEST_F(GeneralPage, AMapFontSizeRefusedIsSaidOnceForEachGesture)
{
    // a key as X sends it held down: its repeats come as more presses (and releases) marked so
    const auto keyHeld = [](QWidget* w, Qt::Key k, int repeats) {
        const auto send = [w, k](QEvent::Type type, bool repeat) {
            QKeyEvent e(type, k, Qt::NoModifier, QString(), repeat);
            QApplication::sendEvent(w, &e);
        };
        send(QEvent::KeyPress, false);
        for (int i = 0; i < repeats; ++i) {
            send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, true);
        }
        send(QEvent::KeyRelease, false);
    };
    struct Case {
        const char* what;
        std::function<void(widgets::Tslider*)> act;
        int steps, said;
    };
    const Case cases[] = {
        {"a drag", [](widgets::Tslider* s) {
             const int bar = s->barRight(), y = s->height() / 2;
             QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, QPoint(bar / 4, y));
             for (int x : {bar / 3, bar / 2, bar * 2 / 3})
                 QTest::mouseMove(s, QPoint(x, y));
             QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(bar * 2 / 3, y));
         }, 4, 1},
        {"Up held", [&](widgets::Tslider* s) {
             click(s->edit);
             keyHeld(s->edit, Qt::Key_Up, 5);
         }, 6, 1},
        {"Up held, let go and held again", [&](widgets::Tslider* s) {
             click(s->edit);
             keyHeld(s->edit, Qt::Key_Up, 2);
             keyHeld(s->edit, Qt::Key_Up, 2);
         }, 6, 2},
        {"the up arrow clicked twice", [](widgets::Tslider* s) {
             stepUp(s);
             stepUp(s);
         }, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TsetUpGeneral* p = open({{"map font percent", "100"}});
        QApplication::setActiveWindow(p);
        ASSERT_TRUE(QTest::qWaitForWindowActive(p));
        sunBase->userDB->RawExecSQL("PRAGMA query_only = 1");
        messages.clear();
        LogCapture log;
        c.act(p->fontSizeBox);
        EXPECT_EQ(LogCapture::with({"Not saved", "map font percent"}).size(), c.steps);
        EXPECT_EQ(messages.size(), c.said) << messages.join("\n").toStdString();
        for (const QString& m : messages)
            EXPECT_TRUE(m.endsWith("user.db\": the file or its folder is read-only.")) << m.toStdString();
        EXPECT_GT(p->fontSizeBox->position(), 100);
        EXPECT_EQ(sunBase->mapFontPercent, roundEven(p->fontSizeBox->position()));
        EXPECT_EQ(sunBase->ini->readIni("map font percent", ""), "100");
    }
}

// In a run started while another program holds the user's file, which it holds still, a drag of
// the map font slider is refused at once and said once, as it is made; the clock takes it.
TEST_F(GeneralPage, AMapFontSizeDraggedWhileTheFileHeldAtTheStartIsHeldStillIsSaidOnceAsItIsDragged)
{
    const QString user = userFolder() + "user.db";
    open({{"map font percent", "100"}});
    page.reset();
    options.reset();
    finalizeSunBase();
    {
        HeldFiles held({user});
        TsetUpGeneral* p = open();
        messages.clear();
        LogCapture log;
        widgets::Tslider* s = p->fontSizeBox;
        const int bar = s->barRight(), y = s->height() / 2;
        QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, QPoint(bar / 4, y));
        for (int x : {bar / 3, bar / 2, bar * 2 / 3})
            QTest::mouseMove(s, QPoint(x, y));
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(bar * 2 / 3, y));
        EXPECT_EQ(LogCapture::with({"Not saved"}).size(), 4);
        EXPECT_EQ(messages.join("\n---\n").toStdString(),
                  ("Changes could not be saved to \"" + user + "\": another program is using it; try again.").toStdString());
        EXPECT_GT(s->position(), 100);
        EXPECT_EQ(sunBase->mapFontPercent, roundEven(s->position()));
    }
    page.reset();
    options.reset();
    finalizeSunBase();
    TliteDB db;
    ASSERT_TRUE(db.open(user, TliteOpen::readOnly));
    EXPECT_EQ(TliteIni(&db, "ini").readIni("map font percent", "none"), "100");
}

TEST_F(GeneralPage, TwentyFourHourBoxReachesTheMapPagesTimeStrip)
{
    TsetUpGeneral* p = open();
    sunBase->setGmt(at(2024, 6, 13, 14, 5, 1));   // 15:05 in London's summer
    TtimeStrip* strip = showMap();
    ASSERT_GE(strip->width(), 50);
    const auto shown = [strip](bool use24) {
        sunBase->use24 = use24;
        strip->redraw();
        return strip->grab().toImage();
    };
    const QImage h24 = shown(true), h12 = shown(false);
    ASSERT_TRUE(h24 != h12) << "the two forms must look different at 15:05";

    click(p->Use24box);
    strip->redraw();
    EXPECT_TRUE(strip->grab().toImage() == h24);
    click(p->Use24box);
    strip->redraw();
    EXPECT_TRUE(strip->grab().toImage() == h12);
}

TEST_F(GeneralPage, FixedTimeIsPickedInHomeTimeAndKeptInUtc)
{
    TsetUpGeneral* p = open();
    sunBase->setGmt(at(2024, 6, 13, 12, 0, 0));
    sunBase->setHomeTZid("IND");
    const int diff = sunBase->homeTZdiff();
    ASSERT_EQ(diff, 330) << "home in India";
    const TDateTime picked = dateMan->EncodeDateTime(2024, 12, 24, 18, 30, 0);
    QList<TDateTime> presets;
    QList<QWidget*> besides;
    p->openPicker = [&](widgets::TpickDate& picker, QWidget* beside) {
        EXPECT_FALSE(picker.asDate);
        EXPECT_TRUE(picker.alwaysWantTime);
        EXPECT_FALSE(picker.withConfirm);
        presets << picker.dateTime();
        besides << beside;
        picker.setDateTime(picked);
        return true;
    };

    const TDateTime homeNow = sunBase->LocalTime(sunBase->homeTZid());
    click(p->fixedBox);
    ASSERT_EQ(presets.size(), 1);
    EXPECT_NEAR(presets[0], homeNow, 1.0 / 86400) << "home's time now";
    EXPECT_EQ(besides[0], p->fixedBox);
    EXPECT_TRUE(sunBase->useFixedTime);
    EXPECT_NEAR(sunBase->fixedTime(), picked - diff / 1440.0, 1e-9);
    EXPECT_FALSE(p->dateBut->isHidden());
    EXPECT_EQ(p->dateBut->caption(), dateMan->LongDateTimestrDT(picked));
    EXPECT_EQ(p->dateBut->y(), p->fixedBox->y() + os->gp(24));

    // The button opens the picker on the fixed time, in home time.
    click(p->dateBut);
    ASSERT_EQ(presets.size(), 2);
    EXPECT_NEAR(presets[1], picked, 1e-9);
    EXPECT_EQ(besides[1], p->dateBut);

    click(p->fixedBox);
    EXPECT_FALSE(sunBase->useFixedTime);
    EXPECT_EQ(sunBase->fixedTime(), 0);
    EXPECT_TRUE(p->dateBut->isHidden());
    EXPECT_EQ(sunBase->ini->readIni("use fixed time", ""), "no");
}

// The time picked is home time on its own date, with the offset home has then: New York is 5
// hours behind UTC in winter and 4 in summer. The map page's time strip shows it, and the button
// gives it back to the picker unchanged, however often it is opened.
TEST_F(GeneralPage, FixedTimeIsHomeTimeWithTheOffsetOfItsDate)
{
    TsetUpGeneral* p = open();
    TtimeStrip* strip = showMap();
    ASSERT_GE(strip->width(), 50);
    QList<TDateTime> presets;
    TDateTime pick = 0;
    p->openPicker = [&](widgets::TpickDate& picker, QWidget*) {
        presets << picker.dateTime();
        if (pick != 0)
            picker.setDateTime(pick);
        return true;
    };
    const struct {
        SYSTEMTIME today;
        int todayOffset;
        TDateTime picked, utc;
    } rows[] = {
        {at(2026, 12, 15, 17, 0, 0), -300, dateMan->EncodeDateTime(2027, 6, 21, 12, 0, 0),
         dateMan->EncodeDateTime(2027, 6, 21, 16, 0, 0)},
        {at(2026, 6, 21, 16, 0, 0), -240, dateMan->EncodeDateTime(2026, 12, 15, 12, 0, 0),
         dateMan->EncodeDateTime(2026, 12, 15, 17, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(dateMan->LongDateTimestrDT(row.picked).toStdString());
        if (p->fixedBox->checked())
            click(p->fixedBox);
        sunBase->setGmt(row.today);
        setHome(sunBase, QStringLiteral("US|New York"), QStringLiteral("USE"), -74, 40.7);
        ASSERT_EQ(sunBase->homeTZdiff(), row.todayOffset);

        pick = row.picked;
        click(p->fixedBox);
        EXPECT_NEAR(sunBase->fixedTime(), row.utc, 1e-9);
        EXPECT_EQ(p->dateBut->caption().toStdString(), dateMan->LongDateTimestrDT(row.picked).toStdString());
        strip->redraw();
        EXPECT_NEAR(map->bottomStrip->clock->time(), row.picked, 1.0 / 86400) << "the time strip";

        // opened and closed again as it came, twice
        pick = 0;
        presets.clear();
        click(p->dateBut);
        click(p->dateBut);
        ASSERT_EQ(presets.size(), 2);
        for (TDateTime preset : presets)
            EXPECT_NEAR(preset, row.picked, 1e-9);
        EXPECT_NEAR(sunBase->fixedTime(), row.utc, 1e-9);
        EXPECT_EQ(p->dateBut->caption().toStdString(), dateMan->LongDateTimestrDT(row.picked).toStdString());
    }
}

// The fixed time's button names the moment in home's time: once home has moved, by the places
// page or by a click on a place's box on the map, it names the same moment in the new home's time
// (Tokyo is 9 hours ahead of UTC, New York 4 hours behind in June).
TEST_F(GeneralPage, TheFixedTimeButtonNamesTheMomentInTheHomeAsItNowIs)
{
    TsunBase* s = makeWithoutClouds();
    s->setGmt(at(2026, 12, 15, 17, 0, 0));
    ASSERT_TRUE(s->userDB->ExecSQL("INSERT INTO `locations` (`name`, `zone`, `long`, `lat`) VALUES "
                                   "('Japan|Tokyo', 'JPN', 139.7, 35.7), ('US|New York', 'USE', -74, 40.7)"));
    // The main window's map and set-up, each on its own tab, as the program makes them. The tabs
    // do not own their pages: the window goes first, then the set-up, then the map it shows.
    auto mapOwned = std::make_unique<TsunMap>(nullptr);
    auto setUpOwned = std::make_unique<TsetUpTabs>(nullptr);
    TsunMap* shownMap = mapOwned.get();
    TsetUpTabs* setUp = setUpOwned.get();
    widgets::TtabPage window(nullptr);
    window.resize(1200, 900);
    widgets::Ttab* mapTab = window.tabs()->add("Map");
    widgets::Ttab* setUpTab = window.tabs()->add("Set-up");
    mapTab->setPage(shownMap);
    setUpTab->setPage(setUp);
    setUp->setup->setMap(shownMap);
    setUp->setup->setDb(s->db);
    TsetUpLoc::loadPlaces(shownMap->locations, TsetUpLoc::placesDbFor(s->db));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto clickTab = [](widgets::Ttabs* strip, widgets::Ttab* tab) {
        QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, tab->tabbox.center());
        QCoreApplication::processEvents();
    };
    const auto caption = [](TDateTime t) { return dateMan->LongDateTimestrDT(t).toStdString(); };

    clickTab(window.tabs(), setUpTab);
    TsetUpGeneral* p = setUp->setup->genP;
    ASSERT_TRUE(p->isVisible());
    p->openPicker = [](widgets::TpickDate& picker, QWidget*) {
        picker.setDateTime(dateMan->EncodeDateTime(2027, 6, 21, 12, 0, 0));
        return true;
    };
    click(p->fixedBox);
    const TDateTime fixed = s->fixedTime();
    EXPECT_EQ(p->dateBut->caption().toStdString(), caption(dateMan->EncodeDateTime(2027, 6, 21, 12, 0, 0)));

    // the places page: Tokyo's home box
    clickTab(setUp->tabs(), setUp->locTab);
    TsetUpLoc* places = setUp->locP;
    ASSERT_TRUE(places->isVisible());
    QTest::mouseClick(places->locBox->viewport(), Qt::LeftButton, Qt::NoModifier,
                      places->locBox->visualItemRect(places->locBox->item(1)).center());
    ASSERT_EQ(places->locBox->item(1)->text(), "Japan|Tokyo");
    click(places->homeBox);
    ASSERT_EQ(s->homePlace, "Japan|Tokyo");
    clickTab(setUp->tabs(), setUp->optTab);
    ASSERT_TRUE(p->isVisible());
    EXPECT_EQ(p->dateBut->caption().toStdString(), caption(fixed + 9 / 24.0));

    // the map: a click on New York's box
    clickTab(window.tabs(), mapTab);
    shownMap->Redraw();
    const Tlocation* newYork = shownMap->locations->getitem(2);
    ASSERT_EQ(newYork->name, "US|New York");
    ASSERT_FALSE(shownMap->centreOnHome) << "the box is then at the place's pixel";
    const QPoint at(newYork->xi, newYork->yi);
    QTest::mouseMove(shownMap->PaintBox1, at);
    QTest::mouseClick(shownMap->PaintBox1, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(s->homePlace, "US|New York");
    clickTab(window.tabs(), setUpTab);
    ASSERT_TRUE(p->isVisible());
    EXPECT_EQ(p->dateBut->caption().toStdString(), caption(fixed - 4 / 24.0));
    EXPECT_EQ(s->fixedTime(), fixed) << "the moment stays";
    EXPECT_EQ(p->dateBut->y(), p->fixedBox->y() + os->gp(24));
}

TEST_F(GeneralPage, ShortcutNamesAndArgumentsByProductName)
{
    struct Case {
        QString product;
        QString shortcut, arguments;
        QStringList launched;
    } cases[] = {
        {"", "Brivane Desktop.desktop", "", {}},
        {"Quorvel", "Brivane Desktop.desktop", "", {"Quorvel"}},
        {"quorvel", "Brivane Desktop.desktop", "", {"quorvel"}},   // started with a switch
        {"P", "P Desktop.desktop", "\"P\"", {"P"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product.toStdString());
        EXPECT_EQ(TsetUpGeneral::shortcutName(c.product), c.shortcut);
        EXPECT_EQ(TsetUpGeneral::shortcutArguments(c.product), c.arguments);
        EXPECT_EQ(TsetUpGeneral::launchArguments(c.product), c.launched);
        productName = c.product;
        EXPECT_EQ(TsetUpGeneral::shortcutFile(), config.path() + "/autostart/" + c.shortcut);
    }

    // A name that would leave the start-up folder is no name at all, and says so.
    // (Each name is reported once per run of the program: a new one each time here.)
    static int run = 0;
    const QString bad = QStringLiteral("../../bin/P%1").arg(++run);
    LogCapture log;
    productName = bad;
    EXPECT_EQ(TsetUpGeneral::checkedProductName(), QString());
    EXPECT_EQ(TsetUpGeneral::shortcutFile(), config.path() + "/autostart/Brivane Desktop.desktop");
    EXPECT_EQ(LogCapture::with({bad.toUtf8().constData()}).size(), 1) << LogCapture::lines().join("\n").toStdString();
}

TEST_F(GeneralPage, StartUpEntryAppearsAndGoes)
{
    struct Case {
        QString product;
        QString folder;   // the installation, under the test's folder
    } cases[] = {
        {"", "install/"},
        {"Quorvel", "install/"},
        {"quorvel", "install/"},
        {"P", "install/"},
        {"My \"Clock\" $HOME `x` 100%", "install/"},   // every character the entry must escape
        {"P", "odd `$x` \"q\" back\\slash 50%/"},    // and in the program's path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.product + " in " + c.folder).toStdString());
        productName = c.product;
        baseFolder = install;   // the clock state's data
        TsetUpGeneral* p = open();
        baseFolder = root + c.folder;
        QDir().mkpath(baseFolder);
        QFile program(baseFolder + "vantrel");
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.close();
        p->resize(p->width() + 1, p->height());   // laid out again: the program is there now
        const QString file = TsetUpGeneral::shortcutFile();
        ASSERT_TRUE(p->startUpBox->isVisible());
        EXPECT_FALSE(p->startUpBox->checked());

        click(p->startUpBox);
        ASSERT_TRUE(QFile::exists(file));
        const auto entry = entryValues(file);
        EXPECT_EQ(entry.value("Type"), "Application");
        EXPECT_EQ(entry.value("Name"), QFileInfo(file).completeBaseName());
        QStringList expected{baseFolder + "vantrel"};
        if (!c.product.isEmpty() && c.product.compare("Quorvel", Qt::CaseInsensitive) != 0)
            expected << c.product;
        EXPECT_EQ(execArguments(entry.value("Exec")), expected) << entry.value("Exec").toStdString();
        EXPECT_EQ(stringValue(entry.value("Path")) + "/", baseFolder) << "starts in the installation folder";

        // The next visit finds it; unchecking removes it, and a second removal is no error.
        p->startUpBox->setChecked(false);
        p->reenter();
        EXPECT_TRUE(p->startUpBox->checked());
        click(p->startUpBox);
        EXPECT_FALSE(QFile::exists(file));
        p->startUpBox->setChecked(true);
        click(p->startUpBox);
        EXPECT_FALSE(QFile::exists(file));
        p->reenter();
        EXPECT_FALSE(p->startUpBox->checked());
    }
}

TEST_F(GeneralPage, AnEntryWrittenUnderTheProgramFilesNameIsTheClocksOwn)
{
    // What an earlier version wrote when started with a switch: the desktop program under the
    // program file's name.
    const QString folder = config.path() + "/autostart/";
    const QString older = folder + "quorvel Desktop.desktop";
    const QString others = folder + "P Desktop.desktop";
    const auto writeEntries = [&] {
        QDir().mkpath(folder);
        for (const QString& f : {older, others}) {
            QFile entry(f);
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
            entry.write("[Desktop Entry]\nType=Application\nExec=vantrel quorvel\n");
        }
    };
    makeProgramFile();
    for (const QString& product : {QStringLiteral("Quorvel"), QStringLiteral("quorvel"), QString()}) {
        SCOPED_TRACE(product.toStdString());
        writeEntries();
        productName = product;
        TsetUpGeneral* p = open();
        EXPECT_TRUE(p->startUpBox->checked()) << "the desktop program starts at login";
        click(p->startUpBox);
        EXPECT_FALSE(QFile::exists(older));
        EXPECT_TRUE(QFile::exists(others)) << "another product's entry stays";
        p->reenter();
        EXPECT_FALSE(p->startUpBox->checked());
    }

    // Another product's page leaves the clock's entries alone.
    writeEntries();
    productName = "P";
    TsetUpGeneral* p = open();
    EXPECT_TRUE(p->startUpBox->checked());
    click(p->startUpBox);
    EXPECT_TRUE(QFile::exists(older));
    EXPECT_FALSE(QFile::exists(others));
}

TEST_F(GeneralPage, DesktopBoxesFollowTheProgramFile)
{
    const int g24 = os->gp(24), g48 = os->gp(48);
    {
        TsetUpGeneral* p = open();
        EXPECT_TRUE(p->deskBox->isHidden());
        EXPECT_TRUE(p->startUpBox->isHidden());
        EXPECT_EQ(p->fixedBox->y(), p->wallBox->y() + g48) << "the fixed time moves up";
    }
    makeProgramFile();
    {
        TsetUpGeneral* p = open();
        EXPECT_FALSE(p->deskBox->isHidden());
        EXPECT_FALSE(p->startUpBox->isHidden());
        EXPECT_EQ(p->deskBox->y(), p->wallBox->y() + g48);
        EXPECT_EQ(p->startUpBox->y(), p->deskBox->y() + g24);
        EXPECT_EQ(p->fixedBox->y(), p->deskBox->y() + g48);
    }
    // Inside the desktop program only the start-up box shows, wherever the installation is.
    setupInDesktopProgram = true;
    QFile::remove(install + "vantrel");
    {
        TsetUpGeneral* p = open();
        EXPECT_TRUE(p->deskBox->isHidden());
        EXPECT_FALSE(p->startUpBox->isHidden());
        EXPECT_EQ(p->startUpBox->y(), p->wallBox->y() + g48);
        EXPECT_EQ(p->fixedBox->y(), p->startUpBox->y() + g24);
    }
}

TEST_F(GeneralPage, UncheckingTheDesktopBoxWithNoProgramRunningDoesNothing)
{
    makeProgramFile();
    TsetUpGeneral* p = open();
    EXPECT_FALSE(p->deskBox->checked()) << "nothing runs";
    LogCapture log;
    p->deskBox->setChecked(true);
    const auto before = settingsTable();
    click(p->deskBox);
    EXPECT_FALSE(p->deskBox->checked());
    EXPECT_EQ(p->startedPid, 0);
    EXPECT_EQ(changes(before, settingsTable()), (QMap<QString, QString>{}));
    EXPECT_TRUE(LogCapture::lines().isEmpty()) << LogCapture::lines().join("\n").toStdString();
}

TEST_F(GeneralPage, FontChangeRedrawsThePageAndEveryStrip)
{
    makeWithoutClouds();
    widgets::TtabPage mainWindow(nullptr);
    mainWindow.resize(900, 60);
    mainWindow.tabs()->add("Map");
    mainWindow.tabs()->add("Set-up");
    mainWindow.show();
    outer = std::make_unique<TsetUpTabs>(nullptr);
    outer->parentTabs = mainWindow.tabs();
    outer->resize(900, 600);
    outer->show();
    QCoreApplication::processEvents();
    TsetUpGeneral* p = outer->setup->genP;
    ASSERT_NE(p, nullptr);
    os->setFontname("DejaVu Sans");
    p->fontList->setFontname("DejaVu Sans");
    for (widgets::Ttabs* t : {mainWindow.tabs(), outer->tabs(), outer->setup->tabs()})
        t->redraw();
    QCoreApplication::processEvents();
    const auto look = [&] {
        return std::vector<QImage>{mainWindow.tabs()->grab().toImage(), outer->tabs()->grab().toImage(),
                                   outer->setup->tabs()->grab().toImage(), p->grab().toImage()};
    };
    const auto before = look();

    const int row = p->fontList->findText("DejaVu Serif");
    ASSERT_GT(row, 0);
    p->fontList->setCurrentIndex(row - 1);
    QTest::keyClick(p->fontList, Qt::Key_Down);
    ASSERT_EQ(os->fontname(), "DejaVu Serif");
    const auto after = look();
    const char* names[] = {"the main window's strip", "the outer strip", "the inner strip", "the page"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(before[i] != after[i]) << names[i] << " still shows the old font";
    outer.reset();
}

TEST_F(GeneralPage, LaidOutWithinThePageAtTheSetUpSizes)
{
    makeProgramFile();
    TsetUpGeneral* p = open();
    p->openPicker = [](widgets::TpickDate& picker, QWidget*) {
        picker.setDateTime(dateMan->EncodeDateTime(2024, 9, 30, 23, 59, 0));
        return true;
    };
    click(p->fixedBox);
    ASSERT_FALSE(p->dateBut->isHidden());
    const int tabRow = options->tabs()->tabHeight;
    for (QSize window : {QSize(1920, 1080), QSize(1280, 800)}) {
        const QSize size(window.width(), window.height() - 2 * tabRow);
        SCOPED_TRACE(window.width());
        p->resize(size);
        QCoreApplication::processEvents();
        QList<QWidget*> shown;
        for (QObject* o : p->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden())
                shown << w;
        EXPECT_EQ(shown.size(), 9);
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(p->rect().contains(shown[i]->geometry())) << i;
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry())) << i << " " << j;
        }
        // The monitor box's caption ends left of it and clear of the wall box above.
        const int captionWidth = QFontMetrics(makeFont(os->fontname(), os->fontsize()))
                                     .horizontalAdvance(os->wd("brivane", "Monitor used"));
        EXPECT_GT(p->monitorBox->x() - captionWidth, 0);
        const QImage shot = p->grab().toImage();
        saveShot(shot, QStringLiteral("setup-general-%1x%2.png").arg(window.width()).arg(window.height()));
    }
}

// A box changed while another program holds the settings past the wait: the lock is waited for
// once, the refusal is said once in plain words, and the box and the clock state show the stored
// value again.
TEST_F(GeneralPage, ABoxTheSettingsRefuseUnderAnotherProgramsLockShowsTheStoredValue)
{
    TsetUpGeneral* p = open({{"use 24 hour format", "yes"}});
    ASSERT_TRUE(p->Use24box->checked());
    int picked = 0;
    p->openPicker = [&picked](widgets::TpickDate&, QWidget*) { return ++picked, false; };
    struct Case {
        TcheckBox* box;
        const char* key;
        std::function<bool()> state;
    };
    const std::vector<Case> cases = {
        {p->Use24box, "use 24 hour format", [] { return sunBase->use24; }},
        {p->wallBox, "wall display", [] { return sunBase->isWall(); }},
        {p->fixedBox, "use fixed time", [] { return sunBase->useFixedTime; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const bool shown = c.box->checked();
        const auto before = settingsTable();
        messages.clear();
        {
            HeldByAnotherProgram held(sunBase->userDB);
            click(c.box);
            EXPECT_EQ(held.waits, 1);
        }
        EXPECT_EQ(messages.join("\n---\n").toStdString(), HeldByAnotherProgram::refusal(sunBase->userDB).toStdString());
        EXPECT_EQ(c.box->checked(), shown);
        EXPECT_EQ(c.state(), shown);
        EXPECT_EQ(changes(before, settingsTable()), (QMap<QString, QString>{}));
    }
    EXPECT_FALSE(options->needsRestart);
    EXPECT_EQ(picked, 0) << "no fixed time is picked for a box that stays unticked";
}
