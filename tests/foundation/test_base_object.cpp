// The service object: creation, folders, metrics, free-and-nil, words and the settings file.
#include "test_base_support.h"
#include "i_Font.h"
#include "i_base_hint.h"
#include "i_blend.h"
#include "i_date.h"
#include "i_message.h"
#include "i_trans.h"
#include "i_trig.h"
#include "i_units.h"
#include "i_util.h"
#include <stdexcept>
#include "registry.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetrics>
#include <QTimer>

#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

int modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : -1;
}

// Collects the messages shown while it lives.
struct MessageCatcher {
    QStringList shown;
    TmessageHook previous;
    MessageCatcher()
    {
        previous = setMessageHook([this](TmessageKind, const QString& text) {
            shown << text;
            return false;
        });
    }
    ~MessageCatcher() { setMessageHook(previous); }
};

}  // namespace

TEST(ServiceObject, CreationFindsAndMakesItsFolders)
{
    ScopedHome home;
    Tos o;
    const QString exeDir = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + "/";
    EXPECT_EQ(o.basedir(), exeDir);
    EXPECT_EQ(o.appname(), "test_foundation");
    EXPECT_EQ(o.configdir(), home.root + "config/Tolvern/");
    EXPECT_EQ(o.LocationOf(CSIDL_LOCAL_APPDATA), home.root + "data/");
    EXPECT_EQ(o.LocationOf(CSIDL_STARTUP), home.root + "config/autostart/");
    EXPECT_EQ(o.LocationOf(0x7777), "");

    // Per-user data: private to the user, never under the program folder.
    EXPECT_EQ(o.appDataDir(), home.root + "data/Tolvern/");
    EXPECT_TRUE(Tos::DirectoryExists(o.appDataDir()));
    EXPECT_EQ(modeOf(home.root + "data/Tolvern"), 0700);
    EXPECT_EQ(modeOf(home.root + "data"), 0700);

    // Temporary files: a private folder per user with one folder per program inside.
    const QString privateBase = home.root + QString("tmp/Tolvern-%1/").arg(::geteuid());
    EXPECT_EQ(o.tempfiledir(), privateBase + "test_foundation/");
    EXPECT_EQ(modeOf(privateBase), 0700);
    EXPECT_EQ(modeOf(privateBase + "test_foundation"), 0700);
    EXPECT_EQ(o.tempdir, o.tempfiledir());
    EXPECT_FALSE(o.tempdir.startsWith(o.basedir()));

    // The other services exist while it does, and are gone after it.
    EXPECT_NE(util, nullptr);
    EXPECT_NE(units, nullptr);
    EXPECT_NE(trig, nullptr);
    EXPECT_NE(trans, nullptr);
    EXPECT_NE(fontMan, nullptr);
    EXPECT_NE(dateMan, nullptr);
    EXPECT_NE(o.blend, nullptr);
    EXPECT_NE(o.refbm, nullptr);
    EXPECT_LT(o.sessionID, 9999999u);
    EXPECT_FALSE(o.WindowsUserName.isEmpty());
    EXPECT_EQ(o.defFontName(), "Open Sans");
    EXPECT_FALSE(o.fontname().isEmpty());
}

TEST(ServiceObject, DestructionFreesTheServicesItOwns)
{
    ScopedHome home;
    TdateMan* dates = nullptr;
    {
        Tos o;
        dates = dateMan;
        // The style side may free the font service first; destruction then finds it gone.
        EXPECT_TRUE(o.unassign(fontMan));
        EXPECT_EQ(fontMan, nullptr);
    }
    EXPECT_EQ(util, nullptr);
    EXPECT_EQ(units, nullptr);
    EXPECT_EQ(trig, nullptr);
    EXPECT_EQ(trans, nullptr);
    EXPECT_EQ(fontMan, nullptr);
    EXPECT_EQ(dateMan, dates);   // left to its own unit
    EXPECT_NE(dates, nullptr);

    // A date service made before the service object is kept, not replaced.
    {
        Tos o;
        EXPECT_EQ(dateMan, dates);
    }
}

