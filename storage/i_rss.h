#pragma once
// An RSS 2.0 feed read into a list of titles with one story each, and written as a small
// HTML page. The feed is named by an http or https address, a text file whose first line is
// that address, an XML file given by its full path, or the name of a value under the stored
// feeds key of the per-user store ("software\Tolvern\RSS"), holding an address or the XML.
#include "i_xml.h"
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class Tregistry;
class ThttpDownload;

struct TrssStory {
    int x = 0;     // left edge of the title in the scrolling strip; the strip's own
    int wid = 0;   // width of the title in the strip; the strip's own
    QString link;
    QString description;
    QString date;  // as the feed gives it
};

// The feed's lines: text per entry, each with its story (stories belong to the Trss).
struct TrssTitles {
    QStringList strings;
    QList<TrssStory*> objects;
    int count() const { return static_cast<int>(strings.size()); }
    bool isEmpty() const { return strings.isEmpty(); }
};

class Trss : public Txml {
public:
    // Resolves and reads the feed; one that cannot be read leaves title empty. A download
    // runs on a worker thread while the caller waits: from the interface use TrssFetch, which
    // builds the reader off the interface thread. http, when given, does the download (its
    // cancel() stops it); otherwise the reader makes its own.
    explicit Trss(const QString& url, ThttpDownload* http = nullptr);
    ~Trss() override;

    // Entry 0 is the channel's title (with its lastBuildDate), then one entry per item.
    TrssTitles title;

    QString feedName() const { return ffeedname; }
    QString date() const { return fdate; }
    QString url() const { return furl; }
    // The HTML page; empty until one is written.
    QString tempfilename() const { return fname; }

    // The story of title entry index; null outside the list.
    TrssStory* getItem(int index) const;

    // The page: UTF-8, every feed text escaped, links only to http and https addresses.
    void SaveToList(QStringList& list) const;
    // Writes the page whole (beside the file, then renamed); false when it cannot.
    bool saveToFile(const QString& filename) const;
    // Reads the feed again from its source; returns the page's path.
    QString reload();

    // Largest feed accepted from the network.
    static constexpr qint64 maxFeedBytes = maxXmlBytes;

private:
    friend class TrssFetch;   // lets go of its download when it hands the reader over

    void parseFeed();
    void clearStories();
    QString downloadFeed(const QString& url);   // into a file of its own; empty when it failed
    void fetchAndWrite();   // download, parse, keep as "rss.xml", write a new page

    std::unique_ptr<Tregistry> r;   // kept when the feed came from a stored value
    ThttpDownload* fhttp = nullptr;   // the caller's; null once the caller may have freed it
    QString fname;
    QString furl;
    QString ffeedname;
    QString fdate;
    std::vector<std::unique_ptr<TrssStory>> fstories;   // every story of title, each once
};

// Builds a Trss on a thread of its own and hands it to done on the thread that made this
// object (queued), the reader's title empty when the feed could not be read (the reader null
// only when there was no memory for it). Deleting the object first abandons the read without
// waiting for it: the download is cancelled and the parse stopped, the worker ends on its own,
// its reader is dropped, and done is never called.
class TrssFetch : public QObject {
public:
    using Done = std::function<void(std::unique_ptr<Trss>)>;
    TrssFetch(const QString& url, Done done, QObject* parent = nullptr);
    ~TrssFetch() override;

    // False when no thread could be had: done is then never called.
    bool started() const { return fstarted; }

    // Waits up to ms for every worker, abandoned ones too, to end: for a program about to
    // free what the workers use. True when none runs any more.
    static bool waitForAbandoned(int ms);

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared, QString url, TrssFetch* self);
    void deliver();

    Done fdone;
    std::shared_ptr<Shared> fshared;
    bool fstarted = false;
};
