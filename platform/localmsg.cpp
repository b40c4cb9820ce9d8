#include "localmsg.h"
#include "instancelock.h"
#include "platformlog.h"

#include <QByteArray>
#include <QFile>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kMagic[4] = {'T', 'L', 'M', '1'};
constexpr char kDataMagic[4] = {'T', 'L', 'D', '1'};
constexpr int kRequestSize = 8;
constexpr int kDataHeaderSize = 12;
constexpr char kAnswer = 'K';

QString lockNameOf(const QString& className)
{
    return className + QStringLiteral(".msg");
}

// Only programs of our own user may talk to us; the folder and socket rights already say so,
// the kernel's word on the peer makes sure.
bool peerIsOurUser(int fd)
{
    struct ucred cred{};
    socklen_t len = sizeof cred;
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Waits after running out of descriptors (or memory) before accepting again: from the first,
// doubled each time it happens again, up to the last.
constexpr int kFirstBackoffMs = 100;
constexpr int kLastBackoffMs = 3200;

} // namespace

QString LocalMsg::socketPath(const QString& className)
{
    if (!InstanceLock::validName(className))
        return QString();
    const QString dir = InstanceLock::privateFolder();
    if (dir.isEmpty())
        return QString();
    return dir + className + QLatin1Char('.') + QString::number(::getuid()) + QStringLiteral(".sock");
}

bool LocalMsg::find(const QString& className, int timeoutMs)
{
    const QString path = socketPath(className);
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    const bool found = socket.waitForConnected(timeoutMs);
    socket.abort();
    return found;
}

namespace {

QByteArray header(const char (&magic)[4], quint32 number)
{
    QByteArray request(magic, sizeof magic);
    char word[4];
    qToLittleEndian<quint32>(number, word);
    request.append(word, sizeof word);
    return request;
}

// Writes a request and waits for the listener's answer.
bool exchange(const QString& className, const QByteArray& request, int timeoutMs)
{
    const QString path = LocalMsg::socketPath(className);
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (socket.write(request) != request.size())
        return false;
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    char answer = 0;
    return socket.getChar(&answer) && answer == kAnswer;
}

} // namespace

bool LocalMsg::send(const QString& className, quint32 message, int timeoutMs)
{
    return exchange(className, header(kMagic, message), timeoutMs);
}

bool LocalMsg::sendData(const QString& className, quint32 number, const QByteArray& data, int timeoutMs)
{
    if (data.size() > LocalMsgServer::maxDataSize)
        return false;
    QByteArray request = header(kDataMagic, number);
    char count[4];
    qToLittleEndian<quint32>(quint32(data.size()), count);
    request.append(count, sizeof count);
    request.append(data);
    return exchange(className, request, timeoutMs);
}

struct LocalMsgServer::Impl : std::enable_shared_from_this<LocalMsgServer::Impl> {
    LocalMsgServer* owner = nullptr;   // cleared when the owner stops listening
    QString className;
    QByteArray path;                   // the socket file
    std::unique_ptr<InstanceLock::File> lock;
    int listenFd = -1;
    // Parent of the notifier, the back-off timer and the connections; goes through
    // deleteLater, as a handler may close us while one of its connections is being served.
    QObject* host = nullptr;
    QSocketNotifier* notifier = nullptr;
    QTimer* backoff = nullptr;
    int backoffMs = 0;
    std::deque<QPointer<QLocalSocket>> connections;   // oldest first

    ~Impl() { shut(); }
    void shut();
    void accept();
    void pauseAccepting(int err);
    void adopt(int fd);
    void readFrom(QLocalSocket* socket);
};

void LocalMsgServer::Impl::shut()
{
    if (listenFd < 0)
        return;
    // The socket file goes before the lock is given up, so the next owner never finds ours.
    ::unlink(path.constData());
    ::close(listenFd);
    listenFd = -1;
    lock.reset();
    if (notifier)
        notifier->setEnabled(false);
    if (backoff)
        backoff->stop();
    host->deleteLater();   // with the connections still open on it
    host = nullptr;
    notifier = nullptr;
    backoff = nullptr;
}

void LocalMsgServer::Impl::accept()
{
    while (listenFd >= 0) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            backoffMs = 0;
            adopt(fd);
            continue;
        }
        const int err = errno;
        if (err == EAGAIN || err == EWOULDBLOCK)
            return;
        if (err == EINTR || err == ECONNABORTED || err == EPROTO)
            continue;   // that one connection is lost, the next may come
        // Out of descriptors or memory: the waiting peer stays queued; we try again later
        // instead of giving the name up.
        pauseAccepting(err);
        return;
    }
}

void LocalMsgServer::Impl::pauseAccepting(int err)
{
    backoffMs = std::clamp(backoffMs * 2, kFirstBackoffMs, kLastBackoffMs);
    qCInfo(lcPlatform) << "local messages: cannot accept a connection on" << className << "("
                       << ::strerror(err) << "); trying again in" << backoffMs << "ms";
    notifier->setEnabled(false);
    backoff->start(backoffMs);
}

