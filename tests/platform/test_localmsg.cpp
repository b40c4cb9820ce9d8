#include "localmsg.h"
#include "savedenv.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class LocalMsgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        env.set("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    }
    void TearDown() override { env.restore(); }

    // Serves the main loop until `done` holds (or a generous safety limit passes).
    static bool pumpUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer limit(10000);
        while (!done() && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    // Runs `client` on a thread of its own while the main loop serves the listener.
    static void runClient(const std::function<void()>& client)
    {
        std::atomic<bool> finished{false};
        std::thread t([&] {
            client();
            finished = true;
        });
        pumpUntil([&] { return finished.load(); });
        t.join();
    }

    QTemporaryDir dir;
    SavedEnv env;
};

const QString kName = QStringLiteral("TTestForm");

} // namespace

TEST_F(LocalMsgTest, MessageReachesListenerAndSenderWaitsForIt)
{
    LocalMsgServer server;
    std::vector<quint32> got;
    server.onMessage = [&](quint32 m) { got.push_back(m); };
    ASSERT_EQ(server.listen(kName), LocalMsgServer::Result::listening);
    EXPECT_TRUE(server.isListening());
    EXPECT_EQ(server.className(), kName);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(LocalMsg::socketPath(kName)).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);   // the user's own

    bool found = false, sent1 = false, sent2 = false;
    std::vector<quint32> seenBySender;
    runClient([&] {
        found = LocalMsg::find(kName);
        sent1 = LocalMsg::send(kName, WM_USER);
        seenBySender = got;   // the answer comes after the handler ran
        sent2 = LocalMsg::send(kName, 0xDEADBEEF);
    });
    EXPECT_TRUE(found);
    EXPECT_TRUE(sent1);
    EXPECT_TRUE(sent2);
    EXPECT_EQ(seenBySender, std::vector<quint32>{WM_USER});
    EXPECT_EQ(got, (std::vector<quint32>{WM_USER, 0xDEADBEEF}));
}

TEST_F(LocalMsgTest, HandlerMayCloseTheListener)
{
    // The stop request: the listener's program closes down inside the handler.
    auto server = std::make_unique<LocalMsgServer>();
    int calls = 0;
    server->onMessage = [&](quint32) {
        ++calls;
        server.reset();
    };
    ASSERT_EQ(server->listen(kName), LocalMsgServer::Result::listening);
    bool sent = false;
    runClient([&] { sent = LocalMsg::send(kName, WM_USER); });
    EXPECT_TRUE(sent);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(server);
    EXPECT_FALSE(LocalMsg::find(kName));
    EXPECT_FALSE(QFile::exists(LocalMsg::socketPath(kName)));
}

TEST_F(LocalMsgTest, SecondListenerIsRefused)
{
    LocalMsgServer first, second;
    ASSERT_EQ(first.listen(kName), LocalMsgServer::Result::listening);
    EXPECT_EQ(second.listen(kName), LocalMsgServer::Result::alreadyRunning);
    EXPECT_FALSE(second.isListening());
    EXPECT_TRUE(LocalMsg::find(kName));   // the first still answers

    first.close();
    EXPECT_FALSE(LocalMsg::find(kName));
    EXPECT_EQ(second.listen(kName), LocalMsgServer::Result::listening);
    EXPECT_TRUE(LocalMsg::find(kName));
    EXPECT_EQ(second.listen(QStringLiteral("TOtherForm")), LocalMsgServer::Result::listening);
    EXPECT_FALSE(LocalMsg::find(kName));   // listening again let the old name go
}

TEST_F(LocalMsgTest, StaleSocketIsReclaimed)
{
    // A socket file left by a listener that died: nobody answers on it.
    const QByteArray path = QFile::encodeName(LocalMsg::socketPath(kName));
    ASSERT_FALSE(path.isEmpty());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QFile::decodeName(path)));
    EXPECT_FALSE(LocalMsg::find(kName));
    EXPECT_FALSE(LocalMsg::send(kName, WM_USER, 500));

    LocalMsgServer server;
    int calls = 0;
    server.onMessage = [&](quint32) { ++calls; };
    ASSERT_EQ(server.listen(kName), LocalMsgServer::Result::listening);
    bool sent = false;
    runClient([&] { sent = LocalMsg::send(kName, WM_USER); });
    EXPECT_TRUE(sent);
    EXPECT_EQ(calls, 1);
}

