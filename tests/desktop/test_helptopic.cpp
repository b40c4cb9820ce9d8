// Help on a topic: the online page by default, a local page written once per topic when the
// library's settings file says "local help=yes"; names that would leave the help folder and
// addresses that are not web addresses are refused.
#include "helptopic.h"
#include "i_Edit_base.h"
#include "i_base.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class HelpTopic : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!os)
            os = new Tos();
        ASSERT_TRUE(config.isValid() && program.isValid());
        savedConfig = os->configdir();
        savedBase = os->basedir();
        savedOpener = helpOpener;
        savedLingua = os->onLingua;
        os->onLingua = nullptr;
        os->setBasedir(program.path() + "/");
        QFile css(program.filePath("help.css"));
        ASSERT_TRUE(css.open(QIODevice::WriteOnly));
        css.write("body { color: navy; }\n");
        css.close();
        settings({});
        helpOpener = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
    }
    void TearDown() override
    {
        helpOpener = savedOpener;
        os->onLingua = savedLingua;
        os->setBasedir(savedBase);
        os->setConfigdir(savedConfig);
    }
    // Writes the library's settings file (none for no lines) and loads it.
    void settings(const QStringList& lines)
    {
        const QString file = config.filePath(os->appname() + ".settings");
        QFile::remove(file);
        if (!lines.isEmpty()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write((lines.join('\n') + '\n').toUtf8());
        }
        os->setConfigdir(config.path());
    }
    QString helpFolder() const { return config.filePath("help/"); }
    static QString read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir config, program;
    std::vector<QUrl> opened;

private:
    QString savedConfig, savedBase;
    std::function<bool(const QUrl&)> savedOpener;
    TNotifyEvent savedLingua;
};

} // namespace

TEST(HelpTopicSplit, NameAndAnchorSplitAtTheFirstDash)
{
    const struct {
        const char* topic;
        const char* name;
        const char* anchor;
    } cases[] = {
        {"maps", "maps", ""},
        {"maps-colours", "maps", "colours"},
        {"maps-line-styles", "maps", "line-styles"},
        {"-top", "", "top"},
        {"maps-", "maps", ""},
    };
    for (const auto& c : cases) {
        const ThelpTopic t = splitHelpTopic(QString::fromUtf8(c.topic));
        EXPECT_EQ(t.name, QString::fromUtf8(c.name)) << c.topic;
        EXPECT_EQ(t.anchor, QString::fromUtf8(c.anchor)) << c.topic;
    }
}

// Without the settings file, or with anything but "yes", the online page opens: the name is
// encoded into the query, the anchor is not sent, and nothing is written.
TEST_F(HelpTopic, OnlineByDefaultWithTheNameEncoded)
{
    for (const QStringList& lines : {QStringList{}, QStringList{"local help=no"}, QStringList{"local help=Yes"}}) {
        settings(lines);
        opened.clear();
        EXPECT_TRUE(showHelpTopic("Map colours & lines-top")) << lines.join(',').toStdString();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded),
                  defaultHelpUrl() + "Map%20colours%20%26%20lines");
        EXPECT_EQ(opened[0].scheme(), "https");
        EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue("title", QUrl::FullyDecoded), "Map colours & lines");
    }
    EXPECT_FALSE(QDir(helpFolder()).exists());
}

TEST_F(HelpTopic, OnlineAddressFromTheSettingOnlyWhenItIsAWebAddress)
{
    const struct {
        const char* line;
        const char* opened;   // nullptr: refused
    } cases[] = {
        {"help url=http://help.example.org/w?title=", "http://help.example.org/w?title=maps"},
        {"HELP URL=\"https://h.example/x?title=\"", "https://h.example/x?title=maps"},
        {"help url=file:///etc/passwd?title=", nullptr},
        {"help url=javascript:alert(1)//", nullptr},
        {"help url=https:///nohost?title=", nullptr},
        {"help url=", nullptr},
    };
    for (const auto& c : cases) {
        settings({QString::fromUtf8(c.line)});
        opened.clear();
        EXPECT_EQ(showHelpTopic("maps"), c.opened != nullptr) << c.line;
        if (c.opened) {
            ASSERT_EQ(opened.size(), 1u) << c.line;
            EXPECT_EQ(opened[0].toString(), QString::fromUtf8(c.opened));
        } else {
            EXPECT_TRUE(opened.empty()) << c.line;
        }
    }
}

