#pragma once
// One resource fetched over HTTP or HTTPS into a local file (libcurl, loaded at the first
// download: a missing library is a failed download, lastError saying so).
#include <QString>
#include <QtGlobal>
#include <atomic>

class QImage;

// The soname the first download loads; "libcurl.so.4". Tests point it elsewhere to see a
// missing library.
extern QString curlLibraryName;

// Address parts of an HTTP site. Kept for the interface; the library holds no preset value.
struct ThttpAddress {
    QString site;
    QString directory;
    QString userid;
    QString password;
};

// One object per download thread: an object is never shared between threads, except for cancel().
// Safe on a worker thread: no window calls, no state shared with other objects; progress and
// cancellation reach the wait object (i_wait.h) only on the main thread.
class ThttpDownload {
public:
    ThttpDownload();
    ~ThttpDownload();
    ThttpDownload(const ThttpDownload&) = delete;
    ThttpDownload& operator=(const ThttpDownload&) = delete;

    // Fetches url, bypassing caches, into target. True only when the whole resource arrived
    // with status 200; otherwise lastError says why and a partly written target is deleted
    // (a target that was never written to stays as it was).
    bool getfile(const QString& url, const QString& target);
    // The resource decoded as a JPEG into a new 24-bit image (Format_BGR888); null on failure,
    // lastError saying why.
    QImage getimage(const QString& url);

    // May be called from any thread: the running download, and any later one of this object,
    // stops within about a second and fails without a message (lastError unchanged).
    void cancel();
    // Set once cancel() was called; other work of the same task may stop on it too.
    const std::atomic<bool>& cancelledFlag() const { return fcancelled; }

    bool discardText = true;   // not read
    QString lastError;         // text of the last failure; never cleared

    // Time-outs in milliseconds (0 = none): connecting, and the whole transfer.
    long connectTimeoutMs = 30000;
    long totalTimeoutMs = 600000;
    // Largest resource accepted, in bytes (0 = no limit); larger ones fail with "File too large".
    qint64 maxSize = qint64(256) << 20;

    struct Api;   // the bound entry points of libcurl

private:
    struct Transfer;
    bool connection();   // binds libcurl and makes the handle on first use; false sets lastError
    bool readToFile(const QString& url, const QString& target, bool reload);
    bool querySize(Transfer& t);

    const Api* fapi = nullptr; // the library, once bound
    void* ct = nullptr;        // the curl handle; nil until the first download, or when it could not be made
    QString furl;              // the address getfile is fetching
    qint64 fsize = 0;          // announced length of the open response; 0 when none was given
    std::atomic<bool> fcancelled{false};
};
