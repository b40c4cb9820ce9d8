#include "quorvelmain.h"
#include "s_clock.h"
#include "s_pagemouse.h"
#include "s_sky.h"
#include "s_skyview.h"

#include "i_Edit_base.h"
#include "i_Edit_lists.h"
#include "i_Edit_slider.h"
#include "i_Geom.h"
#include "i_Sun.h"
#include "i_Tabs.h"
#include "i_TimeZones.h"
#include "i_base.h"
#include "i_date.h"
#include "i_message.h"
#include "i_screensave.h"
#include "i_sqlite.h"
#include "instancelock.h"
#include "s_Map.h"
#include "s_Map_clock.h"
#include "s_Map_panel.h"
#include "s_MouseHint.h"
#include "s_base.h"
#include "s_globe.h"
#include "s_locations.h"
#include "s_setup.h"
#include "s_setup_loc.h"
#include "s_setup_options.h"
#include "secondclock.h"
#include "x11foreign.h"
#include "x11saver.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>

TsunForm* sunForm = nullptr;

namespace {

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Whether `object` is a window or widget of `form` or of the mouse hint.
bool belongsTo(const QObject* object, const QWidget* form)
{
    const auto inWidget = [object](const QWidget* top) {
        if (!top)
            return false;
        if (object == top->windowHandle())
            return true;
        for (auto* w = qobject_cast<const QWidget*>(object); w; w = w->parentWidget())
            if (w == top)
                return true;
        return false;
    };
    return inWidget(form) || inWidget(MouseHint);
}

// The rescale event to every control under w once: a tab strip or tab page hands it on to its
// own children, and a combo box or slider measures its own parts.
void rescaleControls(QWidget* w, bool handedOn = false)
{
    if (!handedOn) {
        QEvent rescale{QEvent::Type(widgets::rescaleEventType)};
        QCoreApplication::sendEvent(w, &rescale);
    }
    if (qobject_cast<widgets::TcomboBox*>(w) || qobject_cast<widgets::Tslider*>(w))
        return;
    const bool handsOn = qobject_cast<widgets::Ttabs*>(w) || qobject_cast<widgets::TtabPage*>(w);
    for (QObject* o : w->children())
        if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow())
            rescaleControls(c, handsOn);
}

} // namespace

// ---- placing the window ----

TwindowPlace mainWindowPlace(const QList<QRect>& geometries, const QList<QRect>& available, int monitorUsed,
                             bool borderless)
{
    TwindowPlace place;
    if (geometries.isEmpty())
        return place;
    const int i = monitorUsed >= 0 && monitorUsed < geometries.size() ? monitorUsed : 0;
    const QRect g = geometries.at(i);
    const QRect a = i < available.size() && available.at(i).isValid() ? available.at(i) : g;
    if (borderless) {
        place.bounds = g;
        place.fullScreen = true;
    } else if (geometries.size() == 1) {
        place.bounds = a;
        place.maximised = true;
        const QSize smaller(a.width() * 3 / 4, a.height() * 3 / 4);
        place.restore = QRect(a.topLeft() + QPoint((a.width() - smaller.width()) / 2, (a.height() - smaller.height()) / 2),
                              smaller);
    } else {
        // The monitor less what its panels take; the window starts where the panels leave room.
        const int takenW = std::max(0, g.width() - a.width());
        const int takenH = std::max(0, g.height() - a.height());
        place.bounds = QRect(a.topLeft(), QSize(g.width() - takenW, g.height() - takenH));
    }
    return place;
}

double mainMagnification(int screenHeight)
{
    return std::max(1.1, screenHeight * 1.5 / 1080);
}

double mainMagnification(const QWidget* window)
{
    const QScreen* on = TsunMap::screenOf(window);
    return mainMagnification(on ? on->geometry().height() : 1080);
}

bool rotationDue(const QDateTime& utc, int interval)
{
    const QTime t = utc.toUTC().time();
    if (t.second() != 30)
        return false;
    const int m = t.hour() * 60 + t.minute();
    return m % std::max(1, interval) == 0;
}

