// The RSS reader against the local web server: the feed's lines and stories, the ways a feed
// is named, hostile feeds, and the HTML page.
#include "httpserver.h"
#include "i_base.h"
#include "i_rss.h"
#include "registry.h"
#include "savedenv.h"
#include "test_xml.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <ostream>

// Lets googletest print QString values in failure messages as quoted UTF-8 text instead of raw
// bytes.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Channel: title, link, description, date; three items, one with CDATA, one with mark-up in
// its title and a script address; one item without a title; one title nested deeper.
const QByteArray feed = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0">
 <channel>
  <title>World News</title>
  <link>http://news.example/</link>
  <description>All the news</description>
  <lastBuildDate>Sun, 13 Dec 2026 10:00:00 GMT</lastBuildDate>
  <item>
   <title>First &amp; foremost</title>
   <link>http://news.example/1</link>
   <description>
     <![CDATA[<p>Rich <b>text</b></p>]]>
   </description>
   <pubDate>Sun, 13 Dec 2026 09:00:00 GMT</pubDate>
  </item>
  <item>
   <description>no title: left out</description>
  </item>
  <item>
   <title>&lt;script&gt;alert("x")&lt;/script&gt; caf&#233;</title>
   <link>javascript:alert(1)</link>
  </item>
  <item>
   <wrap><title>Nested title</title></wrap>
  </item>
 </channel>
</rss>
)";

// Each test gets XmlFileTest's temporary directory (dir, write) with a config home and a tmp
// folder inside it, plus a local HTTP server whose routes the test sets with serve.
class Rss : public XmlFileTest {
protected:
    void SetUp() override
    {
        XmlFileTest::SetUp();
        // The global os may not exist yet in the first test, so one is made on demand and kept for
        // later tests.
        if (!os)
            os = new Tos();
        // Points XDG_CONFIG_HOME into the test directory; env puts the old value back in TearDown.
        env.set("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/cfg"));
        // Downloaded feeds (rss.xml) and HTML pages land here, so the tests can list this folder
        // to check for leftovers.
        os->setTempfiledir(dir.path() + "/tmp/");
        // Created up front so listings of it and write("tmp/rss.xml") have a directory to work in.
        QDir().mkpath(dir.path() + "/tmp");
        ASSERT_TRUE(server.started());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the server stops before the temp folder setting and the
        // environment are reset.
        server.stop();
        os->setTempfiledir(QString());
        env.restore();
        XmlFileTest::TearDown();
    }
    // Setting a path again replaces its route, so a later fetch or reload of the same address gets
    // the new body and status.
    void serve(const QString& path, const QByteArray& body, int status = 200)
    {
        HttpRoute r;
        r.body = body;
        r.status = status;
        server.setRoute(path, r);
    }
    static QString readAll(const QString& path)
    {
        QFile f(path);
        // An unreadable or missing file gives an empty string, which the page checks treat as a
        // failure.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void storeFeed(const QString& name, const QString& value)
    {
        Tregistry reg;
        // These ASSERTs return only from this helper on failure; the calling test carries on.
        ASSERT_TRUE(reg.OpenKey("software\\Tolvern\\RSS", true));
        ASSERT_TRUE(reg.WriteString(name, value));
    }
    // Where a feed fetched from the web is saved, as the first test checks.
    QString rssXml() const { return dir.path() + "/tmp/rss.xml"; }

    SavedEnv env;
    HttpServer server;
};

// Shared checks for the sample feed, used for every way a feed can be named.
void expectSampleFeed(const Trss& rss)
{
    // Four lines: the channel plus three titled items; the untitled item is dropped and the title
    // inside wrap still counts.
    ASSERT_EQ(rss.title.count(), 4);
    // The channel's line joins its title and lastBuildDate with two spaces, and the entities come
    // out decoded.
    EXPECT_EQ(rss.title.strings, QStringList({"World News  Sun, 13 Dec 2026 10:00:00 GMT", "First & foremost",
                                              QString::fromUtf8("<script>alert(\"x\")</script> caf\u00e9"), "Nested title"}));
    EXPECT_EQ(rss.feedName(), "World News");
    EXPECT_EQ(rss.date(), "Sun, 13 Dec 2026 10:00:00 GMT");
    // Index 0 is the channel. Item indices follow the title lines, so the untitled item has none.
    const TrssStory* ch = rss.getItem(0);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->link, "http://news.example/");
    EXPECT_EQ(ch->description, "All the news");
    EXPECT_EQ(ch->date, "Sun, 13 Dec 2026 10:00:00 GMT");
    const TrssStory* first = rss.getItem(1);
    EXPECT_EQ(first->link, "http://news.example/1");
    // The whitespace and newlines around the CDATA block are gone, and its mark-up is kept as
    // text.
    EXPECT_EQ(first->description, "<p>Rich <b>text</b></p>");
    EXPECT_EQ(first->date, "Sun, 13 Dec 2026 09:00:00 GMT");
    // Index 3 is the nested-title item, which has no link.
    EXPECT_EQ(rss.getItem(3)->link, "");   // no link: an empty address
    // With four lines, 4 is one past the end, and -1 is also out of range.
    EXPECT_EQ(rss.getItem(4), nullptr);
    EXPECT_EQ(rss.getItem(-1), nullptr);
}

