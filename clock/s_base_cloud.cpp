// The cloud layer of the clock state: when to fetch a new cloud image, the download on a thread
// of its own, and taking the result over on the main thread.
#include "s_base.h"
#include "bmpcodec.h"
#include "clocklog.h"
#include "i_Http.h"
#include "i_date.h"
#include "i_message.h"
#include "i_sqlite.h"
#include "jpegcodec.h"
#include <QFile>
#include <QLocale>
#include <QMetaObject>
#include <QObject>
#include <QSaveFile>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Workers still running; the program ends without static teardown while one is (see
// cloudDownloadRunning).
std::atomic<int> runningWorkers{0};

struct WorkerCount {
    WorkerCount() { ++runningWorkers; }
    ~WorkerCount() { --runningWorkers; }
};

constexpr double cloudRefresh = 0.15;   // days between downloads
const QString cloudUrlKey = QStringLiteral("cloud url");
const QString cloudTimeKey = QStringLiteral("cloud time");

// The image comes from outside: what it may make the decoder allocate is capped. A cloud map
// four times as wide as the usual one still fits.
constexpr qint64 maxCloudBytes = 20LL * 1024 * 1024;
constexpr qint64 maxCloudPixels = 8192LL * 4096;

// "cloud time" as written (a point) or as older versions wrote it (the locale's comma);
// false for anything else.
bool readStamp(const QString& text, double& t)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = c.toDouble(text.trimmed(), &ok);
    if (!ok) v = c.toDouble(text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    if (!ok || !std::isfinite(v)) return false;
    t = v;
    return true;
}

} // namespace

// The download of one cloud image. The worker owns nothing of the clock state: it gets its
// address, target and size before it starts and shares only this state with the main thread,
// so the clock may end (and abandon it) at any time.
class TcloudThread : public QObject {
public:
    struct State {
        // handed over before the start
        QString url;
        QString target;      // the temporary JPEG; removed by the worker
        QString cloudfile;
        int resolution = 0;
        bool fresh = false;  // "cloud time" was at most 0.15 day old at the check
        // results, read on the main thread after the worker has posted them
        QImage bm;           // the scaled cloud image; null when nothing came
        bool success = false;
        // shared
        ThttpDownload http;
        std::mutex lock;
        bool abandoned = false;   // guarded by lock: the clock no longer waits for the result
        bool targetGone = false;  // guarded by lock: the abandoning side removed the target
    };

    TcloudThread(TsunBase* owner, std::shared_ptr<State> state) : owner(owner), st(std::move(state)) {}

    ~TcloudThread() override
    {
        std::lock_guard<std::mutex> guard(st->lock);
        st->abandoned = true;
        st->http.cancel();
        // The program may end before a stalled download gives up: its temporary file goes
        // now, not with the worker. Cancelled, the download creates it no more.
        if (!st->target.isEmpty() && QFile::remove(st->target))
            st->targetGone = true;
    }

    bool start()
    {
        try {
            std::thread(&TcloudThread::Execute, st, this, std::make_shared<WorkerCount>()).detach();
            return true;
        } catch (...) {
            // No thread to be had (system_error) or no memory: no download this minute; the
            // next check tries again.
            return false;
        }
    }

    // Worker thread. The post happens under the lock: the receiver is deleted only after
    // abandoned is set, and deleting it drops a completion still queued for it.
    static void Execute(std::shared_ptr<State> st, TcloudThread* receiver, std::shared_ptr<WorkerCount>)
    {
        try {
            download(*st);
        } catch (...) {
            // An allocation in the decoder or the scaling (a huge image): no clouds this time;
            // the file is removed and the main thread hears of it as of any failure.
            st->bm = QImage();
        }
        std::lock_guard<std::mutex> guard(st->lock);
        // Once removed by the abandoning side, the name may already belong to a new download.
        if (!st->targetGone) QFile::remove(st->target);
        if (st->abandoned) return;
        QMetaObject::invokeMethod(
            receiver, [receiver] { receiver->owner->cloudDone(receiver); }, Qt::QueuedConnection);
    }

