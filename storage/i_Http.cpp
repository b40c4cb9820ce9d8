#include "i_Http.h"
#include "jpegcodec.h"
#include "i_wait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include "storagelog.h"

#include <QTemporaryFile>
#include <curl/curl.h>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>

QString curlLibraryName = QStringLiteral("libcurl.so.4");

// The few entry points of libcurl, bound by name when the first download starts: a program
// that never downloads never maps libcurl and its TLS libraries.
struct ThttpDownload::Api {
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    void (*easy_reset)(CURL*) = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
};

namespace {

constexpr long blockSize = 100000;

template <class F> bool bindCurl(void* h, const char* name, F& target, QStringList& missing)
{
    void* p = dlsym(h, name);
    if (!p)
        missing << QString::fromLatin1(name);
    target = reinterpret_cast<F>(p);
    return p != nullptr;
}

// The binding of the library named curlLibraryName, made once per name and kept to the end
// (curl_global_init has no safe undo while a download may still run); null with why otherwise.
const ThttpDownload::Api* curlApi(QString& why)
{
    static std::mutex mutex;
    // Never destroyed: a download still running while the program ends keeps its binding.
    static auto& loaded = *new std::map<QString, ThttpDownload::Api*>;
    std::lock_guard<std::mutex> lock(mutex);
    const QString name = curlLibraryName;
    auto it = loaded.find(name);
    if (it != loaded.end())
        return it->second;
    void* h = dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        why = QStringLiteral("the download library ") + name + QStringLiteral(" could not be loaded")
            + (e ? QStringLiteral(" (") + QString::fromLocal8Bit(e) + QLatin1Char(')') : QString());
        return nullptr;
    }
    auto api = std::make_unique<ThttpDownload::Api>();
    QStringList missing;
    bindCurl(h, "curl_global_init", api->global_init, missing);
    bindCurl(h, "curl_easy_init", api->easy_init, missing);
    bindCurl(h, "curl_easy_cleanup", api->easy_cleanup, missing);
    bindCurl(h, "curl_easy_reset", api->easy_reset, missing);
    bindCurl(h, "curl_easy_setopt", api->easy_setopt, missing);
    bindCurl(h, "curl_easy_getinfo", api->easy_getinfo, missing);
    bindCurl(h, "curl_easy_perform", api->easy_perform, missing);
    bindCurl(h, "curl_slist_append", api->slist_append, missing);
    bindCurl(h, "curl_slist_free_all", api->slist_free_all, missing);
    if (!missing.isEmpty()) {
        dlclose(h);
        why = QStringLiteral("the download library ") + name + QStringLiteral(" lacks ") + missing.join(QStringLiteral(", "));
        return nullptr;
    }
    // Not thread-safe, and needed once before any handle: here, under the lock.
    if (api->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        why = QStringLiteral("the download library ") + name + QStringLiteral(" could not be initialised");
        return nullptr;   // kept loaded: a library that ran its initialiser is not unloaded
    }
    return loaded[name] = api.release();
}

// Only the plain answer carries the resource; other statuses, 2xx ones included, do not.
bool isSuccess(long status) { return status == 200; }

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

ThttpDownload::ThttpDownload() = default;

ThttpDownload::~ThttpDownload()
{
    if (ct)
        fapi->easy_cleanup(static_cast<CURL*>(ct));
}

bool ThttpDownload::connection()
{
    if (ct)
        return true;
    QString why;
    if (!fapi)
        fapi = curlApi(why);
    if (fapi)
        ct = fapi->easy_init();
    if (!ct) {
        if (why.isEmpty())
            why = QStringLiteral("no download handle could be made");
        lastError = QStringLiteral("Failed to open internet connection: ") + why;
        qCInfo(lcStorage).noquote() << lastError;
    }
    return ct != nullptr;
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
    fapi->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    t.status = status;
    // An error page is not the resource, whatever its length.
    if (!isSuccess(status)) {
        t.stop = Transfer::badStatus;
        return false;
    }
    curl_off_t length = -1;
    if (fapi->easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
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
    const Api& api = *fapi;
    api.easy_reset(h);   // keeps open connections, drops the last call's options

    Transfer t;
    t.self = this;
    t.file.setFileName(target);
    fsize = 0;

    // The address comes from the settings: plain web resources only, also after redirects. A
    // library too old to be told so is not used.
    if (api.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK
        || api.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK) {
        lastError = QStringLiteral("Failed to open URL: the download library cannot be limited to web addresses");
        return false;
    }
    const QByteArray address = url.toUtf8();
    curl_slist* headers = nullptr;
    if (reload) {
        headers = api.slist_append(headers, "Cache-Control: no-cache");
        headers = api.slist_append(headers, "Pragma: no-cache");
    }
    char errorText[CURL_ERROR_SIZE] = {};
    api.easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    api.easy_setopt(h, CURLOPT_URL, address.constData());
    api.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    api.easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    api.easy_setopt(h, CURLOPT_USERAGENT, "InetURL/1.0");
    api.easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    api.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);   // no alarm signals on a worker thread
    api.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs > 0 ? connectTimeoutMs : 0L);
    api.easy_setopt(h, CURLOPT_TIMEOUT_MS, totalTimeoutMs > 0 ? totalTimeoutMs : 0L);
    api.easy_setopt(h, CURLOPT_BUFFERSIZE, blockSize);
    api.easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::onData);
    api.easy_setopt(h, CURLOPT_WRITEDATA, &t);
    api.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    api.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    api.easy_setopt(h, CURLOPT_XFERINFODATA, &t);

    const CURLcode rc = fcancelled.load() ? CURLE_ABORTED_BY_CALLBACK : api.easy_perform(h);
    api.easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    api.easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    api.slist_free_all(headers);

    const bool written = t.file.isOpen();
    if (written)
        t.file.close();
    if (!t.answered)
        api.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &t.status);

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
    } else if (t.answered || rc == CURLE_PARTIAL_FILE) {
        lastError = QStringLiteral("Incomplete download");   // the body began, or was announced, and broke off
    } else {
        // A status line came, then the answer's head failed: say so. libcurl gives no text when
        // a header outgrows its buffer (out of memory before 8.6, "too large" from then on).
        constexpr int curlTooLarge = 100;
        QString detail = QString::fromUtf8(errorText).trimmed();
        if (detail.isEmpty())
            detail = rc == CURLE_OUT_OF_MEMORY || int(rc) == curlTooLarge
                ? QStringLiteral("its headers are too large")
                : QStringLiteral("error %1").arg(int(rc));
        lastError = QStringLiteral("Failed to read the answer: ") + detail;
    }
    if (!lastError.isEmpty() && rc != CURLE_OK && errorText[0])
        qCInfo(lcStorage).noquote() << "Download of" << url << "failed:" << QString::fromUtf8(errorText).trimmed();
    if (written)
        QFile::remove(target);
    return false;
}

bool ThttpDownload::getfile(const QString& url, const QString& target)
{
    if (!connection())
        return false;
    furl = url;
    return readToFile(url, target, true);
}

QImage ThttpDownload::getimage(const QString& url)
{
    if (!connection())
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
    if (!decodeJpegFile(name, image, &limits)) {
        lastError = QStringLiteral("Failed to decode the image: not a JPEG, damaged, or too large");
        return {};
    }
    return image;
}
