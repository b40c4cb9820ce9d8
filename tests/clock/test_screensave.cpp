// Start-up modes: the command line, product data folders, the single-instance rule and the
// user's screen-saver choice.
#include "i_screensave.h"
#include "heldchild.h"
#include "savedenv.h"
#include "i_message.h"
#include "instancelock.h"
#include "registry.h"
#include "x11saver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Shared fixtures for the parse tests: `own` is passed in as the program's own folder, while `exe`
// and `scr` are program paths. One is a plain name; the other ends in ".scr" and has spaces in its
// name.
const QString own = QStringLiteral("/opt/q/");
const QString exe = QStringLiteral("/opt/q/quorvel");
const QString scr = QStringLiteral("/opt/q/Tolvern Brivane 7.scr");

// A lookup that shows which name was asked for.
QString fakeFolderOf(const QString& name)
{
    // The brackets let the table tell a looked-up folder from `own`, which is passed through
    // untouched. For example, "quorvel" comes back as "<quorvel>", and the expected folder is then
    // "<quorvel>/" with the trailing slash the parser adds.
    return QStringLiteral("<") + name + QStringLiteral(">");
}

// Each C string is decoded as UTF-8, so table rows can carry control characters such as
// "Tol\nvern" or an empty argument.
QStringList argsOf(std::initializer_list<const char*> list)
{
    QStringList r;
    for (const char* a : list)
        r << QString::fromUtf8(a);
    return r;
}

// Keeps the per-user store, locations.ini and the lock folder of one test to itself.
class SaverHome : public ::testing::Test {
protected:
    // Points XDG_CONFIG_HOME and XDG_RUNTIME_DIR into the temporary folder, so the per-user store,
    // locations.ini and the instance locks of one test never touch those of another.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // TMPDIR is only recorded here, not changed, so that a test that changes it is undone by
        // env.restore().
        env.keep("TMPDIR");
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/cfg/Tolvern"));
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/run"));
        // The runtime folder is made owner-only, as XDG_RUNTIME_DIR folders are expected to be.
        QFile::setPermissions(dir.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.set("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/cfg"));
        env.set("XDG_RUNTIME_DIR", QFile::encodeName(dir.path() + "/run"));
        // Every message text is collected in `messages` so tests can check what was said. The
        // previous hook is kept so TearDown can put it back.
        oldHook = setMessageHook([this](TmessageKind, const QString& text) {
            messages << text;
            return false;
        });
    }
    void TearDown() override
    {
        // Both the saver's lock and the preview's lock are released. Without this, a lock taken by
        // pickSaverMode in one test would make the next test's saver or preview look like a second
        // instance.
        InstanceLock::release(QString::fromLatin1(X11Saver::ownLockName));
        InstanceLock::release(QString::fromLatin1(saverPreviewLockName));
        setMessageHook(oldHook);
        env.restore();
    }

    // Replaces the whole file on each call.
    void writeLocationsIni(const QByteArray& text)
    {
        QFile f(dir.path() + "/cfg/Tolvern/locations.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Writes one name-to-value string under the store's locations key, creating the key if needed.
    // The tests use it to show that the store is consulted before locations.ini.
    static void registerFolder(const QString& name, const QString& folder)
    {
        Tregistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Tolvern\\Locations", true));
        ASSERT_TRUE(reg.WriteString(name, folder));
    }

    QTemporaryDir dir;
    SavedEnv env;
    TmessageHook oldHook;
    QStringList messages;
};

// A second process that asks for the saver's single-instance test, reports, and keeps
// running (holding what it took) until told to end.
struct OtherInstance {
    HeldChild child;

    // Runs alreadyRunning(mode) in the child and reads back the single byte it sends: 1 when it
    // found another instance, 0 when it did not. It returns false only when the child could not be
    // started. The child keeps what it took until this object goes away.
    bool start(int mode, bool* running)
    {
        char r = 0;
        // The lambda runs in the child process; its char result arrives in `r`.
        if (!child.start([mode] { return char(alreadyRunning(mode) ? 1 : 0); }, r))
            return false;
        *running = r != 0;
        return true;
    }
};

} // namespace

