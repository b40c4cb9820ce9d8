#pragma once
// Waiting on work the event loop finishes (downloads, timers, queued results): the loop runs
// until a condition holds, with a generous limit so a passing test waits no longer than it must.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

// Runs the event loop until done() holds or ms have passed; whether it holds.
inline bool waitFor(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

// Runs the event loop for ms.
inline void pump(int ms)
{
    waitFor([] { return false; }, ms);
}

// Polls done() every 50 ms, without running the event loop (for other processes' work), until
// it holds or ms have passed; whether it held.
inline bool pollUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() >= ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}
