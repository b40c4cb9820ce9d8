#include "httpserver.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray withoutQuery(const QByteArray& target)
{
    const int q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

// Waits until fd is ready for events; false once the wake pipe says stop, or on an error.
bool waitReady(int fd, short events, int wakeFd)
{
    for (;;) {
        pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        return !p[1].revents;
    }
}

} // namespace

HttpServer::HttpServer()
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;   // the system picks a free port
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        return;
    }
    port_ = ntohs(addr.sin_port);
    listenFd_ = fd;
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

HttpServer::~HttpServer()
{
    stop();
    if (wakeRead_ >= 0)
        close(wakeRead_);
    if (wakeWrite_ >= 0)
        close(wakeWrite_);
}

QString HttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

void HttpServer::setRoute(const QString& path, const HttpRoute& route)
{
    std::lock_guard lock(mutex_);
    routes_[path.toUtf8()] = route;
}

void HttpServer::setRedirect(const QString& path, const QString& location, int status)
{
    HttpRoute r;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Location"), location.toUtf8()));
    r.body = "moved";
    setRoute(path, r);
}

int HttpServer::hits(const QString& path) const
{
    std::lock_guard lock(mutex_);
    auto it = hits_.find(path.toUtf8());
    return it == hits_.end() ? 0 : it->second;
}

QByteArray HttpServer::lastRequest(const QString& path) const
{
    std::lock_guard lock(mutex_);
    auto it = requests_.find(path.toUtf8());
    return it == requests_.end() ? QByteArray() : it->second;
}

void HttpServer::stop()
{
    if (listenFd_ < 0 || stopping_.exchange(true))
        return;
    // Nobody reads the pipe: once written, it wakes every waiting thread for good.
    const char byte = 1;
    [[maybe_unused]] ssize_t w = write(wakeWrite_, &byte, 1);
    if (acceptThread_.joinable())
        acceptThread_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(connections_);
    }
    for (auto& t : threads)
        t.join();
    close(listenFd_);
    listenFd_ = -1;
}

bool HttpServer::waitWake(int ms) const
{
    pollfd p{wakeRead_, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

bool HttpServer::sendAll(int fd, const char* data, qint64 size) const
{
    while (size > 0) {
        if (!waitReady(fd, POLLOUT, wakeRead_))
            return false;
        const ssize_t n = send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

void HttpServer::acceptLoop()
{
    for (;;) {
        if (!waitReady(listenFd_, POLLIN, wakeRead_))
            return;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, fd] {
            serve(fd);
            shutdown(fd, SHUT_RDWR);
            close(fd);
        });
    }
}

void HttpServer::serve(int fd)
{
    // The request head; a GET carries no body.
    QByteArray head;
    while (!head.contains("\r\n\r\n")) {
        if (!waitReady(fd, POLLIN, wakeRead_))
            return;
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        head.append(buf, n);
        if (head.size() > 65536)
            return;
    }
    head.truncate(head.indexOf("\r\n\r\n"));
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray target = requestLine.size() >= 2 ? requestLine[1] : QByteArray("/");

    HttpRoute route;
    bool found = false;
    {
        std::lock_guard lock(mutex_);
        for (const QByteArray& key : {target, withoutQuery(target)}) {
            auto it = routes_.find(key);
            if (it != routes_.end()) {
                route = it->second;
                found = true;
                ++hits_[key];
                requests_[key] = head;
                break;
            }
        }
    }
    if (!found) {
        route.status = 404;
        route.body = "<html><body>Not found</body></html>";
        route.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    }

    if (route.stall) {
        waitWake(-1);
        return;
    }
    if (route.delayMs > 0 && waitWake(route.delayMs))
        return;

    const qint64 total = route.body.size();
    const qint64 sent = route.truncateAt >= 0 ? std::min(route.truncateAt, total) : total;

    QByteArray out = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reasonPhrase(route.status) + "\r\n";
    for (const auto& h : route.headers)
        out += h.first + ": " + h.second + "\r\n";
    if (route.chunked)
        out += "Transfer-Encoding: chunked\r\n";
    else if (route.contentLength)
        out += "Content-Length: " + QByteArray::number(total) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (!sendAll(fd, out.constData(), out.size()))
        return;

    const qint64 piece = route.pieceSize > 0 ? route.pieceSize : std::max<qint64>(sent, 1);
    for (qint64 pos = 0; pos < sent; pos += piece) {
        if (pos > 0 && route.pieceDelayMs > 0 && waitWake(route.pieceDelayMs))
            return;
        const qint64 n = std::min(piece, sent - pos);
        QByteArray chunk = route.body.mid(pos, n);
        if (route.chunked)
            chunk = QByteArray::number(n, 16) + "\r\n" + chunk + "\r\n";
        if (!sendAll(fd, chunk.constData(), chunk.size()))
            return;
    }
    if (route.chunked && sent == total && !sendAll(fd, "0\r\n\r\n", 5))
        return;
    if (route.holdOpen)
        waitWake(-1);
}
