// The RSS reader: resolving the feed's name, the download (never on the interface thread),
// reading the channel, and the HTML page.
#include "i_rss.h"
#include "i_Http.h"
#include "i_base.h"
#include "i_base_run.h"
#include "registry.h"
#include "storagelog.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdio>
#include <system_error>

namespace {

const QString feedKey = QStringLiteral("software\\Tolvern\\RSS");

bool isWebAddress(const QString& s)
{
    return s.startsWith(QLatin1String("http:"), Qt::CaseInsensitive)
        || s.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
}

// A feed file is named by its full path (a bare name is a stored feed's).
bool isFeedFile(const QString& s)
{
    const QFileInfo f(s);
    return f.isAbsolute() && f.isFile();
}

// The first line of a text file naming a feed, without its line break.
QString firstLine(const QString& filename)
{
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly)) {
        qCInfo(lcStorage).noquote() << QStringLiteral("feed name file %1: %2").arg(filename, f.errorString());
        return QString();
    }
    const QString s = QString::fromUtf8(f.readLine(8192));
    qsizetype end = 0;
    while (end < s.size() && s.at(end) != QLatin1Char('\r') && s.at(end) != QLatin1Char('\n'))
        ++end;
    return s.left(end);
}

bool onInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Longest title and description kept, in characters: the ticker measures every title on the
// interface thread, and a feed of one huge title would hold it for seconds at each load.
constexpr qsizetype maxTitleChars = 1000;
constexpr qsizetype maxDescriptionChars = 20000;

// The text cut to at most max characters (a cut text ends in "…"), never inside a surrogate pair.
QString capped(const QString& text, qsizetype max)
{
    if (text.size() <= max)
        return text;
    qsizetype n = max - 1;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n) + QChar(0x2026);
}

const QString para = QStringLiteral("<p style=\"word-spacing: 0; margin-right: 0; margin-top: 0; margin-bottom: 0\">");

} // namespace

Trss::Trss(const QString& url, ThttpDownload* http) : fhttp(http)
{
    furl = url;
    // A cancelled download ends the reading of what came before it too.
    if (fhttp)
        setStopFlag(&fhttp->cancelledFlag());
    if (!os) {
        qCInfo(lcStorage) << "feed: no service object";
        return;
    }
    // A text file names the feed on its first line.
    if (!isWebAddress(furl) && QFileInfo(furl).isFile() && os->getFileType(furl) == 20)
        furl = firstLine(furl);
    if (!isWebAddress(furl)) {
        if (isFeedFile(furl)) {
            setAsFileText(furl);
            parseFeed();
            return;
        }
        r = std::make_unique<Tregistry>(TregRoot::currentUser);
        if (!r->OpenKeyReadOnly(feedKey)) {
            r.reset();
        } else if (r->ValueExists(furl)) {
            QString text;
            if (!r->ReadString(furl, text))
                qCInfo(lcStorage).noquote() << QStringLiteral("stored feed \"%1\" is not a text").arg(furl);
            r->CloseKey();
            if (!isWebAddress(text)) {
                setAsText(text);
                parseFeed();
                return;
            }
            furl = text;
        } else {
            r->CloseKey();
            r.reset();
        }
    }
    fetchAndWrite();
}

Trss::~Trss()
{
    clearStories();
    // The page is this reader's own: a ticker makes a reader a minute, and the pages would pile up.
    if (!fname.isEmpty())
        QFile::remove(fname);
    if (r)
        r->CloseKey();
}

TrssStory* Trss::getItem(int index) const
{
    return index >= 0 && index < title.count() ? title.objects.at(index) : nullptr;
}

void Trss::clearStories()
{
    title.strings.clear();
    title.objects.clear();
    fstories.clear();
}

void Trss::fetchAndWrite()
{
    if (!isWebAddress(furl)) {
        qCInfo(lcStorage).noquote() << QStringLiteral("feed \"%1\": neither an address, a feed file nor a stored feed").arg(furl);
        return;
    }
    const QString dir = os->tempfiledir();
    if (dir.isEmpty()) {
        qCInfo(lcStorage) << "feed: no temporary folder";
        return;
    }
    // Read from a file of this fetch's own: another reader (another program, or another feed
    // of this one) may replace "rss.xml" at any moment. It becomes "rss.xml" once read.
    const QString target = dir + QStringLiteral("rss.xml");
    const QString own = downloadFeed(furl);
    if (own.isEmpty()) {
        QFile::remove(target);   // an old feed is not left to pass for this one
        return;
    }
    setFilename(own);
    if (fhttp && fhttp->cancelledFlag().load()) {
        QFile::remove(own);   // abandoned: nobody reads this feed any more
        return;
    }
    parseFeed();
    if (std::rename(QFile::encodeName(own).constData(), QFile::encodeName(target).constData()) == 0)
        setFilename(target);
    else
        QFile::remove(own);
    fname = os->tempfilename(QStringLiteral("htm"));
    if (fname.isEmpty() || !saveToFile(fname))
        qCInfo(lcStorage).noquote() << QStringLiteral("feed page \"%1\" could not be written").arg(fname);
}