TEST(SaverCommandLine, ModesProductsFoldersAndWindows)
{
    // `mode` is the numeric mode expected, `window` the parsed preview window id, `single` whether
    // the single-instance rule applies, and `step` the failedStep letter expected, empty when
    // parsing succeeded.
    struct Case {
        QString path;
        QStringList args;
        int mode;
        QString alias;
        QString folder;
        QString page;
        unsigned long window;
        bool single;
        const char* step;
    };
    // What fakeFolderOf gives for the product, plus the trailing slash.
    const QString tb7 = QStringLiteral("<Tolvern Brivane 7>/");
    // Worked rows: "/a sky" lowercases the alias to "quorvel" and sets the page; "-A Clock" gives
    // page "clock"; a third argument drops the page. "-p 0x1a" is read as hex, giving 26. Under a
    // .scr path, the single-instance flag stays false and the alias is the file name without
    // extension, even for ".SCR".
    const Case cases[] = {
        // ordinary starts
        {exe, {}, 3, "Quorvel", "/opt/q/", "", 0, false, ""},
        {exe, argsOf({"a", "b", "c", "d"}), 3, "Quorvel", "/opt/q/", "", 0, false, ""},
        {exe, argsOf({"/a"}), 3, "quorvel", "/opt/q/", "", 0, false, ""},
        {exe, argsOf({"/a", "sky"}), 3, "quorvel", "/opt/q/", "sky", 0, false, ""},
        {exe, argsOf({"-A", "Clock"}), 3, "quorvel", "/opt/q/", "clock", 0, false, ""},
        {exe, argsOf({"/a", "sky", "x"}), 3, "quorvel", "/opt/q/", "", 0, false, ""},
        {exe, argsOf({"-S"}), 0, "quorvel", "<quorvel>/", "", 0, true, ""},
        {exe, argsOf({"s"}), 0, "quorvel", "<quorvel>/", "", 0, true, ""},
        {exe, argsOf({"/s"}), 0, "quorvel", "<quorvel>/", "", 0, true, ""},
        {exe, argsOf({"/s:123"}), 0, "quorvel", "<quorvel>/", "", 0, true, ""},
        {exe, argsOf({"/c:1234"}), 2, "quorvel", "<quorvel>/", "", 0, false, ""},
        {exe, argsOf({"C"}), 2, "quorvel", "<quorvel>/", "", 0, false, ""},
        {exe, argsOf({"/p", "1234"}), 1, "quorvel", "<quorvel>/", "", 1234, true, ""},
        {exe, argsOf({"-p", "0x1a"}), 1, "quorvel", "<quorvel>/", "", 26, true, ""},
        {exe, argsOf({"/x"}), -1, "quorvel", "<quorvel>/", "", 0, false, ""},
        {exe, argsOf({"a:b"}), -1, "quorvel", "<quorvel>/", "", 0, false, ""},
        {exe, argsOf({"ab"}), -1, "quorvel", "<quorvel>/", "", 0, false, ""},
        {exe, argsOf({"-"}), -1, "quorvel", "<quorvel>/", "", 0, false, ""},
        {exe, argsOf({""}), -1, "quorvel", "<quorvel>/", "", 0, false, ""},
        // a product name first
        {exe, argsOf({"Tolvern Brivane 7"}), 3, "Tolvern Brivane 7", "/opt/q/", "", 0, false, ""},
        {exe, argsOf({"Tolvern Brivane 7", "/p", "1234"}), 1, "Tolvern Brivane 7", "<Tolvern Brivane 7>/", "", 1234,
         true, ""},
        {exe, argsOf({"Tolvern Brivane 7", "/s"}), 0, "Tolvern Brivane 7", "<Tolvern Brivane 7>/", "", 0, true, ""},
        {exe, argsOf({"Tolvern Brivane 7", "/x"}), -1, "Tolvern Brivane 7", "<Tolvern Brivane 7>/", "", 0, false, ""},
        // a window id that is no number: the step is reported, the folder never found
        {exe, argsOf({"Tolvern Brivane 7", "/p", "abc"}), 3, "Tolvern Brivane 7", "", "", 0, false, "b"},
        {exe, argsOf({"Tolvern Brivane 7", "/a", "sky"}), 3, "Tolvern Brivane 7", "", "", 0, false, "b"},
        {exe, argsOf({"/p", "abc"}), 1, "quorvel", "", "", 0, true, "c"},
        {exe, argsOf({"/p", "-5"}), 1, "quorvel", "", "", 0, true, "c"},
        // product names that would reach outside their folder are refused
        {exe, argsOf({"../other"}), -1, "../other", "", "", 0, false, "b"},
        {exe, argsOf({"a/b", "/s"}), -1, "a/b", "", "", 0, false, "b"},
        {exe, argsOf({"x\\y"}), -1, "x\\y", "", "", 0, false, "b"},
        {exe, argsOf({"Tol\nvern"}), -1, "Tol\nvern", "", "", 0, false, "b"},
        // under a screen-saver name
        {scr, {}, 2, "Tolvern Brivane 7", tb7, "", 0, false, ""},
        {scr, argsOf({"/p", "5678"}), 1, "Tolvern Brivane 7", tb7, "", 5678, false, ""},
        {scr, argsOf({"/s"}), 0, "Tolvern Brivane 7", tb7, "", 0, false, ""},
        {scr, argsOf({"/c:1234"}), 2, "Tolvern Brivane 7", tb7, "", 0, false, ""},
        {scr, argsOf({"/s", "x", "y"}), 2, "Tolvern Brivane 7", tb7, "", 0, false, ""},
        {scr, argsOf({"/a", "sky"}), 3, "Tolvern Brivane 7", tb7, "", 0, false, "f"},
        {scr, argsOf({"/p", "x"}), 1, "Tolvern Brivane 7", tb7, "", 0, false, "f"},
        {"/opt/q/other.SCR", argsOf({"/x"}), -1, "other", "<other>/", "", 0, false, ""},
    };
    // Every row is parsed with the same default product "Quorvel", the same own folder and the
    // bracketing lookup.
    for (const Case& c : cases) {
        // Labels each failure with the path and the arguments joined by "|", so an empty argument
        // still shows.
        const QString what = c.path + " [" + c.args.join("|") + "]";
        const TsaverStart s = parseSaverStart(c.path, c.args, QStringLiteral("Quorvel"), own, fakeFolderOf);
        EXPECT_EQ(s.mode, c.mode) << what.toStdString();
        EXPECT_EQ(s.alias, c.alias) << what.toStdString();
        EXPECT_EQ(s.folder, c.folder) << what.toStdString();
        EXPECT_EQ(s.page, c.page) << what.toStdString();
        EXPECT_EQ(s.previewWindow, c.window) << what.toStdString();
        EXPECT_EQ(s.singleInstance, c.single) << what.toStdString();
        EXPECT_EQ(s.failedStep, QString::fromUtf8(c.step)) << what.toStdString();
    }
}

