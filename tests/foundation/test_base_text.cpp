// Tokens, text conversions, tool names and lists with ids.
#include "test_base_support.h"

// Each case cuts one token from the front of s at the separator; s keeps the rest, and both the
// token and the rest come back trimmed.
TEST(Tokens, GetnextExTable)
{
    struct Case {
        const char* s;
        char ch;
        bool removeQuotes;
        const char* token;
        const char* rest;
    } cases[] = {
        {" a , b ", ',', true, "a", "b"},
        {",a,b", ',', true, "", "a,b"},
        {"  whole text  ", ',', true, "whole text", ""},
        {"a,", ',', true, "a", ""},
        {"", ',', true, "", ""},
        // A quoted value runs to its closing quote, separators inside it included.
        {"name=\"a, b\", next", ',', true, "name=a, b", "next"},
        {"name=\"a, b\", next", ',', false, "name=\"a, b\"", "next"},
        {"k=\"x\",y", ',', false, "k=\"x\"", "y"},
        // No closing quote: the token stays as cut at the separator.
        {"k=\"x,y", ',', false, "k=\"x", "y"},
        // Quotes without "=" before them do not protect a separator.
        {"\"a,b\",c", ',', false, "\"a", "b\",c"},
        {"a.b.c", '.', true, "a", "b.c"},
        {"\ta,b", ',', true, "a", "b"},   // a tab alone does not trigger the first trim; the token is trimmed
    };
    // s is a modifiable copy because GetnextEx takes it by reference and leaves only the text
    // after the token in it.
    for (const Case& c : cases) {
        QString s = QString::fromUtf8(c.s);
        const QString token = Tos::GetnextEx(s, QLatin1Char(c.ch), c.removeQuotes);
        // The input is streamed into each failure so that a broken row of the table can be told
        // apart from the others.
        EXPECT_EQ(token, QString::fromUtf8(c.token)) << "'" << c.s << "'";
        EXPECT_EQ(s, QString::fromUtf8(c.rest)) << "'" << c.s << "'";
    }
}

// getnext cuts at commas. The QByteArray form also drops the quotes around "x" and trims the
// trailing space of the rest, while the UTF-8 bytes of "café" pass through unchanged.
TEST(Tokens, ShortFormsAndAnsiText)
{
    QString s = "1, 2.5, x";
    EXPECT_EQ(Tos::getnext(s), "1");
    EXPECT_EQ(Tos::getnext(s), "2.5");
    EXPECT_EQ(Tos::getnext(s), "x");
    EXPECT_TRUE(s.isEmpty());

    QString d = "a.b";
    EXPECT_EQ(Tos::getnextdot(d), "a");
    EXPECT_EQ(d, "b");

    QByteArray b = "\"x\", caf\xC3\xA9 ";
    EXPECT_EQ(Tos::getnext(b), QByteArray("x"));
    EXPECT_EQ(b, QByteArray("caf\xC3\xA9"));
}

// getLast cuts at the last separator. With no separator the whole text is the token and the source
// is left empty. A trailing separator gives an empty token and takes the separator off the source.
TEST(Tokens, GetLast)
{
    QString s = "a.b.c";
    EXPECT_EQ(Tos::getLast(s, '.'), "c");
    EXPECT_EQ(s, "a.b");
    QString none = "abc";
    EXPECT_EQ(Tos::getLast(none, '.'), "abc");
    EXPECT_TRUE(none.isEmpty());
    QString empty;
    EXPECT_EQ(Tos::getLast(empty, '.'), "");
    QString trailing = "a.";
    EXPECT_EQ(Tos::getLast(trailing, '.'), "");
    EXPECT_EQ(trailing, "a");
}

TEST(Text, TrimAndCompare)
{
    // Every code below 33 counts as space at either end, \x01 included.
    EXPECT_EQ(Tos::Trim(QString("\t\r\n a b \x01")), "a b");
    EXPECT_EQ(Tos::Trim(QString(" \t ")), "");
    EXPECT_EQ(Tos::Trim(QString(QChar(0xA0)) + "x"), QString(QChar(0xA0)) + "x");   // only codes below 33
    // The comparison ignores case beyond ASCII too, so É matches é.
    EXPECT_TRUE(Tos::StrEqual("Évora", "éVORA"));
    EXPECT_FALSE(Tos::StrEqual("a", "b"));
    // é (233) still fits in 8 bits and is not wide; € (8364) is.
    EXPECT_FALSE(Tos::IsWideString(QString::fromUtf8("caf\xC3\xA9")));
    EXPECT_TRUE(Tos::IsWideString(QString::fromUtf8("\xE2\x82\xAC")));
    EXPECT_EQ(Tos::StrPas(u"wide"), "wide");
    EXPECT_EQ(Tos::StrPas(nullptr), "");
}

