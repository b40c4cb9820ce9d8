// Number texts, truth words and key=value lists of the service object.
#include "test_base_support.h"

#include <cmath>

namespace {

struct Separators {
    const char* name;
    QChar decimal;
    QChar thousands;
};

// Point-decimal (English), comma-decimal with point groups (German) and comma-decimal with a
// narrow no-break space (French).
const Separators english{"english", QLatin1Char('.'), QLatin1Char(',')};
const Separators german{"german", QLatin1Char(','), QLatin1Char('.')};
const Separators french{"french", QLatin1Char(','), QChar(0x202F)};

class NumberText : public ::testing::Test {
protected:
    Tos& o = sharedTos();
    void use(const Separators& s)
    {
        o.decimalseparator = s.decimal;
        o.thousandseparator = s.thousands;
    }
    // English notation to begin with, whatever the machine's locale gave the shared service.
    void SetUp() override { use(english); }
    void TearDown() override { use(english); }
};

}  // namespace

TEST_F(NumberText, DoubleToStrFixedDecimals)
{
    struct Case {
        double d;
        int dec;
        char sep;
        const char* want;
    } cases[] = {
        {1.25, 1, ',', "1,2"},      // exactly one decimal; the exact half goes to the even digit
        {1.35, 1, ',', "1,4"},      // 1.35 is a little above the half in binary
        {3.0, 6, '.', "3.000000"},
        {2.5, 0, ',', "2"},         // no decimals: no separator at all, half to even
        {3.5, 0, ',', "4"},
        {1234567.891, 2, '.', "1234567.89"},   // never a thousands separator
        {-0.0000001, 6, '.', "0.000000"},      // no sign on a value shown as zero
        {-1.5, 3, ',', "-1,500"},
        {7, -3, ',', "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tos::DoubleToStr(c.d, c.dec, QLatin1Char(c.sep)), QLatin1String(c.want)) << c.d << " " << c.dec;
}

TEST_F(NumberText, DoubleToStrUsesTheLocaleSeparator)
{
    use(german);
    EXPECT_EQ(o.DoubleToStr(3.0), "3,000000");
    EXPECT_EQ(o.DoubleToStr(1.5, 2), "1,50");
    EXPECT_EQ(Tos::DoubleToStr(1.5, '.'), "1.500000");   // a character picks the separator form
    use(english);
    EXPECT_EQ(o.DoubleToStr(3.0), "3.000000");
}

TEST_F(NumberText, DoubleToStringDropsTrailingZeros)
{
    use(german);
    EXPECT_EQ(o.DoubleToString(1.5, 10), "1,5");
    EXPECT_EQ(o.DoubleToString(2, 10), "2");
    EXPECT_EQ(o.DoubleToString(0.125, 2), "0,12");
    EXPECT_EQ(Tos::getdecplaces(1.0), 0);
    EXPECT_EQ(Tos::getdecplaces(1.25), 2);
    EXPECT_EQ(Tos::getdecplaces(1.25, 0), 0);
    EXPECT_EQ(Tos::getdecplaces(0.1), 1);   // not the binary tail of 0.1
    EXPECT_EQ(Tos::getdecplaces(1e-12), 0);
}

TEST_F(NumberText, StrToDoubleInThreeLocales)
{
    struct Case {
        const Separators* loc;
        QString text;
        bool ok;
        double value;
    } cases[] = {
        {&german, "1.5", true, 15},            // the other convention is misread, not rejected
        {&german, "1,5", true, 1.5},
        {&german, "1.234,5", true, 1234.5},
        {&english, "1,234.5", true, 1234.5},
        {&english, "1,5", true, 15},
        {&english, "-2.5e3", true, -2500},
        {&english, "+.5", true, 0.5},
        {&english, "  7 ", true, 7},           // blanks around the number are allowed
        {&french, QString("1") + QChar(0x202F) + "234,25", true, 1234.25},
        {&french, "1.5", true, 1.5},          // a point that is no separator is still read as one
        {&english, "", false, 0},
        {&english, "abc", false, 0},
        {&english, "1.5x", false, 0},
        {&english, "1e", false, 0},
        {&english, "-", false, 0},
        {&english, "inf", false, 0},
        {&english, "nan", false, 0},
        {&english, "0x10", false, 0},
        {&english, "1 000", false, 0},
    };
    for (const Case& c : cases) {
        use(*c.loc);
        double d = -99;
        EXPECT_EQ(o.StrToDouble(c.text, d), c.ok) << c.loc->name << " '" << c.text.toStdString() << "'";
        if (c.ok) {
            EXPECT_DOUBLE_EQ(d, c.value) << c.loc->name << " '" << c.text.toStdString() << "'";
        }
        EXPECT_DOUBLE_EQ(o.StrToDouble(c.text), c.ok ? c.value : 0);
        EXPECT_EQ(o.IsNumeric(c.text), c.ok);
    }
}

TEST_F(NumberText, WrittenNumbersReadBackInEveryLocale)
{
    for (const Separators* s : {&english, &german, &french}) {
        use(*s);
        for (double v : {0.0, -1.5, 1234567.25, 1e-6, 98765.4321}) {
            double back = 0;
            ASSERT_TRUE(o.StrToDouble(o.DoubleToStr(v), back)) << s->name << " " << v;
            EXPECT_NEAR(back, v, 5e-7) << s->name;
        }
    }
}

TEST_F(NumberText, StrToIntRoundsHalvesToEven)
{
    EXPECT_EQ(o.StrToInt("2.5"), 2);
    EXPECT_EQ(o.StrToInt("3.5"), 4);
    EXPECT_EQ(o.StrToInt("-2.5"), -2);
    EXPECT_EQ(o.StrToInt("x"), 0);
    int i = 7;
    EXPECT_FALSE(o.StrToInt("2.5", i));
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(o.StrToInt("-42", i));
    EXPECT_EQ(i, -42);
    EXPECT_TRUE(o.StrToInt("3.0", i));
    EXPECT_EQ(i, 3);
    EXPECT_FALSE(o.StrToInt("3e10", i));   // does not fit
    use(german);
    EXPECT_EQ(o.StrToInt("1.000"), 1000);
}

TEST(TruthWords, BooleansAndFuzzyValues)
{
    EXPECT_EQ(Tos::BoolAsStr(true), "yes");
    EXPECT_EQ(Tos::BoolAsStr(false), "no");
    for (const char* t : {"yes", "YES", "True", "1", "y", "T"})
        EXPECT_TRUE(Tos::StrAsBool(t)) << t;
    for (const char* f : {"on", "no", "", "2", "yess"})
        EXPECT_FALSE(Tos::StrAsBool(f)) << f;

    const char* words[] = {"no", "yes", "unknown", "maybe"};
    for (quint8 v = 0; v < 4; ++v)
        EXPECT_EQ(Tos::fuzzyBoolAsStr(v), words[v]);
    EXPECT_EQ(Tos::fuzzyBoolAsStr(4), "");
    struct {
        const char* text;
        quint8 v;
    } fuzzy[] = {{"Yes", 1}, {"t", 1}, {"FALSE", 0}, {"n", 0}, {"0", 0}, {"Maybe", 3}, {"perhaps", 2}, {"", 2}};
    for (auto& f : fuzzy)
        EXPECT_EQ(Tos::StrAsFuzzyBool(f.text), f.v) << f.text;
}

TEST_F(NumberText, KeyValueLists)
{
    QStringList list{"Alpha=1", "beta=two=2", "noequals", "gamma=x", "Ä=umlaut"};
    EXPECT_EQ(Tos::IndexOfKey(list, "ALPHA"), 0);
    EXPECT_EQ(Tos::IndexOfKey(list, "noequals"), -1);   // a line without "=" has no name
    EXPECT_EQ(Tos::IndexOfKey(list, "ä"), -1);          // only A to Z are folded
    EXPECT_EQ(Tos::ReadS(list, "Beta", "d"), "two=2");   // the value runs from the first "="
    EXPECT_EQ(Tos::ReadS(list, "missing", "d"), "d");

    EXPECT_DOUBLE_EQ(o.ReadD(list, "gamma", 5), 0);      // not a number: 0, not the default
    EXPECT_DOUBLE_EQ(o.ReadD(list, "missing", 1.23456789), 1.234568);   // by way of six decimals
    EXPECT_EQ(o.ReadI(list, "alpha", 9), 1);
    EXPECT_EQ(o.ReadI(list, "gamma", 9), 0);
    EXPECT_EQ(o.ReadI(list, "missing", 9), 9);

    Tos::WriteS(list, "ALPHA", "10");
    EXPECT_EQ(list.at(0), "ALPHA=10");
    Tos::WriteS(list, "delta", "4");
    EXPECT_EQ(list.last(), "delta=4");
    Tos::clearKey(list, "beta");
    EXPECT_EQ(Tos::IndexOfKey(list, "beta"), -1);
    Tos::clearKey(list, "nothing");
    EXPECT_EQ(list.size(), 5);

    QString text = "a=1\rb=2\n\nc=3";
    EXPECT_EQ(Tos::ReadS(text, "b", ""), "2");
    EXPECT_EQ(Tos::ReadS(text, "c", ""), "3");
    Tos::WriteS(text, "b", "two");
    EXPECT_EQ(text, "a=1\r\nb=two\r\n\r\nc=3\r\n");
}
