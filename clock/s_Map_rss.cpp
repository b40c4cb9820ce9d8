// The news ticker: loading a feed through a worker, laying its titles out once per load,
// scrolling them as an endless ribbon, and opening a clicked title's story.
#include "s_Map_rss.h"
#include "clocklog.h"
#include "i_Edit_base.h"
#include "i_Font.h"
#include "i_WebLink.h"
#include "i_base.h"
#include "i_message.h"
#include "i_rss.h"
#include "i_sqlite.h"
#include "s_base.h"
#include <QDesktopServices>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

const char* const className = "TrssStrip";

// A name the resource folder may hold: one file name, no way out of the folder.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

int readColour(const char* key, int def)
{
    return sunBase && sunBase->ini ? sunBase->ini->readIniI(QString::fromLatin1(key), def) : def;
}

// Only web pages open: a feed from outside may name local files, scripts or any handler.
void openStory(const QString& link)
{
    const QUrl u(link.trimmed());
    if (!u.isValid() || !widgets::TBrowserControl::isWebAddress(u)) {
        qCInfo(lcClock).noquote() << QStringLiteral("ticker: \"%1\" is no web address; not opened").arg(link);
        return;
    }
    QDesktopServices::openUrl(u);
}

} // namespace

TrssStrip::TrssStrip(QWidget* aowner) : QWidget(aowner)
{
    hide();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    backcolour = readColour("rss back colour", 4194304);
    textcolour = readColour("rss text colour", Tos::FadeColour(clWhite, clBlue, 30));
    linecolour = readColour("rss line colour", 8421504);
    if (os)
        ffont = makeFont(os->fontname(), os->fontsize());
    timer = new QTimer(this);
    timer->setInterval(finterval);
    connect(timer, &QTimer::timeout, this, [this] { tick(); });
    readReloadSetting();
}

TrssStrip::~TrssStrip()
{
    // An abandoned load is cancelled and never delivers.
    fetch.reset();
}

bool TrssStrip::event(QEvent* e)
{
    // The interface magnification changed: the font it is made with, at the new one.
    if (e->type() == QEvent::Type(Tos::rescaleEvent)) {
        if (os)
            ffont = makeFont(os->fontname(), os->fontsize());
        // the titles on show stand where the new font puts them
        if (rss) {
            totalwid = layTitles(*rss);
            if (totalwid > 0)
                x %= totalwid;
            drawStrip();
        }
        update();
        return true;
    }
    return QWidget::event(e);
}

bool TrssStrip::hasFeed() const { return !furl.isEmpty(); }

bool TrssStrip::scrolling() const { return timer->isActive(); }

void TrssStrip::setUrl(const QString& value)
{
    readReloadSetting();
    // The page sets the feed each time it is shown: a load of the same feed already under
    // way is the one wanted.
    if (fetch && value == furl)
        return;
    const bool sameFeed = rss && value == furl;
    fetch.reset();
    furl = value;
    if (!sameFeed || furl.isEmpty())
        dropFeed();
    if (!furl.isEmpty())
        startLoad();
}

void TrssStrip::setScrolling(bool on)
{
    frun = on;
    // Without titles yet the timer only counts toward the next reload.
    if (on && (rss || !furl.isEmpty()))
        timer->start();
    else
        timer->stop();
}

void TrssStrip::setInterval(int ms)
{
    // A zero interval would fire without pause.
    finterval = std::max(1, ms);
    timer->setInterval(finterval);
}

void TrssStrip::setReloadInterval(double minutes)
{
    const double seconds = minutes * 60;
    // NaN and anything not above zero switch reloading off; a year is long enough for the rest.
    fload = seconds > 0 ? roundEven(std::min(seconds, 366.0 * 86400)) : 0;
}

void TrssStrip::readReloadSetting()
{
    if (sunBase && sunBase->ini)
        setReloadInterval(sunBase->ini->readIniD(QStringLiteral("rss reload interval"), 1));
}

// The feed's source: a name the resource folder knows as name.txt (naming the feed) or
// name.xml; anything else (an address above all) goes to the reader as it is.
QString TrssStrip::feedSource() const
{
    if (furl.startsWith(QLatin1String("http"), Qt::CaseInsensitive) || !os || !isPlainName(furl))
        return furl;
    const QString base = os->resourcedir + furl;
    if (QFileInfo(base + QStringLiteral(".txt")).isFile())
        return base + QStringLiteral(".txt");
    if (QFileInfo(base + QStringLiteral(".xml")).isFile())
        return base + QStringLiteral(".xml");
    return furl;
}

void TrssStrip::startLoad()
{
    tag = 0;
    try {
        auto f = std::make_unique<TrssFetch>(feedSource(), [this](std::unique_ptr<Trss> fresh) { loaded(std::move(fresh)); });
        if (!f->started()) {
            fail("a");
            return;
        }
        fetch = std::move(f);
    } catch (const std::exception&) {
        // No memory for the load or its thread: said once; the feed is dropped until set again.
        fail("a");
    }
}

