// Brings Qt up once for the whole test program. Painting tests use the offscreen platform;
// tests that need a real X server start their own Xvfb (see xvfb.h).
#include <QApplication>
#include "runstatus.h"

#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Keep the tests away from the developer's own settings and data.
    static QByteArray home = QByteArray(TOLVERN_TEST_HOME);
    if (!qEnvironmentVariableIsSet("TOLVERN_KEEP_HOME")) {
        setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").constData(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").constData(), 1);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return runAllTestsStatus();
}
