// The astronomical panel: its ten lines for home and now, the units of distances and rates, the
// next moon event around the horizon, the zone rule for home times, the smallest panel drawn, and
// where a click goes.
#include "comma_locale.h"
#include "shots.h"
#include "london_sun_days.h"
#include "test_base_support.h"

#include "s_Map.h"
#include "s_Map_format.h"
#include "s_Map_panel.h"
#include "s_credit.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QUrl>
#include <functional>
#include <memory>

struct TsplashAccess {
    static const QImage& bm(const Tsplash& p) { return p.bm; }
    static QStringList lines(const Tsplash& p) { return p.flines; }
    static void renewSunTimes(Tsplash& p, double moonElevation) { p.renewSunTimes(moonElevation); }
    static void renewMoonEvent(Tsplash& p, double elevation) { p.renewMoonEvent(elevation); }
    static bool moonUp(const Tsplash& p) { return p.moonUp; }
    static TDateTime& moondt(Tsplash& p) { return p.moondt; }
    // Drops the fonts, widths and lines kept from the last redraw: the next one starts afresh.
    static void forget(Tsplash& p)
    {
        p.ffonts.clear();
        p.fmeasured.clear();
        p.finks.clear();
        
        p.fdrawn.clear();
        p.flook = {};
    }
};

using namespace clocktest;

