#pragma once
// The calendar page: a month with a cell per day (number, name and the moon's lit part on a
// black band, ruled lines for notes) or the whole year with a row per month, drawn to the
// printer's landscape paper on screen and printed through the printing service.
#include "i_Edit_base.h"
#include <vector>

class QPainter;

namespace widgets {
class TcomboBox;
}

class TCalendar : public widgets::TCustomControl {
public:
    explicit TCalendar(QWidget* aowner);
    ~TCalendar() override;

    // Draws the calendar for the printing service's paper with the paper's top left corner at
    // (x, y) canvas units and dpmm canvas units to the millimetre.
    void Draw(QPainter* canvas, double x, double y, double dpmm);
    // Prints the calendar on landscape paper; false, said in a message, when the printer cannot
    // start a page or the job does not end well (its file not written).
    bool printCalendar();

    int option = 0;   // 0 one month, 1 the whole year
    widgets::Tbutton* printBut = nullptr;
    widgets::TcomboBox* printersBox = nullptr;
    widgets::TcomboBox* yearBox = nullptr;
    widgets::TcomboBox* monthBox = nullptr;
    widgets::TcomboBox* startDayBox = nullptr;
    int year = 2000;
    int month = 1;      // 1 to 12
    int startDay = 0;   // 0 Sunday to 6 Saturday

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void click(QObject* sender);
    void layout();
    void fillBoxes();
    void drawMonth(QPainter* canvas, double paperW, double paperH);
    void drawYear(QPainter* canvas, double paperW, double paperH);
    // The font at a height in tenths of a millimetre on a paper 210 mm high.
    void textHeight(QPainter* canvas, double h, double paperH) const;
    // The moon's phase at 0 h UT of each day of the month shown, worked out once a month rather
    // than at every paint; false without the clock's calculator.
    bool moonPhases();

    std::vector<double> phases;   // by day, index 0 for the 1st
    int phasesYear = 0, phasesMonth = 0;
};
