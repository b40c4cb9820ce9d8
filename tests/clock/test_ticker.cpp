// The news ticker: where a feed is read from, the endless ribbon of titles, clicks that open
// stories (web pages only), scrolling and reloading only while the page is shown, and the
// reload interval, against a web server on 127.0.0.1.
#include "shots.h"
#include "test_base_support.h"
#include "eventwait.h"
#include "httpserver.h"
#include "i_Font.h"
#include "i_rss.h"
#include "i_sqlite.h"
#include "s_Map_rss.h"
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>

using namespace clocktest;

namespace {

struct Item {
    QString title, link;
};

QByteArray feedXml(const QString& channel, const std::vector<Item>& items)
{
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>") +
                channel.toHtmlEscaped() + QStringLiteral("</title><link>https://news.example.org/</link>");
    for (const Item& i : items)
        s += QStringLiteral("<item><title>") + i.title.toHtmlEscaped() + QStringLiteral("</title><link>") +
             i.link.toHtmlEscaped() + QStringLiteral("</link></item>");
    s += QStringLiteral("</channel></rss>\n");
    return s.toUtf8();
}

HttpRoute route(const QByteArray& body, int delayMs = 0)
{
    HttpRoute r;
    r.body = body;
    r.delayMs = delayMs;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/rss+xml")));
    return r;
}

// Catches what the ticker would open, for the schemes a feed might smuggle in.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    static constexpr const char* schemes[] = {"http", "https", "file", "javascript", "ftp", "tolvern-test"};
    UrlCatcher()
    {
        for (const char* s : schemes)
            QDesktopServices::setUrlHandler(QLatin1String(s), this, "open");
    }
    ~UrlCatcher() override
    {
        for (const char* s : schemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(s));
    }
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

QColor colourOf(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

class TickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureServices();
        finalizeSunBase();
        ASSERT_TRUE(res.isValid());
        savedResource = os->resourcedir;
        os->resourcedir = res.path() + QStringLiteral("/");
        messages.clear();
        previousHook = setMessageHook([this](TmessageKind, const QString& text) {
            messages << text;
            return false;
        });
        ASSERT_TRUE(server.started());
        host.resize(800, 40);
        strip = new TrssStrip(&host);
        strip->setGeometry(0, 20, 800, 20);
        host.show();
    }
    void TearDown() override
    {
        delete strip;
        // A load the strip abandoned ends on its own; it is not left running into the next test.
        EXPECT_TRUE(TrssFetch::waitForAbandoned(30000));
        server.stop();
        setMessageHook(previousHook);
        os->resourcedir = savedResource;
    }

