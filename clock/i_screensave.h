#pragma once
// Start-up of the clock program: which of its modes the command line asks for, the product
// name and its data folder, the single-instance rule of the screen saver, the preview drawn
// into another program's window, and the user's screen-saver choice.
#include <QString>
#include <QStringList>
#include <functional>

// Modes of a start. Any other value starts nothing.
constexpr int saverModeSaver = 0;     // "/S": full screen, no border
constexpr int saverModePreview = 1;   // "/P <window>": paint the preview into that window
constexpr int saverModeConfig = 2;    // "/C": the configuration window alone
constexpr int saverModeNormal = 3;    // "/A": ordinary window; with a page name a wall display
constexpr int saverModeNone = -1;     // unknown switch, refused start, or a second instance

// Found by pickSaverMode; the entry hands the first two on to the clock state.
extern QString saverFolder;   // data folder of the product, with a trailing "/"
extern QString saverAlias;    // product name
extern QString saverPage;     // lower-cased page name after "/A" ("map", "sky", "clock")

// The lock a running preview holds; the saver itself holds X11Saver::ownLockName.
constexpr const char* saverPreviewLockName = "quorvel-preview";

// What a command line asks for.
struct TsaverStart {
    int mode = saverModeNone;
    QString alias;
    QString folder;                   // empty when a failure came before it was found
    QString page;
    unsigned long previewWindow = 0;  // X window id, 0 when none
    bool singleInstance = false;      // a second instance in this mode must end at once
    QString failedStep;               // step letter of a failure, empty when none
};

// Looks up the data folder (or, for "alias:" names, the product name) of a name.
using TfolderLookup = std::function<QString(const QString& name)>;

// The command line read without side effects. exePath is the program as started (a link
// named "*.scr" makes it the screen saver), args the arguments after it, ownFolder the folder
// of the program's files, folderOf the data-folder lookup (dataFolderOf in the program).
TsaverStart parseSaverStart(const QString& exePath, const QStringList& args, const QString& defaultName,
                            const QString& ownFolder, const TfolderLookup& folderOf);

// Reads the program's command line (argv[0] first, as QCoreApplication::arguments gives it),
// fills saverFolder, saverAlias, saverPage and, for the preview, previewWindow, shows the step
// letter of a failure, and returns the mode. saverModeNone (end at once) also for a second
// saver or preview while one runs.
int pickSaverMode(const QString& defaultName, unsigned long& previewWindow, const QStringList& commandLine);

// The program as it was started: argv[0] made absolute as given (a link named "*.scr" stays
// that link, so a restart through it keeps its mode), else the executable itself.
QString programStartedAs(const QString& argv0);

// The arguments a restart gives the program (those after it, as it was started with them): the
// same, less the page name after "/a". Starting with a page writes the wall display and the page
// into the settings; from then on the settings, which set-up may have changed, say the mode.
QStringList restartArguments(const QString& exePath, const QStringList& args);

// Starts the program again with the command line it was started with (program first; the
// present process's when empty), less the page name (restartArguments) unless keepPage, through
// restarter (Tos::ReStart when unset). True when the new copy started; otherwise why holds the
// system's reason (may be empty).
using Trestarter = std::function<bool(const QString& program, const QStringList& arguments)>;
bool startAgain(QStringList commandLine, const Trestarter& restarter, bool keepPage, QString& why);

// The data folder of a product: the per-user store's "Software\Tolvern\Locations" value of that
// name, then key `name` of section "locations" in $XDG_CONFIG_HOME/Tolvern/locations.ini, then
// the program's own folder; for a name holding "~" the last resort is "Tolvern Brivane 7".
QString dataFolderOf(const QString& name);

// Whether another process runs the saver (mode 0) or a preview (mode 1). A process that asks
// holds the mode's lock from then on, so later starts see it. A failing test answers false.
bool alreadyRunning(int mode);

// Whether a product name may become part of file names: no path separators, "..",
// control characters, and not empty.
bool validProductName(const QString& name);

// Paints the preview into the foreign window `window` (on `display`, empty: $DISPLAY) when it
// shows and whenever it is exposed or resized, serving the event loop until the window is
// unmapped or destroyed. False at once when the id names no window that can be drawn into.
bool previewLoop(unsigned long window, const QString& display = QString());

// Why the clock cannot run on the data in resourceFolder (an installation's "data/"): the folder,
// and the map database of this variant (see mapDatabaseName) that is missing or unreadable, as
// one line for the user; empty when the map database is there to be read.
QString dataFolderProblem(const QString& resourceFolder, int variant);
// Says why a program cannot start: `text` as one line on stderr and, when `withWindow` and a
// window can show, in the program's message window (until it is closed or the program told to end).
void reportStartProblem(const QString& text, bool withWindow);

// The user's screen saver as set-up recorded it (empty when none).
QString currentScreenSaver();
// Records `path` as the user's screen saver, or clears the choice for an empty path. False
// when the per-user store could not be written.
bool setScreenSaver(const QString& path);