TEST_F(LocalMsgTest, ForeignTalkIsDropped)
{
    LocalMsgServer server;
    int calls = 0;
    server.onMessage = [&](quint32) { ++calls; };
    ASSERT_EQ(server.listen(kName), LocalMsgServer::Result::listening);
    bool dropped = false;
    runClient([&] {
        QLocalSocket s;
        s.connectToServer(LocalMsg::socketPath(kName));
        if (!s.waitForConnected(2000))
            return;
        s.write("GET / HTTP/1.0\r\n\r\n");
        s.waitForBytesWritten(2000);
        dropped = s.waitForDisconnected(5000);
    });
    EXPECT_TRUE(dropped);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(server.isListening());
}

TEST_F(LocalMsgTest, NobodyListeningAndUnfitNames)
{
    EXPECT_FALSE(LocalMsg::find(kName));
    EXPECT_FALSE(LocalMsg::send(kName, WM_USER, 500));
    for (const char* name : {"", "../TVantrelForm", "a/b", ".x"}) {
        LocalMsgServer server;
        EXPECT_EQ(server.listen(QString::fromLatin1(name)), LocalMsgServer::Result::failed) << name;
        EXPECT_TRUE(LocalMsg::socketPath(QString::fromLatin1(name)).isEmpty()) << name;
        EXPECT_FALSE(LocalMsg::find(QString::fromLatin1(name))) << name;
    }
    const QString path = LocalMsg::socketPath(QStringLiteral("TVantrelForm"));
    EXPECT_TRUE(path.startsWith(dir.path()));
    EXPECT_TRUE(path.endsWith(QStringLiteral("TVantrelForm.") + QString::number(::getuid()) + QStringLiteral(".sock")));
}

