#pragma once
// The sun path page: for a chosen date, a table of the sun's bearing and elevation every five
// minutes from sunrise to sunset at the home place (copied to the clipboard on request), and a
// printable landscape page with the day's path in the sky, or the paths of the first day of every
// month with the hour figures of the whole year. Times are fractions of a day in the home zone's
// local time; angles are degrees (bearing clockwise from north). Neither program creates the page.
#include "i_Edit_base.h"
#include "i_date.h"

#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class QPainter;

namespace widgets {
class TcomboBox;
class Tmemo;
}

struct Tmoment {
    double hour = 0;      // fraction of a day, local time
    double ele = 0;       // elevation, degrees (lifted near the horizon, see TSunPath::liftElevation)
    double bearing = 0;   // degrees clockwise from north
};

class Tmoments {
public:
    std::vector<Tmoment> a;
    QString caption;

    // Appends a moment; its index.
    int add(double hour, double bearing, double ele);
    void clear() { a.clear(); }
    int count() const { return int(a.size()); }
    const Tmoment& operator[](int i) const { return a[size_t(i)]; }
};

class TSunPath : public widgets::TCustomControl {
public:
    explicit TSunPath(QWidget* aowner);
    ~TSunPath() override;

    // Hides the table, builds it anew for the home place and the date, shows it again.
    void reenter();
    // Computes the paths the page draws (the day path; for the annual graph the hour figures and
    // the first day of each month) unless they are already there for the date, the option and
    // the home place.
    void computePaths();

    // ---- computations (on the clock's observer, which is put back afterwards) ----

    // The elevation as drawn and tabulated: below 15 degrees lifted by up to 0.55 degrees
    // (0.55 at the horizon, nothing at 15), about the refraction near the horizon.
    static double liftElevation(double e);
    // Adds the sun's position at a local time (fraction of the observer's date) to list. The
    // observer is left at that time: dayPath and hourFigures put it back when they are done.
    void sunAt(double hour, Tmoments& list);
    // The day's path at home: sunrise, every 5 minutes between, sunset. The zone offset (minutes
    // ahead of UTC) at 12:00 UT of the date and whether daylight saving is in force then come back.
    // When the rise and set search finds no crossing and gives no times: with the sun up at noon
    // (a polar day) the path runs from midnight to midnight; otherwise the day has no sunrise and
    // the path stays empty.
    void dayPath(int year, int month, int day, Tmoments& list, int& offsetMinutes, bool& dst);
    void dayPath(int year, int month, int day, Tmoments& list);
    // The 24 hour figures of a year in hours: [h] from 21 December of the year before (37 samples
    // 5 days apart, named by the local hour of the first), [h + 24] on to the next 21 December (38).
    void hourFigures(int year);

    // ---- texts ----

    // The home place's name up to its first "|".
    static QString homeName();
    // The table's lines for the chosen date (also fills moments and daylightSaving).
    QStringList tableLines();
    // "GMT+h:mm" / "GMT-h:mm".
    static QString offsetText(int minutes);
    // The memo's text to the clipboard.
    void copyTable();

    // ---- the page ----

    // Draws the page for the printing service's paper (the callers turn it to landscape) on canvas
    // at (offsetX, offsetY) pixels, dpmm pixels per millimetre; drawing units are 0.1 mm. The
    // paths come from computePaths.
    void drawPage(QPainter* canvas, double offsetX, double offsetY, double dpmm);
    // The page to the printing service at 10 dots per millimetre; false (with a message) when no
    // job could start or the job did not end well (its file not written).
    bool printPage();
    // The lines of a path in the graph's frame (page units): each step between two moments, and a
    // step across north (more than a third of the frame width) as two lines leaving one side and
    // coming back in at the other.
    static std::vector<QLineF> pathLines(const Tmoments& list, const QRectF& frame);

    QImage bm;                                  // the page as last painted on screen
    widgets::Tbutton* dateBut = nullptr;
    widgets::Tbutton* copyBut = nullptr;
    widgets::Tbutton* printBut = nullptr;
    TlongTime date;                             // the chosen date (its year, month and day)
    bool daylightSaving = false;                // in force at 12:00 UT of the chosen date
    widgets::Tmemo* memo = nullptr;
    widgets::TcomboBox* printersBox = nullptr;
    widgets::TcomboBox* optbox = nullptr;
    int option = 0;                             // 0 sky graph, 1 annual sky graph, 2..5 heading only
    Tmoments moments;                           // the chosen day
    std::array<Tmoments, 12> months;            // the first day of each month (annual graph)
    std::array<Tmoments, 48> hours;             // winter halves 0..23, summer halves 24..47

    // The graph options in the option box's order (ids 0..5).
    static QStringList optionNames();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void click(QObject* sender);
    void pickDate();
    void layout();
    void fillBoxes();
    bool ffilled = false;

    // What the stored paths were computed for.
    struct TpathKey {
        int year = 0, month = 0, day = 0;
        double lat = 0, lon = 0;
        QString zone;
        bool operator==(const TpathKey&) const = default;
    };
    TpathKey pathKey() const;
    std::optional<TpathKey> dayKey, yearKey;
};
