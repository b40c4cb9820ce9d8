#pragma once
// The option pages for the map, the sky view, the year clock and the screen saver. Each change
// acts on the clock state (or the map page) and is written to the settings at once. The pages
// read their settings once, when they are made.
#include "i_Edit_base.h"

#include <QString>

class TsetUp2;
class TsunMap;
class TliteIni;
namespace widgets {
class TcheckBox;
class Tslider;
class Tedit;
class TcomboBox;
class ToptionBox;
}

// "Map": how the map page and the globe look, and the news feed's address and interval.
class TsetUpMap : public widgets::TCustomControl {
    Q_OBJECT
public:
    explicit TsetUpMap(QWidget* aowner);
    TsetUp2* setup = nullptr;
    TsunMap* fmap = nullptr;   // nullptr in the configuration window
    TliteIni* ini = nullptr;

    widgets::TcheckBox* centreBox = nullptr;
    widgets::TcheckBox* withDateBox = nullptr;
    widgets::TcheckBox* centreLabelsBox = nullptr;
    widgets::TcheckBox* sunMoonBox = nullptr;
    widgets::TcheckBox* qiblahBox = nullptr;
    widgets::TcheckBox* latLongBox = nullptr;
    widgets::Tslider* llIntensityBox = nullptr;
    widgets::TcheckBox* justMapBox = nullptr;
    widgets::TcheckBox* milesBox = nullptr;
    widgets::TcheckBox* miniclockBox = nullptr;
    widgets::Tslider* tzIntensityBox = nullptr;
    widgets::TcheckBox* cloudBox = nullptr;
    widgets::Tedit* rssEdit = nullptr;       // only with the news ticker on
    widgets::Tedit* rssTimeEdit = nullptr;   // only with the news ticker on

    // The two credit lines of the cloud layer under "Show clouds", translated.
    static QStringList cloudCredits();
    // The line under a disabled "Show clouds": no image address, and where it is set.
    static QString cloudAddressHint();
    // What stands under "Show clouds": the credits, or without an image address the hint.
    QStringList cloudNote() const;
    // "cloud url" held an address when the page was made; without one the box is disabled.
    bool cloudAddressSet = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public:
    QSize minimumSizeHint() const override;

private:
    void change(QObject* sender);
    void makeRssEdits();

    bool sliderRefused = false;   // a slider's write was refused in its gesture
};

// "Sky view": the sky page's orientation and the strength of its night-sky picture.
class TsetUpSky : public widgets::TCustomControl {
    Q_OBJECT
public:
    explicit TsetUpSky(QWidget* aowner);
    // Selects the orientation with this id; when there is none, the first one, and false.
    bool showOption(int id);

    widgets::TcomboBox* skyBox = nullptr;
    widgets::Tslider* nightIntensityBox = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public:
    QSize minimumSizeHint() const override;

private:
    void change(QObject* sender);
    void fill();

    bool sliderRefused = false;   // the slider's write was refused in its gesture
};

// "Year clock": the places around the year clock.
class TsetUpClock : public widgets::TCustomControl {
    Q_OBJECT
public:
    explicit TsetUpClock(QWidget* aowner);
    // The box follows the clock state's "locations on year clock".
    void showLocationsOnClock();

    widgets::TcheckBox* yearLocBox = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

public:
    QSize minimumSizeHint() const override;

private:
    void change(QObject* sender);
};

// "Screen saver": what the saver and the wall display show, the rotation's interval, quitting
// on input, and listing the clock with the X screen saver daemon.
class TsetUpSaver : public widgets::TCustomControl {
    Q_OBJECT
public:
    explicit TsetUpSaver(QWidget* aowner);

    // The saver settings into the clock state (interval, display or rotation, quit on move), as
    // the page does when it is made; the main window does it at its start.
    static void readSettings();

    widgets::ToptionBox* optBox = nullptr;
    widgets::TcomboBox* intervalBox = nullptr;
    widgets::Tbutton* saverBut = nullptr;
    widgets::TcheckBox* moveBox = nullptr;
    // The program the daemon is to run: the clock's full path (this executable, or the clock
    // beside it in the desktop program).
    QString saverFilename;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public:
    QSize minimumSizeHint() const override;

private:
    void change(QObject* sender);
    void fill();
    // Whether the button has anything to do: the daemon's settings file exists, has a list of
    // programs, and does not list the clock yet.
    bool saverOffered() const;
};