TsaverHost takeSaverHostArguments(QStringList& arguments, const QString& envWindow)
{
    TsaverHost host;
    QStringList rest;
    bool root = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (i > 0 && (a == QLatin1String("-root") || a == QLatin1String("--root"))) {
            host.asked = root = true;
        } else if (i > 0 && (a == QLatin1String("-window-id") || a == QLatin1String("--window-id"))) {
            host.asked = true;
            if (i + 1 < arguments.size())
                X11ForeignWindow::parseWindowId(arguments.at(++i), &host.window);
        } else {
            rest << a;
        }
    }
    if (!host.asked)
        return host;
    if (host.window == 0 && root)
        X11ForeignWindow::parseWindowId(envWindow, &host.window);
    QStringList out{rest.value(0)};
    const QString first = rest.value(1);
    if (first.size() >= 3 && !first.contains(QLatin1Char(':')) && !first.startsWith(QLatin1Char('/')) &&
        !first.startsWith(QLatin1Char('-')))
        out << first;
    out << QStringLiteral("/s");
    arguments = out;
    return host;
}

unsigned long hostWindowForSaver(const TsaverHost& host, const QString& envWindow)
{
    if (host.window != 0)
        return host.window;
    unsigned long id = 0;
    if (!host.asked && X11ForeignWindow::parseWindowId(envWindow, &id))
        return id;
    return 0;
}

// ---- the form ----

TsunForm::TsunForm(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sunForm"));
    setWindowTitle(QStringLiteral("Tolvern Brivane"));
    if (!sunForm)
        sunForm = this;
    FormCreate();
}

TsunForm::~TsunForm()
{
    if (qApp)
        qApp->removeEventFilter(this);
    if (Timer1)
        Timer1->stop();
    // The daemon's window is the parent of ours: ours leaves it before it is let go.
    if (fforeign) {
        hide();
        if (QWindow* own = windowHandle())
            own->setParent(nullptr);
        delete fforeign;
        fforeign = nullptr;
    }
    fhost.reset();
    // The tab strip lets its pages go rather than freeing them: the pages are the window's.
    delete tabs;
    tabs = nullptr;
    delete setUp;
    setUp = nullptr;
    delete cp;
    cp = nullptr;
    delete skyView;
    skyView = nullptr;
    delete map;
    map = nullptr;
    if (sunForm == this)
        sunForm = nullptr;
    if (sunBase)
        sunBase->onHeldFileFree = nullptr;
}

bool TsunForm::saverOrWall()
{
    return saverOrWallDisplay();
}

bool TsunForm::setupVisible() const
{
    return setUp && setUp->isVisibleTo(this);
}