namespace {

// Receives what would go to the desktop's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        for (const char* scheme : {"http", "https"}) QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        for (const char* scheme : {"http", "https"}) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

void click(QWidget& w, Qt::MouseButton button)
{
    const QPointF p(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, p, w.mapToGlobal(p), button, button, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w.mapToGlobal(p), button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
    QCoreApplication::sendEvent(&w, &release);
}

// The whole number at the start of a rate: "1,234 km/hr" gives 1234.
double leadingNumber(const QString& s)
{
    QString digits;
    for (QChar c : s) {
        if (c.isDigit()) digits += c;
        else if (c != QLatin1Char(',')) break;
    }
    return digits.toDouble();
}

class PanelTest : public ClockTest {
protected:
    // Home in Delhi (a zone without daylight saving, 5:30 ahead) at a UTC moment.
    TsunBase* state(SYSTEMTIME when = at(2024, 6, 21, 12, 0, 0))
    {
        TsunBase* s = make();
        s->homePlace = QStringLiteral("IN|Delhi");
        s->setHomeTZid(QStringLiteral("IND"));
        s->setHomeLong(77.2);
        s->setHomeLat(28.6);
        s->use24 = true;
        s->setGmt(when);
        return s;
    }
    QStringList drawn(Tsplash& panel)
    {
        panel.resize(1100, 230);
        panel.show();
        panel.redraw();
        return TsplashAccess::lines(panel);
    }
    void TearDown() override
    {
        isSaver = false;
        ClockTest::TearDown();
    }
};

} // namespace

TEST_F(PanelTest, TenLinesForHomeAndNow)
{
    state();
    PointLocale points;   // the expected lines are written with a decimal point
    Tsplash panel(nullptr);
    const QStringList l = drawn(panel);
    ASSERT_EQ(l.size(), 10);
    EXPECT_EQ(l[0], "GMT/UTC: 12:00:00  Julian date: 2460483.00000");
    EXPECT_TRUE(l[1].startsWith("Delhi,  Latitude: 28")) << l[1].toStdString();
    EXPECT_TRUE(l[1].contains("North,  Longitude: 77")) << l[1].toStdString();
    EXPECT_TRUE(l[1].endsWith("East")) << l[1].toStdString();
    EXPECT_TRUE(l[2].startsWith("Bearing of the sun: ")) << l[2].toStdString();
    // Delhi, 21 June 2024, in Indian time (5:30 ahead of UTC): the almanac times of that day are
    // about 05:23 for sunrise and 19:22 for sunset.
    EXPECT_TRUE(l[3].startsWith("Sunrise time: 05:2")) << l[3].toStdString();
    EXPECT_TRUE(l[3].contains("Sunset time: 19:2")) << l[3].toStdString();
    EXPECT_TRUE(l[4].startsWith("Distance to the sun: 152,")) << l[4].toStdString();
    EXPECT_TRUE(l[6].startsWith("Bearing of the moon: ")) << l[6].toStdString();
    EXPECT_TRUE(l[7].startsWith("Moon phase: ")) << l[7].toStdString();
    EXPECT_TRUE(l[8].startsWith("Distance to the moon: ")) << l[8].toStdString();

    // in the 12-hour form when the clock is not set to 24 hours
    sunBase->use24 = false;
    panel.redraw();
    EXPECT_TRUE(TsplashAccess::lines(panel)[3].contains("Sunset time: 7:2")) << TsplashAccess::lines(panel)[3].toStdString();
}

TEST_F(PanelTest, HomeNameIsThePartAfterTheFirstBar)
{
    TsunBase* s = state();
    Tsplash panel(nullptr);
    const struct {
        const char* name;
        const char* shown;
    } rows[] = {{"IN|Delhi", "Delhi"}, {"Delhi", "Delhi"}, {"A|B|C", "B|C"}, {"|Lead", "Lead"}};
    for (const auto& row : rows) {
        s->homePlace = QString::fromUtf8(row.name);
        const QStringList l = drawn(panel);
        ASSERT_EQ(l.size(), 10);
        EXPECT_TRUE(l[1].startsWith(QString::fromUtf8(row.shown) + ",  Latitude")) << l[1].toStdString();
    }
}

TEST_F(PanelTest, DistancesAndRatesInKilometresOrMiles)
{
    TsunBase* s = state();
    Tsplash panel(nullptr);
    s->useMiles = false;
    const QStringList km = drawn(panel);
    s->useMiles = true;
    const QStringList miles = drawn(panel);
    ASSERT_EQ(km.size(), 10);
    ASSERT_EQ(miles.size(), 10);
    for (int i : {4, 8}) {
        EXPECT_TRUE(km[i].endsWith(" km")) << km[i].toStdString();
        EXPECT_TRUE(miles[i].endsWith(" miles")) << miles[i].toStdString();
    }
    for (int i : {5, 9}) {
        EXPECT_TRUE(km[i].endsWith(" km/hr")) << km[i].toStdString();
        EXPECT_TRUE(miles[i].endsWith(" miles/hr")) << miles[i].toStdString();
        // the same rate: a mile is 1.609344 km
        const double k = leadingNumber(km[i].mid(km[i].indexOf(": ") + 2));
        const double m = leadingNumber(miles[i].mid(miles[i].indexOf(": ") + 2));
        ASSERT_GT(m, 0) << miles[i].toStdString();
        EXPECT_NEAR(k / m, 1.609344, 0.01) << km[i].toStdString() << " / " << miles[i].toStdString();
    }
}

TEST_F(PanelTest, RateSaysFromOrTowardTheSun)
{
    // The Earth recedes from the sun between perihelion (early January) and aphelion (early
    // July) and comes nearer in the other half of the year.
    const struct {
        SYSTEMTIME when;
        const char* prefix;
    } rows[] = {
        {at(2024, 3, 20, 12, 0, 0), "Velocity from the sun: "},
        {at(2024, 10, 1, 12, 0, 0), "Velocity toward the sun: "},
    };
    for (const auto& row : rows) {
        finalizeSunBase();
        state(row.when);
        Tsplash panel(nullptr);
        const QStringList l = drawn(panel);
        ASSERT_EQ(l.size(), 10);
        EXPECT_TRUE(l[5].startsWith(row.prefix)) << l[5].toStdString();
    }
}

TEST_F(PanelTest, MoonAtTheHorizonCountsAsDown)
{
    TsunBase* s = state();
    Tsplash panel(nullptr);
    TDateTime rise = 0, set = 0;
    double bearing = 0;
    ASSERT_TRUE(s->sun->NextMoonRiseDT(rise, bearing));
    ASSERT_TRUE(s->sun->NextMoonSetDT(set, bearing));

    // a new day: the next moon event is looked for again, also with the moon exactly at 0 degrees
    TsplashAccess::renewSunTimes(panel, 0.0);
    TsplashAccess::renewMoonEvent(panel, 0.0);
    EXPECT_FALSE(TsplashAccess::moonUp(panel));
    EXPECT_DOUBLE_EQ(TsplashAccess::moondt(panel), rise);

    // the same state again: nothing looked for
    TsplashAccess::moondt(panel) = 1;
    TsplashAccess::renewMoonEvent(panel, 0.0);
    EXPECT_EQ(TsplashAccess::moondt(panel), 1);
    TsplashAccess::renewMoonEvent(panel, -0.5);
    EXPECT_EQ(TsplashAccess::moondt(panel), 1);

    // above the horizon: the next setting
    TsplashAccess::renewMoonEvent(panel, 0.001);
    EXPECT_TRUE(TsplashAccess::moonUp(panel));
    EXPECT_DOUBLE_EQ(TsplashAccess::moondt(panel), set);
}

// Minutes after midnight of a time "hh:mm" that follows a caption in a line; -1 when absent.
static int minutesAfter(const QString& line, const QString& caption)
{
    const QRegularExpressionMatch m = QRegularExpression(QRegularExpression::escape(caption) + ": (\\d\\d):(\\d\\d)").match(line);
    return m.hasMatch() ? m.captured(1).toInt() * 60 + m.captured(2).toInt() : -1;
}

// Sunrise and sunset are given in home's offset at each, also in the hour before a change of
// daylight saving on the day of the change, and follow the change in its second.
TEST_F(PanelTest, SunTimesAreInTheOffsetOfTheirMoment)
{
    TsunBase* s = state();
    setLondonHome(s);
    Tsplash panel(nullptr);
    std::vector<TlondonSunDay> days = londonSunDays();
    days.push_back({at(2026, 10, 25, 0, 59, 59), 6 * 60 + 41.6, 16 * 60 + 46.7, "the last second of summer time"});
    days.push_back({at(2026, 10, 25, 1, 0, 0), 6 * 60 + 41.6, 16 * 60 + 46.7, "1:00 GMT"});
    days.push_back({at(2027, 3, 28, 1, 0, 0), 6 * 60 + 45.7, 19 * 60 + 26.6, "2:00 BST"});
    for (const TlondonSunDay& k : days) {
        s->setGmt(k.t);
        const QString line = drawn(panel)[3];
        SCOPED_TRACE(std::string(k.why) + ": " + line.toStdString());
        EXPECT_NEAR(minutesAfter(line, "Sunrise time"), k.rise, 1);
        EXPECT_NEAR(minutesAfter(line, "Sunset time"), k.set, 1);
    }
}

// A home beyond the polar circle (Tromso, 69.65 N 18.95 E, on UTC here). In the polar night of
// 14 December 2026 the sun does not rise, and the moon's next rise is still looked for: the
// almanac gives 11:14 UTC on the 15th. Under the midnight sun of 21 June 2026 (the almanacs give
// about 20 May to 22 July there) it does not set. A panel that had London's times before the home
// moved says the same as a new one.
TEST_F(PanelTest, PolarHomeSaysTheSunDoesNotRiseOrSetAndStillFindsTheMoon)
{
    TsunBase* s = state(at(2026, 12, 14, 19, 0, 0));
    setHome(s, QStringLiteral("GB|London"), QStringLiteral("UTC"), -0.1278, 51.5074);
    Tsplash moved(nullptr);
    ASSERT_TRUE(drawn(moved)[3].startsWith("Sunrise time: ")) << drawn(moved)[3].toStdString();
    setHome(s, QStringLiteral("NO|Tromso"), QStringLiteral("UTC"), 18.95, 69.65);
    const TDateTime moonrise = dateMan->EncodeDateTime(2026, 12, 15, 11, 14, 0);
    for (const bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "a new panel" : "the home moved");
        std::unique_ptr<Tsplash> made;
        Tsplash* panel = &moved;
        if (fresh) panel = (made = std::make_unique<Tsplash>(nullptr)).get();
        const QStringList l = drawn(*panel);
        EXPECT_EQ(l[3], "The sun does not rise today");
        EXPECT_FALSE(TsplashAccess::moonUp(*panel));
        EXPECT_NEAR((TsplashAccess::moondt(*panel) - moonrise) * 1440, 0, 2);
        EXPECT_TRUE(l[7].contains("Next moon rise time: 11:1")) << l[7].toStdString();
    }