    static void download(State& st)
    {
        st.success = false;
        if (st.fresh && QFile::exists(st.cloudfile)) return;   // the other program got there first
        if (st.target.isEmpty()) return;
        st.http.maxSize = maxCloudBytes;
        st.success = st.http.getfile(st.url, st.target);
        if (!st.success || st.resolution < 2) return;
        {
            std::lock_guard<std::mutex> guard(st.lock);
            if (st.abandoned) return;
        }
        ImageLimits limits;
        limits.maxBytes = maxCloudBytes;
        limits.maxPixels = maxCloudPixels;
        QImage image;
        if (!decodeJpegFile(st.target, image, &limits) || image.isNull()) return;
        QImage bm = image.scaled(st.resolution, st.resolution / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_BGR888);
        if (bm.width() == st.resolution && bm.height() == st.resolution / 2) st.bm = std::move(bm);
    }

    // Main thread: the new image replaces "clouds.bmp" in one step, so that the other program
    // never reads half a file. False when it could not be written.
    bool finish()
    {
        if (st->bm.isNull()) return true;
        const QByteArray file = writeBmp(st->bm);
        st->bm = QImage();
        QSaveFile out(owner->fcloudfile);
        if (file.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.commit())
            return false;
        {
            // The program's own write, tried again at each download: a refusal is said once.
            const TliteDB::Unasked unasked(owner->ini->db);
            owner->ini->writeIniD(cloudTimeKey, dateMan->LocalTime());
        }
        return true;
    }

    TsunBase* owner;
    std::shared_ptr<State> st;
};

bool TsunBase::cloudIsFresh()
{
    // A missing or unreadable stamp means long ago; so does one far in the future (a clock that
    // was set wrong), which would otherwise hold the clouds back for as long.
    double t = 0;
    if (!ini || !readStamp(ini->readIni(cloudTimeKey, QString()), t)) return false;
    const double age = dateMan->LocalTime() - t;
    return age <= cloudRefresh && age >= -cloudRefresh;
}

void TsunBase::getcloudfile(QObject* sender)
{
    if (cloudThread) return;
    // The per-minute checks begin with the first one, so that a run that starts with fresh
    // clouds still refreshes them later.
    if (sender)
        fcloudChecks = true;
    else if (!fcloudChecks)
        return;
    if (!ini) return;
    const bool fresh = cloudIsFresh();
    if ((!wantclouds || Tos::FileExists(fcloudfile)) && fresh) return;
    const QString url = ini->readIni(cloudUrlKey, QString()).trimmed();
    if (url.isEmpty()) return;   // no source set

    auto st = std::make_shared<TcloudThread::State>();
    st->url = url;
    st->target = os->tempfilename(QStringLiteral("jpg"));
    st->cloudfile = fcloudfile;
    st->resolution = resolution;
    st->fresh = fresh;
    st->http.totalTimeoutMs = cloudTimeoutMs;
    if (cloudTimeoutMs > 0 && st->http.connectTimeoutMs > cloudTimeoutMs) st->http.connectTimeoutMs = cloudTimeoutMs;
    auto* t = new TcloudThread(this, st);
    cloudThread = t;
    if (!t->start()) {
        cloudThread = nullptr;
        delete t;
        QFile::remove(st->target);
    }
}

void TsunBase::cloudDone(TcloudThread* thread)
{
    if (thread != cloudThread) return;
    QString step = QStringLiteral("a");
    bool failed = false;
    try {
        failed = !thread->finish();
        if (!failed) {
            step = QStringLiteral("b");
            cloudThread = nullptr;
            step = QStringLiteral("c");
            freeAndNil(daymem);
            prepareMap1();
            step = QStringLiteral("d");
            if (onCloudUpdate) onCloudUpdate(nullptr);
            step = QStringLiteral("e");
            cloudsInitialized = true;
        }
    } catch (...) {
        // The map stage or the update handler failed on the new layer: reported below with
        // its step letter, as a failed save is.
        failed = true;
    }
    // Released whatever happened: a thread left registered would block every later check.
    cloudThread = nullptr;
    thread->deleteLater();
    if (!failed) {
        fcloudFailReported = false;
        return;
    }
    // The per-minute checks go on trying (a full disk may have room again); the user hears of
    // it once, not once a minute, until a download succeeds.
    if (fcloudFailReported) {
        qCInfo(lcClock) << "cloud layer: failed again at step" << step;
        return;
    }
    fcloudFailReported = true;
    classErrorMessage("TsunBase", QStringLiteral("doClouds: ") + step);
}

void TsunBase::endCloudThread()
{
    // The download is abandoned, not waited for: it stops on its own and posts nothing.
    TcloudThread* t = cloudThread;
    cloudThread = nullptr;
    delete t;
}

bool cloudDownloadRunning()
{
    return runningWorkers.load() > 0;
}