// A "~" in the saver's path makes the parser ask the store for the product under "alias:" plus the
// full path, then ask for that product's folder.
TEST(SaverCommandLine, ShortSaverPathTakesItsProductFromTheStore)
{
    // A "~" in the program path: the product is whatever is stored for the path.
    QStringList asked;
    QString aliasAnswer = QStringLiteral("Tolvern Brivane 8");
    // Records every name asked for. Names starting with "alias:" get `aliasAnswer`; any other name
    // gets "/data/" plus the name.
    const auto lookup = [&](const QString& name) {
        asked << name;
        return name.startsWith("alias:") ? aliasAnswer : QStringLiteral("/data/") + name;
    };
    const QString shortPath = QStringLiteral("/opt/q/TOLVER~1.SCR");
    TsaverStart s = parseSaverStart(shortPath, argsOf({"/s"}), "Quorvel", own, lookup);
    // Exactly two lookups, in this order; the folder answer then gains a trailing slash, giving
    // "/data/Tolvern Brivane 8/".
    EXPECT_EQ(asked, QStringList({"alias:/opt/q/TOLVER~1.SCR", "Tolvern Brivane 8"}));
    EXPECT_EQ(s.mode, 0);
    EXPECT_EQ(s.alias, "Tolvern Brivane 8");
    EXPECT_EQ(s.folder, "/data/Tolvern Brivane 8/");

    // What the store gives is checked like a name from the command line.
    aliasAnswer = QStringLiteral("../../somewhere");
    // The stored answer "../../somewhere" fails the product-name check, so the mode is none, the
    // step is "e" and no folder is looked up.
    s = parseSaverStart(shortPath, argsOf({"/s"}), "Quorvel", own, lookup);
    EXPECT_EQ(s.mode, saverModeNone);
    EXPECT_EQ(s.failedStep, "e");
    EXPECT_TRUE(s.folder.isEmpty());
}

