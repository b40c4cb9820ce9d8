#include "i_Http.h"
#include "jpegcodec.h"
#include "i_wait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryFile>
#include <curl/curl.h>
#include <mutex>

namespace {

constexpr long blockSize = 100000;

// curl_global_init is not thread-safe and must run once before any handle is made. There is
// no matching cleanup: a download abandoned at exit may still hold a handle.
bool curlReady()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

bool isSuccess(long status) { return status >= 200 && status <= 299; }

} // namespace

// State of one transfer, reached from curl's callbacks.
struct ThttpDownload::Transfer {
    enum Stop { none, badStatus, tooLarge, createFailed, writeFailed, cancelled };

    ThttpDownload* self = nullptr;
    QFile file;               // opened at the first byte of a good response
    bool answered = false;    // the first byte of the final response arrived
    long status = 0;
    qint64 sum = 0;
    Stop stop = none;

    static size_t onData(char* data, size_t size, size_t count, void* user);
    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
};

size_t ThttpDownload::Transfer::onData(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    ThttpDownload* self = t->self;
    const size_t n = size * count;
    if (n == 0)
        return 0;   // curl's signal of an empty body; the target is not created for it
    if (self->fcancelled.load()) {
        t->stop = cancelled;
        return 0;
    }
    if (!t->answered) {
        // Only now are the status and length of the final response (after redirects) known.
        t->answered = true;
        if (!self->querySize(*t))
            return 0;
        if (!t->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            t->stop = createFailed;
            return 0;
        }
        if (TwaitMan* w = currentWaitMan())
            w->setWaitPercent(0);
    }
    if (self->maxSize > 0 && t->sum + qint64(n) > self->maxSize) {
        t->stop = tooLarge;
        return 0;
    }
    if (t->file.write(data, qint64(n)) != qint64(n)) {
        t->stop = writeFailed;
        return 0;
    }
    t->sum += qint64(n);
    if (TwaitMan* w = currentWaitMan()) {
        if (w->waitCancelled()) {
            t->stop = cancelled;
            return 0;
        }
        // Progress before the next block; an unknown length shows no progress.
        w->setWaitPercent(self->fsize > 0 ? double(t->sum) / double(self->fsize) * 100.0 : 0.0);
    }
    return n;
}

// Called about once a second even while nothing arrives, so a cancel also ends a stalled wait.
int ThttpDownload::Transfer::onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->self->fcancelled.load()) {
        t->stop = cancelled;
        return 1;
    }
    return 0;
}

ThttpDownload::ThttpDownload()
{
    if (curlReady())
        ct = curl_easy_init();
    if (!ct)
        lastError = QStringLiteral("Failed to open internet connection");
}

ThttpDownload::~ThttpDownload()
{
    if (ct)
        curl_easy_cleanup(static_cast<CURL*>(ct));
}

void ThttpDownload::cancel()
{
    fcancelled.store(true);
}

bool ThttpDownload::querySize(Transfer& t)
{
    CURL* h = static_cast<CURL*>(ct);
    fsize = 0;
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    t.status = status;
    // An error page is not the resource, whatever its length.
    if (!isSuccess(status)) {
        t.stop = Transfer::badStatus;
        return false;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
        fsize = qint64(length);
    if (maxSize > 0 && fsize > maxSize) {
        t.stop = Transfer::tooLarge;
        return false;
    }
    return true;
}

bool ThttpDownload::readToFile(const QString& url, const QString& target, bool reload)
{
    CURL* h = static_cast<CURL*>(ct);
    curl_easy_reset(h);   // keeps open connections, drops the last call's options

    Transfer t;
    t.self = this;
    t.file.setFileName(target);
    fsize = 0;

    const QByteArray address = url.toUtf8();
    curl_slist* headers = nullptr;
    if (reload) {
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        headers = curl_slist_append(headers, "Pragma: no-cache");
    }
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    // The address comes from the settings: plain web resources only, also after redirects.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "InetURL/1.0");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);   // no alarm signals on a worker thread
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs > 0 ? connectTimeoutMs : 0L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, totalTimeoutMs > 0 ? totalTimeoutMs : 0L);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, blockSize);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::onData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);

    const CURLcode rc = fcancelled.load() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);

    const bool written = t.file.isOpen();
    if (written)
        t.file.close();
    if (!t.answered)
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &t.status);

    const bool complete = rc == CURLE_OK && t.stop == Transfer::none && isSuccess(t.status) && t.sum > 0 &&
                          t.sum >= fsize;
    if (complete)
        return true;

    if (t.stop == Transfer::cancelled || rc == CURLE_ABORTED_BY_CALLBACK || fcancelled.load()) {
        // cancelled: no message
    } else if (t.stop == Transfer::createFailed) {
        lastError = QStringLiteral("Failed to create file");
    } else if (t.stop == Transfer::writeFailed) {
        lastError = QStringLiteral("Failed to write file");
    } else if (t.stop == Transfer::tooLarge) {
        lastError = QStringLiteral("File too large");
    } else if (t.stop == Transfer::badStatus || (rc == CURLE_OK && t.status != 0 && !isSuccess(t.status))) {
        lastError = QStringLiteral("HTTP status %1").arg(t.status);
    } else if (t.status == 0 || !isSuccess(t.status)) {
        lastError = QStringLiteral("Failed to open URL");   // no answer, refused, bad redirect, time-out
    } else if (rc == CURLE_OK && t.sum == 0) {
        lastError = QStringLiteral("File is empty");
    } else {
        lastError = QStringLiteral("Incomplete download");
    }
    if (written)
        QFile::remove(target);
    return false;
}

bool ThttpDownload::getfile(const QString& url, const QString& target)
{
    if (!ct)
        return false;
    furl = url;
    return readToFile(url, target, true);
}

QImage ThttpDownload::getimage(const QString& url)
{
    if (!ct)
        return {};
    // A unique scratch file per call: several downloads may run at once.
    QTemporaryFile scratch(QDir::tempPath() + QStringLiteral("/http-XXXXXX.jpg"));
    if (!scratch.open()) {
        lastError = QStringLiteral("Failed to create file");
        return {};
    }
    const QString name = scratch.fileName();
    scratch.close();
    if (!readToFile(url, name, false))
        return {};
    // The image comes from outside: cap what the decoder may be made to allocate.
    ImageLimits limits;
    limits.maxBytes = 20LL * 1024 * 1024;
    limits.maxPixels = 64LL * 1024 * 1024;
    QImage image;
    if (!decodeJpegFile(name, image, &limits))
        return {};
    return image;
}
