// The per-user INI store that stands in for the registry.
#include "registry.h"
#include "savedenv.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <map>
#include <random>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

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
        {"a value ending in a backslash", "[a]\nDir=C:\\\r\nq=1\r\n", {{"a/Dir", "C:q=1"}}, {}},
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
// text with a lone surrogate (the file can only hold a replacement character for it).
TEST_F(Registry, AWriteTheFileWouldNotGiveBackLeavesItAsItWas)
{
    const QString file = Tregistry::storeFile(TregRoot::currentUser);
    writeBytes(file, "[a]\ny=1\n");
    Tregistry reg;
    ASSERT_TRUE(reg.OpenKey("a", false));
    EXPECT_FALSE(reg.WriteString("s", QString(QChar(0xD800)) + "x"));
    EXPECT_EQ(fileBytes(file), QByteArray("[a]\ny=1\n"));
    EXPECT_FALSE(reg.ValueExists("s"));   // in this process too
    EXPECT_TRUE(reg.WriteString("s", "fine"));
    EXPECT_EQ(reg.ReadString("s"), "fine");
}

namespace {

// The platform library's warnings while it lives.
class Warnings {
public:
    Warnings()
    {
        caught().clear();
        old = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
            if (type == QtWarningMsg)
                caught() << msg;
        });
    }
    ~Warnings() { qInstallMessageHandler(old); }
    static QStringList& caught()
    {
        static QStringList list;
        return list;
    }
    qsizetype count(const QString& part) const
    {
        return std::count_if(caught().cbegin(), caught().cend(), [&](const QString& m) { return m.contains(part); });
    }

private:
    QtMessageHandler old = nullptr;
};

// Every key of the file and its value as a text (a list joined), read afresh.
std::map<QString, QString> valuesOfFile(const QString& file, const QString& copy)
{
    std::map<QString, QString> out;
    for (const auto& [k, v] : freshValues(file, copy))
        out[k] = v;
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(file, copy));
    const QSettings s(copy, QSettings::IniFormat);
    for (const QString& k : s.allKeys()) {
        const QVariant v = s.value(k);
        if (v.typeId() == QMetaType::QStringList)
            out[k] = "list:" + v.toStringList().join(QChar(0x1F));
        else if (v.typeId() == QMetaType::QVariantList)   // read as no text at all
            out[k] = "variants:" + v.toStringList().join(QChar(0x1F));
    }
    return out;
}

}  // namespace