    s->setGmt(at(2026, 6, 21, 12, 0, 0));
    EXPECT_EQ(drawn(moved)[3], "The sun does not set today");

    // The sun comes back on 15 January 2027: by NOAA's solar calculator equations its highest is
    // 0.95 degrees below the horizon on the 14th, and it is up from 10:36 to 11:13 UTC on the
    // 15th and from 10:05 to 11:45 on the 17th (the 15th's short day lies wholly before noon,
    // where the search from noon finds nothing).
    s->setGmt(at(2027, 1, 14, 19, 0, 0));
    EXPECT_EQ(drawn(moved)[3], "The sun does not rise today");
    const struct {
        SYSTEMTIME t;
        int rise, set;
    } back[] = {{at(2027, 1, 15, 19, 0, 0), 10 * 60 + 36, 11 * 60 + 13}, {at(2027, 1, 17, 19, 0, 0), 10 * 60 + 5, 11 * 60 + 45}};
    for (const auto& k : back) {
        s->setGmt(k.t);
        const QString line = drawn(moved)[3];
        EXPECT_NEAR(minutesAfter(line, "Sunrise time"), k.rise, 2) << line.toStdString();
        EXPECT_NEAR(minutesAfter(line, "Sunset time"), k.set, 2) << line.toStdString();
    }
}

