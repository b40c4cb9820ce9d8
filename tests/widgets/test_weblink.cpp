// The browser panel: local pages with links and images, Home and Back, a resize that keeps the
// page followed, and the address kinds handed to the user's browser or refused.
#include "i_WebLink.h"
#include "test_base_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <memory>

using namespace widgets;

namespace {

struct Launch {
    QString program;
    QStringList arguments;
};

struct BrowserTest : wtest::ToolkitTest {
    void SetUp() override
    {
        ToolkitTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        write(QStringLiteral("index.htm"),
              "<html><body><h1>Manual</h1><p><a href=\"page2.htm\">Next</a></p>"
              "<p><img src=\"red.png\" width=\"40\" height=\"40\"></p></body></html>");
        write(QStringLiteral("page2.htm"), "<html><body><p>Second page</p></body></html>");
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("red.png"))));

        top = std::make_unique<QWidget>();
        top->resize(600, 400);
        panel = new TBrowserControl(top.get());
        panel->launcher = [this](const QString& program, const QStringList& arguments) {
            launched.push_back({program, arguments});
            return true;
        };
        top->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top.get()));
    }
    void write(const QString& name, const QByteArray& text)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    QString shownFile() const { return panel->browser()->source().toLocalFile(); }

    QTemporaryDir dir;
    std::unique_ptr<QWidget> top;
    TBrowserControl* panel = nullptr;
    std::vector<Launch> launched;
};

TEST_F(BrowserTest, TheBrowserIsMadeByAWideEnoughLayoutAndShowsTheStoredPage)
{
    panel->setWithButtons(true);
    panel->setUrl(file(QStringLiteral("index.htm")));
    panel->resize(299, 300);
    EXPECT_EQ(panel->browser(), nullptr) << "299 pixels or fewer make no browser";
    panel->resize(500, 300);
    ASSERT_NE(panel->browser(), nullptr);
    EXPECT_EQ(shownFile(), file(QStringLiteral("index.htm")));
    const int top = os->gp(4 + 24);
    EXPECT_EQ(panel->browser()->geometry(), QRect(0, top, 500, 300 - top));
    EXPECT_EQ(panel->homeBut->caption(), QStringLiteral("Home"));
    EXPECT_EQ(panel->backBut->x(), panel->homeBut->x() + panel->homeBut->width() + os->gp(2));

    panel->setUrl(file(QStringLiteral("page2.htm")));
    EXPECT_EQ(shownFile(), file(QStringLiteral("page2.htm")));
    EXPECT_EQ(panel->home(), file(QStringLiteral("index.htm"))) << "the first page stays the home page";
}

TEST_F(BrowserTest, AResizeKeepsThePageFollowedAndBackAndHomeReturn)
{
    panel->setUrl(file(QStringLiteral("index.htm")));
    panel->resize(500, 300);
    ASSERT_NE(panel->browser(), nullptr);
    panel->browser()->anchorClicked(QUrl(QStringLiteral("page2.htm")));
    ASSERT_EQ(shownFile(), file(QStringLiteral("page2.htm")));
    panel->resize(520, 320);
    EXPECT_EQ(shownFile(), file(QStringLiteral("page2.htm")));
    panel->goBack();
    EXPECT_EQ(shownFile(), file(QStringLiteral("index.htm")));
    panel->goBack();
    EXPECT_EQ(shownFile(), file(QStringLiteral("index.htm"))) << "no earlier page: nothing happens";
    panel->browser()->anchorClicked(QUrl(QStringLiteral("page2.htm")));
    panel->goHome();
    EXPECT_EQ(shownFile(), file(QStringLiteral("index.htm")));
}

TEST_F(BrowserTest, ThePageShowsItsImage)
{
    panel->setUrl(file(QStringLiteral("index.htm")));
    panel->resize(500, 300);
    ASSERT_NE(panel->browser(), nullptr);
    const QImage img = wtest::shot(panel->browser()->viewport());
    EXPECT_GT(wtest::count(img, img.rect(), clRed, 10), 40 * 40 / 2);
}

TEST_F(BrowserTest, WebAddressesGoToTheUsersBrowserAndOtherKindsAreRefused)
{
    panel->setUrl(file(QStringLiteral("index.htm")));
    panel->resize(500, 300);
    ASSERT_NE(panel->browser(), nullptr);
    struct Row {
        const char* link;
        const char* handedOn;   // nullptr: refused
    };
    const Row rows[] = {
        {"http://example.org/news", "http://example.org/news"},
        {"HTTPS://example.org/a b?q=1;rm -rf ~", "https://example.org/a%20b?q=1;rm%20-rf%20~"},
        {"javascript:alert(1)", nullptr},
        {"mailto:someone@example.org", nullptr},
        {"ftp://example.org/file", nullptr},
        {"data:text/html,<b>x</b>", nullptr},
        {"http:///no-host", nullptr},
    };
    for (const Row& row : rows) {
        launched.clear();
        panel->browser()->anchorClicked(QUrl(QString::fromLatin1(row.link)));
        EXPECT_EQ(shownFile(), file(QStringLiteral("index.htm"))) << row.link;
        if (!row.handedOn) {
            EXPECT_TRUE(launched.empty()) << row.link;
            continue;
        }
        ASSERT_EQ(launched.size(), 1u) << row.link;
        EXPECT_EQ(launched[0].program, QStringLiteral("xdg-open"));
        EXPECT_EQ(launched[0].arguments, QStringList({QString::fromLatin1(row.handedOn)})) << row.link;
    }
    // The page address itself follows the same rule.
    launched.clear();
    EXPECT_FALSE(panel->navigate(QStringLiteral("javascript:alert(1)")));
    EXPECT_TRUE(panel->navigate(QStringLiteral("https://example.org/")));
    EXPECT_EQ(launched.size(), 1u);
}

TEST_F(BrowserTest, ThePagesTextAndScrollBarGrowWithTheInterfaceText)
{
    write(QStringLiteral("style.css"), "body { font-size: 10pt; }\nh2 { font-size:13pt }");
    QByteArray page = "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"></head><body>";
    for (int i = 0; i < 60; ++i)
        page += "<p>Line of the manual</p>";
    write(QStringLiteral("long.htm"), page + "</body></html>");
    // The text's size as laid out: the font of the first paragraph, in points.
    auto shownPoints = [this] {
        return panel->browser()->document()->firstBlock().begin().fragment().charFormat().font().pointSizeF();
    };
    panel->setUrl(file(QStringLiteral("long.htm")));
    panel->resize(500, 300);
    ASSERT_NE(panel->browser(), nullptr);
    EXPECT_NEAR(shownPoints(), 10, 0.05) << "at the normal size the page's own size";
    const int base = panel->style()->pixelMetric(QStyle::PM_ScrollBarExtent);

    wtest::services(4.0);
    const double grown = uiFontsize() / 8.0;
    ASSERT_GT(grown, 2) << "the interface font is " << uiFontsize() << " points";
    panel->goHome();
    EXPECT_NEAR(shownPoints(), 10 * grown, 0.1) << "the text grows as the interface font has";
    EXPECT_GE(panel->browser()->verticalScrollBar()->sizeHint().width(), 4 * base);

    EXPECT_EQ(scaledFontSizes(QStringLiteral("p { font-size : 9pt; margin: 4px } h1{font-size:12.5px}"), 2),
              QStringLiteral("p { font-size : 18.0pt; margin: 4px } h1{font-size:25.0px}"))
        << "only font sizes change";
}

} // namespace