TEST_F(Rss, FeedFromTheWebGivesItsLinesStoriesAndAnEscapedPage)
{
    serve("/feed.xml", feed);
    Trss rss(server.url("/feed.xml"));
    expectSampleFeed(rss);
    EXPECT_EQ(rss.url(), server.url("/feed.xml"));
    EXPECT_TRUE(QFileInfo::exists(rssXml()));
    EXPECT_EQ(rss.filename(), rssXml());

    const QString page = readAll(rss.tempfilename());
    ASSERT_FALSE(page.isEmpty()) << rss.tempfilename().toStdString();
    EXPECT_TRUE(rss.tempfilename().endsWith(".htm"));
    EXPECT_TRUE(page.contains("charset=utf-8"));
    EXPECT_TRUE(page.contains("<h2>World News</h2>"));
    EXPECT_TRUE(page.contains("<b>First &amp; foremost</b>"));
    // The CDATA description appears on the page as escaped text, not as live mark-up.
    EXPECT_TRUE(page.contains("&lt;p&gt;Rich &lt;b&gt;text&lt;/b&gt;&lt;/p&gt;"));
    EXPECT_TRUE(page.contains(QString::fromUtf8("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; caf\u00e9")));
    // Neither the escaped script title nor the javascript: link may show up on the page as mark-up
    // or as an address.
    EXPECT_FALSE(page.contains("<script"));
    EXPECT_FALSE(page.contains("javascript:"));
    // Only the http link becomes an anchor.
    EXPECT_TRUE(page.contains("<a href=\"http://news.example/1\" target=\"_blank\">more info</a>"));
    // The page's structure is pinned by the exact rule count and its fixed head and tail.
    EXPECT_EQ(page.count("<hr>"), 5);
    EXPECT_TRUE(page.startsWith("<html>\n<head>\n"));
    EXPECT_TRUE(page.endsWith("</font>\n</body>\n</html>\n"));
}

TEST_F(Rss, ChannelDateBeforeItsTitleKeepsTheItems)
{
    // The channel title comes after an item and after its date; the lines still follow document
    // order.
    serve("/late.xml", "<rss><channel><lastBuildDate>today</lastBuildDate><item><title>A</title></item>"
                       "<title>Late</title><item><title>B</title></item></channel></rss>");
    Trss rss(server.url("/late.xml"));
    EXPECT_EQ(rss.title.strings, QStringList({"A", "Late  today", "B"}));
    EXPECT_EQ(rss.getItem(1)->date, "today");
}

TEST_F(Rss, HostileFeedsReadNothingAndFetchNothing)
{
    serve("/secret", "<title>secret</title>");
    // Each entity is ten of the one before, so l9 would expand to 10^9 copies of "lol", which is
    // 3×10^9 characters. The expected result is no lines at all.
    const QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY l \"lol\">"
                              "<!ENTITY l1 \"&l;&l;&l;&l;&l;&l;&l;&l;&l;&l;\"><!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\">"
                              "<!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;\"><!ENTITY l4 \"&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;\">"
                              "<!ENTITY l5 \"&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;\"><!ENTITY l6 \"&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;\">"
                              "<!ENTITY l7 \"&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;\"><!ENTITY l8 \"&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;\">"
                              "<!ENTITY l9 \"&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;\">]>"
                              "<rss><channel><title>&l9;</title><item><title>x</title></item></channel></rss>";
    // External entities point at the local server and at a local file; neither may be read, and
    // the feed yields nothing.
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY s SYSTEM \"" + server.url("/secret").toUtf8()
        + "\"><!ENTITY p SYSTEM \"file:///etc/passwd\">]><rss><channel><title>&s;&p;</title></channel></rss>";
    // A document with only an external DTD reference is still read (one line, "T"), but the DTD is
    // not fetched.
    const QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE rss SYSTEM \"" + server.url("/secret").toUtf8()
        + "\"><rss><channel><title>T</title></channel></rss>";
    for (const auto& [path, body, entries] : {std::tuple{"/laughs.xml", laughs, 0}, std::tuple{"/external.xml", external, 0},
                                              std::tuple{"/dtd.xml", dtd, 1}}) {
        serve(path, body);
        Trss rss(server.url(path));
        EXPECT_EQ(rss.title.count(), entries) << path;
    }
    EXPECT_EQ(server.hits("/secret"), 0);   // neither an entity nor a DTD is fetched
}

