#pragma once
// The clock program's main window in its normal, wall-display and screen-saver modes: it builds
// the services and the clock state, places itself on the chosen monitor, hosts the pages (a tab
// strip in normal mode; in screen-saver and wall modes it switches between them by itself) and
// drives everything with one timer keyed to the UTC seconds.
#include "types.h"

#include <QDateTime>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QKeyEvent;
class QScreen;
class QWindow;
class TsecondClock;
class TsunMap;
class TskyView;
class TclockPage;
class TsetUpTabs;
class X11ForeignWindow;
namespace widgets {
class Ttabs;
class Ttab;
}

// ---- placing the window ----

// Where the main window goes on its monitor and in which state.
struct TwindowPlace {
    QRect bounds;             // the window's client area in screen coordinates
    bool fullScreen = false;  // no frame, the whole monitor
    bool maximised = false;
    QRect restore;            // a maximised window's client area once a window manager un-maximises it
};

// The main window's place: screen-saver and wall modes (borderless) take the whole of monitor
// `monitorUsed`; a normal window is maximised on a single monitor (un-maximised, it is three
// quarters of the available area, centred, so that its frame stays on the screen), and with
// several takes the chosen monitor less the room its panels take (the difference between its
// geometry and its available geometry). A monitor index out of range means the first monitor.
TwindowPlace mainWindowPlace(const QList<QRect>& geometries, const QList<QRect>& available, int monitorUsed,
                             bool borderless);

// The font magnification of the clock's windows: screen height x 1.5 / 1080, at least 1.1.
double mainMagnification(int screenHeight);
// The same for the screen a window is on (TsunMap::screenOf); a 1080-pixel screen without one.
double mainMagnification(const QWidget* window);

// Whether the display changes at this UTC moment in a rotating screen-saver or wall display:
// at second 30 of every minute m of the day (hour x 60 + minute) with m divisible by interval.
bool rotationDue(const QDateTime& utc, int interval);

// The X screen savers' conventions on a command line: "-root" (draw into the window the saver
// daemon names in XSCREENSAVER_WINDOW; without one, full screen as "/s") and "-window-id ID".
// They are taken out of `arguments` (the program first) and replaced by the switch "/s", after
// a product name when one was given.
struct TsaverHost {
    bool asked = false;          // "-root" or "-window-id" was given
    unsigned long window = 0;    // the window they name; 0: none, or an id that cannot be read
};
TsaverHost takeSaverHostArguments(QStringList& arguments, const QString& envWindow);
// The window a screen saver draws into: the one named on the command line, else, for a plain
// "/s" run by a daemon, the one in envWindow (XSCREENSAVER_WINDOW); 0 for a window of its own.
unsigned long hostWindowForSaver(const TsaverHost& host, const QString& envWindow);

// ---- the window ----

class TsunForm : public QWidget {
    Q_OBJECT
public:
    // Builds the services, the clock state and the pages; shown by showForm (or embedInto).
    explicit TsunForm(QWidget* parent = nullptr);
    ~TsunForm() override;

    // Shows the window where and as mainWindowPlace says.
    void showForm();
    // Screen saver run by a saver daemon: the window becomes a child of the daemon's window
    // `window`, fills it and follows its size; input belongs to the daemon. The program ends
    // when that window goes. False when the window cannot be used.
    bool embedInto(unsigned long window);
    bool embedded() const { return fembedded; }

    void hibernate();   // stops the timer
    bool resume();      // restarts it; false when it was running

    void cycleDisplay(bool forward);
    void showDisplay(QObject* sender);
    // Starts the program again as it was started; the running one ends once the new copy is
    // started. False, said, with this run going on as it was, when it cannot be started.
    bool restartProgram();
    void updateTime();                      // for the present moment
    void updateTime(const QDateTime& utc);  // for this UTC second
    void tabChanged(widgets::Ttab* sender);
    TskyView* makeSkyView();   // the sky page, made on first use
    TclockPage* makeClockPage();   // the year-clock page, made on first use
    void FormKeyDown(QKeyEvent* event);
    void FormKeyUp(QKeyEvent* event);

    // The command line the program was started with (program first), given again on a
    // restart (less a page name: see restartArguments); by default the present process's.
    QStringList startArguments;
    // Starts the program again (program path, arguments): true when the new copy started; by
    // default Tos::ReStart.
    std::function<bool(const QString& program, const QStringList& arguments)> restarter;

    // Fields of the form.
    QWidget* f = nullptr;                 // the current main page
    widgets::Ttabs* tabs = nullptr;       // normal mode only, made at the first resize
    widgets::Ttab* mapTab = nullptr;
    widgets::Ttab* setupTab = nullptr;
    widgets::Ttab* skyTab = nullptr;
    widgets::Ttab* clockTab = nullptr;
    TsunMap* map = nullptr;
    TskyView* skyView = nullptr;          // the sky page, made on first use
    TclockPage* cp = nullptr;             // the year-clock page, made on first use
    TsetUpTabs* setUp = nullptr;          // the set-up tabs, hidden
    int w = 0, h = 0;                     // client size at the last resize
    int lastsec = -1;                     // second of the last year-clock step
    std::unique_ptr<TsecondClock> Timer1;   // keyed to the UTC seconds
    int timerTag = 0;                     // 99: a restart is pending

    // Screen-saver or wall mode.
    static bool saverOrWall();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormResize();
    void FormClose();
    void FormClick();
    void Timer1Timer();
    void secondStep(const QDateTime& utc);
    void closeMainForm();
    bool setupVisible() const;
    // The first picture of the map page, once the window has its size.
    void firstDraw();
    // The magnification of the screen the window is on now; when it differs, every page
    // measures itself and is laid out again with it. Moved to another screen (movedTo), the map
    // page is laid out for that screen's shape and drawn again in any case.
    void followScreen(QScreen* movedTo = nullptr);

    std::unique_ptr<X11ForeignWindow> fhost;   // the saver daemon's window, when embedded: watched
    QWindow* fforeign = nullptr;               // the same, as the parent of ours
    bool fembedded = false;
    bool fclosing = false;
    bool fresizing = false;
    bool fdrawn = false;   // the map page was drawn for the window's size
    bool fpageStored = true;   // a page named on the command line was stored as the mode
};

extern TsunForm* sunForm;