void TsunForm::FormCreate()
{
    // The services.
    if (!os)
        os = new Tos();
    if (!baseFolder.isEmpty())
        os->setBasedir(baseFolder);
    // The screen the window is on (not yet placed: where it would open); the window follows it
    // to another screen, the map page's band too.
    const QScreen* on = TsunMap::screenOf(this);
    os->setFontMagnification(mainMagnification(this));
    if (!lineMan)
        lineMan = new TlineMan();
    if (!timeZones)
        timeZones = new TTimeZones();

    // The clock state.
    if (!sunBase)
        new TsunBase();
    sunBase->isWide = TsunMap::wideWindow(on ? on->geometry().size() : QSize(1920, 1080));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, widgets::qcolour(sunBase->backcolour));
    setPalette(pal);

    // The first time: sun, moon, month images and masks.
    updateTime();

    // A page named on the command line: a wall display of it, from now on.
    if (!saverPage.isEmpty()) {
        if (saverPage == QLatin1String("map"))
            sunBase->saverChoice = 0;
        else if (saverPage == QLatin1String("sky"))
            sunBase->saverChoice = 1;
        else if (saverPage == QLatin1String("clock"))
            sunBase->saverChoice = 2;
        // Refused (a file another program holds), the page is named again at a restart.
        const bool choice = sunBase->ini && sunBase->ini->writeIniI(QStringLiteral("saver option"), sunBase->saverChoice);
        const bool wall = sunBase->ini && sunBase->ini->writeIni(QStringLiteral("wall display"), QStringLiteral("yes"));
        fpageStored = choice && wall;
        sunBase->setIsWall(true);
    }

    // No frame in screen-saver and wall modes; with several monitors no maximise button.
    if (isSaver)
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    else if (saverOrWall())
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    else if (QGuiApplication::screens().size() > 1)
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    // The map page.
    map = new TsunMap(this);
    f = map;
    if (sunBase->ini)
        map->centreOnHome = sunBase->ini->readIni(QStringLiteral("centre on home"), QStringLiteral("no")) ==
                            QLatin1String("yes");

    // The set-up: its pages, the cities and the lists are made when it is first shown. The map
    // database is the fall-back source of its city list. What the pages would have taken into
    // the clock state is taken now: the places and the home, and the saver's choices.
    setUp = new TsetUpTabs(this, TsetUpTabs::Tpages::whenShown);
    setUp->setup->setMap(map);
    setUp->setup->setDb(sunBase->db);
    setUp->setup->onChangeSaver = [this](QObject* sender) { showDisplay(sender); };
    setUp->hide();
    TsetUpLoc::loadPlaces(map->locations, TsetUpLoc::placesDbFor(sunBase->db));
    TsetUpSaver::readSettings();
    map->raise();

    // The timer starts with the first resize.
    Timer1 = std::make_unique<TsecondClock>(this);
    Timer1->onTimer = [this] { Timer1Timer(); };
    Timer1->onSecond = [this](const QDateTime& utc) { secondStep(utc); };
    Timer1->onJump = [this](const QDateTime& now) {
        // Suspended or the clock set: everything for the present moment.
        if (sunBase) {
            sunBase->initialized = false;
            sunBase->preparedStep = 0;
        }
        if (map)
            map->initialized = false;
        secondStep(QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC));
        if (map && map->isVisibleTo(this))
            map->RedrawAll();
    };

    // Key preview: the keys of every control of this window come here first.
    qApp->installEventFilter(this);

    if (saverOrWall())
        showDisplay(nullptr);

    // A settings file another program held at the start, now free: this run holds defaults, so
    // the program starts again with what the file holds. Not before the window is made: it
    // would start again in the middle of that.
    sunBase->onHeldFileFree = [this](const QString& notice) {
        if (!backgroundReports())
            errorMessage(notice);
        return restartProgram();
    };
}

void TsunForm::showForm()
{
    QList<QRect> geometries, available;
    for (const QScreen* s : QGuiApplication::screens()) {
        geometries << s->geometry();
        available << s->availableGeometry();
    }
    const int monitor = sunBase && sunBase->multiMonitor ? sunBase->MonitorUsed : 0;
    const TwindowPlace place = mainWindowPlace(geometries, available, monitor, saverOrWall());
    // The bounds first: without a window manager the state alone would not size the window. With
    // one, a maximised window starts from its smaller place, which un-maximising gives back (the
    // whole screen there would put the title bar above it, out of reach).
    if (place.maximised && place.restore.isValid() && X11Display().windowManagerRunning())
        setGeometry(place.restore);
    else if (place.bounds.isValid())
        setGeometry(place.bounds);
    if (place.fullScreen)
        showFullScreen();
    else if (place.maximised)
        showMaximized();
    else
        showNormal();
    if (saverOrWall()) {
        raise();
        activateWindow();
    }
}

