// XML documents: the reading vocabulary, loading and saving, and the documents refused.
#include "i_xml.h"
#include "test_xml.h"
#include <atomic>
#include <chrono>
#include <thread>

#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <ostream>

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const char* sample = R"(<?xml version="1.0"?>
<root a="1" b="two">
  <first>Plain text</first>
  <nested><inner>deep</inner> after</nested>
  <cdata>
    <![CDATA[ <b>bold</b> & more ]]>
  </cdata>
  <mixed>Tom <![CDATA[& Jerry]]> too</mixed>
  <remark><!-- a note -->text</remark>
  <empty/>
  <group id="g1"><item id="x">one</item><sub><item id="y">two</item></sub></group>
  <item id="z">three</item>
</root>)";

class Xml : public XmlFileTest {
protected:
    void load(const char* text)
    {
        x.setAsText(QString::fromUtf8(text));
        ASSERT_FALSE(x.doc.isNull());
    }
    TxmlNode child(const TxmlNode& parent, const QString& name)
    {
        TxmlNode c;
        EXPECT_TRUE(x.find(parent, c, name)) << name.toStdString();
        return c;
    }
    Txml x;
};

TEST_F(Xml, TextSkipsBlanksTakesCdataAndGivesNothingForAnElement)
{
    load(sample);
    EXPECT_EQ(x.name(x.doc), "root");
    EXPECT_EQ(x.text(child(x.doc, "first")), "Plain text");
    EXPECT_EQ(x.text(child(x.doc, "nested")), "");   // its first child is an element
    EXPECT_EQ(x.text(child(x.doc, "inner")), "deep");
    EXPECT_EQ(x.text(child(x.doc, "cdata")), "<b>bold</b> & more");
    EXPECT_EQ(x.text(child(x.doc, "mixed")), "Tom & Jerry too");
    EXPECT_EQ(x.text(child(x.doc, "remark")), "a note");
    EXPECT_EQ(x.text(child(x.doc, "empty")), "");
    EXPECT_EQ(x.text(TxmlNode()), "");
}

TEST_F(Xml, FindTakesTheFirstDescendantInDocumentOrder)
{
    load(sample);
    TxmlNode c;
    ASSERT_TRUE(x.find(x.doc, c, "item"));
    EXPECT_EQ(x.attribute(c, "id"), "x");   // inside group, before the later direct child
    EXPECT_TRUE(x.find(child(x.doc, "sub"), c, "item"));
    EXPECT_EQ(x.attribute(c, "id"), "y");
    EXPECT_FALSE(x.find(child(x.doc, "first"), c, "item"));   // no search past the subtree
    EXPECT_TRUE(c.isNull());
    EXPECT_FALSE(x.find(x.doc, c, "Item"));                   // names are case-sensitive
    EXPECT_FALSE(x.find(TxmlNode(), c, "item"));
}

TEST_F(Xml, AttributesInDocumentOrderInOneList)
{
    load(sample);
    QStringList& a = x.attributes(x.doc);
    EXPECT_EQ(a, QStringList({"a=1", "b=two"}));
    EXPECT_EQ(x.attribute(x.doc, "b"), "two");
    EXPECT_EQ(x.attribute(x.doc, "c"), "");
    QStringList& none = x.attributes(child(x.doc, "first"));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(&a, &none);
}

TEST_F(Xml, FindIdSearchesDepthFirstFromTheStart)
{
    load(sample);
    TxmlNode nd;
    ASSERT_TRUE(x.findID(x.doc, nd, "y"));
    EXPECT_EQ(x.text(nd), "two");
    ASSERT_TRUE(x.findID(x.doc, nd, "g1"));
    EXPECT_EQ(x.name(nd), "group");
    const TxmlNode group = nd;
    ASSERT_TRUE(x.findID(group, nd, "g1"));   // the start itself comes first
    EXPECT_EQ(nd, group);
    EXPECT_FALSE(x.findID(group, nd, "z"));   // outside the start
    EXPECT_FALSE(x.findID(x.doc, nd, "Y"));
}

TEST_F(Xml, IterationVisitsEveryChildNodeInOrder)
{
    load("<r>a<b/><!--c--><![CDATA[d]]><?pi data?></r>");
    TxmlNode c;
    ASSERT_TRUE(x.startRead(x.doc, c));
    QStringList names;
    while (x.nextrow(x.doc, c))
        names << x.name(c);
    EXPECT_EQ(names, QStringList({"#text", "b", "#comment", "#cdata-section", "pi"}));
    EXPECT_TRUE(c.isNull());
    EXPECT_EQ(x.count(x.doc), 5);
    TxmlNode b;
    x.find(x.doc, b, "b");
    EXPECT_FALSE(x.startRead(b, c));
    EXPECT_FALSE(x.nextrow(b, c));
}