// Only decimal references ending in ';' are decoded; without ';' the text stays as written.
TEST(Text, HtmlReferences)
{
    EXPECT_EQ(Tos::decodeFromHTML("&#233;x"), QString::fromUtf8("\xC3\xA9x"));
    EXPECT_EQ(Tos::decodeFromHTML("a&#65;b&#66;c"), "aAbBc");
    EXPECT_EQ(Tos::decodeFromHTML("a&#65 no end"), "a&#65 no end");
    // 128512 is above 65535, so the result is a surrogate pair of two UTF-16 units.
    EXPECT_EQ(Tos::decodeFromHTML("&#128512;"), QString::fromUtf8("\xF0\x9F\x98\x80"));
    // U+FEFF is a character here, not a byte-order mark to drop
    EXPECT_EQ(Tos::decodeFromHTML("&#65279;"), QString(QChar(0xFEFF)));
    EXPECT_EQ(Tos::decodeFromHTML("a&#65279;&#65279;b"), QString("a") + QChar(0xFEFF) + QChar(0xFEFF) + "b");
    // Not a number: one replacement character, and the decoding goes on.
    EXPECT_EQ(Tos::decodeFromHTML("&#x41;&#66;"), QString(QChar(0xFFFD)) + "B");
    EXPECT_EQ(Tos::decodeFromHTML("&#;"), QString(QChar(0xFFFD)));

    // Only characters above 255 get encoded, so é stays literal while € and the 128512 character
    // become references; decoding gives the original text back.
    const QString wide = QString::fromUtf8("\xE2\x82\xAC 5 \xC3\xA9 \xF0\x9F\x98\x80");
    const QString enc = Tos::encodeToHTML(wide);
    EXPECT_EQ(enc, QString::fromUtf8("&#8364; 5 \xC3\xA9 &#128512;"));
    EXPECT_EQ(Tos::decodeFromHTML(enc), wide);
}

// Each line break becomes '|' and a break at the end is dropped, so "a\nb\r" gives "a|b".
TEST(Text, BarText)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\r\nb", "a|b"},
        {"a\nb\r", "a|b"},
        {"a\rb", "a|b"},
        {"a\r\nb\nc", "a|b\nc"},   // with CR LF pairs only the pairs change
        {"", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(Tos::Bartext(c.in), c.out) << c.in;
    // deBarText turns every '|' into CR LF, including the last one.
    EXPECT_EQ(Tos::deBarText("a|b|"), "a\r\nb\r\n");
}

// Code 0, a gap such as 3 and out-of-range codes all name "none", and toolcode answers 0 for any
// name it does not know.
TEST(Text, ToolNamesAndCodes)
{
    EXPECT_EQ(Tos::toolname(0), "none");
    EXPECT_EQ(Tos::toolname(18), "paintbrush");
    EXPECT_EQ(Tos::toolname(57), "hit cutter");
    EXPECT_EQ(Tos::toolname(3), "none");
    EXPECT_EQ(Tos::toolname(1000), "none");
    EXPECT_EQ(Tos::toolcode("vertical line"), 47);
    EXPECT_EQ(Tos::toolcode("Pan"), 0);   // names compare exactly
    EXPECT_EQ(Tos::toolcode("nonsense"), 0);
    // These codes go name and back unchanged.
    for (quint32 code : {1u, 2u, 11u, 22u, 33u, 48u, 56u})
        EXPECT_EQ(Tos::toolcode(Tos::toolname(code)), static_cast<int>(code));
    // A code with no cursor of its own gets the arrow.
    EXPECT_EQ(Tos::toolCursor(11), Qt::IBeamCursor);
    EXPECT_EQ(Tos::toolCursor(1), Qt::OpenHandCursor);
    EXPECT_EQ(Tos::toolCursor(999), Qt::ArrowCursor);
}

// addListID returns the index of the new entry, and ids may repeat.
TEST(Lists, IdsAndUniqueNames)
{
    TidStrings list;
    EXPECT_EQ(Tos::addListID(list, "first", 10), 0);
    EXPECT_EQ(Tos::addListID(list, "second", 20), 1);
    EXPECT_EQ(Tos::addListID(list, "third", 20), 2);
    EXPECT_EQ(Tos::ListID(list, 1), 20);
    // ListIndexOfID gives the first match: id 20 sits at index 1 and at index 2, and 1 is
    // returned.
    EXPECT_EQ(Tos::ListIndexOfID(list, 20), 1);
    EXPECT_EQ(Tos::ListIndexOfID(list, 99), -1);
    Tos::AmendListID(list, 0, 5);
    EXPECT_EQ(Tos::ListID(list, 0), 5);
    EXPECT_EQ(Tos::ListID(list, 7), 0);   // out of range answers 0
    Tos::AmendListID(list, 7, 1);        // and changes nothing

    // The names clash without regard to case. Style 0 appends " (n)", 1 "_n" and 2 a bare n, each
    // with n counting up past the taken forms: "Map (1)", "map_1" and "Map1" each push n to 2.
    const QStringList names{"Map", "Map (1)", "map_1", "Map1"};
    EXPECT_EQ(Tos::UniqueName(names, "map"), "map (2)");
    EXPECT_EQ(Tos::UniqueName(names, "map", 1), "map_2");
    EXPECT_EQ(Tos::UniqueName(names, "map", 2), "map2");
    // A free name comes back unchanged.
    EXPECT_EQ(Tos::UniqueName(names, "other"), "other");
}

TEST(SmallValues, BitsAndOffsets)
{
    // Bit 33 wraps to 33 mod 32 = 1, which is set in 2.
    EXPECT_TRUE(Tos::bitset(0x80000000u, 31));
    EXPECT_TRUE(Tos::bitset(2, 33));   // bit numbers wrap at 32
    EXPECT_FALSE(Tos::bitset(2, 0));
    char buf[8] = {};
    EXPECT_EQ(Tos::GetOffset(buf, 5), buf + 5);
}
