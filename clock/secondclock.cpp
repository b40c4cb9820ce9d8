#include "secondclock.h"

#include <QObject>
#include <QTimer>

#include <cstdint>

namespace {

// A tick this long after the boundary reads the new second even when the system's timer
// fires a little early.
constexpr int pastBoundaryMs = 5;

} // namespace

TsecondClock::TsecondClock(QObject* owner)
{
    ftimer = new QTimer(owner);
    ftimer->setSingleShot(true);
    ftimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(ftimer, &QTimer::timeout, ftimer, [this] {
        if (onTimer)
            onTimer();
        else
            advance(QDateTime::currentDateTimeUtc());
    });
}

TsecondClock::~TsecondClock()
{
    // The timer goes with its owner; it must not call into this object once it is gone.
    if (ftimer)
        QObject::disconnect(ftimer, nullptr, ftimer, nullptr);
}

void TsecondClock::advance(const QDateTime& now)
{
    enabled = true;
    const qint64 sec = now.toSecsSinceEpoch();
    const auto whole = [](qint64 s) { return QDateTime::fromSecsSinceEpoch(s, Qt::UTC); };
    const auto secondOf = [](qint64 s) { return int(((s % 60) + 60) % 60); };

    if (lastSecond != 0 && (sec - lastSecond > 60 || sec < lastSecond - 1)) {
        // Suspended, or the clock was set: no catch-up over the gap.
        lastSecond = sec;
        if (onJump)
            onJump(now);
        else if (onSecond && worksAt(secondOf(sec)))
            onSecond(whole(sec));
        if (enabled)
            arm();
        return;
    }
    if (sec <= lastSecond) {   // this second was worked on already (an early tick)
        arm();
        return;
    }
    // The seconds the timer came too late for, in order, then this one. Each is marked done
    // before its work, so work that runs the event loop cannot do it again.
    const qint64 first = lastSecond == 0 ? sec : lastSecond + 1;
    for (qint64 s = first; s <= sec; ++s) {
        lastSecond = s;
        if (onSecond && worksAt(secondOf(s)))
            onSecond(whole(s));
        if (!enabled)
            return;
    }
    arm();
}

void TsecondClock::start()
{
    lastSecond = QDateTime::currentSecsSinceEpoch();
    arm();
}

int TsecondClock::msToNextWork(qint64 msSinceEpoch, bool anySecond) const
{
    const int second = int(((msSinceEpoch / 1000) % 60 + 60) % 60);
    int ahead = 60;
    for (int d = 1; d <= 60; ++d)
        if (anySecond || worksAt((second + d) % 60)) {
            ahead = d;
            break;
        }
    return int(ahead * 1000 - ((msSinceEpoch % 1000) + 1000) % 1000) + pastBoundaryMs;
}

void TsecondClock::arm(bool anySecond)
{
    enabled = true;
    ftimer->start(msToNextWork(QDateTime::currentMSecsSinceEpoch(), anySecond));
}

void TsecondClock::armIn(int ms)
{
    enabled = true;
    ftimer->start(ms < 0 ? 0 : ms);
}

void TsecondClock::stop()
{
    enabled = false;
    ftimer->stop();
}

bool TsecondClock::isActive() const
{
    return enabled;
}

SYSTEMTIME systemTimeOf(const QDateTime& utc)
{
    const QDateTime t = utc.toUTC();
    const QDate d = t.date();
    const QTime tm = t.time();
    SYSTEMTIME st;
    st.wYear = std::uint16_t(d.year());
    st.wMonth = std::uint16_t(d.month());
    st.wDayOfWeek = std::uint16_t(d.dayOfWeek() % 7);
    st.wDay = std::uint16_t(d.day());
    st.wHour = std::uint16_t(tm.hour());
    st.wMinute = std::uint16_t(tm.minute());
    st.wSecond = std::uint16_t(tm.second());
    st.wMilliseconds = std::uint16_t(tm.msec());
    return st;
}
