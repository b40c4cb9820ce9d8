#pragma once
// A timer keyed to the seconds of the UTC clock, for the programs whose work is scheduled by
// the second of the minute (map stages at 45, 50 and 55, a redraw at 0, zone offsets once an
// hour). A free-running 1000 ms timer drifts: now and then it skips a wall-clock second or
// sees one twice. This one wakes just after each second boundary that has work, works on
// every second exactly once, in order, and catches up the seconds it came too late for.
#include "zones.h"
#include <QDateTime>
#include <functional>

class QObject;
class QTimer;

class TsecondClock {
public:
    // The timer is made as a child of owner (it ends with it).
    explicit TsecondClock(QObject* owner);
    ~TsecondClock();
    TsecondClock(const TsecondClock&) = delete;
    TsecondClock& operator=(const TsecondClock&) = delete;

    // The seconds of the minute (0..59) that have work; empty: every second.
    std::function<bool(int second)> hasWork;
    // The timer fired: the owner checks what it must (a restart, a screen saver) and then
    // normally calls advance(now).
    std::function<void()> onTimer;
    // The work of one UTC second (a whole second, milliseconds 0).
    std::function<void(const QDateTime& utc)> onSecond;
    // The clock jumped (forwards by more than a minute, or backwards): the owner does the
    // whole present again rather than a catch-up. Without it the present second is worked on.
    std::function<void(const QDateTime& now)> onJump;

    // Works on every second with work after the last one done up to `now`: the missed ones
    // first, then now's. Seconds at or before the last one done are not done again. Arms the
    // timer for the next second with work, unless a step stopped the clock.
    void advance(const QDateTime& now);

    // Counts everything up to and including this second (since the epoch) as done.
    void setDone(qint64 utcSecond) { lastSecond = utcSecond; }
    qint64 done() const { return lastSecond; }

    // Starts: seconds up to now count as done; the timer wakes for the next one with work.
    void start();
    // Wakes for the next second with work; with anySecond, for the next second whatever it is.
    void arm(bool anySecond = false);
    // Wakes once after ms milliseconds (onTimer runs then as for any tick).
    void armIn(int ms);
    void stop();
    // Running: from start or arm until stop, also while a tick's work runs.
    bool isActive() const;

    // Milliseconds from msSinceEpoch to just past the next second with work.
    int msToNextWork(qint64 msSinceEpoch, bool anySecond = false) const;
    bool worksAt(int second) const { return !hasWork || hasWork(second); }

    QTimer* timer() const { return ftimer; }

private:
    QTimer* ftimer = nullptr;
    qint64 lastSecond = 0;   // UTC second (since the epoch) last worked on; 0: none yet
    bool enabled = false;    // cleared by stop(), so a step that stops the clock ends advance
};

// A UTC moment as the clock state takes it (day of the week 0 = Sunday).
SYSTEMTIME systemTimeOf(const QDateTime& utc);
