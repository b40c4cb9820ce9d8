/*
 * Tests ThttpDownload against a local HttpServer whose routes set the body, status, chunking,
 * piece timing, truncation, stalls and redirects. Each test sets routes and calls getfile or
 * getimage, here into a temporary target. It then checks the result, lastError, what remains in
 * the target and the request the server recorded. Progress and cancelling go through the global
 * waitMan, installed by WaitInstalled for one test and recorded by RecordingWait. Loading the curl
 * library is checked in a separate process, where no earlier download can have mapped it.
 */
#include "httpserver.h"
#include "i_Http.h"
#include "i_wait.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <ostream>
#include <mutex>
#include <thread>
#include <vector>

// Readable QString values in failure messages.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Deterministic bytes from a linear congruential generator, taking the top byte of each 32-bit
// state. Unlike a one-value fill, a block that is lost, repeated or shifted changes the bytes
// compared.
QByteArray pattern(int size)
{
    QByteArray b(size, '\0');
    quint32 x = 12345;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = char(x >> 24);
    }
    return b;
}

// A route with every setting at its default except the body.
HttpRoute serving(const QByteArray& body)
{
    HttpRoute r;
    r.body = body;
    return r;
}

// Gives empty bytes for a missing file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates, so the "old" marker replaces whatever an earlier case left in the target.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Records the hooks; answers "cancelled" from the given call on (0 = never).
class RecordingWait : public TwaitMan {
public:
    // A cancelAt of 0 never cancels. With n > 0, the n-th query and every later one answer
    // cancelled.
    explicit RecordingWait(int cancelAt = 0) : cancelAt_(cancelAt) {}
    void setWaitPercent(double percent) override
    {
        std::lock_guard lock(m);
        percents.push_back(percent);
    }
    void stepWait() override {}
    // Each hook takes the lock, so calls from more than one thread do not interleave their updates
    // of the counters.
    bool waitCancelled() override
    {
        std::lock_guard lock(m);
        // Every query is counted, including those after a cancel was already answered.
        ++cancelQueries;
        return cancelAt_ > 0 && cancelQueries >= cancelAt_;
    }
    std::mutex m;
    std::vector<double> percents;
    int cancelQueries = 0;

private:
    int cancelAt_;
};

// Installs a wait object for one test and takes it away again.
struct WaitInstalled {
    // Sets the global waitMan. The destructor clears it, even when a fatal assertion leaves the
    // test early, so no later test sees this object.
    explicit WaitInstalled(TwaitMan* w) { waitMan = w; }
    ~WaitInstalled() { waitMan = nullptr; }
};

