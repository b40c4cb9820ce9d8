#pragma once
// The desktop wallpaper program: a notification-area icon whose form renders the clock's sun
// map at the screen's size once a minute and makes it the X11 desktop background, putting the
// previous background back when it ends.
#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class TsecondClock;
class LocalMsgServer;
class TerminationWatcher;
class X11Saver;
class X11Wallpaper;

// ---- wallpaper layout ----

// The product name the program runs under: its first argument, or "Tolvern Brivane 7" when
// that is missing, "Quorvel", or unfit to become part of a file name.
QString vantrelProductName(const QStringList& arguments);

// The box the clock's map is fitted into on a screen of this width: the whole width and half
// as high (the map is plate carree, twice as wide as high).
QSize wallpaperMapSize(int screenWidth);
// Top of the map on a screen of this height; negative when the map is the taller.
int wallpaperMapTop(int screenHeight, int mapHeight);
// Left edge of a map of this width drawn with longitude homeLong in the middle.
int wallpaperHomeShift(double homeLong, int mapWidth);

// Draws the map into the wallpaper at height dy: once at the left edge, or, centred on home,
// shifted and repeated at both sides so that it wraps round.
void drawWallpaperMap(QImage& bm0, const QImage& bm, int dy, bool centreOnHome, double homeLong);
// Fills the bands above and below the map with the colours of its pixels (100, 0) and
// (100, last row), so the polar colours run on to the screen's edges.
void fillWallpaperBands(QImage& bm0, const QImage& bm, int dy);


// The image handed to the root window: the wallpaper of one screen placed at that screen's
// position on a root of rootSize (other monitors stay black); the wallpaper itself when the
// screen covers the whole root or the root's size is unknown.
QImage wallpaperForRoot(const QImage& bm0, const QRect& screenOnRoot, const QSize& rootSize);

// The wallpaper of this moment from the clock state (sunBase): the finished map fitted into bm2
// with its mini clocks and sun and moon marks, drawn into bm0 (made the screen's size) with the
// places, the polar bands and the credit line. False, with bm0 left alone, when there is no
// clock state or its map database holds no images.
bool composeSunWallpaper(QImage& bm0, QImage& bm2, const QSize& screen, const QRect& freeArea,
                         const QString& productName);

// Writes the wallpaper as a bitmap file for other tools: a spare file beside it (path + ".next")
// that then replaces the one at path, so readers never see it half written; the replaced file
// is the next spare. A 32-bit frame is written from its own rows. False, with a line in the
// log, when it could not be written; the old file then stays.
bool writeWallpaperFile(const QImage& frame, const QString& path);
// Deletes the wallpaper file and its spare.
void removeWallpaperFile(const QString& path);

// ---- the program's form ----

class TVantrelForm : public QWidget {
    Q_OBJECT
public:
    // Start: arguments as QCoreApplication::arguments gives them (program first).
    explicit TVantrelForm(const QStringList& arguments, QWidget* parent = nullptr);
    // End: puts the previous background back, deletes the wallpaper file.
    ~TVantrelForm() override;

    // The work of one UTC second of the minute.
    void secondStep(int second);
    // The whole minute's work at once for the current time; (re)starts the timer.
    void refresh();
    // Ends the program: everything the end does that others may wait for (the background put
    // back, the stop socket closed) happens before this returns; the event loop then quits.
    void closeDown();
    // "Set up": the clock's configuration window, modal, on this program's clock state; the
    // wallpaper goes on meanwhile. Afterwards the whole minute is done again (with or without
    // clouds as the set-up left them).
    void openSetUp();

    // False once the program has ended, and at once for a second copy (another one holds the
    // stop socket; a copy a restart started waits a few seconds for the one it replaces to let
    // go of it) or when the map data are missing.
    bool running() const { return !closed; }
    // The exit status: 0, or 1 when the program could not start (missing data).
    int exitCode() const { return fexitCode; }
    // Whether this copy listens for the stop request.
    bool listening() const;
    // The wallpaper file written each minute.
    QString wallpaperFile() const { return fname; }

    // Fields of the form.
    QSystemTrayIcon* TrayIconData = nullptr;   // the notification-area icon
    QImage* bm = nullptr;                       // the map of the last wallpaper (not owned)
    QImage* bm0 = nullptr;                      // the wallpaper, screen width x screen height
    QImage* bm2 = nullptr;                      // the map fitted to the screen's width
    QString fname;
    bool sleeping = false;

    std::unique_ptr<TsecondClock> Timer1;    // keyed to the UTC seconds that have work
    QMenu* PopupMenu1 = nullptr;
    QAction* Setup1 = nullptr;
    QAction* AddtoStartup1 = nullptr;
    QAction* Refresh1 = nullptr;
    QAction* Close1 = nullptr;

private:
    void FormCreate(const QStringList& arguments);
    void FormDestroy();
    void doClick(QAction* sender);
    void Timer1Timer();
    void TrayMessage(int reason);
    void UserMessage(quint32 message);

    // A message for the user without a window: a line on stderr and a notification.
    void notify(const QString& text);
    void setGmt(const QDateTime& utc);
    void loadPlaces();
    void composeWallpaper();
    void screenAreas(QSize& size, QRect& freeArea, QRect& onRoot) const;

    std::unique_ptr<X11Wallpaper> wallpaper;
    std::unique_ptr<X11Saver> saver;
    std::unique_ptr<LocalMsgServer> stopServer;
    std::unique_ptr<TerminationWatcher> stopSignals;
    int fexitCode = 0;
    bool closed = false;
    bool fsetUpOpen = false;
};

extern TVantrelForm* VantrelForm;
