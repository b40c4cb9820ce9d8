#pragma once
// The news ticker along the bottom of the map page: the titles of a feed scrolling right to
// left, reloaded now and then; a click on a title opens its story in the user's browser.
//
// The feed is downloaded and read on a worker thread (TrssFetch); the ticker lays out, scrolls
// and hit-tests on the interface thread. While a reload runs, the old titles go on scrolling.
#include "types.h"
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

class QTimer;
class Trss;
class TrssFetch;

class TrssStrip : public QWidget {
public:
    explicit TrssStrip(QWidget* aowner);
    ~TrssStrip() override;

    QString url() const { return furl; }
    // Loads the feed: an address, or the name of a feed in the resource folder (name.txt naming
    // the feed, or name.xml). The titles come later, from the worker; the strip shows once it
    // has them. A load that brings no titles (failed, or an empty feed) is logged; the titles
    // before it stay on show (none: the strip stays hidden) and the next reload tries again.
    // An empty value drops the feed. Setting the same url again keeps the titles on show until
    // the new ones are in, and leaves a load of it under way alone. Another url abandons a load
    // under way without waiting for it (its download is cancelled, its parse stopped).
    void setUrl(const QString& value);
    bool hasFeed() const;                  // a feed is loaded or on its way (url not empty)
    void setScrolling(bool on);            // the page starts and stops the ticker
    bool scrolling() const;                // the scrolling timer runs
    bool loading() const { return fetch != nullptr; }   // a load or reload is under way
    const Trss* feed() const { return rss.get(); }      // the titles on show; null when none
    int interval() const { return finterval; }
    void setInterval(int ms);
    // Minutes between reloads; 0 or less never reloads. Taken from the settings ("rss reload
    // interval") when the ticker is made and at each setUrl; setReloadInterval holds until then.
    double reloadInterval() const { return fload / 60.0; }
    void setReloadInterval(double minutes);
    void tick();                           // one scrolling step

    TColor backcolour = 4194304;
    TColor textcolour = 0xFFFFFF;
    TColor linecolour = 8421504;

protected:
    bool event(QEvent* event) override;        // the rescale message: its font again
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int layTitles(Trss& feed) const;       // each title's place and width in the font; the sum
    void startLoad();
    void loaded(std::unique_ptr<Trss> fresh);
    void dropFeed();
    void drawStrip();
    void readReloadSetting();
    QString feedSource() const;
    void fail(const char* step);

    QString furl;
    int finterval = 50;
    int fload = 60;                        // seconds
    int x = 0;                             // scroll position; kept in [-totalwid, 0] (see tick)
    int totalwid = 0;
    qint64 tag = 0;                        // milliseconds scrolled since the last load
    bool frun = true;                      // the page lets the ticker scroll
    QImage bm;
    QFont ffont;
    QTimer* timer = nullptr;               // one for the ticker's life: a reload never replaces it
    std::unique_ptr<Trss> rss;
    std::unique_ptr<TrssFetch> fetch;
};
