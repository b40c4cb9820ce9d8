#include "heldchild.h"
#include <sys/wait.h>
#include <unistd.h>

bool HeldChild::start(const std::function<char()>& job, char& answer)
{
    int down[2], up[2];
    if (::pipe(down) != 0)
        return false;
    if (::pipe(up) != 0) {
        ::close(down[0]);
        ::close(down[1]);
        return false;
    }
    pid = ::fork();
    if (pid == 0) {
        ::close(down[1]);
        ::close(up[0]);
        const char r = job();
        [[maybe_unused]] ssize_t n = ::write(up[1], &r, 1);
        char c;
        n = ::read(down[0], &c, 1);
        ::_exit(0);
    }
    ::close(down[0]);
    ::close(up[1]);
    toChild = down[1];
    fromChild = up[0];
    return pid > 0 && ::read(fromChild, &answer, 1) == 1;
}

void HeldChild::finish()
{
    if (pid > 0) {
        const char c = 'x';
        [[maybe_unused]] ssize_t n = ::write(toChild, &c, 1);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    for (int* fd : {&toChild, &fromChild}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}