TEST(ServiceObject, UnitEndClearsTheGlobalFirst)
{
    ScopedHome home;
    ASSERT_EQ(os, nullptr);
    os = new Tos();
    finalizeBase();
    EXPECT_EQ(os, nullptr);
    finalizeBase();   // a second end finds nothing to do
    EXPECT_EQ(os, nullptr);
}

TEST(ServiceObject, PrivateTempFolderIsCheckedBeforeUse)
{
    ScopedHome home;
    const QString usual = home.root + QString("tmp/Tolvern-%1").arg(::geteuid());

    // A folder of ours with loose rights is narrowed.
    ASSERT_TRUE(QDir().mkdir(usual));
    ::chmod(QFile::encodeName(usual).constData(), 0777);
    {
        Tos o;
        EXPECT_EQ(o.tempfiledir(), usual + "/test_foundation/");
        EXPECT_EQ(modeOf(usual), 0700);
    }
    QDir(usual).removeRecursively();

    // A link planted at the usual name is not followed: a fresh private folder is used.
    QDir().mkdir(home.root + "elsewhere");
    ASSERT_EQ(::symlink(QFile::encodeName(home.root + "elsewhere").constData(), QFile::encodeName(usual).constData()), 0);
    {
        Tos o;
        const QString t = o.tempfiledir();
        EXPECT_FALSE(t.isEmpty());
        EXPECT_FALSE(t.startsWith(usual + "/"));
        EXPECT_TRUE(t.startsWith(home.root + "tmp/"));
        EXPECT_EQ(modeOf(Tos::ExtractFilePath(t.left(t.size() - 1))), 0700);
        const QString f = o.tempfilename("png");
        EXPECT_TRUE(f.startsWith(t));
    }
    EXPECT_TRUE(QDir(home.root + "elsewhere").isEmpty());
}

TEST(ServiceObject, TemporaryNamesAreCreatedOnceEach)
{
    ScopedHome home;
    Tos o;
    o.sessionID = 4711;
    const QString dir = o.tempfiledir();
    EXPECT_EQ(o.tempfilename("png"), dir + "4711-1.png");
    EXPECT_TRUE(Tos::FileExists(dir + "4711-1.png"));
    EXPECT_EQ(modeOf(dir + "4711-1.png"), 0600);
    EXPECT_EQ(o.tempfilename("png"), dir + "4711-2.png");
    EXPECT_EQ(o.tempfilename(""), dir + "4711-1.tmp");
    EXPECT_EQ(o.tempfilename(), dir + "4711-2.tmp");

    // Worker threads asking at the same time never get the same name.
    std::vector<std::thread> threads;
    std::vector<QStringList> got(6);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&o, &got, t] {
            for (int i = 0; i < 40; ++i)
                got[t] << o.tempfilename("jpg");
        });
    for (auto& th : threads)
        th.join();
    std::set<QString> all;
    for (const QStringList& l : got)
        for (const QString& n : l)
            all.insert(n);
    EXPECT_EQ(all.size(), 240u);
    EXPECT_EQ(all.count(QString()), 0u);

    o.clearTempDir();
    QStringList left;
    EXPECT_FALSE(Tos::ShortFileList(dir, "*", left));
    EXPECT_TRUE(Tos::DirectoryExists(dir));

    // A folder set by the program is used as given.
    o.setTempfiledir(home.root + "mine/");
    EXPECT_EQ(o.tempfilename("x"), home.root + "mine/4711-1.x");
}