// The store needs room in its own folder only: with the system's temporary folder unusable
// (a file, or missing), writes go on, and leave nothing behind but the file.
TEST_F(Registry, WritesNeedNoTemporaryFolder)
{
    QFile plain(dir.filePath("not-a-folder"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const QString& tmp : {plain.fileName(), dir.filePath("missing/tmp")}) {
        SCOPED_TRACE(tmp.toStdString());
        SavedEnv tmpdir;
        tmpdir.set("TMPDIR", QFile::encodeName(tmp));
        Tregistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Tolvern", true));
        EXPECT_TRUE(reg.WriteString("Where", tmp));
        EXPECT_TRUE(reg.DeleteValue("Where"));
        EXPECT_TRUE(reg.WriteString("Where", tmp + "!"));
        Tregistry again;
        ASSERT_TRUE(again.OpenKeyReadOnly("Software\\Tolvern"));
        EXPECT_EQ(again.ReadString("Where"), tmp + "!");
    }
    EXPECT_EQ(QDir(dir.filePath("cfg/Tolvern")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"HKEY_CURRENT_USER.ini"});
}

// A write whose copy cannot be made (the file grows past what the process may write) answers
// false, leaves the file as it was, and the log names the key it was for.
TEST_F(Registry, AFailedCopyNamesTheKeyInTheLog)
{
    const QString file = Tregistry::storeFile(TregRoot::currentUser);
    const QByteArray text = "[Software]\nPad=" + QByteArray(8192, 'x') + "\n";
    writeBytes(file, text);
    Tregistry reg;
    ASSERT_TRUE(reg.OpenKey("Software", false));
    Warnings log;
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = reg.WriteString("Width", "640");
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(written);
    EXPECT_EQ(fileBytes(file), text);
    EXPECT_EQ(log.count("\"Software/Width\""), 1) << Warnings::caught().join("\n").toStdString();
}

// Hand-edited lines the writer cannot give back as they read, and a value continued on the
// next line (blanks on either side of the line end included): a write of another key goes on,
// every other value reads as it did, and a line held back as text stands as it was under its
// heading and is named once in the log, however many writes pass it.
TEST_F(Registry, OddHandEditedLinesNeitherLockTheStoreNorChangeAValue)
{
    const struct {
        const char* why;
        QByteArray text;
        QByteArray held;   // the line kept as text and named in the log, if any
        QString key;       // the key it reads as
    } cases[] = {
        {"a value without a name under a nested heading", "[a\\b]\n=v\nx=1\n[c]\nz=2\n", "=v", "a/b/"},
        {"a lone surrogate escape", "[a]\nk=\\xd800\nq=1\n", "k=\\xd800", "a/k"},
        {"a lone surrogate escape alone in its section", "[a]\nk=\\xd800\n[c]\nz=2\n", "k=\\xd800", "a/k"},
        {"a name the writer spells otherwise", "\\k=1\n[a]\nq=1\n", "\\k=1", "/k"},
        {"a value continued on the next line", "[a]\ncont=a\\\nb\nq=1\n", "", ""},
        {"a value continued on lines ending CRLF", "[a]\r\ncont=a\\\r\n  b\\\r\n\r\nq=1\r\n", "", ""},
        {"a quoted value continued", "[a]\ncont=\"a; \\\nb\"\nq=1\n", "", ""},
        {"a continuation before a comment", "[a]\ncont=a\\\n; note\nq=1\n", "", ""},
        {"a continuation with leading blanks", "[a]\ncont=\\\n  b\nq=1\n", "", ""},
        {"a continuation with a leading tab", "[a]\ncont=\\\n\tb\nq=1\n", "", ""},
        {"a list continued with leading blanks", "[a]\nlist=x,\\\n  y\nq=1\n", "", ""},
        {"blanks before the backslash", "[a]\ncont=a  \\\n\nl=a \\\n, b\n", "", ""},
        {"a continued list holding a raw control byte",
         "[a]\nlist=h spaces\x01value = with,yteArray(\\0\\x1)\\\nt=ocna\n",
         "list=h spaces\x01value = with,yteArray(\\0\\x1)\\\nt=ocna", "a/list"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A folder of its own: the INI reader caches a file by its name, size and time.
        env.set("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("case%1").arg(n))));
        const QString store = Tregistry::storeFile(TregRoot::currentUser);
        writeBytes(store, c.text);
        auto want = valuesOfFile(store, dir.filePath(QStringLiteral("before%1.ini").arg(n)));
        Warnings log;
        Tregistry reg;
        ASSERT_TRUE(reg.OpenKey("Elsewhere", true));
        for (const char* value : {"one", "two"}) {
            EXPECT_TRUE(reg.WriteString("w", value));
            want["Elsewhere/w"] = value;
            const QByteArray after = fileBytes(store);
            auto got = valuesOfFile(store, dir.filePath(QStringLiteral("after%1-%2.ini").arg(n).arg(value)));
            if (!c.held.isEmpty()) {
                EXPECT_EQ(after.count(c.held), 1) << after.toStdString();
                ASSERT_EQ(want.count(c.key), 1u);
            }
            EXPECT_EQ(got, want) << after.toStdString();
        }
        EXPECT_EQ(log.count("cannot be written back"), c.held.isEmpty() ? 0 : 1) << Warnings::caught().join("\n").toStdString();
        if (!c.held.isEmpty()) {
            QString named;
            QDebug(&named) << c.held;
            EXPECT_EQ(log.count(named.trimmed()), 1) << named.toStdString();
        }
        ++n;
    }
}

// Files edited by hand, made of lines picked at random (with a fixed seed) from odd but
// readable ones: a write of another key always answers true, and every value a fresh reader
// found before the write it finds after it, of the same kind, a line kept as text too.
TEST_F(Registry, AWriteElsewhereKeepsEveryValueOfRandomHandEditedFiles)
{
    const std::vector<QByteArray> headings = {"[a]", "[a\\b]", "[Software\\Tolvern]", "[General]", "[%General]",
                                              "[my section]", "[b] ; about b", "[%41]", "[ c ]"};
    const std::vector<QByteArray> values = {"k=1", "x=a b", "=v", "k=\\xd800", "p=C:\\\\dir", "q=\"quoted; text\"",
                                            "l=a, b", "y=1 ; one", "Path=/opt/clock", "e=", "n%2F=1", "u=\\x41",
                                            "K=2", "b\\c=3", "s=\\\"x\\\"", "t=@ByteArray(ab)", "h=#1", "#x=1",
                                            "i=\\U0041", "v=\\xdc00\\xd800", "  w = spaced  ", "d=\\d",
                                            "r=a\x01" "b", "m=a\x01, b\\0c"};
    const std::vector<QByteArray> others = {"; a note", "# a hash note", "a line of notes", "", ";"};
    const std::vector<QByteArray> continued = {"cont=a\\", "c3=a, \\", "c4=b\\\\\\", "c6=\\", "c7=a  \\"};
    // What a continued value's next line may start with: blanks, a tab, a control byte.
    const std::vector<QByteArray> follows = {"  b", "\tb", " \t", "  x, \ty", "\x01z", " \x01, \\0q"};
    std::mt19937 random(20261214);
    const auto pick = [&](const std::vector<QByteArray>& from) { return from[random() % from.size()]; };
    for (int n = 0; n < 120; ++n) {
        QList<QByteArray> lines;
        const int count = 2 + int(random() % 10);
        for (int i = 0; i < count; ++i) {
            switch (random() % 7) {
            case 0: lines << pick(headings); break;
            case 1: lines << pick(others); break;
            case 2:
                lines << pick(continued);
                if (random() % 2)
                    lines << pick(follows);
                break;
            case 3: lines << "c5=\"x; \\" << "y\""; break;
            default: lines << pick(values); break;
            }
        }
        const QByteArray end = random() % 4 == 0 ? "\r\n" : "\n";
        const QByteArray text = lines.join(end) + end;
        SCOPED_TRACE(text.toStdString());
        env.set("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("sweep%1").arg(n))));
        const QString store = Tregistry::storeFile(TregRoot::currentUser);
        writeBytes(store, text);
        auto want = valuesOfFile(store, dir.filePath(QStringLiteral("sweep%1-before.ini").arg(n)));
        Warnings log;
        Tregistry reg;
        ASSERT_TRUE(reg.OpenKey("Elsewhere", true));
        ASSERT_TRUE(reg.WriteString("w", "new")) << Warnings::caught().join("\n").toStdString();
        want["Elsewhere/w"] = "new";
        const QByteArray after = fileBytes(store);
        ASSERT_EQ(valuesOfFile(store, dir.filePath(QStringLiteral("sweep%1-after.ini").arg(n))), want) << after.toStdString();
    }
}
