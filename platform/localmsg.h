#pragma once
// Messages between our own programs of one user: a program "owns" a class name by listening
// on a local socket named after it; another finds it by that name and sends it a message
// number. This stands in for finding a window by class name and sending it a message.
//
// The socket is <InstanceLock::privateFolder()><className>.<uid>.sock (a 0700 folder, the
// socket itself user-only), and peers of another user id are turned away. A lock file held
// by the listener decides who owns the name, so a second listener is refused and a socket
// file left by a crashed one is reclaimed safely.
//
// Running out of descriptors does not end the listening: accepting pauses and is tried again.
// Connections are few and short-lived (see maxConnections, idleTimeoutMs).
//
// Wire form: a request is 8 bytes, "TLM1" and the message number (32 bits, little endian);
// the answer is one byte "K", written after the listener's handler has returned. A data request
// is "TLD1", the number, the byte count (32 bits, little endian, at most maxDataSize) and the
// bytes; a listener without a data handler turns it away unanswered.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

// The message number the stop request uses.
constexpr quint32 WM_USER = 0x0400;

class LocalMsg {
public:
    // The socket of `className`; empty when the name is unfit (see InstanceLock::validName)
    // or no private folder can be had.
    static QString socketPath(const QString& className);
    // Whether a program listens under `className`.
    static bool find(const QString& className, int timeoutMs = 1000);
    // Sends `message` and waits until the listener's handler has run (or the time is up).
    // False when nobody listens or no answer came.
    static bool send(const QString& className, quint32 message, int timeoutMs = 5000);
    // Sends `number` with `data` (at most LocalMsgServer::maxDataSize bytes) the same way.
    static bool sendData(const QString& className, quint32 number, const QByteArray& data,
                         int timeoutMs = 5000);
};

class LocalMsgServer {
public:
    enum class Result {
        listening,       // this object owns the name now
        alreadyRunning,  // another listener owns it
        failed           // bad name, no private folder, or the socket could not be made
    };

    LocalMsgServer();
    ~LocalMsgServer();   // stops listening
    LocalMsgServer(const LocalMsgServer&) = delete;
    LocalMsgServer& operator=(const LocalMsgServer&) = delete;

    // Starts listening under `className` (stopping any earlier listening of this object).
    Result listen(const QString& className);
    // Stops listening: the socket file goes, then the name is free for another listener.
    void close();
    bool isListening() const;
    QString className() const;

    // Called on the main loop for each message. The handler may destroy this object.
    std::function<void(quint32 message)> onMessage;
    // Called on the main loop for each data request; the same rules as onMessage.
    std::function<void(quint32 number, const QByteArray& data)> onData;

    // Connections open at once; a newcomer beyond them makes the oldest one go.
    static constexpr int maxConnections = 8;
    // A connection is closed this long after it was made, whatever it has said.
    static constexpr int idleTimeoutMs = 2000;
    // The largest data request taken; a longer one ends its connection.
    static constexpr int maxDataSize = 64 * 1024;

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};
