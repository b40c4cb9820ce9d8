// The wallpaper program's "Set up": the clock's configuration window, modal, on the program's
// own clock state, which outlives the window; its start-up box shows and changes the clock's
// entry for the default product, and another product's own.
#include "VantrelMain.h"
#include "../clock/test_base_support.h"
#include "eventwait.h"
#include "quorvelconfig.h"
#include "s_base.h"
#include "i_Edit_check.h"
#include "s_setup.h"
#include "s_setup_general.h"
#include "savedenv.h"
#include "xvfb.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using clocktest::ClockTest;

namespace {

class VantrelSetUp : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        if (!x.started())
            GTEST_SKIP() << "no Xvfb";
        savedDisplay = qgetenv("DISPLAY");
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("DISPLAY", x.display().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "runtime"));
        QDir().mkpath(root + "runtime");
        // Private, or the program's stop socket goes to the shared temporary folder, where a copy
        // of another test (or any running copy) holds it.
        QFile::setPermissions(root + "runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        make();
        finalizeSunBase();
    }
    void TearDown() override
    {
        qputenv("DISPLAY", savedDisplay);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        configHosted = false;
        setupInDesktopProgram = false;
        ClockTest::TearDown();
    }
    XvfbServer x{640, 400};
    QByteArray savedDisplay, savedRuntime;
};

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// Opens the program's "Set up", hands its General page to `act` once it shows, and closes the
// window.
void onGeneralPage(TVantrelForm& form, const std::function<void(TsetUpGeneral*)>& act)
{
    bool shown = false;
    const QDeadlineTimer deadline(60000);
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<TConfigForm*>(w); c && c->isVisible() && c->su) {
                TsetUpGeneral* page = c->su->setup ? c->su->setup->genP : nullptr;
                if (page && page->isVisible()) {
                    shown = true;
                    act(page);
                } else if (!deadline.hasExpired()) {
                    return;
                }
                poll.stop();
                c->close();
                return;
            }
    });
    poll.start();
    form.openSetUp();
    EXPECT_TRUE(shown) << "the set-up opens on its General page";
}

// The Exec line of a desktop entry, as written.
QString execLine(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    return QString();
}

// A program that ends ends every event loop of its process (quitEventLoops), and a suite's
// tests share one process: each program's set-up is a suite of its own.
using VantrelStartUpBox = VantrelSetUp;
using VantrelOwnStartUpBox = VantrelSetUp;

void writeEntries(const QString& folder, const QStringList& names)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : names) {
        QFile entry(folder + name);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nExec=vantrel\n");
    }
}

} // namespace

TEST_F(VantrelSetUp, ConfigurationWindowOnTheProgramsOwnState)
{
    auto form = std::make_unique<TVantrelForm>(QStringList{"vantrel"});
    ASSERT_TRUE(form->running());
    TsunBase* state = sunBase;
    ASSERT_NE(state, nullptr);

    QPointer<TConfigForm> seen;
    bool modal = false, withReturn = true, quitShown = true;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<TConfigForm*>(w); c && c->isVisible() && c->su) {
                seen = c;
                modal = c->isModal();
                withReturn = c->su->withreturn;
                quitShown = !c->su->exitBut->isHidden();
                poll.stop();
                // Closing frees the set-up, and with it windows of its own (a combo's list)
                // that are still in the list walked here.
                c->close();
                return;
            }
    });
    poll.start();
    form->openSetUp();   // returns when the window closes
    poll.stop();
    EXPECT_TRUE(seen.isNull()) << "freed once closed";
    EXPECT_TRUE(modal);
    EXPECT_FALSE(withReturn);
    EXPECT_FALSE(quitShown) << "no Quit inside the desktop program";
    EXPECT_TRUE(configHosted);
    EXPECT_EQ(sunBase, state) << "the program's own state, left alive";
    EXPECT_TRUE(form->running());
    form.reset();
}

TEST_F(VantrelStartUpBox, IsTheClocksEntry)
{
    SavedEnv env;
    env.set("XDG_CONFIG_HOME", QFile::encodeName(root + "config"));
    const QString folder = root + "config/autostart/";
    const QString clocks = folder + "Brivane Desktop.desktop";
    auto form = std::make_unique<TVantrelForm>(QStringList{"vantrel"});
    ASSERT_TRUE(form->running());

    // Ticked here, it writes the clock's entry as the clock writes it: the program alone.
    onGeneralPage(*form, [](TsetUpGeneral* p) {
        EXPECT_FALSE(p->startUpBox->checked());
        click(p->startUpBox);
    });
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).join(" + ").toStdString(), "Brivane Desktop.desktop");
    EXPECT_EQ(execLine(clocks).toStdString(), (install + "vantrel").toStdString());

    // Whichever program wrote it, under any name the default product had, the box shows it
    // ticked and unticking removes it; other products' entries stay.
    const QStringList kept{"P Desktop.desktop", "tolvern brivane 7 Desktop.desktop"};
    const QStringList cases[] = {
        {"Brivane Desktop.desktop"},
        {"Tolvern Brivane 7 Desktop.desktop"},
        {"quorvel Desktop.desktop"},
        {"Brivane Desktop.desktop", "Tolvern Brivane 7 Desktop.desktop"},
    };
    for (const QStringList& names : cases) {
        SCOPED_TRACE(names.join(" + ").toStdString());
        writeEntries(folder, names + kept);
        onGeneralPage(*form, [](TsetUpGeneral* p) {
            EXPECT_TRUE(p->startUpBox->checked()) << "the program starts at login";
            click(p->startUpBox);
            EXPECT_FALSE(p->startUpBox->checked());
        });
        for (const QString& name : names)
            EXPECT_FALSE(QFile::exists(folder + name)) << name.toStdString();
        for (const QString& name : kept)
            EXPECT_TRUE(QFile::exists(folder + name)) << name.toStdString() << " stays";
    }
    form.reset();
}

TEST_F(VantrelOwnStartUpBox, AnotherProductKeepsItsOwnEntry)
{
    SavedEnv env;
    env.set("XDG_CONFIG_HOME", QFile::encodeName(root + "config"));
    const QString folder = root + "config/autostart/";
    const QString clocks = folder + "Brivane Desktop.desktop";
    const QString own = folder + "P Desktop.desktop";
    writeEntries(folder, {"Brivane Desktop.desktop"});
    auto form = std::make_unique<TVantrelForm>(QStringList{"vantrel", "P"});
    ASSERT_TRUE(form->running());

    onGeneralPage(*form, [](TsetUpGeneral* p) {
        EXPECT_FALSE(p->startUpBox->checked()) << "the clock's entry is not this product's";
        click(p->startUpBox);
    });
    EXPECT_EQ(execLine(own).toStdString(), (install + "vantrel P").toStdString());
    onGeneralPage(*form, [](TsetUpGeneral* p) {
        EXPECT_TRUE(p->startUpBox->checked());
        click(p->startUpBox);
    });
    EXPECT_FALSE(QFile::exists(own));
    EXPECT_TRUE(QFile::exists(clocks));
    form.reset();
}