bool TsunForm::embedInto(unsigned long window)
{
    auto host = std::make_unique<X11ForeignWindow>();
    if (window == 0 || !host->open(window))
        return false;
    QWindow* foreign = QWindow::fromWinId(WId(window));
    if (!foreign)
        return false;
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    winId();   // our own native window, to be made a child of the daemon's
    QWindow* own = windowHandle();
    if (!own) {
        delete foreign;
        return false;
    }
    own->setParent(foreign);
    fforeign = foreign;
    fembedded = true;
    host->onResize = [this](QSize size) {
        if (!size.isEmpty())
            setGeometry(QRect(QPoint(0, 0), size));
    };
    host->onGone = [this] { closeMainForm(); };
    const QSize size = host->size();
    fhost = std::move(host);
    setGeometry(QRect(QPoint(0, 0), size.isEmpty() ? QSize(640, 480) : size));
    show();
    // The server sizes our window with the host's, whatever became of the request above; the
    // toolkit then learns the size from the server and lays the pages out for it.
    fhost->setFilling(own->winId());
    return true;
}

void TsunForm::hibernate()
{
    if (Timer1)
        Timer1->stop();
}

bool TsunForm::resume()
{
    if (!Timer1 || Timer1->isActive())
        return false;
    QString step = QStringLiteral("a");
    try {
        updateTime();
        step = QStringLiteral("b");
        if (map && !fdrawn)
            firstDraw();
        else if (map)
            map->RedrawAll();
        step = QStringLiteral("c");
        Timer1->start();
        return true;
    } catch (...) {
        // What a page throws while it redraws: the timer stays off until the next resize.
        Timer1->stop();
        classErrorMessage(this, QStringLiteral("Resume: ") + step);
        return false;
    }
}

void TsunForm::firstDraw()
{
    fdrawn = true;
    // The page is laid out for the window's size now, not when it shows: its picture is drawn
    // once, for the final layout. The strips, the clock and the globe draw themselves as they
    // are first laid out, after this (the globe with the map's copy this draw makes).
    if (map->testAttribute(Qt::WA_PendingResizeEvent)) {
        QResizeEvent laidOut(map->size(), QSize());
        QCoreApplication::sendEvent(map, &laidOut);
        map->setAttribute(Qt::WA_PendingResizeEvent, false);
    }
    map->Redraw();
    // The globe drawn as it shows counts as the one the first second would draw again.
    if (map->isVisibleTo(this) && map->bottomStrip && map->bottomStrip->globe &&
        map->bottomStrip->globe->testAttribute(Qt::WA_PendingResizeEvent))
        map->initialized = true;
}

void TsunForm::resizeEvent(QResizeEvent*)
{
    FormResize();
}

void TsunForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window's screen signal exists once it is made; the pages follow the window's screen
    // through it, the map page too. It may have gone to another screen while it was hidden.
    if (QWindow* own = windowHandle())
        connect(own, &QWindow::screenChanged, this, &TsunForm::followScreen, Qt::UniqueConnection);
    followScreen();
}

void TsunForm::followScreen(QScreen* movedTo)
{
    if (!os || !map)
        return;
    const double m = mainMagnification(this);
    const bool rescaled = m != os->fontMagnification();
    if (!rescaled && !movedTo)
        return;
    if (rescaled) {
        os->setFontMagnification(m);
        rescaleControls(this);
    }
    // The tab row, at its new height, lays the other pages out again; the map page's layout also
    // reads the heights its strips measured just now, and the shape of the screen.
    map->layOutAgain();
    // A resize goes on to draw the pages itself.
    if (fresizing)
        return;
    if (map->isVisibleTo(this))
        map->Redraw();
    if (rescaled && skyView && skyView->isVisibleTo(this))
        skyView->redraw();
}

void TsunForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Minimising and restoring resize nothing here: the resize steps see the new state.
    if (event->type() == QEvent::WindowStateChange && isVisible())
        FormResize();
}

