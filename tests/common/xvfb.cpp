#include "xvfb.h"

#include <QFile>
#include <QThread>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <string>

extern char** environ;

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
        pid_t pid = -1;
        if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0)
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
            if (waitpid(pid, &status, WNOHANG) == pid)
                break;   // died: display taken meanwhile, try the next one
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
