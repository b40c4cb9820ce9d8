#pragma once
// A program as a user runs it: a work folder of this test alone (runtime, data, config, cache
// and temporary folders, and an installation with the program and its data copied in), a
// private X server of the fixture's screen size with the test's own connection to it, and the
// program's processes, killed at teardown if they still run. Include it after the Qt headers:
// Xlib defines words Qt uses.
#include "x11foreign.h"
#include "xvfb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <X11/Xlib.h>

class ProgramFixture : public ::testing::Test {
protected:
    struct Install {
        QString program;      // the built program's file name
        QStringList data;     // data files copied from the build, the map first
        bool needsData;       // skip without the map; otherwise haveData tells
        int waitMs;           // how long to wait on the program
    };
    explicit ProgramFixture(Install what) : install(std::move(what)) {}

    void SetUp() override
    {
        if (!QFile::exists(builtProgram()))
            GTEST_SKIP() << "no " << install.program.toStdString() << " program";
        haveData = install.data.isEmpty() || QFile::exists(builtData(install.data.first()));
        if (install.needsData && !haveData)
            GTEST_SKIP() << "no map data";
        ASSERT_TRUE(work.isValid());
        // Sockets, locks, the user's data and the installation of this test alone: tests run
        // side by side, and the programs write into their map database.
        for (const char* d : {"runtime", "data", "config", "cache", "tmp", "install/data"})
            ASSERT_TRUE(QDir().mkpath(work.filePath(d)));
        QFile::setPermissions(work.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(QFile::copy(builtProgram(), program()));
        if (haveData)
            for (const QString& f : install.data)
                QFile::copy(builtData(f), work.filePath("install/data/" + f));

        xvfb = std::make_unique<XvfbServer>(screenSize().width(), screenSize().height());
        if (!xvfb->started())
            GTEST_SKIP() << "Xvfb could not start";
        x = std::make_unique<X11Display>(xvfb->display());
        ASSERT_TRUE(x->isOpen());
    }
    void TearDown() override
    {
        for (auto& p : processes)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        processes.clear();
        x.reset();
        xvfb.reset();
    }
    virtual QSize screenSize() const = 0;

    QString program() const { return work.filePath("install/" + install.program); }

    // The program's environment: the given display and this test's folders.
    QProcessEnvironment environment(const QString& display) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", display);
        e.insert("QT_QPA_PLATFORM", "xcb");
        e.insert("XDG_RUNTIME_DIR", work.filePath("runtime"));
        e.insert("XDG_DATA_HOME", work.filePath("data"));
        e.insert("XDG_CONFIG_HOME", work.filePath("config"));
        e.insert("XDG_CACHE_HOME", work.filePath("cache"));
        e.insert("TMPDIR", work.filePath("tmp"));
        return e;
    }
    // Starts the program (its output dropped) and keeps it for teardown.
    QProcess* launch(const QStringList& args, const QProcessEnvironment& env, QProcess::ProcessChannelMode errors)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(errors);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(program(), args);
        EXPECT_TRUE(p->waitForStarted(install.waitMs));
        processes.push_back(std::move(p));
        return processes.back().get();
    }
    bool finishes(QProcess* p) const
    {
        return p->state() == QProcess::NotRunning || p->waitForFinished(install.waitMs);
    }

    // Top-level windows shown on the display (the toolkit's tiny helper windows aside).
    int shownTopLevels()
    {
        Display* d = x->handle();
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        int shown = 0;
        if (!XQueryTree(d, x->root(), &root, &parent, &children, &n))
            return 0;
        for (unsigned int i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width > 20)
                ++shown;
        }
        if (children)
            XFree(children);
        return shown;
    }

    QTemporaryDir work;
    bool haveData = false;
    std::unique_ptr<XvfbServer> xvfb;
    std::unique_ptr<X11Display> x;   // the test's own connection to the display
    std::vector<std::unique_ptr<QProcess>> processes;

private:
    // TOLVERN_BINARY_DIR: the build folder, defined for each test program.
    QString builtProgram() const { return QStringLiteral(TOLVERN_BINARY_DIR "/") + install.program; }
    static QString builtData(const QString& file) { return QStringLiteral(TOLVERN_BINARY_DIR "/data/") + file; }

    Install install;
};