TEST(ServiceObject, ScreenMetrics)
{
    ScopedHome home;
    {
        Tos o;
        EXPECT_EQ(o.fontDPI(), 96);   // no applied DPI and the test screen's 96
        EXPECT_DOUBLE_EQ(o.screenDPI(), 96);
        EXPECT_EQ(o.pixels(0.01), 1);   // a positive length never vanishes
        EXPECT_EQ(o.pixels(0), 0);
        EXPECT_EQ(o.pixels(-0.01), 0);
        EXPECT_EQ(o.pixels(25.4), 96);

        o.setFontMagnification(1.5);
        EXPECT_DOUBLE_EQ(o.oldmagnification, 1);
        struct {
            int in, out;
        } grow[] = {{10, 15}, {5, 8}, {3, 4}, {1, 2}, {0, 0}, {-3, -4}};
        for (auto& g : grow) {
            EXPECT_EQ(o.gp(g.in), g.out) << g.in;
            EXPECT_EQ(o.growPixels(g.in), g.out) << g.in;
        }
        EXPECT_EQ(o.gp(2.5), 4);
        EXPECT_EQ(o.shrinkPixels(15), 10);
        o.setFontMagnification(2);
        EXPECT_DOUBLE_EQ(o.oldmagnification, 1.5);

        o.setScreenCorrection(2);
        EXPECT_EQ(o.gp(10), 10);
        EXPECT_DOUBLE_EQ(o.screenPPMM(), 96 / 25.4 / 2);
        o.setScreenCorrection(1);

        o.setFontMagnification(1);
        o.fontTypeFactor = 1;
        EXPECT_EQ(o.fontsize(1.0, 10.0), 10);
        EXPECT_EQ(o.fontsize(1.3, 10.0), 13);
        EXPECT_EQ(o.fontsize(0.99, 10.0), 9);   // truncated
        o.setFontMagnification(0.1);
        EXPECT_EQ(o.fontsize(), 5);              // never below 5
        o.setFontMagnification(1);
        EXPECT_EQ(o.fontsize(), 8);
        EXPECT_EQ(o.ArialFontSize(10), 10);
    }
    // The user's applied DPI, when larger, wins.
    {
        Tregistry reg(TregRoot::currentUser);
        ASSERT_TRUE(reg.OpenKey("Control Panel\\Desktop\\WindowMetrics", true));
        ASSERT_TRUE(reg.WriteInteger("AppliedDPI", 120));
    }
    {
        Tos o;
        EXPECT_EQ(o.fontDPI(), 120);
        EXPECT_DOUBLE_EQ(o.screenDPI(), 120);
        EXPECT_DOUBLE_EQ(o.screenPPMM(), 120 / 25.4);
        EXPECT_DOUBLE_EQ(o.RawScreenPpmm(), 120 / 25.4);
        EXPECT_EQ(o.fontsize(1.0, 10.0), 8);   // 10 x 96 / 120
        EXPECT_EQ(o.ArialFontSize(10), 8);
    }
}

TEST(ServiceObject, InterfaceFont)
{
    ScopedHome home;
    Tos o;
    o.setFontname("No Such Font At All");
    EXPECT_EQ(o.fontname(), "Open Sans");   // installed by the set-up
    const QString before = o.fontname();
    o.fontsize("DejaVu Sans", 10);
    EXPECT_EQ(o.fontname(), before);         // measured under another name, then put back
}

TEST(ServiceObject, HooksAndStatus)
{
    ScopedHome home;
    Tos o;
    int statusCalls = 0, topicCalls = 0;
    QObject* sender = nullptr;
    o.onStatus = [&](QObject* s) {
        ++statusCalls;
        sender = s;
    };
    o.onHelpTopic = [&](QObject*) { ++topicCalls; };
    o.setStatus("busy");
    o.setHelpTopic("maps");
    EXPECT_EQ(o.status(), "busy");
    EXPECT_EQ(o.HelpTopic(), "maps");
    EXPECT_EQ(statusCalls, 1);
    EXPECT_EQ(topicCalls, 1);
    EXPECT_EQ(sender, &o);
}

namespace {
struct Watched {
    static Watched** slot;
    static bool slotWasClearedFirst;
    static int destroyed;
    virtual ~Watched()
    {
        slotWasClearedFirst = slot && *slot == nullptr;
        ++destroyed;
    }
};
// An object whose destructor may throw, and does.
struct FailsWhenFreed {
    ~FailsWhenFreed() noexcept(false) { throw std::runtime_error("cannot let go"); }
};
int Watched::destroyed = 0;
Watched** Watched::slot = nullptr;
bool Watched::slotWasClearedFirst = false;
}  // namespace