QString Trss::downloadFeed(const QString& url)
{
    const QString part = os->tempfilename(QStringLiteral("part"));
    if (part.isEmpty())
        return QString();
    std::unique_ptr<ThttpDownload> own;
    ThttpDownload* h = fhttp;
    if (!h) {
        own = std::make_unique<ThttpDownload>();
        h = own.get();
    }
    h->maxSize = maxFeedBytes;
    h->connectTimeoutMs = 15000;
    h->totalTimeoutMs = 60000;
    bool ok = false;
    if (onInterfaceThread())
        runInThread([&](QObject*) { ok = h->getfile(url, part); });   // a throw leaves ok false
    else
        ok = h->getfile(url, part);
    if (ok)
        return part;
    QFile::remove(part);
    qCInfo(lcStorage).noquote() << QStringLiteral("feed download from %1 failed: %2").arg(url, h->lastError);
    return QString();
}

void Trss::parseFeed()
{
    fdate.clear();
    ffeedname.clear();
    auto channel = std::make_unique<TrssStory>();
    TrssStory* ch = channel.get();
    int channelEntry = -1;   // the entry that carries the channel's date
    auto add = [this](const QString& text, TrssStory* story) {
        title.strings << text;
        title.objects << story;
    };
    try {
        TxmlNode chnode;
        if (!find(doc, chnode, QStringLiteral("channel"))) {
            qCInfo(lcStorage).noquote() << QStringLiteral("feed \"%1\": no channel").arg(furl);
            return;
        }
        TxmlNode c;
        startRead(chnode, c);
        while (nextrow(chnode, c)) {
            const QString n = name(c);
            if (n == QLatin1String("title")) {
                ffeedname = capped(text(c), maxTitleChars);
                QString entry = ffeedname;
                if (channelEntry < 0) {
                    // Feeds may give the date before the title.
                    if (!fdate.isEmpty())
                        entry += QStringLiteral("  ") + fdate;
                    channelEntry = title.count();
                }
                add(entry, ch);
                if (channel)
                    fstories.push_back(std::move(channel));
            } else if (n == QLatin1String("lastBuildDate")) {
                fdate = capped(text(c), maxTitleChars);
                ch->date = fdate;
                if (channelEntry >= 0)
                    title.strings[channelEntry] += QStringLiteral("  ") + fdate;
            } else if (n == QLatin1String("link")) {
                ch->link = text(c);
            } else if (n == QLatin1String("description")) {
                ch->description = capped(text(c), maxDescriptionChars);
            } else if (n == QLatin1String("item")) {
                TxmlNode t;
                if (!find(c, t, QStringLiteral("title")))
                    continue;
                auto story = std::make_unique<TrssStory>();
                add(capped(text(t), maxTitleChars), story.get());
                TxmlNode f;
                if (find(c, f, QStringLiteral("description")))
                    story->description = capped(text(f), maxDescriptionChars);
                if (find(c, f, QStringLiteral("link")))
                    story->link = text(f);
                if (find(c, f, QStringLiteral("pubDate")))
                    story->date = capped(text(f), maxTitleChars);
                fstories.push_back(std::move(story));
            }
        }
    } catch (const std::bad_alloc&) {
        // No memory for one more story of a huge feed: what was read so far stays.
        qCInfo(lcStorage).noquote() << QStringLiteral("feed \"%1\": out of memory, read in part").arg(furl);
    }
}

void Trss::SaveToList(QStringList& list) const
{
    list.clear();
    list << QStringLiteral("<html>") << QStringLiteral("<head>")
         << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">")
         << QStringLiteral("</head>") << QStringLiteral("<body>") << QStringLiteral("<font face=\"Arial\" size=\"1\">");
    if (!ffeedname.isEmpty())
        list << QStringLiteral("<h2>") + ffeedname.toHtmlEscaped() + QStringLiteral("</h2>");
    list << QStringLiteral("<hr>");
    for (int i = 0; i < title.count(); ++i) {
        const TrssStory* s = title.objects.at(i);
        // Only web addresses become links: a "javascript:" one would run in the page.
        const QString link = isWebAddress(s->link) ? s->link.toHtmlEscaped() : QString();
        list << para + QStringLiteral("<font size=\"2\"><b>") + title.strings.at(i).toHtmlEscaped()
                    + QStringLiteral("</b></font></p>")
             << para + s->description.toHtmlEscaped() + QStringLiteral("</p>")
             << para + QStringLiteral("<a href=\"") + link
                    + QStringLiteral("\" target=\"_blank\">more info</a><font color=#A0A0A0>&#160;&#160;&#160;&#160;")
                    + s->date.toHtmlEscaped() + QStringLiteral("</font></p>")
             << QStringLiteral("<hr>");
    }
    list << QStringLiteral("</font>") << QStringLiteral("</body>") << QStringLiteral("</html>");
}