class HttpDownload : public ::testing::Test {
protected:
    // Both spellings are set with overwrite, since either the lower- or the upper-case variable
    // may be read.
    static void SetUpTestSuite()
    {
        // A proxy from the environment must not come between the tests and their own server.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    }
    void SetUp() override
    {
        // Each test gets its own server and temporary directory; target is only a path here, and
        // no file is made.
        ASSERT_TRUE(server.started());
        ASSERT_TRUE(dir.isValid());
        target = dir.filePath("cloud.jpg");
    }
    HttpServer server;
    QTemporaryDir dir;
    QString target;
};

TEST_F(HttpDownload, FetchesTheResourceAndSendsNoCacheRequest)
{
    const QByteArray body = pattern(350001);   // several blocks, the last one short
    HttpRoute r;
    r.body = body;
    server.setRoute("/clouds/clouds_2048.jpg", r);

    ThttpDownload http;
    EXPECT_TRUE(http.lastError.isEmpty());
    // An earlier failure stays in lastError after a later success.
    EXPECT_FALSE(http.getfile(server.url("/missing.jpg"), target));
    EXPECT_EQ(http.lastError, "HTTP status 404");

    // The successful fetch writes all 350001 bytes and leaves the earlier error text in place.
    ASSERT_TRUE(http.getfile(server.url("/clouds/clouds_2048.jpg"), target));
    EXPECT_EQ(readAll(target), body);
    EXPECT_EQ(http.lastError, "HTTP status 404");

    // The whole request is lowercased before matching, since HTTP field names may come in any
    // case. No Accept-Encoding header may be sent.
    const QByteArray request = server.lastRequest("/clouds/clouds_2048.jpg").toLower();
    EXPECT_TRUE(request.contains("user-agent: ineturl/1.0")) << request.constData();
    EXPECT_TRUE(request.contains("cache-control: no-cache")) << request.constData();
    EXPECT_FALSE(request.contains("accept-encoding")) << request.constData();
}

TEST_F(HttpDownload, OutcomesOfAnswersAndFailures)
{
    // The target's state after the call: the full body, the "old" marker kept, or no file at all.
    enum Target { holdsBody, untouched, deleted };
    struct Case {
        const char* name;
        std::function<QString(HttpServer&)> setup;   // returns the address to fetch
        bool ok;
        const char* error;   // lastError afterwards ("" = none set)
        Target after;        // the target file, which held "old" before
    };
    const QByteArray body = pattern(150000);
    // Takes a route by value and sets its body, so a case changes one setting and keeps the rest
    // at their defaults.
    auto route = [](HttpRoute r, const QByteArray& b) {
        r.body = b;
        return r;
    };
    const Case cases[] = {
        {"no Content-Length, body ends at close",
         [&](HttpServer& s) { HttpRoute r; r.contentLength = false; s.setRoute("/a", route(r, body)); return s.url("/a"); },
         true, "", holdsBody},
        {"chunked body",
         [&](HttpServer& s) { HttpRoute r; r.chunked = true; r.pieceSize = 40000; s.setRoute("/a", route(r, body)); return s.url("/a"); },
         true, "", holdsBody},
        {"relative redirect",
         [&](HttpServer& s) { s.setRedirect("/old", "/new"); s.setRoute("/new", route({}, body)); return s.url("/old"); },
         true, "", holdsBody},
        {"absolute redirect, permanent",
         [&](HttpServer& s) { s.setRedirect("/old", s.url("/new"), 301); s.setRoute("/new", route({}, body)); return s.url("/old"); },
         true, "", holdsBody},
        {"404 page with a length",
         [&](HttpServer& s) { HttpRoute r; r.status = 404; s.setRoute("/a", route(r, "<html>gone</html>")); return s.url("/a"); },
         false, "HTTP status 404", untouched},
        {"2xx other than 200, with a body",
         [&](HttpServer& s) { HttpRoute r; r.status = 299; s.setRoute("/a", route(r, body)); return s.url("/a"); },
         false, "HTTP status 299", untouched},
        {"partial content",
         [&](HttpServer& s) { HttpRoute r; r.status = 206; s.setRoute("/a", route(r, body)); return s.url("/a"); },
         false, "HTTP status 206", untouched},
        {"500 without a body",
         [&](HttpServer& s) { HttpRoute r; r.status = 500; s.setRoute("/a", route(r, "")); return s.url("/a"); },
         false, "HTTP status 500", untouched},
        {"empty resource",
         [&](HttpServer& s) { s.setRoute("/a", route({}, "")); return s.url("/a"); },
         false, "File is empty", untouched},
        {"truncated body",
         [&](HttpServer& s) { HttpRoute r; r.truncateAt = 70000; s.setRoute("/a", route(r, body)); return s.url("/a"); },
         false, "Incomplete download", deleted},
        {"truncated chunked body",
         [&](HttpServer& s) { HttpRoute r; r.chunked = true; r.truncateAt = 70000; s.setRoute("/a", route(r, body)); return s.url("/a"); },
         false, "Incomplete download", deleted},
        {"server never answers",
         [&](HttpServer& s) { HttpRoute r; r.stall = true; s.setRoute("/a", route(r, body)); return s.url("/a"); },
         false, "Failed to open URL", untouched},
        {"body stops half way",
         [&](HttpServer& s) { HttpRoute r; r.truncateAt = 70000; r.holdOpen = true; s.setRoute("/a", route(r, body)); return s.url("/a"); },
         false, "Incomplete download", deleted},
        {"connection refused",
         [&](HttpServer&) { return QString("http://127.0.0.1:1/a"); },
         false, "Failed to open URL", untouched},
        {"scheme other than http(s)",
         [&](HttpServer&) { return QString("file:///etc/hostname"); },
         false, "Failed to open URL", untouched},
        {"redirect to a local file",
         [&](HttpServer& s) { s.setRedirect("/a", "file:///etc/hostname"); return s.url("/a"); },
         false, "Failed to open URL", untouched},
        {"redirect loop",
         [&](HttpServer& s) { s.setRedirect("/a", "/b"); s.setRedirect("/b", "/a"); return s.url("/a"); },
         false, "Failed to open URL", untouched},
        {"announced length over the limit",
         [&](HttpServer& s) { s.setRoute("/a", route({}, pattern(5000))); return s.url("/a"); },
         false, "File too large", untouched},
        {"unannounced length over the limit",
         [&](HttpServer& s) { HttpRoute r; r.chunked = true; r.pieceSize = 1000; s.setRoute("/a", route(r, pattern(5000))); return s.url("/a"); },
         false, "File too large", deleted},
    };
    // Each case gets a fresh server, so the routes and redirects of one case never reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer s;
        ASSERT_TRUE(s.started());
        const QString url = c.setup(s);
        // The target holds "old" before every call. The expectations show failures before the
        // first byte leaving it, and failures after writing began removing it.
        writeFile(target, "old");

        ThttpDownload http;
        // The 400 ms total limit turns the stalled answer into "Failed to open URL" and the body
        // held open half way into "Incomplete download".
        http.connectTimeoutMs = 2000;
        http.totalTimeoutMs = 400;
        // Only the two size cases lower maxSize, to 4000 bytes against a 5000-byte body. An
        // announced length is refused before the target is touched. A chunked body goes over only
        // after bytes were written, so that target is deleted.
        if (QByteArray(c.name).contains("limit"))
            http.maxSize = 4000;
        EXPECT_EQ(http.getfile(url, target), c.ok);
        EXPECT_EQ(http.lastError, QString(c.error));
        switch (c.after) {
        case holdsBody: EXPECT_EQ(readAll(target), body); break;
        case untouched: EXPECT_EQ(readAll(target), "old"); break;
        case deleted: EXPECT_FALSE(QFile::exists(target)); break;
        }
    }
}