    // Sets the feed and waits for the worker to deliver.
    bool load(const QString& url)
    {
        strip->setUrl(url);
        return waitFor([this] { return !strip->loading(); });
    }

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(res.path() + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QStringList titles() const { return strip->feed() ? strip->feed()->title.strings : QStringList(); }

    TrssStory* story(int i) const { return strip->feed()->getItem(i); }

    void click(int x, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF p(x, 10);
        QMouseEvent press(QEvent::MouseButtonPress, p, strip->mapToGlobal(p), button, button, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, p, strip->mapToGlobal(p), button, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(strip, &press);
        QCoreApplication::sendEvent(strip, &release);
    }

    QTemporaryDir res;
    QString savedResource;
    HttpServer server;
    QWidget host;
    TrssStrip* strip = nullptr;
    QStringList messages;
    TmessageHook previousHook;
};

const std::vector<Item> threeStories = {
    {"Harbour reopens after the storm", "https://news.example.org/harbour"},
    {"<b>Markets</b> & <i>tea</i>", "https://news.example.org/markets"},
    {"Comet seen at dawn", "http://news.example.org/comet"},
};

TEST_F(TickerTest, ScrollsTheTitlesOfAServedFeed)
{
    server.setRoute("/feed.xml", route(feedXml("World news", threeStories)));
    ASSERT_TRUE(load(server.url("/feed.xml")));

    ASSERT_EQ(titles(), QStringList({"World news", threeStories[0].title, threeStories[1].title, threeStories[2].title}));
    EXPECT_FALSE(strip->isHidden());
    EXPECT_TRUE(strip->hasFeed());
    EXPECT_TRUE(strip->scrolling());
    EXPECT_EQ(server.hits("/feed.xml"), 1);
    EXPECT_TRUE(messages.isEmpty());

    // Titles are measured as plain text: the markup in a title is letters, not formatting.
    strip->setScrolling(false);
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter p(&probe);
    p.setFont(makeFont(os->fontname(), os->fontsize()));
    EXPECT_EQ(story(2)->wid, canvasTextWidth(&p, threeStories[1].title) + os->gp(12));
    p.end();

    // Laid out end to end, and one tick moves them all one pixel left.
    strip->tick();
    std::vector<int> before;
    for (int i = 0; i < 4; ++i) before.push_back(story(i)->x);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(before[i], before[i - 1] + story(i - 1)->wid);
    strip->tick();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(story(i)->x, before[i] - 1) << i;

    // The picture: strip colour, a grey top line, and the titles in the text colour.
    const QImage shot = strip->grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveShot(shot, "ticker-served.png");
    EXPECT_EQ(shot.pixelColor(5, 0), colourOf(strip->linecolour));
    EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() - 2), colourOf(strip->backcolour));
    // (the letters are smoothed: their pixels lie between the text and the strip colour)
    const QColor text = colourOf(strip->textcolour), back = colourOf(strip->backcolour);
    int textPixels = 0;
    for (int y = 1; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c != back && c != colourOf(strip->linecolour) && c.red() <= text.red() && c.blue() >= back.blue())
                ++textPixels;
        }
    EXPECT_GT(textPixels, 50);
}

// The window went to a screen of another magnification: the titles on show are measured again
// in the interface font at the new size, end to end as before.
TEST_F(TickerTest, TitlesMeasuredAgainAtANewMagnification)
{
    server.setRoute("/feed.xml", route(feedXml("World news", threeStories)));
    ASSERT_TRUE(load(server.url("/feed.xml")));
    strip->setScrolling(false);
    const double keep = os->fontMagnification();
    os->setFontMagnification(keep * 2);
    QEvent rescale{QEvent::Type(Tos::rescaleEvent)};
    QCoreApplication::sendEvent(strip, &rescale);
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter p(&probe);
    p.setFont(makeFont(os->fontname(), os->fontsize()));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(story(i)->wid, canvasTextWidth(&p, titles().at(i)) + os->gp(12)) << i;
    p.end();
    strip->tick();
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(story(i)->x, story(i - 1)->x + story(i - 1)->wid) << i;
    os->setFontMagnification(keep);
}