TEST_F(Xml, ValidFollowsFileLoadsOnly)
{
    EXPECT_FALSE(x.valid());
    load("<r/>");
    EXPECT_FALSE(x.valid());   // a text load leaves it
    const QString good = write("good.xml", "<r><t>file</t></r>");
    x.setFilename(good);
    EXPECT_TRUE(x.valid());
    EXPECT_EQ(x.filename(), good);
    EXPECT_EQ(x.text(child(x.doc, "t")), "file");
    x.setAsText("<other/>");
    EXPECT_TRUE(x.valid());
    EXPECT_EQ(x.filename(), "");
    x.setFilename(dir.filePath("missing.xml"));   // nothing loaded, valid kept
    EXPECT_TRUE(x.doc.isNull());
    EXPECT_TRUE(x.valid());

    Txml y;
    y.setFilename(write("broken.xml", "<r><t></r>"));   // a failed parse is no loaded document
    EXPECT_TRUE(y.doc.isNull());
    EXPECT_FALSE(y.valid());
}

TEST_F(Xml, NodesOutliveTheDocumentTheyCameFrom)
{
    load("<r><t>kept</t></r>");
    const TxmlNode t = child(x.doc, "t");
    x.setAsText("<s/>");
    EXPECT_EQ(x.text(t), "kept");
}

TEST_F(Xml, EntitiesAndDoctypes)
{
    // Only entity declarations are refused: feeds with a bare doctype still load.
    struct Case {
        const char* what;
        const char* text;
        bool loads;
    } cases[] = {
        {"billion laughs",
         "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><r>&d;&d;</r>",
         false},
        // each reference small enough for the reader's own limit, together a flood
        {"many small expansions", "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">]><r>&a;&a;&a;&a;&a;</r>",
         false},
        {"external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>", false},
        {"parameter entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"http://127.0.0.1:1/p.dtd\"> %p;]><r/>", false},
        {"undeclared entity", "<r>&nbsp;</r>", false},
        {"public doctype",
         "<!DOCTYPE rss PUBLIC \"-//Netscape Communications//DTD RSS 0.91//EN\" "
         "\"http://127.0.0.1:1/rss-0.91.dtd\"><rss><t>a &amp; b &#233;</t></rss>",
         true},
        {"not well-formed", "<r><t></r>", false},
        {"no element", "<?xml version=\"1.0\"?>", false},
        {"two roots", "<r/><s/>", false},
    };
    for (const Case& c : cases) {
        x.setAsText(QString::fromUtf8(c.text));
        EXPECT_EQ(!x.doc.isNull(), c.loads) << c.what;
        if (c.loads) {
            EXPECT_EQ(x.text(child(x.doc, "t")), QString::fromUtf8("a & b \u00e9"));
        }
    }
}

TEST_F(Xml, SizeAndNestingAreCapped)
{
    auto nested = [](int depth, bool closed) {
        QByteArray s = QByteArray("<a>").repeated(depth);
        if (closed)
            s += QByteArray("</a>").repeated(depth);
        return s;
    };
    x.setAsText(QString::fromLatin1(nested(maxXmlDepth, true)));
    EXPECT_FALSE(x.doc.isNull());
    x.setAsText(QString::fromLatin1(nested(maxXmlDepth + 1, true)));
    EXPECT_TRUE(x.doc.isNull());
    // A million open elements: refused early, no deep recursion anywhere.
    x.setFilename(write("deep.xml", nested(1000000, false)));
    EXPECT_TRUE(x.doc.isNull());
    // One byte over the cap is not read at all.
    QByteArray big = "<r>" + QByteArray(maxXmlBytes - 7, 'x') + "</r>";
    x.setFilename(write("big.xml", big));
    EXPECT_FALSE(x.doc.isNull());
    big.insert(3, 'x');
    x.setFilename(write("big.xml", big));
    EXPECT_TRUE(x.doc.isNull());
}

