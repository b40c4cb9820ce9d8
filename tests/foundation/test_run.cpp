// Delayed events, the worker-thread wait, the pointer stream and hit records.
#include "i_base_run.h"
#include "i_base.h"
#include "test_base_support.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

// Runs the event loop until the condition holds (or a generous limit passes).
template <class F> void waitFor(F done)
{
    // Each round handles events for at most 20 ms. After 10 seconds it gives up quietly and leaves
    // the failure to the checks that follow.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}   // namespace

TEST(DelayedEvent, FiresOnceWithItselfAsSenderThenGoes)
{
    Tos& o = sharedTos();
    int calls = 0;
    bool fromItself = false;
    QPointer<QObject> alive;
    // The delayed event calls its function once, passing itself as the sender, and then deletes
    // itself, which the QPointer shows by turning null.
    o.delay(50, [&](QObject* s) {
        ++calls;
        fromItself = dynamic_cast<TDelayedEvent*>(s) != nullptr;
        alive = s;
    });
    waitFor([&] { return calls > 0; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(fromItself);
    waitFor([&] { return alive.isNull(); });
    EXPECT_TRUE(alive.isNull());
    // A zero delay with no function still runs one round of events, and that round must not call
    // the first function again.
    o.delay(0);   // one round of events still runs
    EXPECT_EQ(calls, 1);

    QObject mine;
    QObject* given = nullptr;
    // A third argument replaces the event itself as the sender.
    o.delay(10, [&](QObject* s) { given = s; }, &mine);
    waitFor([&] { return given != nullptr; });
    EXPECT_EQ(given, &mine);
}

TEST(DelayedEvent, RestartPostponesTheOneCall)
{
    int calls = 0;
    auto* ev = new TDelayedEvent(200, [&](QObject*) { ++calls; });
    QPointer<TDelayedEvent> p(ev);
    // Each restart comes after 120 ms, less than the 200 ms delay. The event therefore stays
    // silent for about 360 ms, then fires once and deletes itself.
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        QCoreApplication::processEvents();
        ev->restart();
    }
    EXPECT_EQ(calls, 0);
    waitFor([&] { return calls > 0; });
    waitFor([&] { return p.isNull(); });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(p.isNull());
}

TEST(WorkerThread, RunsTheTaskElsewhereAndKeepsQueuedEvents)
{
    std::thread::id caller = std::this_thread::get_id(), worker;
    bool ranQueued = false;
    QTimer::singleShot(0, [&] { ranQueued = true; });
    bool done = false;
    // runInThread blocks until the task ends and runs it on another thread with a null sender.
    // Events queued before it stay queued and run afterwards.
    runInThread([&](QObject* sender) {
        EXPECT_EQ(sender, nullptr);
        worker = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        done = true;
    });
    EXPECT_TRUE(done);
    EXPECT_NE(worker, caller);
    EXPECT_FALSE(ranQueued);   // not dispatched during the wait ...
    QCoreApplication::processEvents();
    EXPECT_TRUE(ranQueued);   // ... nor thrown away
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A task that throws ends; the caller goes on.
    runInThread([](QObject*) { throw std::runtime_error("task failed"); });
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WorkerThread, TheLongThreadRunsItsTaskOnceWithoutSenderAndIsDoneEvenAfterAnError)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id worker;
    int calls = 0;
    QObject* sender = QCoreApplication::instance();   // anything but null
    // Built but not started, the thread reports not done. wait returns true once it ends within
    // the 5000 ms limit.
    TlongThread t([&](QObject* s) {
        ++calls;
        sender = s;
        worker = std::this_thread::get_id();
    });
    EXPECT_FALSE(t.done());
    t.start();
    ASSERT_TRUE(t.wait(5000));
    EXPECT_TRUE(t.done());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, nullptr);
    EXPECT_NE(worker, caller);

    // A task that throws still leaves the thread marked done.
    TlongThread failing([](QObject*) { throw std::runtime_error("task failed"); });
    failing.start();
    ASSERT_TRUE(failing.wait(5000));
    EXPECT_TRUE(failing.done());
}

