// The private X server of the tests goes with the test that started it, also when that test
// dies without cleaning up, and leaves the test's output to ctest alone.
#include "xvfb.h"

#include <QFile>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads what arrives on fd until a line ends, the other side closes or the wait runs out.
std::string readLine(int fd, int waitMs)
{
    std::string line;
    char c;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, waitMs) == 1 && read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// Whether the other side closes fd within the wait.
bool closedWithin(int fd, int waitMs)
{
    pollfd p{fd, POLLIN, 0};
    char c;
    return poll(&p, 1, waitMs) == 1 && read(fd, &c, 1) == 0;
}

} // namespace

TEST(XvfbServerTest, EndsWithACrashedTestAndDoesNotHoldItsOutput)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        // A test whose output goes to the pipe, that starts a server and dies without ending it.
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        XvfbServer x(64, 48, 24);
        const std::string line = x.display().toStdString() + "\n";
        [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, line.data(), line.size());
        _exit(0);
    }
    close(out[1]);
    const std::string display = readLine(out[0], 30000);
    waitpid(test, nullptr, 0);
    if (display.size() < 2 || display[0] != ':') {
        close(out[0]);
        GTEST_SKIP() << "Xvfb did not start";
    }
    EXPECT_TRUE(closedWithin(out[0], 10000)) << "the server still holds the test's output";
    close(out[0]);

    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + QString::fromStdString(display.substr(1));
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = !QFile::exists(socket);
        if (!gone)
            usleep(50000);
    }
    EXPECT_TRUE(gone) << "the server of display " << display << " outlived its test";
}