TEST(ServiceObject, FreeAndNil)
{
    ScopedHome home;
    Tos o;
    MessageCatcher messages;

    Watched* w = nullptr;
    EXPECT_TRUE(o.unassign(w));   // nothing held: true, nothing shown

    w = new Watched();
    Watched::slot = &w;
    EXPECT_TRUE(o.unassign(w));
    EXPECT_EQ(w, nullptr);
    EXPECT_TRUE(Watched::slotWasClearedFirst);
    EXPECT_EQ(o.unassignError, "(anonymous namespace)::Watched");
    Watched::slot = nullptr;

    QImage* img = new QImage(2, 2, QImage::Format_RGB32);
    EXPECT_TRUE(o.unassign(img, false));
    EXPECT_EQ(img, nullptr);
    EXPECT_EQ(o.unassignError, "QImage");
    EXPECT_TRUE(messages.shown.isEmpty());

    // Freeing that fails: false, the variable clear all the same, and the class named when asked.
    auto* f = new FailsWhenFreed();
    EXPECT_FALSE(o.unassign(f, false));
    EXPECT_EQ(f, nullptr);
    EXPECT_TRUE(messages.shown.isEmpty());
    f = new FailsWhenFreed();
    Tos* const saved = os;
    os = &o;   // only the service object in charge shows messages
    EXPECT_FALSE(o.unassign(f));
    os = saved;
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(messages.shown, QStringList{"unassign: (anonymous namespace)::FailsWhenFreed"});
    messages.shown.clear();

    // The delayed form clears at once and frees once the timer has run.
    w = new Watched();
    Watched::slot = &w;
    Watched::destroyed = 0;
    o.unassign(w, 10);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(Watched::destroyed, 0);
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(Watched::destroyed, 1);
    Watched::slot = nullptr;
}

TEST(ServiceObject, ErrorsDuringTeardownGoToStandardError)
{
    ScopedHome home;
    Tos o;
    MessageCatcher messages;
    os = &o;
    TosTestAccess::reportError(o, "unassign: Tx");
    EXPECT_EQ(messages.shown, QStringList{"unassign: Tx"});
    TosTestAccess::setDestroying(o, true);
    TosTestAccess::reportError(o, "! ");
    os = nullptr;
    TosTestAccess::setDestroying(o, false);
    TosTestAccess::reportError(o, "unassign: Ty");   // os already cleared: no window
    EXPECT_EQ(messages.shown, QStringList{"unassign: Tx"});
}

TEST(Words, HookProtocol)
{
    ScopedHome home;
    Tos o;
    EXPECT_EQ(o.wd("general", "OK"), "OK");   // no hook, no list
    EXPECT_EQ(TosTestAccess::lingua(o), nullptr);

    QString seenGroup, seenTerm;
    QObject* sender = nullptr;
    o.onLingua = [&](QObject* s) {
        sender = s;
        seenGroup = o.linguaGroup;
        seenTerm = o.linguaTerm;
        if (o.linguaTerm == "OK")
            o.linguaTerm = "Bien";
        else
            o.linguaTerm = "<" + o.linguaTerm + ">";
    };
    EXPECT_EQ(o.wd("general", "OK"), "Bien");
    EXPECT_EQ(sender, &o);
    EXPECT_EQ(seenGroup, "general");
    EXPECT_EQ(o.wd("g", "a\"b\""), "<a\"b\">");   // the hook sees tildes, the caller quotes
    EXPECT_EQ(seenTerm, "a~b~");
    EXPECT_EQ(o.wd("Unknown"), "<Unknown>");
    EXPECT_EQ(seenGroup, "");
}

