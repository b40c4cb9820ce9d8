#pragma once
// The borderless bubble the map page shows next to the pointer: the place and the local time
// under it. Moving onto it hides it.
//
// The bubble hangs 10 pixels below the window's top with its pointer triangle at the top-right
// corner; everything else is black, and black is see-through: the window is shaped to the
// bubble (a window mask), and where the display cannot shape windows it is a plain rectangle.
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QKeyEvent;

class TMouseHint : public QWidget {
public:
    explicit TMouseHint(QWidget* parent = nullptr);
    ~TMouseHint() override;

    QString timestr() const { return ftime; }
    // A time text, optionally a comma and more; lays the bubble out and sizes it. The caller
    // positions and shows it.
    void setTimestr(const QString& value);
    QStringList lines() const { return list; }
    // Keys pressed while the bubble has the focus go here (the main window's handler).
    std::function<void(QKeyEvent*)> onKeyDown;

    // The window as it paints itself: black where it is see-through.
    QImage picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void paintBubble(QPainter& p) const;
    void updateShape();

    QImage bm;          // the bubble's body, 300 x 200
    QStringList list;
    QString ftime;
};

extern TMouseHint* MouseHint;
