#include "xvfb.h"

#include <QFile>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <string>

namespace {

// Starts Xvfb so that it cannot outlive the test: it ends with the test process, also when
// that one dies of a failed check, and it does not hold the test's output open (ctest waits
// for that output to close, so a stray server would keep a crashed test "running" until its
// timeout). The server ends with the thread that started it: start it from the test's own
// thread.
pid_t spawnXvfb(std::vector<char*>& argv)
{
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // In the child only calls that are safe after fork() in a threaded process.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(127);   // the test ended before the line above took effect
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    execvp(argv[0], argv.data());
    _exit(127);
}

} // namespace

XvfbServer::XvfbServer(int width, int height, int depth)
{
    for (int n = 90 + (getpid() % 400); n < 1000; ++n) {
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
            QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            continue;
        const std::string disp = ":" + std::to_string(n);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
        std::vector<std::string> args = {"Xvfb", disp, "-screen", "0", screen, "-noreset", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t pid = spawnXvfb(argv);
        if (pid < 0)
            return;
        // Wait for the socket to appear.
        for (int i = 0; i < 100; ++i) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
                pid_ = pid;
                display_ = QString::fromStdString(disp);
                QThread::msleep(100);
                return;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
                    return;   // no Xvfb to start
                break;   // died: display taken meanwhile, try the next one
            }
            QThread::msleep(50);
        }
        if (pid_ < 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
}

XvfbServer::~XvfbServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}
