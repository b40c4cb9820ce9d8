#pragma once
// The "General" options page: interface font, label size, 24-hour times, wall display and its
// monitor, a fixed time, and the desktop program (running it, starting it with the session).
// Every change acts on the clock state and goes to the settings at once; only the wall display
// needs a restart, which the options page's needsRestart asks for.
#include "i_Edit_base.h"
#include "types.h"

#include <QStringList>
#include <functional>

class TsetUp2;
class QPaintEvent;
class QResizeEvent;
class QShowEvent;
namespace widgets {
class TcheckBox;
class TcomboBox;
class TfontPick;
class Tslider;
class TpickDate;
}

class TsetUpGeneral : public widgets::TCustomControl {
    Q_OBJECT
public:
    explicit TsetUpGeneral(QWidget* aowner);

    // Set-up entered: the desktop boxes follow what happened outside.
    void reenter();
    TsetUp2* setup = nullptr;

    widgets::TfontPick* fontList = nullptr;
    widgets::Tslider* fontSizeBox = nullptr;
    widgets::TcheckBox* Use24box = nullptr;
    widgets::TcheckBox* wallBox = nullptr;
    widgets::TcomboBox* monitorBox = nullptr;
    widgets::TcheckBox* deskBox = nullptr;
    widgets::TcheckBox* startUpBox = nullptr;
    widgets::TcheckBox* fixedBox = nullptr;
    widgets::Tbutton* dateBut = nullptr;

    // Fills the monitor box with "1" .. count and selects MonitorUsed; enabled only with more
    // than one monitor. The page calls it once with the screens it finds.
    void setMonitorCount(int count);

    // Runs the date picker beside a control; true when a time was picked (then the picker holds
    // it). Replaceable, so that the fixed time can be driven without a modal pop-up.
    std::function<bool(widgets::TpickDate& picker, QWidget* beside)> openPicker;

    // The process id of the desktop program this page last started (0: none started).
    qint64 startedPid = 0;

    // The desktop program and its start-up entry, named from productName and baseFolder.
    // The installation folder: baseFolder, or the service object's when that is empty.
    static QString installFolder();
    // The desktop program's file: the installation folder + "vantrel".
    static QString desktopProgram();
    // productName when it may go into file names and command lines; otherwise none (logged).
    static QString checkedProductName();
    // "Brivane Desktop.desktop" for the default product (isDefaultProduct: both programs show
    // and change this one entry), else the name + " Desktop.desktop".
    static QString shortcutName(const QString& product);
    // The entry in the user's start-up folder for the present product name.
    static QString shortcutFile();
    // Start-up entries an earlier version wrote for the default product under another name:
    // the program file's ("quorvel") or the desktop program's ("Tolvern Brivane 7"). None when
    // the page runs for another product.
    static QStringList olderClockEntries();
    // The start-up entry's arguments as a command line: the product name in double quotes, or
    // nothing for the default product.
    static QString shortcutArguments(const QString& product);
    // The desktop program's arguments when this page starts it: the product name, if any.
    static QStringList launchArguments(const QString& product);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

public:
    QSize minimumSizeHint() const override;

private:
    void changeRule(QObject* sender);
    void fontChanged();
    void redrawAll();
    void deskChanged();
    void startUpChanged();
    void fixedChanged();
    void pickTime(TDateTime preset, QWidget* beside);
    // The fixed time's button names the moment in home's time as home now is.
    void showFixedTime();
    void layoutControls();

    bool sizeRefused = false;   // a write of the map font size was refused in the slider's gesture
};