bool Trss::saveToFile(const QString& filename) const
{
    QStringList lines;
    SaveToList(lines);
    QSaveFile f(filename);
    if (!f.open(QIODevice::WriteOnly)) {
        qCInfo(lcStorage).noquote() << QStringLiteral("feed page %1: %2").arg(filename, f.errorString());
        return false;
    }
    f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!f.commit()) {
        qCInfo(lcStorage).noquote() << QStringLiteral("feed page %1: %2").arg(filename, f.errorString());
        return false;
    }
    return true;
}

QString Trss::reload()
{
    clearStories();
    if (!os)
        return fname;
    if (isWebAddress(furl)) {
        if (!fname.isEmpty())
            QFile::remove(fname);
        fname.clear();
        fetchAndWrite();
    } else if (r) {
        if (r->OpenKeyReadOnly(feedKey)) {
            QString text;
            if (!r->ReadString(furl, text))
                qCInfo(lcStorage).noquote() << QStringLiteral("stored feed \"%1\" is gone or not a text").arg(furl);
            r->CloseKey();
            setAsText(text);
            parseFeed();
        }
    } else if (isFeedFile(furl)) {
        setAsFileText(furl);
        parseFeed();
    }
    return fname;
}

// ---- the reader built off the interface thread ----

// What the worker and its TrssFetch share; the worker keeps it alive after an abandon.
struct TrssFetch::Shared {
    ThttpDownload http;
    std::mutex lock;
    bool abandoned = false;          // guarded by lock
    std::unique_ptr<Trss> result;    // guarded by lock until delivered
};

namespace {

// Workers still running, abandoned ones included.
std::mutex workersLock;
std::condition_variable workersDone;
int workers = 0;

} // namespace

TrssFetch::TrssFetch(const QString& url, Done done, QObject* parent)
    : QObject(parent), fdone(std::move(done)), fshared(std::make_shared<Shared>())
{
    try {
        std::thread worker(&TrssFetch::run, fshared, url, this);
        {
            std::lock_guard<std::mutex> guard(workersLock);
            ++workers;
        }
        worker.detach();
        fstarted = true;
    } catch (const std::system_error&) {
        qCInfo(lcStorage).noquote() << QStringLiteral("feed \"%1\": no thread for the download").arg(url);
    }
}

TrssFetch::~TrssFetch()
{
    {
        std::lock_guard<std::mutex> guard(fshared->lock);
        fshared->abandoned = true;
    }
    // The worker is not waited for: it stops its download and its parse soon, drops what it
    // read and ends on its own.
    fshared->http.cancel();
}

bool TrssFetch::waitForAbandoned(int ms)
{
    std::unique_lock<std::mutex> guard(workersLock);
    return workersDone.wait_for(guard, std::chrono::milliseconds(std::max(0, ms)), [] { return workers == 0; });
}

void TrssFetch::run(std::shared_ptr<Shared> shared, QString url, TrssFetch* self)
{
    std::unique_ptr<Trss> rss;
    try {
        rss = std::make_unique<Trss>(url, &shared->http);
        // The download and its flag are freed with the fetch, which the reader outlives.
        rss->fhttp = nullptr;
        rss->setStopFlag(nullptr);
    } catch (const std::bad_alloc&) {
        // No memory for the reader: the receiver gets none and tries again at its next turn.
        qCInfo(lcStorage).noquote() << QStringLiteral("feed \"%1\": out of memory").arg(url);
    }
    {
        // Posted under the lock: once abandoned is set, nothing more is posted, and deleting
        // the TrssFetch drops a post still queued for it.
        std::lock_guard<std::mutex> guard(shared->lock);
        if (!shared->abandoned) {
            shared->result = std::move(rss);
            QMetaObject::invokeMethod(self, [self] { self->deliver(); }, Qt::QueuedConnection);
        }
    }
    rss.reset();   // an abandoned read is dropped here, on the worker's own thread
    shared.reset();
    std::lock_guard<std::mutex> guard(workersLock);
    --workers;
    workersDone.notify_all();
}

void TrssFetch::deliver()
{
    std::unique_ptr<Trss> rss;
    {
        std::lock_guard<std::mutex> guard(fshared->lock);
        rss = std::move(fshared->result);
    }
    // done may delete this object: nothing of it is touched afterwards.
    Done done = std::move(fdone);
    if (done)
        done(std::move(rss));
}
