// The per-user INI store that stands in for the registry.
#include "registry.h"
#include "savedenv.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>
#include <vector>
#include <sys/stat.h>

namespace {

// Each test gets its own configuration folder.
class Registry : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SavedEnv env;
    void SetUp() override { env.set("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/cfg")); }
    void TearDown() override { env.restore(); }
};

}  // namespace

TEST_F(Registry, OneFilePerRootUnderTheConfigFolder)
{
    EXPECT_EQ(Tregistry::storeFile(TregRoot::currentUser), dir.path() + "/cfg/Tolvern/HKEY_CURRENT_USER.ini");
    EXPECT_EQ(Tregistry::storeFile(TregRoot::localMachine), dir.path() + "/cfg/Tolvern/HKEY_LOCAL_MACHINE.ini");

    Tregistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Tolvern\\Locations", true));
    ASSERT_TRUE(reg.WriteString("Quorvel", "/opt/tolvern/"));
    EXPECT_TRUE(QFileInfo::exists(Tregistry::storeFile(TregRoot::currentUser)));
    EXPECT_FALSE(QFileInfo::exists(Tregistry::storeFile(TregRoot::localMachine)));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(dir.path() + "/cfg/Tolvern").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Registry, ReadWriteAndDelete)
{
    {
        Tregistry reg;
        EXPECT_FALSE(reg.OpenKey("Control Panel\\Desktop", false));   // not there, not created
        EXPECT_FALSE(reg.OpenKeyReadOnly("Control Panel\\Desktop"));
        ASSERT_TRUE(reg.OpenKey("Control Panel\\Desktop", true));
        EXPECT_TRUE(reg.WriteString("Wallpaper", "/home/u/pic.bmp"));
        EXPECT_TRUE(reg.WriteInteger("Count", 42));
        EXPECT_TRUE(reg.WriteBinaryData("Blob", QByteArray("\x00\x01\xFF", 3)));
        EXPECT_TRUE(reg.WriteString("Commas", "a, b, c"));
        reg.CloseKey();
        EXPECT_FALSE(reg.WriteString("x", "y"));   // nothing open
    }
    Tregistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("control panel\\DESKTOP"));   // names ignore case
    EXPECT_EQ(reg.ReadString("wallpaper"), "/home/u/pic.bmp");
    int n = 0;
    EXPECT_TRUE(reg.ReadInteger("COUNT", n));
    EXPECT_EQ(n, 42);
    EXPECT_FALSE(reg.ReadInteger("Wallpaper", n));   // not a number
    EXPECT_FALSE(reg.ReadInteger("Missing", n));
    QByteArray blob;
    EXPECT_TRUE(reg.ReadBinaryData("Blob", blob));
    EXPECT_EQ(blob, QByteArray("\x00\x01\xFF", 3));
    QString s;
    EXPECT_FALSE(reg.ReadString("Blob", s));
    EXPECT_EQ(reg.ReadString("Commas"), "a, b, c");
    EXPECT_TRUE(reg.ValueExists("Count"));
    EXPECT_FALSE(reg.ValueExists("Nope"));
    EXPECT_FALSE(reg.WriteString("Wallpaper", ""));   // opened for reading only
    EXPECT_FALSE(reg.DeleteValue("Wallpaper"));

    ASSERT_TRUE(reg.OpenKey("Control Panel\\Desktop", false));
    EXPECT_TRUE(reg.WriteString("WALLPAPER", "/new.bmp"));   // the stored spelling is kept
    EXPECT_TRUE(reg.GetValueNames().contains("Wallpaper"));
    EXPECT_FALSE(reg.GetValueNames().contains("WALLPAPER"));
    EXPECT_EQ(reg.ReadString("Wallpaper"), "/new.bmp");
    EXPECT_TRUE(reg.DeleteValue("wallpaper"));
    EXPECT_FALSE(reg.ValueExists("Wallpaper"));
    EXPECT_FALSE(reg.DeleteValue("wallpaper"));
    reg.CloseKey();

    EXPECT_TRUE(reg.KeyExists("Control Panel\\Desktop"));
    EXPECT_TRUE(reg.KeyExists("Control Panel"));
    EXPECT_TRUE(reg.DeleteKey("Control Panel"));
    EXPECT_FALSE(reg.KeyExists("Control Panel\\Desktop"));
    EXPECT_FALSE(reg.DeleteKey("Control Panel"));
}