void LocalMsgServer::Impl::adopt(int fd)
{
    if (!peerIsOurUser(fd)) {
        qCInfo(lcPlatform) << "local messages: a peer of another user was turned away";
        ::close(fd);
        return;
    }
    // Room for the newcomer: the oldest connection goes (it has had its time to speak).
    connections.erase(std::remove_if(connections.begin(), connections.end(),
                                     [](const QPointer<QLocalSocket>& c) { return c.isNull(); }),
                      connections.end());
    while (int(connections.size()) >= LocalMsgServer::maxConnections) {
        if (QLocalSocket* oldest = connections.front())
            oldest->abort();
        connections.pop_front();
    }
    auto* socket = new QLocalSocket(host);
    if (!socket->setSocketDescriptor(fd)) {
        ::close(fd);
        delete socket;
        return;
    }
    connections.emplace_back(socket);
    std::weak_ptr<Impl> self = weak_from_this();
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [self, socket] {
        if (auto impl = self.lock())
            impl->readFrom(socket);
    });
    // A peer that says nothing does not hold a connection for long.
    QTimer::singleShot(LocalMsgServer::idleTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    if (socket->bytesAvailable() > 0)
        readFrom(socket);
}

void LocalMsgServer::Impl::readFrom(QLocalSocket* socket)
{
    // Keeps this alive while the handler runs, even when the handler closes the listener.
    const std::shared_ptr<Impl> keep = shared_from_this();
    QPointer<QLocalSocket> alive(socket);
    while (alive && owner && socket->bytesAvailable() >= kRequestSize) {
        const QByteArray head = socket->peek(kDataHeaderSize);
        const bool isData = head.startsWith(QByteArray(kDataMagic, sizeof kDataMagic));
        if (!isData && !head.startsWith(QByteArray(kMagic, sizeof kMagic))) {
            qCInfo(lcPlatform) << "local messages: a request not of ours was dropped";
            socket->abort();
            return;
        }
        const quint32 number = qFromLittleEndian<quint32>(head.constData() + sizeof kMagic);
        if (!isData) {
            socket->skip(kRequestSize);
            // The handler may destroy the owner: call a copy, not the member.
            const std::function<void(quint32)> handler = owner->onMessage;
            if (handler)
                handler(number);
        } else {
            if (head.size() < kDataHeaderSize)
                return;   // the rest of the header is still on its way
            const quint32 size = qFromLittleEndian<quint32>(head.constData() + kRequestSize);
            if (size > quint32(LocalMsgServer::maxDataSize) || !owner->onData) {
                qCInfo(lcPlatform) << "local messages: a data request of" << size << "bytes was turned away"
                                   << (owner->onData ? "(too long)" : "(nobody takes data here)");
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < kDataHeaderSize + qint64(size))
                return;
            socket->skip(kDataHeaderSize);
            const QByteArray data = socket->read(size);
            const std::function<void(quint32, const QByteArray&)> handler = owner->onData;
            handler(number, data);
        }
        if (!alive)
            return;
        socket->putChar(kAnswer);
        socket->flush();
    }
}

LocalMsgServer::LocalMsgServer() = default;

LocalMsgServer::~LocalMsgServer()
{
    close();
}

LocalMsgServer::Result LocalMsgServer::listen(const QString& className)
{
    close();
    const QString path = LocalMsg::socketPath(className);
    if (path.isEmpty())
        return Result::failed;
    auto lock = std::make_unique<InstanceLock::File>(InstanceLock::lockPath(lockNameOf(className)));
    if (lock->result() == InstanceLock::Result::heldElsewhere)
        return Result::alreadyRunning;
    if (lock->result() != InstanceLock::Result::acquired)
        return Result::failed;

    const QByteArray file = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (size_t(file.size()) >= sizeof addr.sun_path) {
        qCInfo(lcPlatform) << "local messages: socket path too long:" << path;
        return Result::failed;
    }
    std::memcpy(addr.sun_path, file.constData(), size_t(file.size()));
    // With the name's lock in hand, a socket file still there was left by a listener that
    // died: nobody answers on it.
    ::unlink(file.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Result::failed;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(file.constData(), 0600) != 0
        || ::listen(fd, 16) != 0) {
        qCInfo(lcPlatform) << "local messages: cannot listen on" << path << ":" << ::strerror(errno);
        ::close(fd);
        ::unlink(file.constData());
        return Result::failed;
    }

    auto impl = std::make_shared<Impl>();
    impl->owner = this;
    impl->className = className;
    impl->path = file;
    impl->lock = std::move(lock);
    impl->listenFd = fd;
    impl->host = new QObject;
    impl->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, impl->host);
    impl->backoff = new QTimer(impl->host);
    impl->backoff->setSingleShot(true);
    std::weak_ptr<Impl> self = impl;
    QObject::connect(impl->notifier, &QSocketNotifier::activated, impl->host, [self] {
        if (auto i = self.lock())
            i->accept();
    });
    QObject::connect(impl->backoff, &QTimer::timeout, impl->host, [self] {
        if (auto i = self.lock()) {
            i->notifier->setEnabled(true);
            i->accept();
        }
    });
    d = std::move(impl);
    return Result::listening;
}

void LocalMsgServer::close()
{
    if (!d)
        return;
    const std::shared_ptr<Impl> old = std::move(d);
    old->owner = nullptr;
    old->shut();
}

bool LocalMsgServer::isListening() const
{
    return d && d->listenFd >= 0;
}

QString LocalMsgServer::className() const
{
    return d ? d->className : QString();
}
