// Macro commands: parsing, validity, scripts, and the event texts of map-view tools.
#include "i_macro.h"
#include "comma_locale.h"
#include "i_Geom.h"
#include "i_base.h"
#include "i_view.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class MacroTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!os) os = new Tos();
        mc.onMacro = [this](Tmacro* sender) {
            EXPECT_EQ(sender, &mc);
            delivered << sender->commandStr;
        };
    }
    // The texts below are written with a decimal point; the comma tests switch on their own.
    PointLocale point;
    Tmacro mc;
    QStringList delivered;
};

struct MacroCase {
    const char* text;   // "|" separates the lines
    int code;
    bool valid;
    const char* why;
};

TEST_F(MacroTest, LoadParsesAndDeliversOnlyValidMacros)
{
    const MacroCase cases[] = {
        {"goto=10,20", 0, true, "one line: the command word is the key"},
        {"goto=10", 0, false, "no y"},
        {"GOTO = 10 , 20", 0, true, "the first line is lowered; blanks trimmed"},
        {"goto map=Europe", 40, true, "the value names the map"},
        {"redraw", 13, false, "a word alone, never valid"},
        {"command=rename map|name=Old|new name=New", 43, true, "name and new name"},
        {"command=rename map|name=Old", 43, false, "no new name"},
        {"command=rename map|name=Old|new name=", 43, false, "an empty new name"},
        {"command=zoom", 2, false, "zoom is never valid"},
        {"command=goto|x=1|y=2", 0, true, "x and y lines"},
        {"command=goto|x=1|y=north", 0, false, "y does not parse"},
        {"command=new map", 42, true, "always valid"},
        {"command=new project", 80, true, "always valid"},
        {"command=hide layer|name=roads", 34, true, "needs a name"},
        {"command=hide layer", 34, false, "no name"},
        {"command=remove layer|name=roads", 28, true, "an unnamed word still parses"},
        {"command=save project|filename=/tmp/x.qvproject", 82, true, "any file name"},
        {"command=save project", 82, false, "no file name"},
        {"command=Show Layer|name=a", 35, true, "the command word is matched lowered"},
        {"command=unknown thing|name=x", -1, false, "unknown word"},
        {"command=goto x|x=1|y=2", -1, false, "words match exactly"},
        {"", -1, false, "nothing"},
    };
    for (const auto& c : cases) {
        delivered.clear();
        EXPECT_EQ(mc.Load(QString::fromLatin1(c.text)), c.code) << c.why;
        EXPECT_EQ(delivered.size(), c.valid ? 1 : 0) << c.why;
        EXPECT_EQ(mc.command, c.code) << c.why;
    }
}

TEST_F(MacroTest, CommandsThatWouldRunOrWriteAreNeverValid)
{
    // Every argument a handler could want is there: validity alone keeps them from onMacro. The
    // style store's define and delete style reach a style set only by a direct call.
    const char* words[] = {"launch program", "web site", "convert file", "save screen", "print",
                           "draw to bitmap", "action script", "save markers", "save live layer",
                           "load live layer", "exit", "define style", "delete style", "amend interface"};
    for (const char* w : words) {
        delivered.clear();
        const QString text = QStringLiteral("command=%1|name=/bin/sh -c x|filename=/tmp/a|directory=/|x=1|y=2")
                                 .arg(QLatin1String(w));
        EXPECT_EQ(mc.Load(text), Tmacro::getMacroCommand(QLatin1String(w))) << w;
        EXPECT_GE(mc.command, 0) << w;
        EXPECT_TRUE(delivered.isEmpty()) << w;
        EXPECT_FALSE(mc.Valid(text.split(QLatin1Char('|')))) << w;
    }
}

