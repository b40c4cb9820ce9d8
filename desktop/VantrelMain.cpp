#include "VantrelMain.h"
#include "VantrelLink.h"

#include "bitmap.h"
#include "bmpcodec.h"
#include "desktoplog.h"
#include "helptopic.h"
#include "i_Font.h"
#include "i_base.h"
#include "i_message.h"
#include "i_screensave.h"
#include "i_sqlite.h"
#include "i_trans.h"
#include "localmsg.h"
#include "quorvelconfig.h"
#include "s_base.h"
#include "s_credit.h"
#include "s_locations.h"
#include "s_setup.h"
#include "secondclock.h"
#include "x11foreign.h"
#include "x11saver.h"
#include "x11wallpaper.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QFile>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sys/uio.h>
#include <unistd.h>

TVantrelForm* VantrelForm = nullptr;

namespace {

const QString defaultProductName = QStringLiteral("Tolvern Brivane 7");

// Font magnification of the program's own windows; the wallpaper is drawn at 1.
constexpr double vantrelMagnification = 1.3;

// Set in the environment of a copy started by a restart (to the process id of the copy it
// replaces): that copy waits a few seconds for the stop socket, which the old one lets go last.
const char* const restartMark = "TOLVERN_VANTREL_REPLACES";
constexpr int replacedWaitMs = 10000;

QRgb pixelOrBlack(const QImage& bm, int x, int y)
{
    if (bm.isNull())
        return qRgb(0, 0, 0);
    return bm.pixel(std::clamp(x, 0, bm.width() - 1), std::clamp(y, 0, bm.height() - 1));
}

// The icon: a small globe, day on the left, night on the right.
QIcon makeIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0), 1.5));
    p.setBrush(QColor(0, 0, 128));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 80));
    p.drawChord(QRectF(2.75, 2.75, 26.5, 26.5), 90 * 16, 180 * 16);
    p.end();
    return QIcon(pm);
}

// The seconds of the minute the timer wakes for: those with work (secondStep) and those whose
// clock update that work reads. The clock computes the sun and moon at seconds ending in 3 and
// 8 and keeps their positions at 33, and reads the zone offsets from 43 on; the last such
// computations before the stages at 45, 50 and 55 and before the wallpaper at 0 are at 43,
// 53 and 58. Every other second changes nothing that is ever drawn.
constexpr int wakeSeconds[] = {0, 10, 33, 43, 45, 50, 53, 55, 58, 59};

bool isWakeSecond(int second)
{
    return std::find(std::begin(wakeSeconds), std::end(wakeSeconds), second) != std::end(wakeSeconds);
}

