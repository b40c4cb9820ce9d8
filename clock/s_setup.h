#pragma once
// The set-up: two tab containers that hold every set-up page of the clock. TsetUpTabs is the
// outer one ("Options", "Locations", "Language", "The manual") with the "Quit" and "Return to
// display" buttons of the screen-saver and wall modes; TsetUp2 is the "Options" page with the
// inner strip of option pages. The main window shows the outer one as its set-up page, the
// configuration window as its whole client area.
#include "i_Tabs.h"
#include "i_base.h"

#include <QRect>
#include <QSize>

class TsunMap;
class TskyView;
class TclockPage;
class TliteDB;
class TliteIni;
class TsetUpLoc;
class TsetUpGeneral;
class TsetUpMap;
class TsetUpSky;
class TsetUpClock;
class TsetUpSaver;
namespace widgets {
class Tbutton;
class Tslider;
class TcheckBox;
class TlinguaPage;
class TBrowserControl;
}

// The size a set-up page's controls need: the bounds of its shown controls (but `stretched`, which
// takes the room there is) and of `painted`, with the page's margin. A page in a smaller window
// keeps that size and scrolls.
QSize setUpLeastSize(const QWidget* page, const QRect& painted = QRect(), const QWidget* stretched = nullptr);

// The scrolled holder of a set-up page, the tab's page: the page as large as the room, and no
// smaller than its minimumSizeHint. A control of the page taking the focus is scrolled into view.
QWidget* setUpScrolled(QWidget* page);
// The page a holder holds (the page itself when it is none).
QWidget* setUpPageIn(QWidget* holder);

// A slider's value written at each step of its gesture (a drag, a key held down): a refusal is
// said once for the gesture. refused: whether a step was refused since the gesture began.
bool writeSliderStep(TliteIni* ini, const widgets::Tslider* slider, bool& refused, const QString& key, int value);

// A box's setting written as "yes" or "no". One the file refused (said by the settings) puts the
// box back as it was, which is what is stored: read again, it would wait for another program's
// lock once more.
bool storeBox(TliteIni* ini, widgets::TcheckBox* box, const char* key);

// True in the desktop program's process: its configuration window offers neither "Quit" nor
// "Return to display", and no box that starts or stops the desktop program itself.
extern bool setupInDesktopProgram;

// The "Options" page: the inner strip and its five option pages.
class TsetUp2 : public widgets::TtabPage {
    Q_OBJECT
public:
    explicit TsetUp2(QWidget* aowner);
    ~TsetUp2() override;

    // The database handed to the places page: the user database until set. Setting it shows
    // the year-clock box and makes the places page load its lists (when the pages are made
    // later, they load them then).
    TliteDB* db() const { return fdb; }
    void setDb(TliteDB* value);
    bool dbHanded() const { return fdbHanded; }
    // The main window's map page; nullptr in the configuration window.
    TsunMap* map() const { return fmap; }
    void setMap(TsunMap* value);
    TskyView* sky = nullptr;     // set by the main window; the pages do not read them
    TclockPage* clock = nullptr;

    // Adds the five tabs and their pages (once, from the outer container).
    void buildPages();
    // Set-up entered: the sky orientation checked, the general page's boxes renewed.
    void reenter();
    int Naturalheight() const { return fheight; }

    TsetUpLoc* locP = nullptr;
    TliteIni* ini = nullptr;
    widgets::Ttab* genTab = nullptr;
    widgets::Ttab* mapTab = nullptr;
    widgets::Ttab* skyTab = nullptr;
    widgets::Ttab* clockTab = nullptr;
    widgets::Ttab* saveTab = nullptr;
    TsetUpGeneral* genP = nullptr;
    TsetUpMap* mapP = nullptr;
    TsetUpSky* skyP = nullptr;
    TsetUpClock* clockP = nullptr;
    TsetUpSaver* saveP = nullptr;
    // A change needs the program restarted; the main window does it when set-up is left.
    bool needsRestart = false;
    // "Return to display": the main window shows the chosen display (or restarts).
    TNotifyEvent onChangeSaver;

private:
    TliteDB* fdb = nullptr;
    bool fdbHanded = false;
    TsunMap* fmap = nullptr;
    QWidget* fouter = nullptr;   // the outer container (the strip becomes the parent)
    int fheight = 0;
};

// The outer container.
class TsetUpTabs : public widgets::TtabPage {
    Q_OBJECT
public:
    // When the option pages and the places page are made: at once (the configuration window,
    // which shows them at once), or when the set-up is first shown (the main window, whose
    // start does not need them).
    enum class Tpages { now, whenShown };
    explicit TsetUpTabs(QWidget* aowner, Tpages pages = Tpages::now);
    ~TsetUpTabs() override;

    // Makes the option pages and the places page, once; they take the map and the database
    // handed to the options page before.
    void makePages();
    bool pagesMade() const { return locP != nullptr; }

    // Set-up entered: the options page re-enters. Showing the set-up enters it (a tab, a click
    // on a wall display, the configuration window); the pages are made first.
    void reenter();
    int naturalheight() const;
    // The buttons' layout (also the page's resize handler) and their visibility.
    void layoutButtons();

    TsetUpLoc* locP = nullptr;
    widgets::TlinguaPage* linP = nullptr;      // made when its tab is first chosen
    widgets::TBrowserControl* bc = nullptr;    // the manual, made when its tab is first chosen
    widgets::Ttab* locTab = nullptr;
    widgets::Ttab* optTab = nullptr;
    widgets::Ttab* linguaTab = nullptr;
    widgets::Ttab* manualTab = nullptr;
    widgets::Tbutton* exitBut = nullptr;
    widgets::Tbutton* returnBut = nullptr;
    TsetUp2* setup = nullptr;
    bool withreturn = true;
    widgets::Ttabs* parentTabs = nullptr;      // the main window's strip, redrawn on a font change

    // The manual's first page: the installation folder + "the manual/introduction.htm".
    static QString manualHome();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildAllPages();
    void needPage(widgets::Ttab* tab);
    void buttonClick(QObject* sender);
};