TEST_F(MacroTest, ArgumentKeysFillTheirFieldsAndFlags)
{
    ASSERT_EQ(mc.Load(QStringLiteral("command=goto|x=1.5|y=-2|mp=3|scale=25000|rotation=45|factor=lots|"
                                     "name=Mixed Case|directory=/Data/X|tool=zoom|Colour=Red")),
              0);
    EXPECT_EQ(mc.commandStr, QStringLiteral("goto"));
    EXPECT_DOUBLE_EQ(mc.x, 1.5);
    EXPECT_DOUBLE_EQ(mc.y, -2);
    EXPECT_DOUBLE_EQ(mc.mp, 3);
    EXPECT_DOUBLE_EQ(mc.scale, 25000);
    EXPECT_DOUBLE_EQ(mc.rotation, 45);
    EXPECT_DOUBLE_EQ(mc.factor, 0);   // not a number, yet given
    EXPECT_TRUE(mc.validx && mc.validy && mc.validmp && mc.validscale && mc.validrotation && mc.validfactor
                && mc.validname && mc.validdir && mc.validtool);
    EXPECT_EQ(mc.name, QStringLiteral("Mixed Case"));
    EXPECT_EQ(mc.dir, QStringLiteral("/Data/X"));
    EXPECT_EQ(mc.tool, 2);
    EXPECT_EQ(mc.raw.size(), 10);   // the command line is not an argument
    EXPECT_EQ(mc.value(QStringLiteral("colour")), QStringLiteral("Red"));
    EXPECT_EQ(mc.value(QStringLiteral("absent")), QString());

    // The next parse starts from clear: numbers that do not parse keep their clear values.
    mc.Load(QStringLiteral("command=zoom|metres per pixel=7|scale=big|rotation=|tool=no such tool"));
    EXPECT_DOUBLE_EQ(mc.mp, 7);
    EXPECT_TRUE(mc.validmp);
    EXPECT_DOUBLE_EQ(mc.scale, 1000);
    EXPECT_FALSE(mc.validscale);
    EXPECT_DOUBLE_EQ(mc.rotation, 0);
    EXPECT_FALSE(mc.validrotation);
    EXPECT_EQ(mc.tool, 0);
    EXPECT_TRUE(mc.validtool);
    EXPECT_FALSE(mc.validx || mc.validname || mc.validdir || mc.validfactor);
    EXPECT_DOUBLE_EQ(mc.factor, 1);
    EXPECT_EQ(mc.name, QString());
}

TEST_F(MacroTest, NumbersUseTheProgramsSeparators)
{
    CommaLocale comma;
    mc.Load(QStringLiteral("command=goto|x=2,5|y=1.234,5"));
    EXPECT_DOUBLE_EQ(mc.x, 2.5);
    EXPECT_DOUBLE_EQ(mc.y, 1234.5);
}

TEST_F(MacroTest, CommandTableNamesAndCodes)
{
    int named = 0;
    for (int code = -2; code <= 110; ++code) {
        const QString w = Tmacro::macroName(code);
        if (w.isEmpty()) continue;
        ++named;
        EXPECT_EQ(Tmacro::getMacroCommand(w), code) << code;
    }
    EXPECT_EQ(named, 50);
    // Unnamed words parse but have no name; unknown codes have none either.
    for (int code : {26, 27, 28, 30, 32, 33, 36, 100, 1, 12, 102}) EXPECT_EQ(Tmacro::macroName(code), QString()) << code;
    EXPECT_EQ(Tmacro::getMacroCommand(QStringLiteral("move layer to live layer")), 30);
    EXPECT_EQ(Tmacro::getMacroCommand(QStringLiteral("init")), 100);
    EXPECT_EQ(Tmacro::getMacroCommand(QStringLiteral("Goto")), -1);
    EXPECT_EQ(Tmacro::getMacroCommand(QString()), -1);
}

