#pragma once
// A number between a minimum and a maximum: a bar filled up to the value, a companion edit
// for typing it and a strip of arrows that step it; and a thin vertical divider dragged sideways.
#include "i_Edit_base.h"
#include "types.h"
#include <QPointer>
#include <QScrollBar>
#include <QString>

namespace widgets {

class Tedit;
class TPopHint;

class Tslider : public TCustomControl {
    Q_OBJECT
public:
    explicit Tslider(QWidget* aowner);
    // Takes the place of a placeholder scroll bar: its parent and bounds; the bar hides and
    // follows the slider (onChange writes the rounded position into it).
    Tslider(QWidget* aowner, QScrollBar* dummy);
    QScrollBar* scrollBar() const { return fscroll; }
    ~Tslider() override;

    double position() const { return fposition; }
    // Clamped to min..max; the edit shows it; no event fires.
    void setPosition(double value);
    TColor colour() const { return fcolour; }
    void setColour(TColor c);
    bool various() const { return fvarious; }
    void setVarious(bool on);
    bool dragging() const { return fdragging; }
    // While onChange runs: whether this change goes on from one reported before in the same
    // gesture (a drag's later steps and its release, the repeats of a held key), so that the
    // owner can say a refusal of its writes once for the gesture.
    bool continuing() const { return fcontinuing; }
    int thumbWidth() const { return cx; }
    int barRight() const { return width() - cx; }
    TPopHint* hint() const { return ph; }

    // The edit's text for a value, and a typed text read back (false when not accepted).
    QString valueText(double value) const;
    bool readText(const QString& s, double& value) const;
    // The text the hint shows for a value (empty: no hint).
    QString hintText(double value) const;
    // The value under x on the bar.
    double valueAt(int x) const;
    void refreshSize();
    void rescale();

    TNotifyEvent onChange;
    Tedit* edit = nullptr;
    double min = 0, max = 100;
    int format = 0;
    int decplaces = 0;
    TColor barcolour = 0xEAC8AC;
    QString units;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void layout();
    void editRule();
    // One step up (+1) or down (-1), as the arrows make it; onChange fires.
    void step(int direction, bool goesOn = false);
    // onChange fires, continuing() telling whether the gesture reported before.
    void changed(bool goesOn);
    void showHint(int x, int y, const QString& text);
    void hideHint();
    bool onBar(int x) const { return x < barRight(); }
    bool onArrows(int x) const { return x > width() - 8; }

    int cx = 40;
    TPopHint* ph = nullptr;
    double fposition = 50;
    TColor fcolour = clWhite;
    bool fvarious = false;
    bool fdragging = false;
    bool pressedOnBar = false;
    bool fcontinuing = false;
    bool dragReported = false;   // the drag under way reported a change
    bool keyRepeats = false;     // the key last pressed in the edit is held down
    QPointer<QScrollBar> fscroll;   // the placeholder replaced   // the drag stays on the bar until the release
};

class TVsplit : public TCustomControl {
    Q_OBJECT
public:
    explicit TVsplit(QWidget* aowner);

    bool dragging() const { return fdragging; }
    int dx() const { return fdx; }

    TNotifyEvent onDrag, onDragged;
    const QRect* range = nullptr;   // screen rectangle the drag is kept in; none: free
    TColor colour = clWhite;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool fdragging = false;
    int startx = 0;
    int fdx = 0;
};

} // namespace widgets