TEST_F(Registry, NamesWithSeparatorsStayWhole)
{
    Tregistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Tolvern\\Locations", true));
    // A value named after a program path, and one holding a percent sign.
    EXPECT_TRUE(reg.WriteString("alias:/opt/tolvern/quorvel", "Tolvern Brivane 7"));
    EXPECT_TRUE(reg.WriteString("100%/2F", "odd"));
    EXPECT_TRUE(reg.WriteString("", "default value"));
    ASSERT_TRUE(reg.OpenKey("Software\\Tolvern\\Locations\\a/b", true));
    EXPECT_TRUE(reg.WriteInteger("x", 1));

    Tregistry again;
    ASSERT_TRUE(again.OpenKeyReadOnly("Software\\Tolvern\\Locations"));
    EXPECT_EQ(again.ReadString("alias:/opt/tolvern/quorvel"), "Tolvern Brivane 7");
    EXPECT_EQ(again.ReadString("100%/2F"), "odd");
    EXPECT_EQ(again.ReadString(""), "default value");
    const QStringList values = again.GetValueNames();
    EXPECT_TRUE(values.contains("alias:/opt/tolvern/quorvel"));
    EXPECT_TRUE(values.contains("100%/2F"));
    EXPECT_EQ(again.GetKeyNames(), QStringList{"a/b"});
    EXPECT_FALSE(again.KeyExists("a"));
}

// A store the user edited by hand: comments and lines the store does not understand survive
// writes (under their heading, or at the top when their key is deleted), once each.
TEST_F(Registry, HandWrittenLinesSurviveWrites)
{
    const QString file = Tregistry::storeFile(TregRoot::currentUser);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("; my settings, edited by hand\r\n"
                "[Software]\r\n"
                "# where the clock lives\r\n"
                "Path=/opt/clock\r\n"
                "a line of notes\r\n"
                "[Old]\r\n"
                "; about to go\r\n"
                "x=1\r\n");
    }
    const auto text = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    Tregistry reg;
    ASSERT_TRUE(reg.OpenKey("Software", false));
    EXPECT_EQ(reg.ReadString("Path"), "/opt/clock");
    EXPECT_TRUE(reg.WriteString("New", "value"));
    EXPECT_TRUE(reg.WriteString("New", "again"));
    for (const char* line : {"; my settings, edited by hand", "# where the clock lives", "a line of notes",
                             "; about to go"})
        EXPECT_EQ(text().count(QString::fromLatin1(line)), 1) << line << "\n" << text().toStdString();
    // Under their heading still.
    const QString t = text();
    EXPECT_LT(t.indexOf("[Software]"), t.indexOf("# where the clock lives"));
    EXPECT_LT(t.indexOf("[Old]"), t.indexOf("; about to go"));

    reg.CloseKey();
    EXPECT_TRUE(reg.DeleteKey("Old"));
    EXPECT_FALSE(reg.KeyExists("Old"));
    EXPECT_EQ(text().count("; about to go"), 1) << text().toStdString();
    EXPECT_FALSE(text().contains("[Old]"));
    Tregistry again;
    ASSERT_TRUE(again.OpenKeyReadOnly("software"));
    EXPECT_EQ(again.ReadString("new"), "again");
    EXPECT_EQ(again.ReadString("path"), "/opt/clock");
}