// A 300000-byte header makes reading the answer fail with its own message, and the target keeps
// its old bytes.
TEST_F(HttpDownload, AnswerWhoseHeadIsTooLargeSaysSo)
{
    HttpRoute r;
    r.body = pattern(1000);
    r.headers.append({"X-Filler", QByteArray(300000, 'f')});
    server.setRoute("/a", r);
    writeFile(target, "old");
    ThttpDownload http;
    EXPECT_FALSE(http.getfile(server.url("/a"), target));
    EXPECT_EQ(http.lastError, "Failed to read the answer: its headers are too large");
    EXPECT_EQ(readAll(target), "old");
}

// The library is bound at the first download; without it a download fails and says why.
TEST(HttpLibrary, MissingLibraryIsAFailedDownload)
{
    // curlLibraryName is global. The old name is put back before the last check, and the preceding
    // EXPECTs are non-fatal, so later tests always get the real library back.
    const QString saved = curlLibraryName;
    curlLibraryName = QStringLiteral("libcurl-absent.so.9");
    ThttpDownload http;
    EXPECT_TRUE(http.lastError.isEmpty());
    // The failure comes from loading the library, not from port 1. The message is the connection
    // message naming the library, not the one for a refused connection.
    EXPECT_FALSE(http.getfile(QStringLiteral("http://127.0.0.1:1/a"), QDir::tempPath() + "/never-made.jpg"));
    EXPECT_TRUE(http.lastError.startsWith("Failed to open internet connection"));
    EXPECT_TRUE(http.lastError.contains("libcurl-absent.so.9"));
    // getimage meets the same failure and gives a null image.
    EXPECT_TRUE(http.getimage(QStringLiteral("http://127.0.0.1:1/a")).isNull());
    curlLibraryName = saved;
    EXPECT_FALSE(QFile::exists(QDir::tempPath() + "/never-made.jpg"));
}

