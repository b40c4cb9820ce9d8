#pragma once
// One angle, a latitude or a longitude, entered in degrees, minutes and seconds with a South or
// West box. Collapsed it is one line of text; a click opens it in a pop-up dialog with three
// edits kept consistent with one another; closing the pop-up collapses it and reports.
#include "i_Edit_base.h"

#include <QPointer>
#include <QRect>

namespace widgets {

class TpopDialogue;
class Tedit;
class TcheckBox;

class TPickLatLong : public TCustomControl {
public:
    explicit TPickLatLong(QWidget* aowner);

    double angle() const { return fdecdegrees; }
    void setAngle(double value);
    bool NorthSouth() const { return fNS; }
    void setNorthSouth(bool value);
    // Notation: 200 decimal degrees, 201 degrees and decimal minutes, 202 degrees, minutes, seconds.
    int format() const { return fformat; }
    void setFormat(int value);
    bool enabled() const { return fenabled; }
    void setEnabled(bool value);
    void setbounds(int left, int top, int width, int height);
    QRect bounds() const { return fbounds; }

    bool positive() const { return fpositive; }
    int degrees() const { return fdegrees; }
    int minutes() const { return fminutes; }
    double decMinutes() const { return fdecMinutes; }
    double seconds() const { return fseconds; }
    // The angle as shown (long form, in the notation of format).
    QString angleText() const;
    bool isOpen() const;
    int openHeight() const { return fh; }
    // Opens the picker as a click does (a modal run; returns when it is closed).
    void open();
    // Runs the change rule for one of the parts (as its edit or box reports a change).
    void changeRule(QObject* sender);

    int decplaces = 0;
    Tedit *degEdit = nullptr, *minedit = nullptr, *secEdit = nullptr;
    TcheckBox* minusBox = nullptr;
    TNotifyEvent onResult;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void layout();
    void fill(bool deg, bool min, bool sec);
    int degDecimals() const { return decplaces >= 1 ? decplaces + 1 : 6; }
    int minDecimals() const { return decplaces >= 1 ? decplaces : 5; }
    int secDecimals() const { return decplaces >= 1 ? decplaces : 3; }

    double fdecdegrees = 0;
    bool fpositive = true;
    int fdegrees = 0, fminutes = 0;
    double fdecMinutes = 0, fseconds = 0;
    bool fNS = false;
    int fformat = 202;
    bool fenabled = true;
    int fh = 0;
    QRect fbounds;
    QPointer<TpopDialogue> pd;
    bool filling = false;
};

} // namespace widgets