TEST(PointerStream, ReadsOnlyWhatIsThere)
{
    const char data[] = "0123456789";
    TPtrStream s;
    s.SetPointer(data, 10);
    char buf[8] = {};
    // This reads 4 bytes from offset 3, so the position becomes 3 + 4 = 7.
    EXPECT_TRUE(s.read(buf, 4, 3));
    EXPECT_EQ(QByteArray(buf, 4), QByteArray("3456"));
    EXPECT_EQ(s.position(), 7);
    // Only 2 bytes lie past offset 8, so asking for 4 fails. Offset 11 lies past the end, while 0
    // bytes at the end succeed.
    EXPECT_FALSE(s.read(buf, 4, 8));   // size - 2
    EXPECT_FALSE(s.read(buf, 1, 11));
    EXPECT_TRUE(s.read(buf, 0, 10));
    EXPECT_EQ(s.bytes(), QByteArray("0123456789"));
    EXPECT_EQ(s.bytes().constData(), data);   // a view, not a copy
    // A null pointer gives an empty stream, whatever size is passed.
    s.SetPointer(nullptr, 5);
    EXPECT_EQ(s.size(), 0);
}

TEST(HitRecords, ClearAssignAndCompare)
{
    Thitrec a;
    EXPECT_EQ(a.uid, 0);
    // A new record has uid 0, and clear sets it to -1.
    a.clear();
    EXPECT_EQ(a.uid, -1);
    a.uid = 4;
    a.hittype = 2;
    a.obType = 6;
    a.styleDef = 9;
    a.vertex = 3;
    a.xy = {{{1, 2}}};
    a.allhits = {{1, 2, 3}};
    Thitrec b;
    // assign copies every field shown except styleDef, and copies xy deeply. A later change to
    // obType makes isSame false.
    b.assign(a);
    EXPECT_TRUE(b.isSame(a));
    EXPECT_EQ(b.styleDef, 0);   // not copied
    EXPECT_EQ(b.vertex, 3);
    EXPECT_EQ(b.xy.size(), 1u);
    b.xy[0][0].x = 7;
    EXPECT_EQ(a.xy[0][0].x, 1);   // a deep copy
    b.obType = 1;
    EXPECT_FALSE(b.isSame(a));
}

TEST(HitRecords, ListsOwnMoveAndCopy)
{
    ThitList one;
    // add returns the new item's index. IndexOf finds an item by uid and gives -1 when none
    // matches.
    int i = one.add();
    one.getitem(i)->uid = 10;
    one.add();
    one.getitem(1)->uid = 11;
    EXPECT_TRUE(one.owning());
    EXPECT_EQ(one.IndexOf(11), 1);
    EXPECT_EQ(one.IndexOf(12), -1);

    ThitList two;
    two.append(one);   // copies
    EXPECT_EQ(two.count(), 2);
    EXPECT_EQ(one.count(), 2);
    EXPECT_NE(two.getitem(0), one.getitem(0));

    Thitrec* moved = one.getitem(0);
    {
        ThitList three;
        // Moving the items leaves the source empty and not owning, so its clear cannot free items
        // that three now holds.
        three.append(one, true);   // moves: one no longer owns them
        EXPECT_EQ(one.count(), 0);
        EXPECT_FALSE(one.owning());
        EXPECT_EQ(three.getitem(0), moved);
        one.clear();
        EXPECT_EQ(three.getitem(0)->uid, 10);
    }

    Thitrec kept;
    kept.uid = 5;
    ThitList borrowed;
    // A list given an outside record does not own it, and Delete removes it from the list without
    // destroying it.
    borrowed.add(&kept);
    EXPECT_FALSE(borrowed.owning());
    borrowed.Delete(0);
    EXPECT_EQ(borrowed.count(), 0);
    EXPECT_EQ(kept.uid, 5);   // still alive

    two.assign(two);   // itself: nothing changes
    EXPECT_EQ(two.count(), 2);
}
