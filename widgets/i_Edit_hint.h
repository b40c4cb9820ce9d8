#pragma once
// The toolkit's own hint window, and the painter of the edit fields' side captions.
#include "types.h"
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

class QImage;
class QLabel;
class QPainter;

namespace widgets {

class Tedit;

class TPopHint : public QWidget {
    Q_OBJECT
public:
    explicit TPopHint(QWidget* aowner = nullptr);

    QString caption;
    QLabel* lab = nullptr;
    int fwidth = 0;
    const QImage* jpeg = nullptr;   // shown left of the caption; not owned
    bool withborder = false;
    bool closeOnMouse = false;
    bool rightaligned = false;
    const QImage* bm = nullptr;     // shown instead of a picture; not owned
    std::function<void(QObject*)> onMouseDown;   // with it, leaving the hint hides it
    // A move over the hint or its caption, in the hint's client coordinates, after the hint's
    // own handling (which may have hidden it).
    std::function<void(QObject* sender, Qt::KeyboardModifiers shift, int x, int y)> onMouseMove;

    // Percent; the window's alpha becomes round(percent / 100 x 255).
    void setOpacity(double percent);
    int alpha() const { return falpha; }
    void setFixedcaption(const QString& s);

    void show(int x, int y, const QString& caption);
    void show(int x, int y, const QString& caption, const QImage* jpeg);
    void show(const QRect& ownerbox, const QString& caption);
    void show(const QRect& ownerbox, const QString& caption, const QImage* jpeg);
    void show(QWidget* owner, int x, int y, const QString& caption);
    void show(const QRect& ownerbox, const QImage* bm);
    void showBelow(int x, int y, const QImage* bm);
    void showBelow(int x, int y, const QImage* bm, const QString& caption);
    void showFixedwidth(int x, int y, const QString& caption, int w);
    void showAutoWidth(int x, int y, const QString& caption);
    void hide();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void appear();
    void setLabelFont(double factor);
    int labelTextWidth(const QString& s) const;
    void wrapLabel(int width);
    int falpha = 255;
};

// Trailing NUL, line feed, carriage return and blank characters cut off.
QString trimHintCaption(const QString& s);

class TcontrolMan {
public:
    // Draws the left and right captions of the edit fields among win's children.
    void paint(QWidget* win, QPainter* canvas);
    int left(QWidget* control);
    // A right caption naming a unit in general words, replaced by the unit in use.
    static QString unitCaption(const QString& caption);
};

// The one control manager; the unit's end clears it.
extern TcontrolMan* controlMan;
void finalizeControlMan();

} // namespace widgets