void TsunForm::FormResize()
{
    if (!sunBase || !map || fresizing)
        return;
    fresizing = true;
    QString step = QStringLiteral("a");
    try {
        // A saver in its host's window is on the screen under it, which a resize may change.
        followScreen();
        const bool minimised = isMinimized();
        if (minimised)
            hibernate();
        step = QStringLiteral("b");
        if (MouseHint)
            MouseHint->onKeyDown = [this](QKeyEvent* e) { FormKeyDown(e); };
        step = QStringLiteral("c");
        const bool resized = width() != w || height() != h;
        w = width();
        h = height();
        step = QStringLiteral("d");
        if (saverOrWall()) {
            for (QWidget* page : {static_cast<QWidget*>(map), static_cast<QWidget*>(setUp), static_cast<QWidget*>(skyView), static_cast<QWidget*>(cp)})
                if (page)
                    page->setGeometry(0, 0, w, h);
        } else if (!tabs) {
            tabs = new widgets::Ttabs(this);
            tabs->setGeometry(0, 0, w, h);
            mapTab = tabs->add(os ? os->wd(QStringLiteral("general"), QStringLiteral("Map")) : QStringLiteral("Map"));
            mapTab->setPage(map);
            clockTab = tabs->add(os ? os->wd(QStringLiteral("general"), QStringLiteral("Clock")) : QStringLiteral("Clock"));
            clockTab->onNeedPage = [this](widgets::Ttab* t) { t->setPage(makeClockPage()); };
            skyTab = tabs->add(os ? os->wd(QStringLiteral("general"), QStringLiteral("Sky")) : QStringLiteral("Sky"));
            skyTab->onNeedPage = [this](widgets::Ttab* t) { t->setPage(makeSkyView()); };
            setupTab = tabs->add(os ? os->wd(QStringLiteral("general"), QStringLiteral("Set-up")) : QStringLiteral("Set-up"));
            setUp->parentTabs = tabs;
            setupTab->setPage(setUp);
            tabs->onTab = [this](widgets::Ttab* t) { tabChanged(t); };
            tabs->show();
            QCoreApplication::processEvents();
        } else {
            tabs->setGeometry(0, 0, w, h);
        }
        step = QStringLiteral("e");
        // A change of state alone (maximised, back from set-up) leaves the page as it is drawn.
        if (!minimised && !resume() && resized && f == map && map->isVisibleTo(this))
            map->Redraw();
        step = QStringLiteral("f");
        if (minimised)
            hibernate();
        else if (Timer1 && !Timer1->isActive())
            Timer1->start();
    } catch (...) {
        // A page failed to lay itself out: said with the step; the next resize starts again.
        if (Timer1)
            Timer1->stop();
        classErrorMessage(this, step);
    }
    fresizing = false;
}

void TsunForm::Timer1Timer()
{
    if (timerTag == 99) {
        Timer1->stop();
        timerTag = 0;
        restartProgram();
        return;
    }
    Timer1->advance(QDateTime::currentDateTimeUtc());
}

// The work of one UTC second.
void TsunForm::secondStep(const QDateTime& utc)
{
    if (setupVisible())
        return;
    updateTime(utc);
    if (skyView && skyView->isVisibleTo(this))
        skyView->dosecondAt(utc.time().second());
    if (cp && cp->isVisibleTo(this) && utc.time().second() != lastsec) {
        cp->doMoment(nullptr);
        // The map page's stages and picture stay current behind the clock: the year clock's
        // globe is draped with its copy.
        if (utc.time().second() == 57 && map)
            map->doSecond(nullptr);
        lastsec = utc.time().second();
    }
    if (map && map->isVisibleTo(this))
        map->doSecond(nullptr);
}

void TsunForm::updateTime()
{
    updateTime(QDateTime::currentDateTimeUtc());
}