TEST_F(PanelTest, HomeTimesFollowTheClockStatesZoneRule)
{
    TsunBase* s = state();
    const TDateTime t = 45464.25;   // 21 June 2024 06:00 UTC
    EXPECT_NEAR(mapText::homeTime(t), t + 330 / 1440.0, 1e-9) << "by the home zone";
    s->setHomeTZid(QStringLiteral("UTC"));
    EXPECT_NEAR(mapText::homeTime(t), t, 1e-9);
    // An id the zone list does not know: the home offset, which the clock state then takes from
    // the computer, not the name of a zone home no longer is in.
    s->setHomeTZid(QStringLiteral("QQQ"));
    s->homeTZname = QStringLiteral("Tokyo Standard Time");
    EXPECT_NEAR(mapText::homeTime(t), t + s->homeTZdiffDT(), 1e-9);
}

// Under a fixed time the calculator computes its one moment again each second: the rates are
// still those at that moment, also when the time was set far from the clock's last moment and
// after the ticks of the fixed time.
TEST_F(PanelTest, RatesUnderAFixedTimeAreThoseOfItsMoment)
{
    // The clock's moment on the same day of the month: the panel's sunrise search, whose steps
    // would stand for the clock's last computation, is not made again for the fixed time.
    TsunBase* s = state(at(2026, 12, 21, 12, 0, 3));
    Tsplash panel(nullptr);
    drawn(panel);
    const TDateTime fixed = dateMan->EncodeDateTime(2027, 6, 21, 11, 0, 0);
    // The change of each distance over the hour about the moment, in km/h.
    Tobserver o;
    Tsun ref(&o);
    const auto distances = [&](TDateTime t) {
        o.setDateTime(t);
        ref.sun();
        ref.Moon();
        return std::pair(ref.DistanceToSun(), ref.DistanceToMoon());
    };
    const auto [sun1, moon1] = distances(fixed - 1.0 / 48);
    const auto [sun2, moon2] = distances(fixed + 1.0 / 48);
    const struct {
        int line;
        double rate;
        const char *from, *toward;
    } rates[] = {{5, (sun2 - sun1) / 1000, "Velocity from the sun: ", "Velocity toward the sun: "},
                 {9, (moon2 - moon1) / 1000, "Velocity from the moon: ", "Velocity toward the moon: "}};

    s->useFixedTime = true;
    s->setFixedTime(fixed);
    for (int tick = 0; tick < 2; ++tick) {
        SCOPED_TRACE(tick);
        const QStringList l = drawn(panel);
        ASSERT_EQ(l.size(), 10);
        for (const auto& r : rates) {
            const QString prefix = QString::fromLatin1(r.rate > 0 ? r.from : r.toward);
            EXPECT_TRUE(l[r.line].startsWith(prefix)) << l[r.line].toStdString() << " for " << r.rate;
            EXPECT_NEAR(leadingNumber(l[r.line].mid(prefix.size())), std::fabs(r.rate), 0.75) << l[r.line].toStdString();
        }
        // a tick of the fixed time, as the main window makes it
        s->setGmt(dateMan->DateTimeToSysTime(fixed));
        s->sun->sun();
        s->sun->Moon();
    }
}

