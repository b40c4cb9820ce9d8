#pragma once
// A second process for tests of what one process holds against another (locks, instance
// rules): the child runs one job, reports its one-byte answer and keeps running, holding
// whatever the job took, until told to end.
#include <functional>
#include <sys/types.h>

class HeldChild {
public:
    HeldChild() = default;
    ~HeldChild() { finish(); }
    HeldChild(const HeldChild&) = delete;
    HeldChild& operator=(const HeldChild&) = delete;

    // Forks, runs job in the child and waits for its answer; false when the child could not
    // be started or did not answer.
    bool start(const std::function<char()>& job, char& answer);
    // Tells the child to end and waits for it; what it held goes with it.
    void finish();

private:
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
};
