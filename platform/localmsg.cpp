#include "localmsg.h"
#include "instancelock.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char kMagic[4] = {'T', 'L', 'M', '1'};
constexpr int kRequestSize = 8;
constexpr char kAnswer = 'K';

QString lockNameOf(const QString& className)
{
    return className + QStringLiteral(".msg");
}

// Only programs of our own user may talk to us; the folder and socket rights already say so,
// the kernel's word on the peer makes sure.
bool peerIsOurUser(const QLocalSocket* socket)
{
    struct ucred cred{};
    socklen_t len = sizeof cred;
    const int fd = int(socket->socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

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

bool LocalMsg::send(const QString& className, quint32 message, int timeoutMs)
{
    const QString path = socketPath(className);
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray request(kMagic, sizeof kMagic);
    char number[4];
    qToLittleEndian<quint32>(message, number);
    request.append(number, sizeof number);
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

struct LocalMsgServer::Impl : std::enable_shared_from_this<LocalMsgServer::Impl> {
    LocalMsgServer* owner = nullptr;   // cleared when the owner stops listening
    QString className;
    std::unique_ptr<InstanceLock::File> lock;
    QLocalServer* server = nullptr;    // goes through deleteLater: a handler may close us

    void accept();
    void readFrom(QLocalSocket* socket);
};

void LocalMsgServer::Impl::accept()
{
    std::weak_ptr<Impl> self = weak_from_this();
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        if (!peerIsOurUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [self, socket] {
            if (auto impl = self.lock())
                impl->readFrom(socket);
        });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void LocalMsgServer::Impl::readFrom(QLocalSocket* socket)
{
    // Keeps this alive while the handler runs, even when the handler closes the listener.
    const std::shared_ptr<Impl> keep = shared_from_this();
    QPointer<QLocalSocket> alive(socket);
    while (alive && owner && socket->bytesAvailable() >= kRequestSize) {
        const QByteArray request = socket->read(kRequestSize);
        if (request.size() != kRequestSize || !request.startsWith(QByteArray(kMagic, sizeof kMagic))) {
            socket->abort();   // not one of ours: drop it without a word
            return;
        }
        const quint32 message = qFromLittleEndian<quint32>(request.constData() + sizeof kMagic);
        // The handler may destroy the owner: call a copy, not the member.
        const std::function<void(quint32)> handler = owner->onMessage;
        if (handler)
            handler(message);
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
    // With the name's lock in hand, a socket file still there was left by a listener that
    // died: nobody answers on it.
    QLocalServer::removeServer(path);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path))
        return Result::failed;
    auto impl = std::make_shared<Impl>();
    impl->owner = this;
    impl->className = className;
    impl->lock = std::move(lock);
    impl->server = server.release();
    std::weak_ptr<Impl> self = impl;
    QObject::connect(impl->server, &QLocalServer::newConnection, impl->server, [self] {
        if (auto i = self.lock())
            i->accept();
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
    // The socket file goes before the lock is given up, so the next owner never finds ours.
    old->server->close();
    old->lock.reset();
    old->server->deleteLater();   // with the connections still open on it
    old->server = nullptr;
}

bool LocalMsgServer::isListening() const
{
    return d && d->server && d->server->isListening();
}

QString LocalMsgServer::className() const
{
    return d ? d->className : QString();
}