TEST_F(PanelTest, PanelBelowHundredPixelsIsNeitherSizedNorDrawn)
{
    state();
    const struct {
        int w, h;
        bool drawn;
    } rows[] = {{99, 300}, {300, 99}, {99, 99}, {100, 100, true}, {1100, 230, true}};
    for (const auto& row : rows) {
        Tsplash panel(nullptr);
        panel.resize(row.w, row.h);
        panel.show();
        panel.redraw();
        EXPECT_EQ(!TsplashAccess::bm(panel).isNull(), row.drawn) << row.w << "x" << row.h;
        EXPECT_EQ(TsplashAccess::lines(panel).size(), row.drawn ? 10 : 0) << row.w << "x" << row.h;
    }
}

TEST_F(PanelTest, ClickOpensTheAddressExceptInSaverMode)
{
    state();
    UrlCatcher browser;
    Tsplash panel(nullptr);
    panel.resize(300, 150);
    panel.show();
    EXPECT_EQ(panel.url(), Tsplash::defaultUrl());
    panel.setUrl(QStringLiteral("https://example.org/sky"));

    click(panel, Qt::LeftButton);
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(browser.urls[0], QUrl("https://example.org/sky"));

    // the screen saver opens no browser: the click is the page's (which closes the saver)
    isSaver = true;
    click(panel, Qt::LeftButton);
    click(panel, Qt::RightButton);
    EXPECT_EQ(browser.urls.size(), 1);

    isSaver = false;
    panel.setUrl(QString());
    click(panel, Qt::LeftButton);
    EXPECT_EQ(browser.urls.size(), 1) << "no address, nothing opened";
}

// The "url" setting is free text: the panel in the bottom strip takes as its tooltip and opens no
// more of it than the credit line shows.
TEST_F(PanelTest, TakesNoMoreOfTheUrlSettingThanTheCreditLine)
{
    TsunBase* s = state();
    UrlCatcher browser;
    const QString address = QStringLiteral("https://example.org/") + QString(100000, QLatin1Char('a'));
    const QString capped = address.left(maxCreditAddress);
    for (const QString& setting : {address, QStringLiteral("  ") + address}) {
        s->ini->writeIni("url", setting);
        TbottomStrip strip(nullptr);
        strip.resize(1000, 300);
        strip.show();
        QCoreApplication::processEvents();
        Tsplash* panel = strip.splash;
        EXPECT_TRUE(panel->url() == capped) << panel->url().size() << " characters";
        EXPECT_TRUE(panel->toolTip() == capped) << panel->toolTip().size() << " characters";
        click(*panel, Qt::LeftButton);
        ASSERT_FALSE(browser.urls.isEmpty());
        EXPECT_TRUE(browser.urls.takeLast() == QUrl(capped));
    }
    // a short address is taken whole
    s->ini->writeIni("url", "https://example.org/sky");
    TbottomStrip strip(nullptr);
    EXPECT_EQ(strip.splash->url(), "https://example.org/sky");
}

