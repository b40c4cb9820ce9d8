#pragma once
// The borderless bubble the map page shows next to the pointer: the place and the local time
// under it. Moving onto it hides it.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage bm;
    QStringList list;
    QString ftime;
};

extern TMouseHint* MouseHint;