// Lines kept as they stand must not change how the store's own lines read: a quote that runs
// on over line ends, a backslash that joins lines, a carriage return inside a line. Every value,
// the one written and those around it, reads back after each write, and the line stays.
TEST_F(Registry, KeptLinesNeverUpsetTheValuesAroundThem)
{
    const struct {
        const char* why;
        QByteArray line;
    } cases[] = {
        {"an unbalanced quote", "a note with \"one quote"},
        {"a quote in a hash comment", "# say \"hi"},
        {"a lone backslash at the end", "continued \\"},
        {"a lone backslash alone", "\\"},
        {"a backslash before a quote", "odd \\\" mark"},
        {"a carriage return inside", "before\r[Elsewhere]"},
    };
    const QString file = Tregistry::storeFile(TregRoot::currentUser);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[Software]\nPath=/opt/clock\n" + c.line + "\nOther=1\n[Later]\nx=2\n");
        }
        Tregistry reg;
        ASSERT_TRUE(reg.OpenKey("Software", false));
        for (const char* value : {"first", "second", "third"}) {
            EXPECT_TRUE(reg.WriteString("New", value));
            Tregistry again;
            ASSERT_TRUE(again.OpenKeyReadOnly("Software"));
            EXPECT_EQ(again.ReadString("New"), value);
            EXPECT_EQ(again.ReadString("Path"), "/opt/clock");
            EXPECT_EQ(again.ReadString("Other"), "1");
            EXPECT_EQ(again.GetValueNames().size(), 3) << again.GetValueNames().join("|").toStdString();
            ASSERT_TRUE(again.OpenKeyReadOnly("Later"));
            EXPECT_EQ(again.ReadString("x"), "2");
        }
        EXPECT_TRUE(reg.WriteInteger("Count", 7));
        int n = 0;
        EXPECT_TRUE(reg.ReadInteger("Count", n));
        EXPECT_EQ(n, 7);
        EXPECT_TRUE(reg.DeleteValue("Other"));
        EXPECT_EQ(reg.ReadString("Path"), "/opt/clock");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray kept = c.line;
        kept.replace('\r', ' ');
        EXPECT_EQ(f.readAll().count(kept), 1) << "the line is kept once";
    }
}

namespace {

QByteArray fileBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& file, const QByteArray& text)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(text), text.size());
}

// Every key of the file and its value, read by a reader that has never seen the file before.
std::map<QString, QString> freshValues(const QString& file, const QString& copy)
{
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(file, copy));
    const QSettings s(copy, QSettings::IniFormat);
    std::map<QString, QString> values;
    for (const QString& k : s.allKeys())
        values[k] = s.value(k).toString();
    return values;
}

}  // namespace