TEST(SaverCommandLine, ProductNames)
{
    // Dots, parentheses and a tilde are allowed as long as no ".." appears.
    for (const char* ok : {"Quorvel", "Tolvern Brivane 7", "a.b", "Brivane (test)", "x~1"})
        EXPECT_TRUE(validProductName(QString::fromUtf8(ok))) << ok;
    // Refused: empty, any "..", a slash either way, tab, newline and DEL.
    for (const char* bad : {"", "..", "a..b", "/abs", "a/b", "a\\b", "tab\there", "nl\n", "del\x7f"})
        EXPECT_FALSE(validProductName(QString::fromUtf8(bad))) << bad;
    // The check covers C1 controls, not only ASCII ones.
    EXPECT_FALSE(validProductName(QString(QChar(0x85))));   // C1 control
}

TEST_F(SaverHome, DataFolderFromStoreThenIniThenProgramFolder)
{
    // The expected fall-back: the running program's folder with a slash.
    const QString exeFolder = QCoreApplication::applicationDirPath() + "/";
    // Nothing recorded: the program's own folder; a short name's last resort is the product.
    EXPECT_EQ(dataFolderOf("Tolvern Brivane 7"), exeFolder);
    EXPECT_EQ(dataFolderOf("alias:/x/TOLVER~1.SCR"), "Tolvern Brivane 7");

    // Only the "[ Locations ]" section counts; the same key under [other] or [later] is ignored.
    // The section name, keys and values are trimmed, keys match case-insensitively, and the
    // surrounding quotes of a value are removed.
    writeLocationsIni("; installed products\n"
                      "[other]\nTolvern Brivane 7=/wrong/\n"
                      "[ Locations ]\n"
                      "  tolvern brivane 7 = /ini/b7/  \n"
                      "Quoted=\"/ini/quoted folder/\"\n"
                      "alias:/x/TOLVER~1.SCR=Tolvern Brivane 7\n"
                      "[later]\nQuorvel=/wrong/\n");
    EXPECT_EQ(dataFolderOf("Tolvern Brivane 7"), "/ini/b7/");
    EXPECT_EQ(dataFolderOf("QUOTED"), "/ini/quoted folder/");
    EXPECT_EQ(dataFolderOf("alias:/x/TOLVER~1.SCR"), "Tolvern Brivane 7");
    // "Quorvel" appears only under [later], so it falls back to the program folder.
    EXPECT_EQ(dataFolderOf("Quorvel"), exeFolder);

    // The store comes before the file.
    registerFolder("Tolvern Brivane 7", "/store/b7/");
    // An alias entry in the store overrides the one in the file.
    registerFolder("alias:/x/TOLVER~1.SCR", "Tolvern Brivane 9");
    // Store keys are matched case-insensitively too: "tolvern brivane 7" finds "Tolvern Brivane
    // 7".
    EXPECT_EQ(dataFolderOf("tolvern brivane 7"), "/store/b7/");
    EXPECT_EQ(dataFolderOf("alias:/x/TOLVER~1.SCR"), "Tolvern Brivane 9");
    // A name missing from the store still comes from the file.
    EXPECT_EQ(dataFolderOf("Quoted"), "/ini/quoted folder/");
}

TEST_F(SaverHome, PickerFillsTheGlobalsAndReportsTheStep)
{
    // Stored without a trailing slash; the picker adds it when it sets saverFolder.
    registerFolder("Tolvern Brivane 7", "/store/b7");
    // Starts at 99 so the test shows the picker overwrites it, including with 0 when no window is
    // given.
    unsigned long window = 99;
    // Unlike parseSaverStart, the argument list starts with the program path.
    EXPECT_EQ(pickSaverMode("Quorvel", window, argsOf({"/opt/q/quorvel", "Tolvern Brivane 7", "/p", "1234"})), 1);
    EXPECT_EQ(window, 1234ul);
    EXPECT_EQ(saverAlias, "Tolvern Brivane 7");
    EXPECT_EQ(saverFolder, "/store/b7/");
    EXPECT_TRUE(messages.isEmpty());

    // The page is lowercased, so "SKY" becomes "sky".
    EXPECT_EQ(pickSaverMode("Quorvel", window, argsOf({"/opt/q/quorvel", "/A", "SKY"})), 3);
    EXPECT_EQ(window, 0ul);
    EXPECT_EQ(saverPage, "sky");
    EXPECT_EQ(saverAlias, "quorvel");
    EXPECT_EQ(saverFolder, QCoreApplication::applicationDirPath() + "/");

    // The failed step "b" goes through the message hook. The mode stays 3, and saverFolder and
    // saverPage are cleared rather than kept from the call before.
    EXPECT_EQ(pickSaverMode("Quorvel", window, argsOf({"/opt/q/quorvel", "Tolvern Brivane 7", "/p", "abc"})), 3);
    EXPECT_EQ(messages, QStringList({"b"}));
    EXPECT_TRUE(saverFolder.isEmpty());
    EXPECT_TRUE(saverPage.isEmpty());
}