TEST(Words, ListBackEnd)
{
    ScopedHome home;
    const QString file = home.root + "words/es.QVlingua";
    {
        Tos o;
        o.setLanguage(file);
        ASSERT_NE(TosTestAccess::lingua(o), nullptr);
        EXPECT_EQ(o.wd("general", "OK"), "OK");
        EXPECT_EQ(*TosTestAccess::lingua(o), QStringList{"general.OK=\"OK\""});
        EXPECT_EQ(o.wd("general", "OK"), "OK");
        EXPECT_EQ(TosTestAccess::lingua(o)->size(), 1);

        QStringList& list = *TosTestAccess::lingua(o);
        list = QStringList{"general.ok=\"Bien\"", "g.plain=as it stands", "g.quote=\"", "g.a~b~=\"x~y\"",
                           "alone=\"solo\"", "g.tilde=\"1~2\""};
        EXPECT_EQ(o.wd("General", "OK"), "Bien");   // keys ignore case
        EXPECT_EQ(o.wd("g", "plain"), "as it stands");
        EXPECT_EQ(o.wd("g", "quote"), "");
        EXPECT_EQ(o.wd("g", "a\"b\""), "x\"y");
        EXPECT_EQ(o.wd("alone"), "solo");
        EXPECT_EQ(o.wd("g", "tilde"), "1\"2");
        EXPECT_EQ(o.wd("g", "new\"one"), "new\"one");
        EXPECT_TRUE(list.contains("g.new~one=\"new~one\""));
    }
    // Written at the end, sorted without regard to case, created with its folder.
    const QByteArray saved = readAll(file);
    EXPECT_TRUE(saved.startsWith("alone=\"solo\"\n")) << saved.constData();
    EXPECT_TRUE(saved.contains("general.ok=\"Bien\"\n"));

    // A list read from a file keeps its encoding; an unchanged list is not rewritten.
    writeAll(file, QByteArray("\xEF\xBB\xBF" "z=\"1\"\na=\"2\"\n"));
    {
        Tos o;
        o.setLanguage(file);
        EXPECT_EQ(o.wd("a"), "2");
    }
    EXPECT_EQ(readAll(file), QByteArray("\xEF\xBB\xBF" "z=\"1\"\na=\"2\"\n"));
    {
        Tos o;
        o.setLanguage(file);
        o.wd("b");
    }
    EXPECT_EQ(readAll(file), QByteArray("\xEF\xBB\xBF" "a=\"2\"\nb=\"b\"\nz=\"1\"\n"));
    {
        Tos o;
        o.setLanguage(file);
        o.wd("c");
        o.discardchanges = true;
    }
    EXPECT_FALSE(readAll(file).contains("c="));
}

TEST(Settings, WrittenOnlyWhenChanged)
{
    ScopedHome home;
    const QString folder = home.root + "config/Tolvern/";
    const QString file = folder + "test_foundation.settings";
    {
        Tos o;   // nothing there, nothing changed: nothing written
        EXPECT_TRUE(TosTestAccess::settings(o).isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(file));
    {
        Tos o;
        TosTestAccess::settings(o) = QStringList{"zeta=1", "Alpha=2", "beta=3"};
    }
    EXPECT_EQ(readAll(file), "Alpha=2\nbeta=3\nzeta=1\n");
    EXPECT_EQ(modeOf(folder.left(folder.size() - 1)), 0700);

    // Loaded at creation; left alone when unchanged (an unsorted file stays unsorted).
    writeAll(file, "b=1\na=2\n");
    {
        Tos o;
        EXPECT_EQ(TosTestAccess::settings(o), (QStringList{"b=1", "a=2"}));
    }
    EXPECT_EQ(readAll(file), "b=1\na=2\n");
    {
        Tos o;
        TosTestAccess::settings(o) << "c=3";
        o.discardchanges = true;
    }
    EXPECT_EQ(readAll(file), "b=1\na=2\n");
    {
        Tos o;
        TosTestAccess::settings(o).clear();   // an empty list writes nothing
    }
    EXPECT_EQ(readAll(file), "b=1\na=2\n");

    // Another folder without a settings file empties the list.
    {
        Tos o;
        o.setConfigdir(home.root + "empty");
        EXPECT_EQ(o.configdir(), home.root + "empty/");
        EXPECT_TRUE(TosTestAccess::settings(o).isEmpty());
    }
}

TEST(HintWindow, SizedToItsCaption)
{
    ScopedHome home;
    Tos o;
    os = &o;
    TQVhintWindow w;
    w.ActivateHint(QRect(40, 50, 3, 3), "A hint text");
    EXPECT_EQ(w.caption(), "A hint text");
    EXPECT_EQ(w.pos(), QPoint(40, 50));
    QFont f(o.fontname());
    f.setPointSize(o.fontsize(7.0));
    const QFontMetrics fm(f);
    EXPECT_EQ(w.width(), fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, "A hint text").width() + o.gp(5));
    EXPECT_EQ(w.height(), fm.height() + o.gp(2));
    w.hide();
    os = nullptr;
}
