#pragma once
// A small web server on 127.0.0.1 for tests: a free port, its own threads, answers set by the
// test per path. Each answer closes its connection unless told to hold it open.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

struct HttpRoute {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;   // extra header lines, sent as given
    QByteArray body;
    bool contentLength = true;   // announce the body's length; without it the close ends the body
    bool chunked = false;        // chunked transfer encoding instead of a length
    qint64 truncateAt = -1;      // send only this many body bytes (the length still announces all)
    int pieceSize = 0;           // send the body in pieces of this size ...
    int pieceDelayMs = 0;        // ... with this pause between them
    int delayMs = 0;             // pause before the answer
    bool stall = false;          // read the request, never answer
    bool holdOpen = false;       // after the answer keep the connection open until the server stops
};

class HttpServer {
public:
    HttpServer();    // listening at once; started() tells whether it could
    ~HttpServer();   // stop()
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    bool started() const { return listenFd_ >= 0; }
    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>" + path
    QString url(const QString& path) const;

    // Answers requests for path (with or without its query). Unknown paths get a 404 page.
    void setRoute(const QString& path, const HttpRoute& route);
    // A redirect from path to location (absolute, or a path on this server).
    void setRedirect(const QString& path, const QString& location, int status = 302);

    // Requests received for path so far, and the head of the last one (request line and headers).
    int hits(const QString& path) const;
    QByteArray lastRequest(const QString& path) const;

    // Ends every connection, held or stalled ones too, and joins the threads. Idempotent.
    void stop();

private:
    void acceptLoop();
    void serve(int fd);
    bool waitWake(int ms) const;   // true when the server is stopping
    bool sendAll(int fd, const char* data, qint64 size) const;

    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::map<QByteArray, HttpRoute> routes_;
    std::map<QByteArray, int> hits_;
    std::map<QByteArray, QByteArray> requests_;
};
