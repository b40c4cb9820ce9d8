#include "i_base_run.h"
#include "i_base.h"
#include "foundationlog.h"
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstring>

// ---- delayed event ----

TDelayedEvent::TDelayedEvent(unsigned interval, TNotifyEvent event, QObject* sender)
    : sender(sender), fevent(std::move(event))
{
    timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(static_cast<int>(interval));
    QObject::connect(timer, &QTimer::timeout, this, [this] { fire(); });
    timer->start();
}

TDelayedEvent::~TDelayedEvent() = default;

void TDelayedEvent::restart()
{
    if (!timer)
        return;
    timer->stop();
    timer->start();
}

void TDelayedEvent::fire()
{
    timer->stop();
    delete timer;
    timer = nullptr;
    // The event may run a nested loop; deleting later keeps this object valid until it returns.
    TNotifyEvent ev = fevent;
    QObject* s = sender ? sender : this;
    if (ev)
        ev(s);
    deleteLater();
}

void Tos::delay(unsigned milliseconds)
{
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (t.elapsed() < static_cast<qint64>(milliseconds));
}

void Tos::delay(unsigned milliseconds, TNotifyEvent event)
{
    delay(milliseconds, std::move(event), nullptr);
}

void Tos::delay(unsigned milliseconds, TNotifyEvent event, QObject* sender)
{
    QCoreApplication::processEvents();
    new TDelayedEvent(milliseconds, std::move(event), sender);
}

// ---- worker thread ----

TlongThread::TlongThread(TNotifyEvent onStart) : onStart(std::move(onStart)) {}

TlongThread::~TlongThread()
{
    wait();
}

void TlongThread::run()
{
    try {
        if (onStart)
            onStart(nullptr);
    } catch (...) {
        // Whatever the task threw ends the task; it is not the waiting caller's failure.
        qCInfo(lcFoundation) << "A long task on a worker thread ended on an error";
    }
    fdone = true;
}

void runInThread(const TNotifyEvent& event)
{
    // The cursor belongs to the interface thread: switch it here, never from the worker.
    bool onGui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (onGui)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));

    TlongThread worker(event);
    worker.start();
    worker.wait();

    if (onGui)
        QGuiApplication::restoreOverrideCursor();
}

// ---- pointer stream ----

void TPtrStream::SetPointer(const void* Ptr, qint64 Size)
{
    fptr = static_cast<const char*>(Ptr);
    fsize = Ptr && Size > 0 ? Size : 0;
    fpos = 0;
}

bool TPtrStream::read(void* Buffer, qint64 count, qint64 offset)
{
    if (count < 0 || offset < 0 || offset > fsize || count > fsize - offset)
        return false;
    if (count > 0)
        std::memcpy(Buffer, fptr + offset, static_cast<size_t>(count));
    fpos = offset + count;
    return true;
}

// ---- hit records ----

Thitrec::~Thitrec()
{
    clear();
}

void Thitrec::clear()
{
    xy.clear();
    allhits.clear();
    closest = 0;
    hittype = 0;
    uid = -1;
    obType = 0;
    isNewVertex = false;
    isControl = false;
}

void Thitrec::assign(const Thitrec& source)
{
    tag = source.tag;
    x = source.x;
    y = source.y;
    u = source.u;
    hittype = source.hittype;
    vertex = source.vertex;
    loop = source.loop;
    index = source.index;
    uid = source.uid;
    obType = source.obType;
    closest = source.closest;
    isControl = source.isControl;
    isNewVertex = source.isNewVertex;
    xy = source.xy;
    allhits = source.allhits;
}

bool Thitrec::isSame(const Thitrec& source) const
{
    return hittype == source.hittype && uid == source.uid && obType == source.obType;
}

ThitList::~ThitList()
{
    clear();
}

int ThitList::add()
{
    a.push_back(new Thitrec);
    owns = true;
    return count() - 1;
}

int ThitList::add(Thitrec* h)
{
    a.push_back(h);
    return count() - 1;
}

Thitrec* ThitList::getitem(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return a[static_cast<size_t>(index)];
}

int ThitList::IndexOf(int uid) const
{
    for (int i = 0; i < count(); ++i)
        if (a[static_cast<size_t>(i)] && a[static_cast<size_t>(i)]->uid == uid)
            return i;
    return -1;
}

void ThitList::Delete(int index)
{
    if (index < 0 || index >= count())
        return;
    if (owns)
        delete a[static_cast<size_t>(index)];
    a.erase(a.begin() + index);
}

void ThitList::clear()
{
    if (owns)
        for (Thitrec* h : a)
            delete h;
    a.clear();
    owns = false;
}

void ThitList::append(ThitList& source, bool clearSource)
{
    if (&source == this || source.a.empty())
        return;
    if (clearSource) {
        a.insert(a.end(), source.a.begin(), source.a.end());
        source.a.clear();
        source.owns = false;
    } else {
        for (Thitrec* h : source.a) {
            auto* c = new Thitrec;
            if (h)
                c->assign(*h);
            a.push_back(c);
        }
    }
    owns = true;
}

void ThitList::assign(ThitList& source, bool clearSource)
{
    if (&source == this)
        return;
    clear();
    append(source, clearSource);
}
