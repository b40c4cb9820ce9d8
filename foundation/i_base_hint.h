#pragma once
// The application's hint window: a small borderless tip in the interface font.
#include <QRect>
#include <QString>
#include <QWidget>

class TQVhintWindow : public QWidget {
    Q_OBJECT
public:
    explicit TQVhintWindow(QWidget* parent = nullptr);

    QString caption() const { return fcaption; }
    // Stores the text and sizes the window to it, keeping its position.
    void setCaption(const QString& text);
    // Shows the window over rect (screen coordinates) with the hint text.
    void ActivateHint(const QRect& rect, const QString& hint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString fcaption;
};