TEST_F(Rss, FailedDownloadsLeaveNoFeedAndNoPage)
{
    // The 404 body looks like a valid feed but must not be used.
    serve("/gone.xml", "<rss><channel><title>not found page</title></channel></rss>", 404);
    // A stale rss.xml from an earlier fetch must be removed, not read in place of the failed one.
    write("tmp/rss.xml", "<rss><channel><title>stale</title></channel></rss>");
    Trss rss(server.url("/gone.xml"));
    EXPECT_TRUE(rss.title.isEmpty());
    EXPECT_EQ(rss.tempfilename(), "");
    EXPECT_FALSE(QFileInfo::exists(rssXml()));
    EXPECT_EQ(QDir(dir.path() + "/tmp").entryList(QDir::Files), QStringList());   // no page, no partial file

    serve("/junk", "this is not XML");
    Trss junk(server.url("/junk"));
    EXPECT_TRUE(junk.title.isEmpty());
}

TEST_F(Rss, FeedNames)
{
    serve("/feed.xml", feed);
    // A text file naming the address on its first line.
    Trss viaText(write("news.txt", (server.url("/feed.xml") + "\nsecond line\n").toUtf8()));
    EXPECT_EQ(viaText.url(), server.url("/feed.xml"));
    expectSampleFeed(viaText);

    // An XML file by its full path: read once, no download, no page.
    const int before = server.hits("/feed.xml");
    Trss viaFile(write("news.xml", feed));
    expectSampleFeed(viaFile);
    EXPECT_EQ(viaFile.tempfilename(), "");

    // Stored feeds: the XML itself, or an address.
    storeFeed("Inline", QString::fromUtf8(feed));
    Trss inlined("Inline");
    expectSampleFeed(inlined);
    EXPECT_EQ(inlined.tempfilename(), "");
    // A stored feed holding XML is read without any download.
    EXPECT_EQ(server.hits("/feed.xml"), before);
    storeFeed("Remote", server.url("/feed.xml"));
    Trss remote("Remote");
    EXPECT_EQ(remote.url(), server.url("/feed.xml"));
    expectSampleFeed(remote);
    // A stored address is fetched exactly once.
    EXPECT_EQ(server.hits("/feed.xml"), before + 1);

    // A name that is nothing of these.
    Trss unknown("Nowhere");
    EXPECT_TRUE(unknown.title.isEmpty());
    EXPECT_EQ(unknown.tempfilename(), "");
}

TEST_F(Rss, ReloadReadsTheSourceAgain)
{
    serve("/feed.xml", feed);
    Trss web(server.url("/feed.xml"));
    // The route changes after the first read, so the reload has to fetch again to see it.
    serve("/feed.xml", "<rss><channel><title>Changed</title></channel></rss>");
    const QString page = web.reload();
    EXPECT_EQ(web.title.strings, QStringList({"Changed"}));
    EXPECT_EQ(page, web.tempfilename());
    EXPECT_TRUE(readAll(page).contains("<h2>Changed</h2>"));
    // The reload replaces the reader's page rather than adding a second one.
    EXPECT_EQ(QDir(dir.path() + "/tmp").entryList({"*.htm"}, QDir::Files).size(), 1);   // the old page went
    {
        Trss second(server.url("/feed.xml"));
        EXPECT_EQ(QDir(dir.path() + "/tmp").entryList({"*.htm"}, QDir::Files).size(), 2);
    }
    EXPECT_EQ(QDir(dir.path() + "/tmp").entryList({"*.htm"}, QDir::Files).size(), 1);   // a freed reader's page goes with it

    const QString file = write("news.xml", feed);
    Trss local(file);
    write("news.xml", "<rss><channel><title>Edited</title></channel></rss>");
    // A reader of a local file has no page, so reload returns an empty string.
    EXPECT_EQ(local.reload(), "");
    EXPECT_EQ(local.title.strings, QStringList({"Edited"}));

    storeFeed("Stored", "<rss><channel><title>One</title></channel></rss>");
    Trss stored("Stored");
    storeFeed("Stored", "<rss><channel><title>Two</title></channel></rss>");
    stored.reload();
    EXPECT_EQ(stored.title.strings, QStringList({"Two"}));
}