void TsunForm::updateTime(const QDateTime& utc)
{
    if (!sunBase)
        return;
    if (sunBase->useFixedTime) {
        if (dateMan)
            sunBase->setGmt(dateMan->DateTimeToSysTime(sunBase->fixedTime()));
        if (sunBase->sun) {
            sunBase->sun->sun();
            sunBase->sun->Moon();
        }
        if (map && map->bottomStrip) {
            TbottomStrip* b = map->bottomStrip;
            if (b->clock)
                b->clock->redrawface();
            if (b->globe)
                b->globe->redraw();
            if (b->splash)
                b->splash->redraw();
        }
        return;
    }
    // The pages read the second from the date service, as the tick just read it.
    const SYSTEMTIME st = systemTimeOf(utc);
    if (dateMan) {
        dateMan->fyear = st.wYear;
        dateMan->fmonth = st.wMonth;
        dateMan->fday = st.wDay;
        dateMan->fhour = st.wHour;
        dateMan->fmin = st.wMinute;
        dateMan->fsec = st.wSecond;
    }
    sunBase->setGmt(st);
    if (saverOrWall() && sunBase->rotateDisplay && rotationDue(utc, sunBase->rotateInterval))
        cycleDisplay(true);
}

void TsunForm::cycleDisplay(bool forward)
{
    if (!sunBase || !saverOrWall() || setupVisible())
        return;
    if (MouseHint)
        MouseHint->hide();
    int c = sunBase->saverChoice + (forward ? 1 : -1);
    if (c > 2)
        c = 0;
    if (c < 0)
        c = 2;
    sunBase->saverChoice = c;
    if (!sunBase->rotateDisplay && sunBase->ini)
        sunBase->ini->writeIniI(QStringLiteral("saver option"), c);
    showDisplay(nullptr);
}