TEST_F(TickerTest, AFeedNameIsLookedUpInTheResourceFolder)
{
    server.setRoute("/named.xml", route(feedXml("Named by a text file", {{"Story", "https://a.example/"}})));
    const QByteArray local = feedXml("Read from the folder", {{"Story", "https://b.example/"}});
    struct Case {
        const char* why;
        QString name;
        std::vector<std::pair<QString, QByteArray>> files;
        QString channel;   // empty: no feed, hidden
    };
    const std::vector<Case> cases = {
        {"name.txt names the feed", "news", {{"news.txt", (server.url("/named.xml") + "\n").toUtf8()}}, "Named by a text file"},
        {"name.xml is the feed", "news", {{"news.xml", local}}, "Read from the folder"},
        {"the text file comes first", "news", {{"news.txt", server.url("/named.xml").toUtf8()}, {"news.xml", local}}, "Named by a text file"},
        {"a name beginning with http is never looked up", "httpnews", {{"httpnews.xml", local}}, ""},
        {"a path out of the folder is not followed", "../news", {{"news.xml", local}}, ""},
        {"a name the folder does not hold", "nothing", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (const QString& f : QDir(res.path()).entryList(QDir::Files)) QFile::remove(res.path() + "/" + f);
        for (const auto& [file, bytes] : c.files) writeFile(file, bytes);
        // The path case puts its file in a sub-folder of the resource folder, one level below.
        if (c.name.startsWith("..")) {
            QDir(res.path()).mkdir("sub");
            os->resourcedir = res.path() + "/sub/";
        }
        strip->setUrl(QString());
        ASSERT_TRUE(load(c.name));
        if (c.channel.isEmpty()) {
            // Nothing to show: hidden, the feed kept for the next reload to try again.
            EXPECT_TRUE(titles().isEmpty());
            EXPECT_TRUE(strip->isHidden());
            EXPECT_EQ(strip->url(), c.name);
        } else {
            ASSERT_FALSE(titles().isEmpty());
            EXPECT_EQ(titles().first(), c.channel);
            EXPECT_FALSE(strip->isHidden());
        }
        os->resourcedir = res.path() + "/";
    }
    // Feeds that yield nothing go to the log, not to a message window.
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(TickerTest, TitlesNarrowerThanTheStripScrollAsAnEndlessRibbon)
{
    writeFile("short.xml", feedXml("Short", {{"One", "https://a.example/1"}, {"Two", "https://a.example/2"}}));
    ASSERT_TRUE(load("short"));
    strip->setScrolling(false);
    const int n = titles().size();
    ASSERT_EQ(n, 3);
    int total = 0;
    for (int i = 0; i < n; ++i) total += story(i)->wid;
    ASSERT_LT(total, strip->width());

    // From the second step on, every title has one place in each turn of the ribbon.
    strip->tick();
    strip->tick();
    const QImage first = strip->grab().toImage();
    saveShot(first, "ticker-ribbon.png");
    std::vector<int> wraps(n, 0);
    std::vector<int> last(n);
    for (int i = 0; i < n; ++i) last[i] = story(i)->x;
    for (int t = 0; t < total; ++t) {
        strip->tick();
        int right = INT_MIN;
        for (int i = 0; i < n; ++i) right = std::max(right, story(i)->x);
        for (int i = 0; i < n; ++i) {
            const int now = story(i)->x;
            if (now != last[i] - 1) {
                // A title that has left at the left comes back at the right end of the ribbon.
                ++wraps[i];
                EXPECT_EQ(last[i], -story(i)->wid) << "title " << i << " wrapped before it had left";
                EXPECT_EQ(now, right) << "title " << i;
                EXPECT_EQ(now + story(i)->wid, total - 1) << "title " << i;
            }
            EXPECT_GE(now + story(i)->wid, 0) << "title " << i << " kept after it had left";
            last[i] = now;
        }
    }
    for (int i = 0; i < n; ++i) EXPECT_EQ(wraps[i], 1) << "title " << i;
    // After one turn of the ribbon the picture is the first one again.
    EXPECT_EQ(strip->grab().toImage(), first);
}

TEST_F(TickerTest, AClickOpensTheStoryUnderItOnlyForWebAddresses)
{
    const std::vector<Item> items = {
        {"Web page", "https://news.example.org/web"},
        {"Local file", "file:///etc/passwd"},
        {"Script", "javascript:alert(1)"},
        {"Own scheme", "tolvern-test://run"},
        {"Bare path", "/etc/passwd"},
        {"No host", "http:/etc/passwd"},
        {"Plain web page", "http://news.example.org/plain"},
    };
    writeFile("links.xml", feedXml("Links", items));
    strip->resize(4000, 20);   // every title on the strip at once
    ASSERT_TRUE(load("links"));
    strip->setScrolling(false);
    strip->tick();
    UrlCatcher caught;

    struct Case {
        int entry;       // title entry (0 is the channel)
        int at;          // 0: the left edge; 1: in the gap at the right end of its width
        QString opens;   // empty: nothing opens
    };
    const std::vector<Case> cases = {
        {1, 0, "https://news.example.org/web"},
        {1, 1, "https://news.example.org/web"},
        {7, 1, "http://news.example.org/plain"},
        {2, 0, ""}, {3, 0, ""}, {4, 1, ""}, {5, 0, ""}, {6, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(items[c.entry - 1].link.toStdString());
        caught.urls.clear();
        const TrssStory* s = story(c.entry);
        click(c.at == 0 ? s->x : s->x + s->wid - 1);
        QCoreApplication::processEvents();
        if (c.opens.isEmpty())
            EXPECT_TRUE(caught.urls.isEmpty()) << caught.urls.value(0).toString().toStdString();
        else
            EXPECT_EQ(caught.urls, QList<QUrl>({QUrl(c.opens)}));
    }
    // Only the left button opens.
    caught.urls.clear();
    click(story(1)->x + 2, Qt::RightButton);
    EXPECT_TRUE(caught.urls.isEmpty());
}

TEST_F(TickerTest, WithoutAFeedTheStripIsHiddenAndAClickDoesNothing)
{
    UrlCatcher caught;
    EXPECT_TRUE(strip->isHidden());
    EXPECT_FALSE(strip->hasFeed());
    click(10);
    strip->tick();   // a stray tick draws an empty strip and loads nothing
    EXPECT_TRUE(caught.urls.isEmpty());
    EXPECT_FALSE(strip->loading());

    // Dropping a loaded feed puts the ticker back in that state.
    writeFile("one.xml", feedXml("One", {{"Story", "https://a.example/"}}));
    ASSERT_TRUE(load("one"));
    ASSERT_FALSE(strip->isHidden());
    strip->setUrl(QString());
    EXPECT_TRUE(strip->isHidden());
    EXPECT_FALSE(strip->scrolling());
    EXPECT_EQ(strip->feed(), nullptr);
    click(10);
    EXPECT_TRUE(caught.urls.isEmpty());
}

TEST_F(TickerTest, AHiddenPageNeitherScrollsNorReloads)
{
    server.setRoute("/feed.xml", route(feedXml("World news", threeStories)));
    strip->setInterval(5);
    strip->setReloadInterval(1.0 / 60);   // a reload every 200 ticks, a second, while scrolling
    ASSERT_TRUE(load(server.url("/feed.xml")));
    strip->setScrolling(false);
    ASSERT_TRUE(waitFor([this] { return !strip->loading(); }));
    const int hits = server.hits("/feed.xml");
    const int x = story(1)->x;
    EXPECT_FALSE(strip->scrolling());
    pump(400);
    EXPECT_EQ(server.hits("/feed.xml"), hits);
    EXPECT_EQ(story(1)->x, x);

    // Shown again, it scrolls and reloads.
    strip->setScrolling(true);
    EXPECT_TRUE(strip->scrolling());
    EXPECT_TRUE(waitFor([&] { return server.hits("/feed.xml") >= hits + 2; }));

    // Hidden while a load is under way: the titles come in, the ticker stays still.
    strip->setScrolling(false);
    strip->setUrl(strip->url());
    ASSERT_TRUE(strip->loading());
    ASSERT_TRUE(waitFor([this] { return !strip->loading(); }));
    EXPECT_FALSE(strip->scrolling());
    EXPECT_FALSE(strip->isHidden());
}

TEST_F(TickerTest, TheReloadIntervalIsHonouredWithOneTimerThroughout)
{
    server.setRoute("/feed.xml", route(feedXml("Morning", {{"Early story", "https://a.example/"}})));
    strip->setReloadInterval(1.0 / 60);   // one second: 20 ticks of 50 ms
    ASSERT_TRUE(load(server.url("/feed.xml")));
    strip->setScrolling(false);
    const QList<QTimer*> timers = strip->findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);

    for (int i = 0; i < 20; ++i) strip->tick();
    EXPECT_FALSE(strip->loading()) << "reloaded before the interval was over";
    server.setRoute("/feed.xml", route(feedXml("Evening", {{"Late story", "https://a.example/"}})));
    strip->tick();
    EXPECT_TRUE(strip->loading());
    ASSERT_TRUE(waitFor([this] { return !strip->loading(); }));
    EXPECT_EQ(server.hits("/feed.xml"), 2);
    EXPECT_EQ(titles(), QStringList({"Evening", "Late story"}));
    EXPECT_EQ(strip->findChildren<QTimer*>(), timers);

    // Driven by its own timer the ticker reloads again and again.
    strip->setInterval(10);   // a second of scrolling is a tenth of a second
    strip->setScrolling(true);
    EXPECT_TRUE(waitFor([this] { return server.hits("/feed.xml") >= 5; }));

    // No reloading at 0; the count is in minutes.
    strip->setScrolling(false);
    ASSERT_TRUE(waitFor([this] { return !strip->loading(); }));
    strip->setReloadInterval(0);
    EXPECT_EQ(strip->reloadInterval(), 0);
    const int hits = server.hits("/feed.xml");
    for (int i = 0; i < 500; ++i) strip->tick();
    EXPECT_FALSE(strip->loading());
    EXPECT_EQ(server.hits("/feed.xml"), hits);
    strip->setReloadInterval(2.5);
    EXPECT_EQ(strip->reloadInterval(), 2.5);

    // Reloads that bring no titles (a page that is no feed, a server error) are logged; the
    // last good titles stay on show and scrolling, and each next reload tries again.
    ClockLog log(QStringLiteral("no titles"));   // the ticker logs from its delivery, on the interface thread
    strip->setReloadInterval(1.0 / 60);
    server.setRoute("/feed.xml", route(QByteArray("<html>gone</html>")));
    strip->setScrolling(true);
    ASSERT_TRUE(waitFor([&] { return log.count() >= 1; }));
    HttpRoute failing = route(QByteArray("down for maintenance"));
    failing.status = 503;
    server.setRoute("/feed.xml", failing);
    ASSERT_TRUE(waitFor([&] { return log.count() >= 2; }));
    EXPECT_EQ(titles(), QStringList({"Evening", "Late story"}));
    EXPECT_FALSE(strip->isHidden());
    EXPECT_TRUE(strip->hasFeed());
    EXPECT_TRUE(strip->scrolling());
    EXPECT_TRUE(log.lines.first().contains(server.url("/feed.xml"))) << log.lines.first().toStdString();
    // The feed back: the next reload shows it.
    server.setRoute("/feed.xml", route(feedXml("Night", {{"Later story", "https://a.example/"}})));
    EXPECT_TRUE(waitFor([this] { return titles() == QStringList({"Night", "Later story"}); }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// A reload while nothing was ever shown (the network not up yet when the clock starts): the
// ticker keeps its feed and shows the titles once a reload brings them.
TEST_F(TickerTest, AFeedThatFailsAtFirstIsTriedAgainAtEachReload)
{
    HttpRoute failing = route(QByteArray());
    failing.status = 500;
    server.setRoute("/feed.xml", failing);
    strip->setInterval(10);
    strip->setReloadInterval(1.0 / 60);
    ASSERT_TRUE(load(server.url("/feed.xml")));
    EXPECT_TRUE(strip->isHidden());
    EXPECT_TRUE(strip->hasFeed());
    strip->setScrolling(true);
    ASSERT_TRUE(waitFor([this] { return server.hits("/feed.xml") >= 2; }));
    server.setRoute("/feed.xml", route(feedXml("At last", {{"Story", "https://a.example/"}})));
    ASSERT_TRUE(waitFor([this] { return !strip->isHidden(); }));
    EXPECT_EQ(titles(), QStringList({"At last", "Story"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(TickerTest, TheSameFeedSetAgainKeepsItsLoadAndANewOneReplacesIt)
{
    // The bottom strip and then the page set the feed, one right after the other.
    server.setRoute("/feed.xml", route(feedXml("Once", {{"Story", "https://a.example/"}}), 300));
    strip->setUrl(server.url("/feed.xml"));
    ASSERT_TRUE(waitFor([this] { return server.hits("/feed.xml") == 1; }));
    ASSERT_TRUE(load(server.url("/feed.xml")));
    EXPECT_EQ(server.hits("/feed.xml"), 1);
    EXPECT_EQ(titles(), QStringList({"Once", "Story"}));

    server.setRoute("/slow.xml", route(feedXml("Slow", {{"Late", "https://a.example/"}}), 3000));
    server.setRoute("/fast.xml", route(feedXml("Fast", {{"Prompt", "https://b.example/"}})));
    strip->setUrl(server.url("/slow.xml"));
    EXPECT_TRUE(strip->isHidden()) << "the titles of another feed stayed on show";
    ASSERT_TRUE(waitFor([this] { return server.hits("/slow.xml") == 1; }));
    ASSERT_TRUE(load(server.url("/fast.xml")));
    EXPECT_EQ(titles(), QStringList({"Fast", "Prompt"}));
    pump(200);
    EXPECT_EQ(titles(), QStringList({"Fast", "Prompt"}));
    EXPECT_EQ(strip->url(), server.url("/fast.xml"));
}

// The settings the ticker and its page read.
class TickerSettingsTest : public ClockTest {};

TEST_F(TickerSettingsTest, FeedAndColoursComeFromTheSettings)
{
    struct Case {
        const char* why;
        QString withRss, url;   // empty: the row is absent
        bool on;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"off unless asked for", "", "http://a.example/rss.xml", false, ""},
        {"only exactly yes", "Yes", "http://a.example/rss.xml", false, ""},
        {"the stored address", "yes", "http://a.example/rss.xml", true, "http://a.example/rss.xml"},
        {"the default address", "yes", "", true, TsunBase::defaultRSSurl()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TsunBase* s = make();
        auto put = [s](const char* key, const QString& v) { v.isEmpty() ? s->ini->deleteKey(key) : s->ini->writeIni(key, v); };
        put("with rss", c.withRss);
        put("rss url", c.url);
        s->RSSurl.clear();
        s->setData(s->data());
        EXPECT_EQ(s->withRSS, c.on);
        EXPECT_EQ(s->RSSurl, c.expected);
    }
    EXPECT_TRUE(TsunBase::defaultRSSurl().startsWith("https://"));
    EXPECT_TRUE(TsunBase::defaultRSSurl().endsWith("/rss/newsonline_world_edition/uk_news/rss.xml"));

    TsunBase* s = make();
    {
        TrssStrip defaults(nullptr);
        EXPECT_EQ(defaults.backcolour, TColor(4194304));
        EXPECT_EQ(defaults.textcolour, Tos::FadeColour(clWhite, clBlue, 30));
        EXPECT_EQ(defaults.linecolour, TColor(8421504));
        EXPECT_EQ(defaults.reloadInterval(), 1);
        EXPECT_EQ(defaults.interval(), 50);
    }
    s->ini->writeIni("rss back colour", "255");
    s->ini->writeIni("rss text colour", "65280");
    s->ini->writeIni("rss line colour", "0");
    s->ini->writeIni("rss reload interval", "2.5");
    TrssStrip t(nullptr);
    EXPECT_EQ(t.backcolour, TColor(255));
    EXPECT_EQ(t.textcolour, TColor(65280));
    EXPECT_EQ(t.linecolour, TColor(0));
    EXPECT_EQ(t.reloadInterval(), 2.5);
    // A changed interval is taken up when the page sets the feed again.
    s->ini->writeIni("rss reload interval", "0");
    t.setUrl(QString());
    EXPECT_EQ(t.reloadInterval(), 0);
    s->ini->writeIni("rss reload interval", "soon");
    t.setUrl(QString());
    EXPECT_EQ(t.reloadInterval(), 1);
}

} // namespace

#include "test_ticker.moc"