namespace {

// A peer on plain system calls: one descriptor, no toolkit state.
int rawConnect(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Sends one request on a connected descriptor and waits for the answer byte.
bool rawRequest(int fd, quint32 message)
{
    char request[8] = {'T', 'L', 'M', '1'};
    std::memcpy(request + 4, &message, 4);   // little endian on the machines we run on
    if (::write(fd, request, sizeof request) != ssize_t(sizeof request))
        return false;
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char answer = 0;
    return ::read(fd, &answer, 1) == 1 && answer == 'K';
}

// Whether the other end has closed the connection (reads end of file at once).
bool closedByServer(int fd)
{
    timeval tv{0, 200000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char c = 0;
    return ::read(fd, &c, 1) == 0;
}

} // namespace

// Running out of descriptors: the peer waits in the queue, the listener keeps its name and
// answers once descriptors are free again.
TEST_F(LocalMsgTest, RunningOutOfDescriptorsDoesNotEndListening)
{
    LocalMsgServer server;
    int calls = 0;
    server.onMessage = [&](quint32) { ++calls; };
    ASSERT_EQ(server.listen(kName), LocalMsgServer::Result::listening);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 512);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    for (int fd; (fd = ::dup(0)) >= 0;)
        filler.push_back(fd);
    ASSERT_FALSE(filler.empty());
    ::close(filler.back());   // room for the peer alone
    filler.pop_back();
    const int peer = rawConnect(LocalMsg::socketPath(kName));
    ASSERT_GE(peer, 0);
    // The listener meets the full table.
    QDeadlineTimer t(500);
    while (!t.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const bool stillListening = server.isListening();
    for (int fd : filler)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(stillListening);

    bool answered = false;
    runClient([&] { answered = rawRequest(peer, WM_USER); });
    ::close(peer);
    EXPECT_TRUE(answered);
    EXPECT_EQ(calls, 1);
    bool sent = false;
    runClient([&] { sent = LocalMsg::send(kName, WM_USER); });
    EXPECT_TRUE(sent);
}

// Peers that connect and say nothing: the oldest goes when the connections are many, and each
// is closed after a while; a real request always gets through.
TEST_F(LocalMsgTest, IdleConnectionsAreFewAndShortLived)
{
    LocalMsgServer server;
    int calls = 0;
    server.onMessage = [&](quint32) { ++calls; };
    ASSERT_EQ(server.listen(kName), LocalMsgServer::Result::listening);
    const int idle = LocalMsgServer::maxConnections + 3;
    std::vector<int> peers;
    for (int i = 0; i < idle; ++i) {
        peers.push_back(rawConnect(LocalMsg::socketPath(kName)));
        ASSERT_GE(peers.back(), 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    bool sent = false;
    runClient([&] { sent = LocalMsg::send(kName, WM_USER); });
    EXPECT_TRUE(sent);
    EXPECT_EQ(calls, 1);
    bool firstClosed = false, lastClosed = true;
    runClient([&] {
        firstClosed = closedByServer(peers.front());
        lastClosed = closedByServer(peers.back());
    });
    EXPECT_TRUE(firstClosed) << "the oldest made room";
    EXPECT_FALSE(lastClosed);

    // After the time is up the rest are gone too.
    QDeadlineTimer t(LocalMsgServer::idleTimeoutMs + 500);
    while (!t.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    runClient([&] { lastClosed = closedByServer(peers.back()); });
    EXPECT_TRUE(lastClosed);
    for (int fd : peers)
        ::close(fd);
    EXPECT_TRUE(server.isListening());
}

TEST_F(LocalMsgTest, DataReachesItsHandlerBesideMessages)
{
    LocalMsgServer server;
    std::vector<std::pair<quint32, QByteArray>> data;
    std::vector<quint32> messages;
    server.onData = [&](quint32 n, const QByteArray& d) { data.emplace_back(n, d); };
    server.onMessage = [&](quint32 m) { messages.push_back(m); };
    ASSERT_EQ(server.listen(kName), LocalMsgServer::Result::listening);

    const QByteArray big(LocalMsgServer::maxDataSize, 'x');
    bool sent[5] = {};
    runClient([&] {
        sent[0] = LocalMsg::sendData(kName, 1, QByteArray("a\0b", 3));
        sent[1] = LocalMsg::send(kName, WM_USER);
        sent[2] = LocalMsg::sendData(kName, 7, QByteArray());
        sent[3] = LocalMsg::sendData(kName, 1, big);
        sent[4] = LocalMsg::sendData(kName, 1, big + 'y');   // one byte too many: not sent
        // A header that arrives in pieces waits for the rest.
        QLocalSocket s;
        s.connectToServer(LocalMsg::socketPath(kName));
        if (!s.waitForConnected(2000))
            return;
        s.write(QByteArray("TLD1\x02\0\0\0", 8));
        s.waitForBytesWritten(2000);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s.write(QByteArray("\x02\0\0\0hi", 6));
        s.waitForBytesWritten(2000);
        s.waitForReadyRead(5000);
    });
    EXPECT_TRUE(sent[0] && sent[1] && sent[2] && sent[3]);
    EXPECT_FALSE(sent[4]);
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[0], std::make_pair(quint32(1), QByteArray("a\0b", 3)));
    EXPECT_EQ(data[1], std::make_pair(quint32(7), QByteArray()));
    EXPECT_EQ(data[2].second.size(), LocalMsgServer::maxDataSize);
    EXPECT_EQ(data[3], std::make_pair(quint32(2), QByteArray("hi")));
    EXPECT_EQ(messages, std::vector<quint32>{WM_USER});
}

TEST_F(LocalMsgTest, DataIsTurnedAwayWhereNobodyTakesItOrItIsTooLong)
{
    LocalMsgServer server;
    int messages = 0;
    server.onMessage = [&](quint32) { ++messages; };
    ASSERT_EQ(server.listen(kName), LocalMsgServer::Result::listening);
    bool sent = true, dropped = false;
    runClient([&] { sent = LocalMsg::sendData(kName, 1, QByteArray("text")); });
    EXPECT_FALSE(sent);

    int got = 0;
    server.onData = [&](quint32, const QByteArray&) { ++got; };
    runClient([&] {
        QLocalSocket s;
        s.connectToServer(LocalMsg::socketPath(kName));
        if (!s.waitForConnected(2000))
            return;
        s.write(QByteArray("TLD1\x01\0\0\0\xff\xff\xff\x7f", 12));   // claims 2 GB
        s.waitForBytesWritten(2000);
        dropped = s.waitForDisconnected(5000);
    });
    EXPECT_TRUE(dropped);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(messages, 0);
    EXPECT_TRUE(server.isListening());
}