// A start tag of very many attributes costs the reader the square of their number: a tag
// longer than the cap refuses the document before it is read, from a file or a text. Long
// comments, CDATA and texts are no start tags, and a ">" inside a quoted value does not end one.
TEST_F(Xml, OverLongStartTagsAreRefusedBeforeReading)
{
    auto attributes = [](int n) {
        QByteArray a;
        for (int i = 0; i < n; ++i)
            a += " a" + QByteArray::number(i) + "=\"\"";
        return a;
    };
    const QByteArray many = "<rss><channel" + attributes(40000) + "><title>t</title></channel></rss>";
    x.setFilename(write("many.xml", many));
    EXPECT_TRUE(x.doc.isNull());
    x.setAsText(QString::fromLatin1(many));
    EXPECT_TRUE(x.doc.isNull());

    const QByteArray filler(maxXmlStartTag - 40, 'v');
    const struct {
        const char* why;
        QByteArray doc;
        bool read;
    } cases[] = {
        {"a tag just under the cap", "<r a=\"" + filler + "\"/>", true},
        {"a tag just over the cap", "<r a=\"" + filler + QByteArray(60, 'v') + "\"/>", false},
        {"quoted > inside", "<r a='>" + filler + QByteArray(60, '>') + "'/>", false},
        {"a long text", "<r>" + QByteArray(4 * maxXmlStartTag, 't') + "</r>", true},
        {"a long comment", "<r><!--" + QByteArray(4 * maxXmlStartTag, '<') + "--></r>", true},
        {"a long CDATA section", "<r><![CDATA[" + QByteArray(4 * maxXmlStartTag, '<') + "]]></r>", true},
        {"a long instruction", "<?pi " + QByteArray(4 * maxXmlStartTag, 'p') + "?><r/>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        x.setFilename(write("case.xml", c.doc));
        EXPECT_EQ(x.doc.isNull(), !c.read);
        x.setAsText(QString::fromLatin1(c.doc));
        EXPECT_EQ(x.doc.isNull(), !c.read);
    }
}

// A load stops when its stop flag is set: the document is refused.
TEST_F(Xml, ALoadEndsWhenItsStopFlagIsSet)
{
    std::atomic<bool> stop{true};
    x.setStopFlag(&stop);
    x.setFilename(write("feed.xml", "<rss><channel><title>t</title></channel></rss>"));
    EXPECT_TRUE(x.doc.isNull());
    stop = false;
    x.setFilename(write("feed.xml", "<rss><channel><title>t</title></channel></rss>"));
    EXPECT_FALSE(x.doc.isNull());
    x.setStopFlag(nullptr);
}

// The start tag cap counts characters of the decoded text: in UTF-16 the byte of ">" is half
// of many a character (U+4E3E is 3E 4E), so bytes let a tag of any length through, and the
// reader hears no stop within a tag. A stop request ends the load of such a file within a
// second; wide and declared one-byte documents still read.
TEST_F(Xml, WideFilesAreMeasuredInCharactersAndStopSoon)
{
    const auto utf16 = [](const QString& s) {
        return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    };
    QString tag = QStringLiteral("<r");
    for (int i = 0; i < 40000; ++i)   // read whole, about 5 s
        tag += QStringLiteral(" \u4E3E%1=''").arg(i);
    tag += QStringLiteral("/>");
    const QString wide = write("wide.xml", utf16(tag));
    std::atomic<bool> stop{false};
    x.setStopFlag(&stop);
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    QElapsedTimer clock;
    clock.start();
    x.setFilename(wide);
    const qint64 ms = clock.elapsed();
    stopper.join();
    x.setStopFlag(nullptr);
    EXPECT_TRUE(x.doc.isNull());
    EXPECT_LT(ms, 1000);

    x.setFilename(write("small.xml", utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a='\u4E3E'>caf\u00E9</r>"))));
    ASSERT_FALSE(x.doc.isNull());
    EXPECT_EQ(x.attribute(x.doc, "a"), QStringLiteral("\u4E3E"));
    EXPECT_EQ(x.text(x.doc), QStringLiteral("caf\u00E9"));
    x.setFilename(write("latin.xml", "<?xml version='1.0' encoding='windows-1252'?><r>caf\xE9</r>"));
    ASSERT_FALSE(x.doc.isNull());
    EXPECT_EQ(x.text(x.doc), QStringLiteral("caf\u00E9"));
    x.setFilename(write("broken.xml", "<r>caf\xE9</r>"));   // not UTF-8, and says nothing else
    EXPECT_TRUE(x.doc.isNull());
}

TEST_F(Xml, SaveWritesTheDocumentBack)
{
    load("<r b=\"2\" a=\"1\"><t>x &amp; y</t><!--n--><c><![CDATA[<p>]]></c><?pi d?></r>");
    const QString out = dir.filePath("out.xml");
    ASSERT_TRUE(x.saveAs(out));
    EXPECT_EQ(x.filename(), "");   // saveAs keeps the name
    Txml y;
    y.setFilename(out);
    ASSERT_FALSE(y.doc.isNull());
    EXPECT_EQ(y.attributes(y.doc), QStringList({"b=2", "a=1"}));
    TxmlNode c;
    ASSERT_TRUE(y.find(y.doc, c, "t"));
    EXPECT_EQ(y.text(c), "x & y");
    ASSERT_TRUE(y.find(y.doc, c, "c"));
    EXPECT_EQ(y.text(c), "<p>");
    EXPECT_EQ(y.count(y.doc), 4);
    // save writes to the file it came from
    y.setAsText("<z/>");
    EXPECT_FALSE(y.save());   // no file name after a text load
    Txml none;
    EXPECT_FALSE(none.saveAs(dir.filePath("none.xml")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("none.xml")));
}

} // namespace