void TsunForm::showDisplay(QObject* sender)
{
    if (!sunBase || !map)
        return;
    if (setUp && setUp->setup->needsRestart) {
        restartProgram();
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // From set-up, where the clock stood: the display comes back at the present moment.
    if (sender)
        updateTime();
    if (sunBase->saverChoice == 3)
        sunBase->saverChoice = 0;
    if (sunBase->locationChanged) {
        map->initialized = false;
        if (cp)
            cp->initialized = false;
        sunBase->locationChanged = false;
    }
    if (sunBase->saverChoice == 1) {
        TskyView* sky = makeSkyView();
        sky->setGeometry(0, 0, width(), height());
        sky->show();
        sky->sky->setView(TskyView::viewBearing(sunBase->skyOption), 40);
        sky->redraw();
        sky->raise();
        map->Leave();
        if (cp)
            cp->hide();
    } else if (sunBase->saverChoice == 2) {
        TclockPage* page = makeClockPage();
        page->setGeometry(0, 0, width(), height());
        page->show();
        page->reenter();
        page->raise();
        map->Leave();
        if (skyView)
            skyView->hide();
    } else {
        for (QWidget* page : {static_cast<QWidget*>(skyView), static_cast<QWidget*>(cp)})
            if (page)
                page->hide();
        map->Reenter();
    }
    f = map;
    if (sender)
        FormResize();
    QGuiApplication::restoreOverrideCursor();
}

void TsunForm::tabChanged(widgets::Ttab* sender)
{
    if (!sunBase || !map || !sender)
        return;
    // Leaving set-up after a change that needs it: the next tick, 200 ms on, restarts.
    if (tabs && tabs->previouslySelected() == setupTab && sender != setupTab && setUp &&
        setUp->setup->needsRestart) {
        Timer1->stop();
        timerTag = 99;
        Timer1->armIn(200);
        return;
    }
    if (cp && tabs && tabs->previouslySelected() == clockTab && sender != clockTab)
        cp->leave();
    // The clock stood while set-up showed: the pages come back at the present moment.
    if (tabs && tabs->previouslySelected() == setupTab && sender != setupTab)
        updateTime();
    if (sunBase->locationChanged) {
        map->initialized = false;
        if (cp)
            cp->initialized = false;
        sunBase->locationChanged = false;
    }
    if (sender == mapTab) {
        map->Reenter();
        f = map;
    } else if (sender == skyTab) {
        map->Leave();
        updateTime();
        TskyView* sky = makeSkyView();
        if (skyTab->page() != sky)
            skyTab->setPage(sky);
        sky->sky->setView(TskyView::viewBearing(sunBase->skyOption), 40);
        sky->redraw();
    } else if (sender == clockTab) {
        map->Leave();
        TclockPage* page = makeClockPage();
        if (clockTab->page() != page)
            clockTab->setPage(page);
        lastsec = -1;
        page->reenter();
    }
    // The set-up tab: the set-up enters as it shows.
}

TclockPage* TsunForm::makeClockPage()
{
    if (!cp) {
        cp = new TclockPage(this);
        cp->locations = map ? map->locations : nullptr;
        if (map)
            cp->fancy->setImage(&map->mini);
        cp->setupwin = setUp;
        if (setUp)
            setUp->setup->clock = cp;
        cp->initialized = false;
        cp->setGeometry(0, 0, width(), height());
    }
    return cp;
}

TskyView* TsunForm::makeSkyView()
{
    if (!skyView) {
        skyView = new TskyView(this);
        skyView->setupwin = setUp;
        if (setUp)
            setUp->setup->sky = skyView;
        skyView->setGeometry(0, 0, width(), height());
    }
    return skyView;
}

bool TsunForm::restartProgram()
{
    if (Timer1)
        Timer1->stop();
    if (MouseHint)
        MouseHint->hide();
    // The saver's lock goes first: the new copy would otherwise find it held and end. Taken
    // again should that copy not start: a saver's only.
    const QString saverLock = QString::fromLatin1(X11Saver::ownLockName);
    const bool saverLocked = isSaver && InstanceLock::isLocked(saverLock);
    InstanceLock::release(saverLock);
    // A page the start stored is not named again: the settings (set-up may have changed them
    // since) say the mode. This run lets nothing go before the new copy is started (the state
    // goes at the end of the run): one that cannot be started leaves it as it was.
    QString why;
    if (startAgain(startArguments, restarter, !fpageStored, why))
        return true;
    if (saverLocked)
        InstanceLock::tryLock(saverLock);
    if (Timer1)
        Timer1->start();
    errorMessage(restartFailedNotice(why));
    return false;
}

void TsunForm::FormKeyDown(QKeyEvent* event)
{
    if (!event)
        return;
    // Keys typed into the set-up's fields are the fields' own.
    if (setupVisible())
        return;
    // Tab and Shift+Tab are dialog keys: they act on key-up only.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        return;
    if (saverOrWall() && sunBase && sunBase->quitOnMove && !fembedded) {
        closeMainForm();
        return;
    }
    if (event->key() != Qt::Key_Shift)
        cycleDisplay(true);
}

void TsunForm::FormKeyUp(QKeyEvent* event)
{
    if (!event || event->isAutoRepeat())
        return;
    if (event->key() == Qt::Key_Backtab ||
        (event->key() == Qt::Key_Tab && event->modifiers().testFlag(Qt::ShiftModifier)))
        cycleDisplay(false);
    else if (event->key() == Qt::Key_Tab)
        cycleDisplay(true);
}

bool TsunForm::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (!isInputEvent(type) || !belongsTo(watched, this))
        return false;
    // Run by a saver daemon: the daemon owns the input.
    if (fembedded)
        return true;
    // The window sees each key once, before any of its controls.
    if (watched == windowHandle()) {
        if (type == QEvent::KeyPress)
            FormKeyDown(static_cast<QKeyEvent*>(event));
        else if (type == QEvent::KeyRelease)
            FormKeyUp(static_cast<QKeyEvent*>(event));
    }
    return false;
}

void TsunForm::closeMainForm()
{
    if (fclosing)
        return;
    fclosing = true;
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void TsunForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
    QCoreApplication::quit();
}

void TsunForm::FormClose()
{
    if (Timer1)
        Timer1->stop();
}

void TsunForm::mouseReleaseEvent(QMouseEvent*)
{
    FormClick();
}

void TsunForm::FormClick() {}