TEST_F(SaverHome, SecondSaverEndsAtOnceWhileOneRuns)
{
    const QStringList saver = argsOf({"/opt/q/quorvel", "/s"});
    unsigned long window = 0;
    {
        // Scoped so that destroying `other` ends the child and frees its lock before the last
        // check.
        OtherInstance other;
        bool otherFoundOne = true;
        // The child found nothing running, so it is the one holding the saver lock.
        ASSERT_TRUE(other.start(saverModeSaver, &otherFoundOne));
        EXPECT_FALSE(otherFoundOne);
        EXPECT_TRUE(X11Saver::ownSaverRunning());   // what the wallpaper program looks at

        // A second plain saver start sees the child's lock and is refused.
        EXPECT_EQ(pickSaverMode("Quorvel", window, saver), saverModeNone);
        // A preview has a lock of its own; a saver started under a saver name is not refused.
        EXPECT_EQ(pickSaverMode("Quorvel", window, argsOf({"/opt/q/quorvel", "/p", "77"})), saverModePreview);
        EXPECT_EQ(pickSaverMode("Quorvel", window, argsOf({"/opt/q/b7.scr", "/s"})), saverModeSaver);
        // The normal window is never refused.
        EXPECT_EQ(pickSaverMode("Quorvel", window, argsOf({"/opt/q/quorvel"})), saverModeNormal);
    }
    // The first saver has ended: this one runs and holds the lock now.
    EXPECT_EQ(pickSaverMode("Quorvel", window, saver), saverModeSaver);
    EXPECT_TRUE(X11Saver::ownSaverRunning());
}

TEST_F(SaverHome, SecondPreviewEndsAtOnce)
{
    OtherInstance other;
    bool otherFoundOne = true;
    // The child holds only the preview lock.
    ASSERT_TRUE(other.start(saverModePreview, &otherFoundOne));
    EXPECT_FALSE(otherFoundOne);
    unsigned long window = 0;
    // A second preview is refused.
    EXPECT_EQ(pickSaverMode("Quorvel", window, argsOf({"/opt/q/quorvel", "/p", "77"})), saverModeNone);
    // The saver's own lock is not taken by a preview.
    EXPECT_FALSE(X11Saver::ownSaverRunning());
}

TEST_F(SaverHome, FailingInstanceTestMeansNotRunning)
{
    // No private folder can be had: nothing can be locked, and the saver still starts.
    // (a "temporary folder" that is a file: not even the superuser makes a folder in it)
    qputenv("XDG_RUNTIME_DIR", "relative/path");
    QFile notAFolder(dir.path() + "/tmp");
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    qputenv("TMPDIR", QFile::encodeName(notAFolder.fileName()));
    ASSERT_TRUE(InstanceLock::privateFolder().isEmpty());

    // When nothing can be locked, the answer is "not running" rather than a refusal.
    EXPECT_FALSE(alreadyRunning(saverModeSaver));
    unsigned long window = 0;
    // The saver still starts and nothing is said.
    EXPECT_EQ(pickSaverMode("Quorvel", window, argsOf({"/opt/q/quorvel", "-s"})), saverModeSaver);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SaverHome, ScreenSaverChoiceIsKeptPerUser)
{
    // The temporary config starts with no choice stored.
    EXPECT_TRUE(currentScreenSaver().isEmpty());
    // The choice is written to the per-user store under "\Control Panel\Desktop" as
    // "SCRNSAVE.EXE", read back below.
    EXPECT_TRUE(setScreenSaver("/opt/q/Tolvern Brivane 7.scr"));
    EXPECT_EQ(currentScreenSaver(), "/opt/q/Tolvern Brivane 7.scr");
    {
        Tregistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\Control Panel\\Desktop"));
        EXPECT_EQ(reg.ReadString("SCRNSAVE.EXE"), "/opt/q/Tolvern Brivane 7.scr");
    }
    // An empty name clears the choice.
    EXPECT_TRUE(setScreenSaver(QString()));
    EXPECT_TRUE(currentScreenSaver().isEmpty());
    EXPECT_TRUE(setScreenSaver(QString()));   // nothing to clear is no failure
}