// Run in a fresh process: libcurl is mapped by the first download, not before.
TEST(HttpLibrary, MappedOnlyByTheFirstDownload)
{
    // In the child, RTLD_NOLOAD only asks whether the library is already mapped, without loading
    // it. The answer is null before and after constructing the object, and non-null once a
    // download was tried, even one that cannot connect.
    if (qEnvironmentVariableIsSet("TOLVERN_HTTP_CHILD")) {
        EXPECT_EQ(dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD), nullptr);
        ThttpDownload http;
        EXPECT_EQ(dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD), nullptr);
        http.getfile(QStringLiteral("http://127.0.0.1:1/a"), QDir::tempPath() + "/never-made.jpg");
        void* h = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD);
        EXPECT_NE(h, nullptr);
        // The NOLOAD open took a reference, which is given back here.
        if (h)
            dlclose(h);
        return;
    }
    // The parent runs this same test binary, filtered to this test, with the marker variable set.
    // It passes when the child exits with 0, which gtest does only when every expectation held.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOLVERN_HTTP_CHILD", "1");
    child.setProcessEnvironment(env);
    child.start(QFileInfo("/proc/self/exe").canonicalFilePath(),
                {"--gtest_filter=HttpLibrary.MappedOnlyByTheFirstDownload"});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().constData();
}

TEST_F(HttpDownload, TargetThatCannotBeCreated)
{
    server.setRoute("/a", serving("data"));
    ThttpDownload http;
    // A target in a folder that does not exist fails with the creation message.
    EXPECT_FALSE(http.getfile(server.url("/a"), dir.filePath("no/such/folder/x.jpg")));
    EXPECT_EQ(http.lastError, "Failed to create file");
}

TEST_F(HttpDownload, ReportsProgressToTheWaitObject)
{
    // 250000 bytes are sent in 100000-byte pieces 20 ms apart, so progress arrives in more than
    // one step.
    HttpRoute r;
    r.body = pattern(250000);
    r.pieceSize = 100000;
    r.pieceDelayMs = 20;
    server.setRoute("/a", r);

    RecordingWait wait;
    WaitInstalled installed(&wait);
    ThttpDownload http;
    ASSERT_TRUE(http.getfile(server.url("/a"), target));
    // Progress starts at 0 before any data, ends at exactly 100 and never goes back.
    ASSERT_GE(wait.percents.size(), 2u);
    EXPECT_EQ(wait.percents.front(), 0.0);
    EXPECT_EQ(wait.percents.back(), 100.0);
    for (size_t i = 1; i < wait.percents.size(); ++i)
        EXPECT_GE(wait.percents[i], wait.percents[i - 1]);
    EXPECT_EQ(wait.cancelQueries, int(wait.percents.size()) - 1);   // one after each block
}

TEST_F(HttpDownload, CancelThroughTheWaitObject)
{
    HttpRoute r;
    r.body = pattern(300000);
    r.pieceSize = 50000;
    r.pieceDelayMs = 20;
    server.setRoute("/a", r);

    // The first query, made after the first block, answers cancelled.
    RecordingWait wait(1);
    WaitInstalled installed(&wait);
    ThttpDownload http;
    http.lastError = "earlier";
    EXPECT_FALSE(http.getfile(server.url("/a"), target));
    EXPECT_EQ(wait.cancelQueries, 1);
    EXPECT_EQ(http.lastError, "earlier");   // a cancel is no failure to report
    // The partly written target is removed.
    EXPECT_FALSE(QFile::exists(target));
}

// A full body together with empty records shows the hooks were never called from the worker
// thread.
TEST_F(HttpDownload, OnAWorkerThreadTheWindowsWaitObjectIsNotUsed)
{
    HttpRoute r;
    r.body = pattern(200000);
    server.setRoute("/a", r);

    RecordingWait wait(1);   // would cancel at once if asked
    WaitInstalled installed(&wait);
    bool ok = false;
    std::thread worker([&] {
        ThttpDownload http;
        ok = http.getfile(server.url("/a"), target);
    });
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(readAll(target), r.body);
    EXPECT_TRUE(wait.percents.empty());
    EXPECT_EQ(wait.cancelQueries, 0);
}