// A store edited by hand: after one write elsewhere, a fresh reader of the file finds every
// value and every comment the file held, each comment under its heading as the store writes it.
TEST_F(Registry, HandEditedLinesKeepEveryValueAndCommentAcrossAWrite)
{
    const struct {
        const char* why;
        QByteArray text;
        std::map<QString, QString> values;
        std::vector<std::pair<QByteArray, QByteArray>> comments;   // comment, the heading it follows
    } cases[] = {
        {"a heading with a quote", "[Odd\"Heading]\ny=1\n[c]\nz=2\n", {{"Odd\"Heading/y", "1"}, {"c/z", "2"}}, {}},
        {"a heading ending in a backslash", "[Odd]\\\ny=1\n[c]\nz=2\n", {{"Odd/y", "1"}, {"c/z", "2"}}, {}},
        {"a quote before the =", "[a]\nsay \"a=b\nq=1\n[c]\nz=2\n",
         {{"a/say \"a", "b"}, {"a/q", "1"}, {"c/z", "2"}}, {}},
        {"a value with an unbalanced quote", "[a]\nPath=/opt/\"clock\nq=1\n[c]\nz=2\n",
         {{"a/Path", "/opt/\"clock"}, {"a/q", "1"}, {"c/z", "2"}}, {}},
        {"a value ending in a backslash", "[a]\nDir=C:\\\r\nq=1\r\n", {{"a/Dir", "C:\\"}, {"a/q", "1"}}, {}},
        {"a heading without its ]", "[a]\ny=1\n[b\ny=2\n", {{"a/y", "1"}, {"b/y", "2"}}, {}},
        {"a heading without a name", "[a]\ny=1\n[]\ny=2\n", {{"a/y", "1"}, {"y", "2"}}, {}},
        {"a heading the store spells otherwise", "[my section]\n; mine\ny=1\n", {{"my section/y", "1"}},
         {{"; mine", "[my%20section]"}}},
        {"a heading with a ;", "[;x]\n; mine\ny=1\n", {{";x/y", "1"}}, {{"; mine", "[%3Bx]"}}},
        {"a comment behind a heading", "[a] ; about a\ny=1\n", {{"a/y", "1"}}, {{"; about a", "[a]"}}},
        {"a comment behind a value", "[a]\ny=1 ; one\nz=2\n", {{"a/y", "1"}, {"a/z", "2"}}, {{"; one", "[a]"}}},
        {"a nested heading", "[Software\\Tolvern]\n; ours\ny=1\n", {{"Software/Tolvern/y", "1"}},
         {{"; ours", "[Software]"}}},
        {"the top level by name", "; first\n[General]\n; top\nk=1\n[a]\ny=1\n", {{"k", "1"}, {"a/y", "1"}},
         {{"; first", ""}, {"; top", "[General]"}}},
    };
    const QString file = Tregistry::storeFile(TregRoot::currentUser);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        writeBytes(file, c.text);
        Tregistry reg;
        ASSERT_TRUE(reg.OpenKey("Elsewhere", true));
        EXPECT_TRUE(reg.WriteString("w", "new"));
        auto want = c.values;
        want["Elsewhere/w"] = "new";
        const QByteArray after = fileBytes(file);
        EXPECT_EQ(freshValues(file, dir.filePath(QStringLiteral("fresh%1.ini").arg(n++))), want) << after.toStdString();
        for (const auto& [comment, heading] : c.comments) {
            EXPECT_EQ(after.count(comment), 1) << comment.toStdString() << "\n" << after.toStdString();
            if (heading.isEmpty())
                EXPECT_TRUE(after.startsWith(comment)) << after.toStdString();
            else
                EXPECT_LT(after.indexOf(heading), after.indexOf(comment)) << heading.toStdString() << "\n" << after.toStdString();
        }
    }
}

// A write the file would not give back whole answers false and leaves the file as it was: a
// text with a lone surrogate (the file can only hold a replacement character for it), and a
// write beside a hand-written value the store cannot write again as it reads.
TEST_F(Registry, AWriteTheFileWouldNotGiveBackLeavesItAsItWas)
{
    const QString file = Tregistry::storeFile(TregRoot::currentUser);
    writeBytes(file, "[a]\ny=1\n");
    {
        Tregistry reg;
        ASSERT_TRUE(reg.OpenKey("a", false));
        EXPECT_FALSE(reg.WriteString("s", QString(QChar(0xD800)) + "x"));
        EXPECT_EQ(fileBytes(file), QByteArray("[a]\ny=1\n"));
        EXPECT_FALSE(reg.ValueExists("s"));   // in this process too
        EXPECT_TRUE(reg.WriteString("s", "fine"));
        EXPECT_EQ(reg.ReadString("s"), "fine");
    }

    const QByteArray odd = "[a]\nk=\\xd800\n";   // reads as a lone surrogate
    writeBytes(file, odd);
    Tregistry reg;
    ASSERT_TRUE(reg.OpenKey("b", true));
    EXPECT_FALSE(reg.WriteString("w", "1"));
    EXPECT_EQ(fileBytes(file), odd);
}
