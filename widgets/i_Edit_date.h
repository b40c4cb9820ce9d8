#pragma once
// The calendar pop-up for one date, optionally with a time of day and with the long-time type's
// special values "always" and "forever": a month grid under the month's name, year and month step
// buttons, a year edit and hour, minute and second lists, run modally in a pop-up dialog.
#include "i_Edit_base.h"
#include "i_date.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <vector>

namespace widgets {

class TpopDialogue;
class Tedit;
class TcheckBox;
class TcomboBox;

class TpickDate : public TCustomControl {
public:
    TpickDate();
    ~TpickDate() override;

    // Without the time of day unless it is wanted.
    TlongTime longTime() const;
    // An always or forever value without withAlways becomes today at midnight (the given value too).
    void setLongTime(TlongTime& value);
    double JulianDate() const { return ftime.julian(); }
    void setJulianDate(double value) { ftime.setJulian(value); }
    TDateTime dateTime() const { return ftime.dateTime(); }
    void setDateTime(TDateTime value) { ftime.setDateTime(value); }
    QString dateStamp() const { return ftime.timestamp(); }
    void setDateStamp(const QString& value) { ftime.setTimestamp(value); }
    // The value as edited, time and modes untouched.
    const TlongTime& value() const { return ftime; }

    bool execute(const QRect& ownerBox);
    bool execute(QWidget* ownerCtl);

    // The day cell under a point of the picker (0 when none), and the cells of the shown month.
    int dayAt(const QPoint& pt) const;
    const std::vector<QRect>& days() const { return fdays; }
    const QImage& image() const { return bm; }
    // Draws the calendar anew (and repaints).
    void drawCalendar();

    bool asDate = false;
    bool withAlways = false;
    bool alwaysForward = false;
    bool withConfirm = true;
    bool wantTime = false;
    bool alwaysWantTime = false;

    Tedit* yrBox = nullptr;
    Tbutton *yrminus = nullptr, *yrplus = nullptr, *monMinus = nullptr, *monPlus = nullptr;
    TcheckBox *alwaysBox = nullptr, *withTimeBox = nullptr;
    TcomboBox *hrcombo = nullptr, *mincombo = nullptr, *seccombo = nullptr;
    TpopDialogue* pd = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    // Arrows move the day, PgUp and PgDn the month, Enter confirms.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build();
    void synchronise();
    void changeRule(QObject* sender);
    void markChanged();

    TlongTime ftime;
    QImage bm;
    std::vector<QRect> fdays;
    bool built = false;
    bool syncing = false;
};

} // namespace widgets