// What the program does at exit while a download hangs: cancel from the main thread, then join.
TEST_F(HttpDownload, CancelFromAnotherThreadEndsAHangingDownload)
{
    // wrote marks the case that sends part of the body, where the cancel must wait until the
    // target file exists.
    struct Case { const char* name; HttpRoute route; bool wrote; };
    HttpRoute stalled;
    stalled.stall = true;
    HttpRoute halfway;
    halfway.body = pattern(200000);
    halfway.truncateAt = 50000;
    halfway.holdOpen = true;
    const Case cases[] = {{"no answer", stalled, false}, {"half the body", halfway, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setRoute("/a", c.route);
        // The hit count taken before the call lets the loop below wait until this case's request
        // has reached the server.
        const int before = server.hits("/a");
        // Removed first, so the wait for the file ends only on this case's writing.
        QFile::remove(target);

        auto http = std::make_unique<ThttpDownload>();
        http->totalTimeoutMs = 20000;   // far beyond the cancel; a time-out would set lastError
        bool ok = true;
        std::thread worker([&] { ok = http->getfile(server.url("/a"), target); });
        // cancel is called only once the request is in flight, and for the half body once writing
        // began, so it ends a download in progress.
        while (server.hits("/a") == before)
            QThread::msleep(10);
        if (c.wrote)
            while (!QFile::exists(target))
                QThread::msleep(10);
        // A cancel from the main thread makes the worker's getfile return false, with no error
        // text and the target removed.
        http->cancel();
        worker.join();
        EXPECT_FALSE(ok);
        EXPECT_TRUE(http->lastError.isEmpty());
        EXPECT_FALSE(QFile::exists(target));
        // The object is destroyed only after the worker joined, since the worker's lambda uses it.
        http.reset();
    }

    // A cancel that comes before the thread started its download.
    server.setRoute("/a", serving("data"));
    // A cancel made before getfile still holds: the next getfile fails and creates no target.
    ThttpDownload early;
    early.cancel();
    EXPECT_FALSE(early.getfile(server.url("/a"), target));
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(HttpDownload, GetimageDecodesAJpeg)
{
    // A flat 40x20 colour saved as JPEG at quality 95. The pixel check below allows 8 per channel
    // for the JPEG loss.
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(QColor(200, 30, 60));
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buf, "JPEG", 95));

    HttpRoute r;
    r.body = jpeg;
    // Served without a length, so the image is decoded from a body read up to the close.
    r.contentLength = false;
    server.setRoute("/clouds.jpg", r);
    server.setRoute("/text", serving("not an image"));

    ThttpDownload http;
    const QImage image = http.getimage(server.url("/clouds.jpg"));
    ASSERT_FALSE(image.isNull());
    // getimage gives the image as BGR888.
    EXPECT_EQ(image.format(), QImage::Format_BGR888);
    EXPECT_EQ(image.size(), QSize(40, 20));
    const QColor c = image.pixelColor(20, 10);
    EXPECT_NEAR(c.red(), 200, 8);
    EXPECT_NEAR(c.green(), 30, 8);
    EXPECT_NEAR(c.blue(), 60, 8);
    // Nothing served without the no-cache request here: a cached copy would do.
    EXPECT_FALSE(server.lastRequest("/clouds.jpg").toLower().contains("no-cache"));

    // HTTP errors set the same text as in getfile; a body that is not an image fails with the
    // decode message.
    EXPECT_TRUE(http.getimage(server.url("/missing.jpg")).isNull());
    EXPECT_EQ(http.lastError, "HTTP status 404");
    EXPECT_TRUE(http.getimage(server.url("/text")).isNull());
    EXPECT_TRUE(http.lastError.startsWith("Failed to decode the image"));
}

} // namespace
