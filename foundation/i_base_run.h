#pragma once
// Small run-time pieces: a one-shot delayed event, a long task on a worker thread,
// a read-only view of foreign memory, and the records of hit tests on drawn geometry.
#include "types.h"
#include <QObject>
#include <QThread>
#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class QTimer;

// Callback bound to an object, taking the sender (also declared by i_base.h).
using TNotifyEvent = std::function<void(QObject* sender)>;

using Txyzvalues = std::vector<xyzrec>;

// Fires its event once after the interval, then deletes itself. The creator keeps no
// reference it has to free; it may call restart() until the event has fired.
class TDelayedEvent : public QObject {
public:
    TDelayedEvent(unsigned interval, TNotifyEvent event, QObject* sender = nullptr);
    ~TDelayedEvent() override;

    // Runs the full interval anew from now.
    void restart();

    intptr_t tag = 0;

private:
    void fire();

    QTimer* timer = nullptr;
    QObject* sender = nullptr;
    TNotifyEvent fevent;
};

// One long task on a thread of its own: run() calls onStart once with no sender and then
// sets done, also when the task throws (the exception ends the task and goes no further).
// The busy cursor is the caller's to show: the interface may only be touched from its own
// thread.
class TlongThread : public QThread {
public:
    explicit TlongThread(TNotifyEvent onStart);
    ~TlongThread() override;   // waits for the task to end
    bool done() const { return fdone.load(); }

protected:
    void run() override;

private:
    std::atomic<bool> fdone{false};
    TNotifyEvent onStart;
};

// Runs the task on a TlongThread and returns when it has finished. The caller's thread only
// waits: it neither dispatches nor discards the events queued meanwhile. On the interface
// thread the busy cursor shows for the time of the task.
void runInThread(const TNotifyEvent& event);

// A read-only stream over memory that belongs to someone else; nothing is copied or freed.
class TPtrStream {
public:
    void SetPointer(const void* Ptr, qint64 Size);

    // Reads count bytes from offset into Buffer and leaves the position after them.
    // Returns false, reading nothing, when fewer than count bytes remain there.
    bool read(void* Buffer, qint64 count, qint64 offset);

    const char* memory() const { return fptr; }
    qint64 size() const { return fsize; }
    qint64 position() const { return fpos; }

    // A view of the same bytes (no copy); valid only as long as the memory is.
    QByteArray bytes() const { return QByteArray::fromRawData(fptr, static_cast<qsizetype>(fsize)); }

private:
    const char* fptr = nullptr;
    qint64 fsize = 0;
    qint64 fpos = 0;
};

// What a hit test found: which object, which part and vertex, where.
class Thitrec {
public:
    virtual ~Thitrec();

    void clear();
    void assign(const Thitrec& source);
    bool isSame(const Thitrec& source) const;

    intptr_t tag = 0;
    int styleDef = 0;
    double x = 0, y = 0;
    double u = 0;
    int hittype = 0;
    int vertex = 0;
    int loop = 0;
    int index = 0;
    int obType = 0;
    int uid = 0;          // -1 after clear()
    bool isNewVertex = false;
    bool isControl = false;
    int closest = 0;
    Txyzvalues allhits;
    TpolyXyValues xy;
};

class ThitList {
public:
    ThitList() = default;
    ThitList(const ThitList&) = delete;
    ThitList& operator=(const ThitList&) = delete;
    virtual ~ThitList();

    int add();                // a new empty record, owned by the list
    int add(Thitrec* h);      // ownership as `owns` says
    Thitrec* getitem(int index) const;
    int IndexOf(int uid) const;
    void Delete(int index);
    void clear();
    void append(ThitList& source, bool clearSource = false);
    void assign(ThitList& source, bool clearSource = false);
    int count() const { return static_cast<int>(a.size()); }
    bool owning() const { return owns; }

    bool changed = false;
    int mostRelevant = 0;
    double newx = 0, newy = 0;
    std::vector<Thitrec*> a;

private:
    bool owns = false;
};