TEST_F(MacroTest, LoadProjectNeedsAnExistingProjectFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString project = dir.filePath(QStringLiteral("tour.qvproject"));
    const QString other = dir.filePath(QStringLiteral("tour.txt"));
    for (const QString& f : {project, other}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct {
        QString filename;
        bool valid;
    } cases[] = {
        {project, true},
        {dir.filePath(QStringLiteral("missing.qvproject")), false},
        {other, false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mc.Valid(QStringList{QStringLiteral("command=load project"), QStringLiteral("filename=") + c.filename}),
                  c.valid)
            << c.filename.toStdString();
}

TEST_F(MacroTest, ValidTakesTheTextAsLinesWithoutBars)
{
    EXPECT_TRUE(mc.Valid(QStringLiteral("command=rename map\r\nname=a\nnew name=b\r")));
    EXPECT_FALSE(mc.Valid(QStringLiteral("command=rename map|name=a|new name=b")));
    EXPECT_TRUE(delivered.isEmpty());
}

TEST_F(MacroTest, ScriptsRunBlockByBlockAndStopAtTheFirstInvalid)
{
    const QStringList script{
        QStringLiteral("command=goto"),      // 0
        QStringLiteral("x=1"),               // 1
        QStringLiteral("y=2"),               // 2
        QStringLiteral("Command=hide layer"), // 3: the key is lowered to split
        QStringLiteral("name=roads"),        // 4
        QStringLiteral("command=rename map"), // 5
        QStringLiteral("name=a"),            // 6
        QStringLiteral("other=1"),           // 7
        QStringLiteral("command=new map"),   // 8: never reached
    };
    EXPECT_FALSE(mc.ValidScript(script));
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_EQ(mc.errorLine(), 7);   // the invalid block's last line read

    EXPECT_FALSE(mc.RunScript(script));
    EXPECT_EQ(delivered, (QStringList{QStringLiteral("goto"), QStringLiteral("hide layer")}));

    delivered.clear();
    EXPECT_TRUE(mc.RunScript(script.mid(0, 5)));
    EXPECT_EQ(delivered.size(), 2);
    EXPECT_EQ(mc.errorLine(), -1);

    // An unknown word stops at its own command line; an empty script is no script.
    EXPECT_FALSE(mc.ValidScript({QStringLiteral("command=new map"), QStringLiteral("command=fly"),
                                 QStringLiteral("x=1")}));
    EXPECT_EQ(mc.errorLine(), 1);
    EXPECT_FALSE(mc.RunScript({}));
}

TEST(MacroUnit, GlobalStartsEmptyAndIsFreedAtTheEnd)
{
    EXPECT_EQ(macroObject, nullptr);
    macroObject = new Tmacro();
    finalizeMacro();
    EXPECT_EQ(macroObject, nullptr);
    finalizeMacro();   // twice is harmless
}

// A view of 100 x 80 pixels at one metre per pixel, centred on the origin: pixel (xi, yi) is the
// world point (xi - 50, 40 - yi).
class MacroEventTest : public MacroTest {
protected:
    void SetUp() override
    {
        MacroTest::SetUp();
        if (!lineMan) lineMan = new TlineMan();
        view.box = QRect(0, 0, 100, 80);
        view.setPpmm(4);
        view.setMp(1);
        mc.onEvent = [this](Tmacro* sender) { events << sender->eventStr; };
    }
    // Adds a point already snapped by the owner.
    void click(int tool, double x, double y)
    {
        mc.snapping = true;
        mc.snapx = x;
        mc.snapy = y;
        mc.MakeEvent(&view, tool);
    }
    static QString lines(std::initializer_list<const char*> parts)
    {
        QStringList l;
        for (const char* p : parts) l << QString::fromLatin1(p);
        return l.join(QLatin1Char('\r'));
    }
    Tview view;
    QStringList events;
};

TEST_F(MacroEventTest, PanMovesTheCentreByTheDragInWorldUnits)
{
    view.setMp(2);
    view.centrex = 1000;
    view.centrey = 500;
    view.downx = 50;
    view.downy = 40;
    view.cursorx = 60;   // +10 pixels
    view.cursory = 35;   // -5 pixels
    mc.MakeEvent(&view, 1);
    EXPECT_DOUBLE_EQ(view.centrex, 1020);
    EXPECT_DOUBLE_EQ(view.centrey, 510);
    EXPECT_EQ(events, QStringList{lines({"event=pan", "minx=920.000000", "miny=430.000000", "maxx=1120.000000",
                                         "maxy=590.000000"})});
    EXPECT_EQ(mc.eventStr, QString());   // only while the handler runs
}

TEST_F(MacroEventTest, ZoomFitsTheDraggedBoxIntoTheView)
{
    view.downx = 10;
    view.downy = 10;     // world (-40, 30)
    view.cursorx = 60;
    view.cursory = 50;   // world (10, -10)
    mc.MakeEvent(&view, 2);
    EXPECT_DOUBLE_EQ(view.centrex, -15);
    EXPECT_DOUBLE_EQ(view.centrey, 10);
    EXPECT_DOUBLE_EQ(view.mp(), 0.5);   // the greater of 50/100 and 40/80
    EXPECT_EQ(events, QStringList{lines({"event=zoom", "minx=-40.000000", "miny=-10.000000", "maxx=10.000000",
                                         "maxy=30.000000", "scale=2000.000000"})});

    // A click without a drag keeps the scale.
    events.clear();
    view.downx = view.cursorx;
    view.downy = view.cursory;
    mc.MakeEvent(&view, 2);
    EXPECT_DOUBLE_EQ(view.mp(), 0.5);
    EXPECT_EQ(events.size(), 1);
}

TEST_F(MacroEventTest, PointUsesTheCursorUnlessSnapped)
{
    view.cursorx = 60;
    view.cursory = 30;
    mc.MakeEvent(&view, 8);
    click(8, 2.5, -1);
    EXPECT_EQ(events, (QStringList{lines({"event=new point", "x=10.000000", "y=10.000000"}),
                                   lines({"event=new point", "x=2.500000", "y=-1.000000"})}));
    EXPECT_EQ(view.xyValues.size(), 2u);

    CommaLocale comma;
    events.clear();
    click(8, 0.5, 0);
    EXPECT_EQ(events, QStringList{lines({"event=new point", "x=0,500000", "y=0,000000"})});
}

TEST_F(MacroEventTest, LinesCollectPointsAndFinishOnTheRightButton)
{
    click(7, 0, 0);
    click(7, 0, 0);   // a repeat is dropped
    click(7, 10, 0);
    EXPECT_TRUE(events.isEmpty());
    ASSERT_EQ(view.xyValues.size(), 2u);
    mc.MakeRightEvent(&view, 7);
    EXPECT_EQ(events, QStringList{lines({"event=new line", "mid x=5.000000", "mid y=0.000000"})});

    // Too few points for a line; a right click on an empty list reports where and with what.
    events.clear();
    view.xyValues = {{1, 1}};
    mc.MakeRightEvent(&view, 7);
    EXPECT_TRUE(events.isEmpty());
    view.xyValues.clear();
    view.cursorx = 50;
    view.cursory = 40;
    mc.snapping = false;
    mc.MakeRightEvent(&view, 7);
    EXPECT_EQ(events, QStringList{lines({"event=right click", "x=0.000000", "y=0.000000", "tool=line"})});

    // Tools without events say nothing.
    events.clear();
    mc.MakeEvent(&view, 9);
    mc.MakeEvent(&view, 0);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(MacroEventTest, PolygonClosesOnItsStartOrOnTheRightButton)
{
    for (const bool byReturning : {true, false}) {
        events.clear();
        view.xyValues.clear();
        click(6, 0, 0);
        click(6, 10, 0);
        click(6, 10, 10);
        click(6, 0, 10);
        if (byReturning)
            click(6, 0, 0);
        else
            mc.MakeRightEvent(&view, 6);
        ASSERT_EQ(events.size(), 1);
        ASSERT_EQ(view.xyValues.size(), 5u);
        EXPECT_EQ(view.xyValues.back().x, 0);
        EXPECT_EQ(view.xyValues.back().y, 0);
        EXPECT_TRUE(events[0].startsWith(QStringLiteral("event=new polygon\rseed x=")));
        EXPECT_GT(mc.snapx, 0);
        EXPECT_LT(mc.snapx, 10);
        EXPECT_GT(mc.snapy, 0);
        EXPECT_LT(mc.snapy, 10);
    }
    // Three points back at the start are too few for a polygon.
    events.clear();
    view.xyValues.clear();
    click(6, 0, 0);
    click(6, 10, 0);
    click(6, 0, 0);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(MacroEventTest, TapeReportsAreaOnlyForAClosedRun)
{
    click(15, 0, 0);
    click(15, 3, 0);
    click(15, 3, 4);
    EXPECT_TRUE(events.isEmpty());
    mc.MakeRightEvent(&view, 15);
    click(15, 0, 0);   // back at the start: finished at once
    EXPECT_EQ(events, (QStringList{lines({"event=measurement", "length=7.000000"}),
                                   lines({"event=measurement", "length=12.000000", "area=-6.000000"})}));
}

}  // namespace