TEST_F(PanelTest, MouseMoveEndsSaverAndWallModesWithQuitOnMove)
{
    TsunBase* s = state();
    const struct {
        bool saver, wall, quitOnMove;
        int from, to;
        bool closes;
    } rows[] = {
        {true, false, true, 10, 15, true},
        {false, true, true, 10, 15, true},
        {true, false, true, 10, 14, false},    // 4 pixels: not yet
        {true, false, false, 10, 60, false},   // without quit on move
        {false, false, true, 10, 60, false},   // a normal window
    };
    for (const auto& row : rows) {
        isSaver = row.saver;
        s->setIsWall(row.wall);
        s->quitOnMove = row.quitOnMove;
        Tsplash panel(nullptr);
        panel.resize(300, 150);
        panel.show();
        for (int x : {row.from, row.to}) {
            QMouseEvent e(QEvent::MouseMove, QPointF(x, 20), panel.mapToGlobal(QPointF(x, 20)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&panel, &e);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(!panel.isVisible(), row.closes) << row.saver << row.wall << row.quitOnMove << " " << row.to;
    }
    s->setIsWall(false);
}

// At the sizes the bottom strip gives the panel on a 1920 x 1080 and a 1280 x 1024 screen, and on a
// narrow tall one, where the fonts by the height would be too wide, the lines stay inside it.
// With TOLVERN_SHOTS set the pictures are kept to be looked at.
TEST_F(PanelTest, AtTheStripSizeNothingIsCutOff)
{
    for (QSize size : {QSize(1100, 230), QSize(880, 175), QSize(548, 342)}) {
        SCOPED_TRACE(size.width());
        finalizeSunBase();
        state(at(2024, 1, 20, 14, 10, 42));
        Tsplash panel(nullptr);
        panel.resize(size);
        panel.show();
        panel.redraw();
        const QImage shot = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
        saveShot(shot, QStringLiteral("panel-%1.png").arg(size.width()));
        int top = -1, bottom = -1, left = size.width(), right = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (pixelColour(shot, x, y) != clBlack) {
                    if (top < 0) top = y;
                    bottom = y;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        EXPECT_GT(top, 0);
        EXPECT_LT(bottom, shot.height() - 1);
        EXPECT_GT(left, 0);
        EXPECT_LT(right, shot.width() - 1);
    }
}

// From one second to the next the panel draws again only the lines whose text changed, with the
// fonts and widths it kept. After every kind of change (seconds passing, a new day, a new home, a
// resize, a narrow panel whose fonts are fitted, another page colour, another interface font,
// other units) the picture must equal a whole redraw that keeps nothing.
TEST_F(PanelTest, KeptLinesEqualAWholeRedrawAfterEveryChange)
{
    TsunBase* s = state();
    const TDateTime start = dateMan->SysTimeToDateTime(at(2024, 1, 20, 14, 10, 40));
    const QString savedFont = os->fontname();
    Tsplash panel(nullptr);
    panel.resize(1204, 321);
    panel.show();
    int second = 0;
    const struct {
        const char* change;
        std::function<void()> apply;
        int seconds;   // how many seconds pass afterwards, each drawn and compared
    } rows[] = {
        {"seconds pass", [] {}, 12},
        {"12-hour clock", [&] { s->use24 = false; }, 2},
        {"miles", [&] { s->useMiles = true; }, 2},
        {"page colour", [&] { s->backcolour = RGB(0, 0, 90); }, 2},
        {"new home", [&] {
             setHome(s, QStringLiteral("GB|London"), QStringLiteral("GBR"), -0.1, 51.5);
         }, 2},
        {"smaller panel", [&] { panel.resize(880, 175); }, 2},
        {"narrow panel, fonts fitted", [&] { panel.resize(548, 342); }, 3},
        {"interface font", [&] { os->setFontname(QStringLiteral("DejaVu Serif")); }, 2},
        {"font back", [&] { os->setFontname(savedFont); }, 1},
        {"screen size again", [&] { panel.resize(1204, 321); }, 2},
        {"new day", [&] { second += 86400 - 1; }, 3},
    };
    for (const auto& row : rows) {
        row.apply();
        for (int i = 0; i < row.seconds; ++i, ++second) {
            SCOPED_TRACE(std::string(row.change) + ", second " + std::to_string(i));
            s->setGmt(dateMan->DateTimeToSysTime(start + second / 86400.0));
            panel.redraw();
            const QImage kept = TsplashAccess::bm(panel).copy();
            const QStringList lines = TsplashAccess::lines(panel);
            TsplashAccess::forget(panel);
            panel.redraw();
            EXPECT_EQ(TsplashAccess::lines(panel), lines);
            EXPECT_TRUE(kept == TsplashAccess::bm(panel)) << "the kept lines differ from a whole redraw";
        }
    }
    os->setFontname(savedFont);
}

#include "test_panel.moc"