int TrssStrip::layTitles(Trss& feed) const
{
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter p(&scratch);
    p.setFont(ffont);
    const int gap = os ? os->gp(12) : 12;
    int total = 0;
    for (int i = 0; i < feed.title.count(); ++i) {
        TrssStory* s = feed.getItem(i);
        s->x = total;
        s->wid = canvasTextWidth(&p, feed.title.strings.at(i)) + gap;
        total += s->wid;
    }
    return total;
}

void TrssStrip::loaded(std::unique_ptr<Trss> fresh)
{
    // Called from the fetch's own delivery: it goes once that has returned.
    if (fetch)
        fetch.release()->deleteLater();
    const char* step = "b";
    try {
        if (!fresh || fresh->title.isEmpty()) {
            // A failed download or parse, or a feed without titles: said in the log. The last
            // good titles stay on show (none: the strip stays hidden), and the next reload
            // tries again.
            qCInfo(lcClock).noquote() << QStringLiteral("ticker: no titles from the feed \"%1\" (the download or the "
                                                        "parse failed, or the feed is empty); %2")
                                             .arg(furl, rss ? QStringLiteral("the last titles stay, a reload tries again")
                                                            : QStringLiteral("a reload tries again"));
            tag = 0;
            if (frun)
                timer->start();
            return;
        }
        step = "c";
        const int total = layTitles(*fresh);
        rss = std::move(fresh);
        totalwid = total;
        if (totalwid > 0)
            x %= totalwid;
        step = "d";
        tag = 0;
        timer->setInterval(finterval);
        step = "e";
        if (frun)
            timer->start();
        drawStrip();
        show();
        update();
    } catch (const std::exception&) {
        // Only a want of memory throws here (the titles' layout, the strip picture): the user
        // hears of it with the step, and the ticker goes until the feed is set again.
        fail(step);
    }
}

void TrssStrip::fail(const char* step)
{
    classErrorMessage(className, QString::fromLatin1(step));
    furl.clear();
    dropFeed();
}

void TrssStrip::dropFeed()
{
    timer->stop();
    rss.reset();
    totalwid = 0;
    tag = 0;
    hide();
}

void TrssStrip::drawStrip()
{
    const int w = width(), h = height();
    if (w <= 0 || h <= 0) {
        bm = QImage();
        return;
    }
    if (bm.size() != size())
        bm = QImage(w, h, QImage::Format_RGB32);
    bm.fill(widgets::qcolour(backcolour));
    QPainter p(&bm);
    const QColor line = widgets::qcolour(linecolour), text = widgets::qcolour(textcolour);
    p.setPen(line);
    p.drawLine(0, 0, w, 0);
    if (!rss || totalwid <= 0)
        return;
    p.setFont(ffont);
    const int left = os ? os->gp(6) : 6, top = os ? os->gp(3) : 3;
    int offset = 0;
    for (int i = 0; i < rss->title.count(); ++i) {
        TrssStory* s = rss->getItem(i);
        const int wid = s->wid;
        // Each title wraps on its own: together they make an endless ribbon.
        int b = x + offset;
        while (b < -wid)
            b += totalwid;
        if (b > -wid && b < w) {
            p.setPen(text);
            if (fontMan)
                fontMan->TopTextOut(&p, b + left, top, rss->title.strings.at(i));
            p.setPen(line);
            p.drawLine(b, 0, b, h);
        }
        s->x = b;
        offset += wid;
    }
}

void TrssStrip::tick()
{
    try {
        if (rss)
            drawStrip();
        update();
        // Kept in [-totalwid, 0): each title then wraps where an ever-falling x would have it.
        --x;
        if (totalwid > 0 && x < -totalwid)
            x += totalwid;
    } catch (const std::exception& e) {
        // A failed drawing keeps the last picture; the next tick tries again.
        qCInfo(lcClock) << "ticker: drawing failed:" << e.what();
    }
    // The count pauses while a load runs; the old titles scroll on meanwhile.
    if (fload <= 0 || fetch || furl.isEmpty())
        return;
    tag += finterval;
    if (tag > qint64(fload) * 1000)
        startLoad();
}

void TrssStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (bm.isNull())
        p.fillRect(rect(), widgets::qcolour(backcolour));
    else
        p.drawImage(0, 0, bm);
}

void TrssStrip::resizeEvent(QResizeEvent*)
{
    if (rss)
        drawStrip();
}

void TrssStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rss || !rect().contains(event->position().toPoint()))
        return;
    // The positions are those of the last drawing.
    const int mx = event->position().toPoint().x();
    for (int i = 0; i < rss->title.count(); ++i) {
        const TrssStory* s = rss->getItem(i);
        if (s->x <= mx && mx < s->x + s->wid) {
            openStory(s->link);
            return;
        }
    }
}