// Local help: the page is written once from the template into the configuration folder's
// help/, beside a copy of the program folder's help.css, and opened at its anchor.
TEST_F(HelpTopic, LocalPageWrittenOnceAndOpenedAtItsAnchor)
{
    settings({"local help=yes"});
    ASSERT_TRUE(showHelpTopic("maps-colours"));
    const QString page = helpFolder() + "maps.htm";
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_EQ(QFileInfo(opened[0].toLocalFile()).canonicalFilePath(), QFileInfo(page).canonicalFilePath());
    EXPECT_EQ(opened[0].fragment(), "colours");
    EXPECT_TRUE(QDir(helpFolder() + "images").exists());
    EXPECT_EQ(read(helpFolder() + "help.css"), "body { color: navy; }\n");

    const QString nbsp2 = QString(QChar(0x00A0)) + QChar(0x00A0);
    const QStringList expected = {
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
        "<html><head>",
        "<title>maps</title>",
        "<style type=\"text/css\">@import \"help.css\";</style></head>",
        "<body><div class=\"Page\">",
        "<p><span style=\"font-size: 8pt\"><span style=\"font-size: 7pt\">T O L V E R N" + nbsp2 +
            "4</span></span></p>",
        "<h2>maps</h2>",
        "<div class=\"Box\">",
        "<p>This topic does not yet exist</p>",
        "</div>",
        "</div>",
        "</body></html>",
    };
    QFile written(page);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    written.close();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));   // UTF-8 and its mark: the page names no character set
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), expected.join('\n') + '\n');

    // An existing page is the user's: opened as it is, not written again; no anchor, none sent.
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<p>mine</p>");
    f.close();
    opened.clear();
    ASSERT_TRUE(showHelpTopic("maps"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(opened[0].hasFragment());
    EXPECT_EQ(read(page), "<p>mine</p>");
}

// The translated name goes into the page as text, never as markup.
TEST_F(HelpTopic, TranslatedNameIsEscapedInThePage)
{
    settings({"local help=yes"});
    os->onLingua = [](QObject*) {
        if (os->linguaGroup == "help" && os->linguaTerm == "tags")
            os->linguaTerm = "<script>x()</script> & \"more\"";
    };
    ASSERT_TRUE(showHelpTopic("tags"));
    const QString text = read(helpFolder() + "tags.htm");
    EXPECT_TRUE(text.contains("<title>&lt;script&gt;x()&lt;/script&gt; &amp; &quot;more&quot;</title>")) << text.toStdString();
    EXPECT_TRUE(text.contains("<h2>&lt;script&gt;x()&lt;/script&gt; &amp; &quot;more&quot;</h2>"));
    EXPECT_FALSE(text.contains("<script>"));
}

// A name that would leave the help folder, or is no file name, writes and opens nothing.
TEST_F(HelpTopic, NamesThatAreNoPageInTheFolderAreRefused)
{
    settings({"local help=yes"});
    for (const char* topic : {"../escape", "..", "a/b", "/etc/x", "a\\b", "", "-anchor", "tab\there", "x..y"}) {
        opened.clear();
        EXPECT_FALSE(showHelpTopic(QString::fromUtf8(topic))) << topic;
        EXPECT_TRUE(opened.empty()) << topic;
    }
    EXPECT_FALSE(QFile::exists(config.filePath("escape.htm")));
    const QStringList written = QDir(helpFolder()).entryList({"*.htm"}, QDir::Files);
    EXPECT_TRUE(written.isEmpty()) << written.join(',').toStdString();
}

// Without a help.css in the program folder the page is still written and opened.
TEST_F(HelpTopic, MissingStyleSheetLeavesAPlainPage)
{
    settings({"local help=yes"});
    ASSERT_TRUE(QFile::remove(program.filePath("help.css")));
    ASSERT_TRUE(showHelpTopic("plain"));
    EXPECT_TRUE(QFile::exists(helpFolder() + "plain.htm"));
    EXPECT_FALSE(QFile::exists(helpFolder() + "help.css"));
    EXPECT_EQ(opened.size(), 1u);
}

// The desktop program's handler: a click on a help button opens that button's topic.
TEST_F(HelpTopic, HelpButtonClickOpensItsTopic)
{
    const TNotifyEvent saved = os->onHelpTopic;
    installHelpTopicHandler();
    {
        widgets::ThelpButton button(nullptr);
        button.setTopic("places");
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
    }
    os->onHelpTopic = saved;
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded), defaultHelpUrl() + "places");
}