TEST_F(Rss, FetchHandsTheReaderToItsOwnThread)
{
    serve("/feed.xml", feed);
    std::unique_ptr<Trss> got;
    bool called = false;
    QThread* calledOn = nullptr;
    // The callback takes ownership of the finished reader.
    TrssFetch fetch(server.url("/feed.xml"), [&](std::unique_ptr<Trss> r) {
        called = true;
        calledOn = QThread::currentThread();
        got = std::move(r);
    });
    ASSERT_TRUE(fetch.started());
    QElapsedTimer t;
    t.start();
    // Delivery happens through the event loop of the main thread, so the loop pumps events until
    // it arrives or 20 seconds pass.
    while (!called && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(called);
    // The callback runs on the application's main thread, not on the worker.
    EXPECT_EQ(calledOn, QCoreApplication::instance()->thread());
    ASSERT_TRUE(got);
    expectSampleFeed(*got);
}

// A delivered reader keeps nothing of its fetch: once the fetch and its worker are gone, a
// reload reads the source as any reader's does.
TEST_F(Rss, ADeliveredReaderOutlivesItsFetch)
{
    const QString file = write("news.xml", feed);
    std::unique_ptr<Trss> got;
    bool called = false;
    auto fetch = std::make_unique<TrssFetch>(file, [&](std::unique_ptr<Trss> r) {
        called = true;
        got = std::move(r);
    });
    ASSERT_TRUE(fetch->started());
    QElapsedTimer t;
    t.start();
    while (!called && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(called);
    ASSERT_TRUE(got);
    expectSampleFeed(*got);
    // The static wait reports whether all abandoned workers have ended, here within 20 seconds.
    ASSERT_TRUE(TrssFetch::waitForAbandoned(20000));   // the worker has let go of the fetch's state
    fetch.reset();                                      // and the fetch frees it
    write("news.xml", "<rss><channel><title>Edited</title></channel></rss>");
    got->reload();
    EXPECT_EQ(got->title.strings, QStringList({"Edited"}));
}

// The stall route never answers, which holds the download open.
TEST_F(Rss, AbandonedFetchStopsAStalledDownload)
{
    HttpRoute stall;
    stall.stall = true;
    server.setRoute("/stall.xml", stall);
    bool called = false;
    QElapsedTimer t;
    {
        TrssFetch fetch(server.url("/stall.xml"), [&](std::unique_ptr<Trss>) { called = true; });
        QElapsedTimer wait;
        wait.start();
        // Waits until the server has seen the request, so the fetch is destroyed in the middle of
        // the download.
        while (server.hits("/stall.xml") == 0 && wait.elapsed() < 10000)
            QThread::msleep(10);
        // Started just before the scope ends, so t times only the fetch's destructor.
        t.start();
    }
    EXPECT_LT(t.elapsed(), 5000);
    // The close did not wait for the worker: it is still stopping its download, and ends on
    // its own, dropping what it read.
    EXPECT_FALSE(TrssFetch::waitForAbandoned(0)) << "the abandoned worker was waited for";
    ASSERT_TRUE(TrssFetch::waitForAbandoned(30000));
    // Flushes any queued delivery, so the check that no callback ran means something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    EXPECT_EQ(QDir(dir.path() + "/tmp").entryList(QDir::Files), QStringList());
}

// Titles and descriptions are cut when the feed is read: the ticker measures every title on
// the interface thread at each load.
TEST_F(Rss, LongTitlesAndDescriptionsAreCutWhenRead)
{
    // 200000 characters are cut to 1000: 999 kept plus the ellipsis U+2026.
    const QString longTitle = QString(200000, QLatin1Char('T'));
    // A cut that would fall inside a surrogate pair takes the whole pair out.
    const QString pairs = QString::fromUtf8("\U0001F30D").repeated(600);
    const QByteArray xml = "<rss><channel><title>" + longTitle.toUtf8() + "</title><description>"
        + QByteArray(1 << 20, 'd') + "</description><item><title>" + pairs.toUtf8() + "</title><description>"
        + QByteArray(1 << 20, 'e') + "</description></item><item><title>short</title></item></channel></rss>";
    Trss rss(write("long.xml", xml));
    ASSERT_EQ(rss.title.count(), 3);
    EXPECT_EQ(rss.title.strings[0].size(), 1000);
    EXPECT_TRUE(rss.title.strings[0].endsWith(QChar(0x2026)));
    EXPECT_EQ(rss.feedName(), rss.title.strings[0]);
    EXPECT_LE(rss.title.strings[1].size(), 1000);
    // Everything before the ellipsis has to be valid UTF-16, with no lone surrogate left at the
    // cut.
    EXPECT_TRUE(rss.title.strings[1].chopped(1).isValidUtf16());
    EXPECT_TRUE(rss.title.strings[1].endsWith(QChar(0x2026)));
    EXPECT_EQ(rss.title.strings[2], "short");
    // The 1 MiB descriptions of the channel (index 0) and of the first item are each cut to 20000
    // characters.
    EXPECT_EQ(rss.getItem(0)->description.size(), 20000);
    EXPECT_EQ(rss.getItem(1)->description.size(), 20000);
}

} // namespace