// Writes every byte of the buffers, going on after short writes and interruptions.
bool writeAll(int fd, iovec* iov, int count)
{
    while (count > 0) {
        const ssize_t n = ::writev(fd, iov, std::min(count, IOV_MAX));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        size_t left = size_t(n);
        while (count > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<char*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
    return true;
}

void put32(unsigned char* at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

bool writeWallpaperFile(const QImage& frame, const QString& path)
{
    if (frame.isNull() || path.isEmpty())
        return false;
    // A 32-bit bottom-up bitmap holds the frame's rows as they are: header, then the rows
    // straight from the frame, last first. Anything else goes through the bitmap writer.
    QByteArray other;
    unsigned char header[54] = {};
    const qint64 rowBytes = qint64(frame.width()) * 4;
    const qint64 total = qint64(sizeof header) + rowBytes * frame.height();
    const bool direct = frame.format() == QImage::Format_RGB32 && total <= qint64(UINT32_MAX);
    if (direct) {
        header[0] = 'B';
        header[1] = 'M';
        put32(header + 2, quint32(total));
        put32(header + 10, sizeof header);
        put32(header + 14, 40);
        put32(header + 18, quint32(frame.width()));
        put32(header + 22, quint32(frame.height()));
        header[26] = 1;    // planes
        header[28] = 32;   // bits per pixel, no compression
        put32(header + 34, quint32(rowBytes * frame.height()));
    } else {
        other = writeBmp(frame);
        if (other.isEmpty())
            return false;
    }

    // Into the spare file beside it, which then takes the name: never seen half written. The
    // file it replaces becomes the next spare, so each minute overwrites pages the system
    // already holds rather than making new ones. Not forced to disk: it is a temporary file.
    const QByteArray target = QFile::encodeName(path);
    const QByteArray spare = target + ".next", parked = target + ".prev";
    const int fd = ::open(spare.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCInfo(lcDesktop) << "wallpaper file: cannot open" << spare << std::strerror(errno);
        return false;
    }
    std::vector<iovec> iov;
    if (direct) {
        iov.reserve(size_t(frame.height()) + 1);
        iov.push_back(iovec{header, sizeof header});
        for (int y = frame.height() - 1; y >= 0; --y)
            iov.push_back(iovec{const_cast<uchar*>(frame.constScanLine(y)), size_t(rowBytes)});
    } else {
        iov.push_back(iovec{other.data(), size_t(other.size())});
    }
    const qint64 size = direct ? total : other.size();
    bool ok = writeAll(fd, iov.data(), int(iov.size())) && ::ftruncate(fd, off_t(size)) == 0;
    const int writeError = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        qCInfo(lcDesktop) << "wallpaper file: cannot write" << spare << std::strerror(writeError);
        ::unlink(spare.constData());
        return false;
    }
    // Without the hard link (a missing file, a file system without them) the next spare is
    // simply a new file.
    const bool kept = ::link(target.constData(), parked.constData()) == 0;
    if (::rename(spare.constData(), target.constData()) != 0) {
        qCInfo(lcDesktop) << "wallpaper file: cannot replace" << path << std::strerror(errno);
        if (kept)
            ::unlink(parked.constData());
        return false;
    }
    if (kept && ::rename(parked.constData(), spare.constData()) != 0)
        ::unlink(parked.constData());
    return true;
}

void removeWallpaperFile(const QString& path)
{
    if (path.isEmpty())
        return;
    const QByteArray target = QFile::encodeName(path);
    for (const QByteArray& f : {target, target + ".next", target + ".prev"})
        ::unlink(f.constData());
}

// ---- wallpaper layout ----

QString vantrelProductName(const QStringList& arguments)
{
    const QString first = arguments.size() > 1 ? arguments.at(1) : QString();
    // The name goes into file names later (the backup database): an unfit one is not taken.
    if (isClockName(first) || !validProductName(first))
        return defaultProductName;
    return first;
}

QSize wallpaperMapSize(int screenWidth)
{
    const int w = std::max(0, screenWidth);
    return QSize(w, w / 2);
}

int wallpaperMapTop(int screenHeight, int mapHeight)
{
    return (screenHeight - mapHeight) / 2;   // truncated toward zero, as the layout always was
}

int wallpaperHomeShift(double homeLong, int mapWidth)
{
    if (mapWidth <= 0)
        return 0;
    return -roundEven(homeLong / (360.0 / mapWidth));
}

void drawWallpaperMap(QImage& bm0, const QImage& bm, int dy, bool centreOnHome, double homeLong)
{
    if (bm0.isNull() || bm.isNull())
        return;
    QPainter p(&bm0);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (centreOnHome) {
        const int x = wallpaperHomeShift(homeLong, bm.width());
        p.drawImage(x, dy, bm);
        p.drawImage(x - bm.width(), dy, bm);
        p.drawImage(x + bm.width(), dy, bm);
    } else {
        p.drawImage(0, dy, bm);
    }
}

void fillWallpaperBands(QImage& bm0, const QImage& bm, int dy)
{
    if (bm0.isNull() || bm.isNull())
        return;
    QPainter p(&bm0);
    const int w = bm.width();
    if (dy > 0)
        p.fillRect(QRect(0, 0, w, dy), QColor(pixelOrBlack(bm, 100, 0)));
    const int below = dy + bm.height();
    if (below < bm0.height())
        p.fillRect(QRect(0, below, w, bm0.height() - below), QColor(pixelOrBlack(bm, 100, bm.height() - 1)));
}


QImage wallpaperForRoot(const QImage& bm0, const QRect& screenOnRoot, const QSize& rootSize)
{
    if (bm0.isNull() || !rootSize.isValid() || rootSize.isEmpty())
        return bm0;
    if (rootSize == bm0.size() && screenOnRoot.topLeft() == QPoint(0, 0))
        return bm0;
    QImage root(rootSize, QImage::Format_RGB32);
    root.fill(Qt::black);
    QPainter p(&root);
    p.drawImage(screenOnRoot.topLeft(), bm0);
    p.end();
    return root;
}

bool composeSunWallpaper(QImage& bm0, QImage& bm2, const QSize& screen, const QRect& freeArea,
                         const QString& productName)
{
    if (!sunBase || !os || screen.isEmpty())
        return false;
    // The wallpaper is drawn at magnification 1, whatever the program's windows use.
    const double magnification = os->fontMagnification();
    os->setFontMagnification(1);

    // The clock's finished map, fitted to the screen's width. Drawn on a copy: the clock's
    // own map stays as its stages left it.
    const QImage& finished = sunBase->finished();
    if (finished.isNull() || finished.width() <= 0) {
        os->setFontMagnification(magnification);
        return false;
    }
    const QSize fit = wallpaperMapSize(screen.width());
    if (bm0.size() != screen || bm0.format() != QImage::Format_RGB32) {
        bm0 = QImage(screen, QImage::Format_RGB32);
        adviseLargePages(bm0);
    }
    const int dy = wallpaperMapTop(screen.height(), fit.height());
    const bool centre = sunBase->ini
        && sunBase->ini->readIni(QStringLiteral("centre on home"), QStringLiteral("no")) == QLatin1String("yes");

    // Where the finished map is already the fitted one and lies whole on the screen unmoved, it
    // is copied straight into its rows of the wallpaper and drawn on there: no map-sized buffer
    // besides the wallpaper. Otherwise it is fitted into bm2 and that is laid in.
    const bool direct = finished.size() == fit && finished.format() == QImage::Format_RGB32 && !centre && dy >= 0 &&
                        dy + fit.height() <= screen.height();
    QImage map;
    if (direct) {
        bm2 = QImage();
        const size_t bytes = size_t(fit.width()) * 4;
        for (int y = 0; y < fit.height(); ++y)
            std::memcpy(bm0.scanLine(dy + y), finished.constScanLine(y), bytes);
        // the map's rows of the wallpaper, as an image of their own (drawing on it stays inside)
        map = QImage(bm0.scanLine(dy), fit.width(), fit.height(), bm0.bytesPerLine(), QImage::Format_RGB32);
    } else {
        if (finished.size() == fit) {
            toRgb32(finished, bm2);   // into the last minute's pixels
        } else {
            if (bm2.size() != fit || bm2.format() != QImage::Format_RGB32)
                bm2 = QImage(fit, QImage::Format_RGB32);
            bm2.fill(Qt::black);
            QPainter p(&bm2);
            // Smooth scaling is many times faster on 32-bit pixels than on 24-bit ones.
            Tos::BitmapToBox(&p, finished.convertToFormat(QImage::Format_RGB32), QRect(QPoint(0, 0), fit));
        }
    }

    // Mini clocks along the bottom edge, sun and moon marks.
    QImage& onMap = direct ? map : bm2;
    sunBase->doclocks(onMap, onMap.height());
    sunBase->drawSun(onMap, 90);
    sunBase->drawMoon(onMap, 90);

    // The map at its height, centred on home when the user wants that.
    if (!direct)
        drawWallpaperMap(bm0, bm2, dy, centre, sunBase->homeLong());

    // The places, on the wallpaper moved down to the map (their labels wrap with it).
    if (Tlocations* places = sunBase->locations()) {
        QPainter p(&bm0);
        trans->move(&p, 0, dy, 0);
        places->draw(&p, 90);
        trans->clear();
    }

    // The polar colours above and below the map (its edge rows are the wallpaper's own there).
    if (direct)
        map = QImage(bm0.constScanLine(dy), fit.width(), fit.height(), bm0.bytesPerLine(), QImage::Format_RGB32);
    fillWallpaperBands(bm0, direct ? map : bm2, dy);

    // The credit line, inside the area the panels leave free.
    const QString url = sunBase->ini ? sunBase->ini->readIni(QStringLiteral("url"), defaultSiteUrl()) : defaultSiteUrl();
    drawCreditLine(bm0, freeArea, creditLine(productName, url));

    os->setFontMagnification(magnification);
    return true;
}

// ---- the form ----

TVantrelForm::TVantrelForm(const QStringList& arguments, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VantrelForm"));
    setWindowTitle(QStringLiteral("VantrelForm"));
    resize(303, 128);
    FormCreate(arguments);
}

TVantrelForm::~TVantrelForm()
{
    FormDestroy();
}

bool TVantrelForm::listening() const
{
    return stopServer && stopServer->isListening();
}

void TVantrelForm::FormCreate(const QStringList& arguments)
{
    // Signals first: once the stop socket answers, whoever found it may as well send a signal.
    // A second copy finds the socket's name taken and does nothing at all (two copies would
    // fight over the background, and only one could be stopped).
    stopSignals = std::make_unique<TerminationWatcher>();
    stopSignals->onSignal = [this](int) { closeDown(); };
    stopServer = std::make_unique<LocalMsgServer>();
    LocalMsgServer::Result listening = stopServer->listen(vantrelClassName);
    // A copy started by a restart waits (a few seconds at most) for the copy it replaces to put
    // its background back and let go of the socket; nothing this copy starts is told the same.
    const QByteArray replaces = qgetenv(restartMark);
    qunsetenv(restartMark);
    if (!replaces.isEmpty() && listening == LocalMsgServer::Result::alreadyRunning) {
        qCInfo(lcDesktop).noquote() << "waiting for the copy it replaces to end, process" << replaces;
        const QDeadlineTimer wait(replacedWaitMs);
        while (listening == LocalMsgServer::Result::alreadyRunning && !wait.hasExpired()) {
            QThread::msleep(50);
            listening = stopServer->listen(vantrelClassName);
        }
    }
    if (listening == LocalMsgServer::Result::alreadyRunning) {
        std::fprintf(stderr, "%s is already running.\n",
                     qPrintable(QGuiApplication::applicationDisplayName()));
        stopServer.reset();
        stopSignals.reset();
        closed = true;
        return;
    }
    if (stopServer->isListening())
        stopServer->onMessage = [this](quint32 message) { UserMessage(message); };
    else
        qCWarning(lcDesktop) << "no stop socket: this copy can only be ended by a signal or its menu";

    // Without its map data the program would run for ever and draw nothing: say what is
    // missing and end.
    if (!os)
        os = new Tos();
    QString base = baseFolder.isEmpty() ? os->basedir() : baseFolder;
    Tos::appendBackslash(base);
    const QString problem = dataFolderProblem(base + QStringLiteral("data/"), 0);
    if (!problem.isEmpty()) {
        reportStartProblem(QGuiApplication::applicationDisplayName() + QStringLiteral(": ") + problem, true);
        fexitCode = 1;
        closeDown();
        return;
    }

    // Image buffers (a megabyte and more) get mappings of their own that go back to the system
    // the moment they are freed, rather than staying in the heap between minutes.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);

    Timer1 = std::make_unique<TsecondClock>(this);
    Timer1->hasWork = isWakeSecond;
    Timer1->onTimer = [this] { Timer1Timer(); };
    Timer1->onSecond = [this](const QDateTime& utc) {
        setGmt(utc);
        secondStep(utc.time().second());
    };
    // The clock jumped (a suspended machine, a set clock): the whole minute is done again.
    Timer1->onJump = [this](const QDateTime&) { refresh(); };

    PopupMenu1 = new QMenu(this);
    Setup1 = PopupMenu1->addAction(QStringLiteral("Set up"));
    AddtoStartup1 = PopupMenu1->addAction(QStringLiteral("Add to Start-up"));
    Refresh1 = PopupMenu1->addAction(QStringLiteral("Refresh"));
    Close1 = PopupMenu1->addAction(QStringLiteral("Close"));
    connect(PopupMenu1, &QMenu::triggered, this, [this](QAction* a) { doClick(a); });

    // The service object (made above); the toolkit's help buttons open their topic's page.
    os->setFontMagnification(vantrelMagnification);
    installHelpTopicHandler();

    // The background: the previous one is remembered by the first set.
    wallpaper = std::make_unique<X11Wallpaper>();

    // The wallpaper file, in the private temporary folder.
    fname = os->tempfilename(QStringLiteral("bmp"));

    // The wallpaper bitmaps.
    bm0 = new QImage();   // made at the screen's size by each minute's wallpaper

    // Product name.
    productName = vantrelProductName(arguments);

    // A program in the background opens no message windows: what it has to say goes to
    // stderr and, where there is one, to the notification area.
    setMessageHook([this](TmessageKind, const QString& text) {
        notify(text);
        return false;
    });

    // The clock state, on the 1920-pixel map database.
    if (!sunBase)
        new TsunBase();

    // Hidden items; grid lines and the sun and moon always.
    Refresh1->setVisible(false);
    AddtoStartup1->setVisible(false);
    sunBase->showLatLong = true;
    sunBase->showSunAndMoon = true;

    // The first wallpaper, and the timer. The minute's work sets the time and reads the places
    // itself (second 59) before it draws: neither is done here beforehand.
    refresh();
    if (closed)
        return;

    // Only the timer asks whether a screen saver runs: made once the background is up.
    saver = std::make_unique<X11Saver>();

    // Notification icon, once the first background is up (it takes a while to make). Where
    // there is no notification area none shows; one that comes later (a panel started after
    // us) gets it then.
    {
        TrayIconData = new QSystemTrayIcon(this);
        QIcon icon = QGuiApplication::windowIcon();
        if (icon.isNull())
            icon = makeIcon();
        TrayIconData->setIcon(icon);
        const QString title = QGuiApplication::applicationDisplayName();
        TrayIconData->setToolTip(title);
        TrayIconData->setContextMenu(PopupMenu1);
        connect(TrayIconData, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason r) { TrayMessage(int(r)); });
        TrayIconData->show();
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            std::fprintf(stderr, "%s: there is no notification area, so no icon shows; the wallpaper goes on.\n",
                         qPrintable(title));
    }

    // A damaged per-user database was moved aside and a fresh one made: said once.
    if (!sunBase->userDataNotice.isEmpty())
        notify(sunBase->userDataNotice);

    // A settings file another program held at the start, now free: this run holds defaults, so
    // the program starts again with what the file holds. The new copy is started first, and
    // waits for this one's close-down: one that cannot be started leaves this one running.
    sunBase->onHeldFileFree = [this](const QString& notice) {
        notify(notice);
        const QStringList mark{QString::fromLatin1(restartMark) + QLatin1Char('=')
                               + QString::number(QCoreApplication::applicationPid())};
        QString why;
        if (!os || !os->ReStart(QString(), QCoreApplication::arguments().mid(1), mark, &why)) {
            notify(restartFailedNotice(why));
            return false;
        }
        closeDown();
        return true;
    };
}

void TVantrelForm::notify(const QString& text)
{
    const QString title = QGuiApplication::applicationDisplayName();
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    if (TrayIconData && !closed && QSystemTrayIcon::supportsMessages())
        TrayIconData->showMessage(title, text, QSystemTrayIcon::Warning);
}

void TVantrelForm::FormDestroy()
{
    if (sunBase)
        sunBase->onHeldFileFree = nullptr;
    setMessageHook({});
    closeDown();
    stopSignals.reset();
    saver.reset();
    wallpaper.reset();
}

void TVantrelForm::closeDown()
{
    if (closed)
        return;
    closed = true;
    if (Timer1)
        Timer1->stop();
    freeAndNil(bm0);
    freeAndNil(bm2);
    bm = nullptr;
    removeWallpaperFile(fname);
    if (TrayIconData)
        TrayIconData->hide();
    if (wallpaper && wallpaper->isSet())
        wallpaper->restore();
    // Last: whoever waits for the stop sees the name free only when all the above is done.
    if (stopServer)
        stopServer->close();
    // Every loop ends, a message window's too, and none opens again.
    quitEventLoops(fexitCode);
}

void TVantrelForm::doClick(QAction* sender)
{
    if (sender == Close1)
        closeDown();
    else if (sender == Refresh1)
        refresh();
    else if (sender == Setup1)
        openSetUp();
}

void TVantrelForm::openSetUp()
{
    if (closed || fsetUpOpen)
        return;
    fsetUpOpen = true;
    configHosted = true;
    setupInDesktopProgram = true;
    const bool clouds = sunBase && sunBase->wantclouds;
    auto* form = new TConfigForm(this);
    form->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    form->onClosed = [&loop] { loop.quit(); };
    form->show();
    form->raise();
    form->activateWindow();
    // The timer goes on ticking in this loop: the wallpaper keeps its minute.
    loop.exec();
    form->onClosed = nullptr;
    delete form;
    fsetUpOpen = false;
    if (closed)
        return;
    if (sunBase && sunBase->wantclouds != clouds) {
        // The day image is made again from the month image, with or without the clouds.
        delete sunBase->daymem;
        sunBase->daymem = nullptr;
    }
    refresh();
}

void TVantrelForm::TrayMessage(int reason)
{
    // Right clicks open the menu by themselves (it is the icon's context menu).
    if (reason == QSystemTrayIcon::Trigger && PopupMenu1)
        PopupMenu1->popup(QCursor::pos());
}

void TVantrelForm::UserMessage(quint32 message)
{
    if (message == WM_USER)
        closeDown();
}

void TVantrelForm::refresh()
{
    if (closed || !Timer1)
        return;
    Timer1->stop();
    const QDateTime t = QDateTime::currentDateTimeUtc();
    const int s = t.time().second();
    const QDateTime t0(t.date(), QTime(t.time().hour(), t.time().minute(), 0, 0), Qt::UTC);
    // Sun, moon and masks for this moment, not for when the timer last ran (which may be hours
    // ago, after a screen saver).
    if (sunBase)
        sunBase->initialized = false;
    setGmt(t0);
    for (int i = 1; i <= 59 && !closed; ++i)
        secondStep(i);
    if (!closed)
        secondStep(0);
    if (s > 0 && !closed) {
        setGmt(t0.addSecs(s));
        for (int i = 1; i <= s && !closed; ++i)
            secondStep(i);
    }
    if (closed)
        return;
    sleeping = false;
    Timer1->setDone(t.toSecsSinceEpoch());
    Timer1->arm();
}

void TVantrelForm::Timer1Timer()
{
    if (closed)
        return;
    // Asked at the seconds that have work (a saver that came and went between them changed
    // nothing), and each second while one runs, so the refresh follows its end at once.
    if (saver && saver->screenSaverRunning()) {
        sleeping = true;
        Timer1->arm(true);
        return;
    }
    if (sleeping) {
        refresh();
        return;
    }
    // Seconds the timer came too late for still get their work: a missed second 0 would leave
    // the background a minute behind. The other seconds change nothing that is drawn.
    Timer1->advance(QDateTime::currentDateTimeUtc());
}

void TVantrelForm::setGmt(const QDateTime& utc)
{
    if (sunBase)
        sunBase->setGmt(systemTimeOf(utc));
}

void TVantrelForm::secondStep(int second)
{
    if (closed || !sunBase)
        return;
    switch (second) {
    case 0:
        composeWallpaper();
        break;
    case 10:
        sunBase->getcloudfile(nullptr);
        break;
    case 45:
        sunBase->prepareMap1();
        break;
    case 50:
        sunBase->prepareMap2();
        break;
    case 55:
        sunBase->prepareMap3();
        break;
    case 59:
        loadPlaces();   // changes made in the clock program show from the next minute on
        break;
    default:
        break;
    }
}

void TVantrelForm::loadPlaces()
{
    if (sunBase && sunBase->locations() && sunBase->userDB)
        sunBase->locations()->load(sunBase->userDB);
}

void TVantrelForm::screenAreas(QSize& size, QRect& freeArea, QRect& onRoot) const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        size = wallpaper && wallpaper->isOpen() ? wallpaper->rootSize() : QSize(1920, 1080);
        freeArea = QRect(QPoint(0, 0), size);
        onRoot = freeArea;
        return;
    }
    // Geometry comes in device-independent pixels; the wallpaper is made in real ones.
    const double r = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
    const auto px = [r](const QRect& q) {
        return QRect(roundEven(q.x() * r), roundEven(q.y() * r), roundEven(q.width() * r),
                     roundEven(q.height() * r));
    };
    const QRect g = px(screen->geometry());
    const QRect virt = px(screen->virtualGeometry());
    size = g.size();
    freeArea = px(screen->availableGeometry()).translated(-g.topLeft()) & QRect(QPoint(0, 0), size);
    onRoot = g.translated(-virt.topLeft());
}

void TVantrelForm::composeWallpaper()
{
    if (closed || !bm0)
        return;
    QSize size;
    QRect freeArea, onRoot;
    screenAreas(size, freeArea, onRoot);
    if (!bm2)
        bm2 = new QImage();
    if (!composeSunWallpaper(*bm0, *bm2, size, freeArea, productName))
        return;   // no map to show: the background stays as it is
    bm = bm2;
    sunBase->releaseFinished();

    // The background, then the file for other tools.
    if (wallpaper && !wallpaper->set(wallpaperForRoot(*bm0, onRoot, wallpaper->isOpen() ? wallpaper->rootSize() : QSize())))
        qCInfo(lcDesktop) << "the desktop background could not be set; the previous one stays";
    writeWallpaperFile(*bm0, fname);
    // The X server and the file hold the wallpaper now, and the next one is drawn afresh over
    // every pixel: its screen-sized buffer is not kept through the minute.
    *bm0 = QImage();
}
