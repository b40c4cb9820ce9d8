#pragma once
// The news ticker along the bottom of the map page: the titles of a feed scrolling right to
// left, reloaded now and then; a click on a title opens its story in the user's browser.
#include "types.h"
#include <QImage>
#include <QString>
#include <QWidget>

class TrssStrip : public QWidget {
public:
    explicit TrssStrip(QWidget* aowner);
    ~TrssStrip() override;

    QString url() const { return furl; }
    void setUrl(const QString& value);     // loads the feed; shown only while it has titles
    bool hasFeed() const;
    void setScrolling(bool on);            // the page starts and stops the ticker
    int interval() const { return finterval; }
    void setInterval(int ms);
    double reloadInterval() const { return fload / 60.0; }   // minutes
    void setReloadInterval(double minutes);
    void tick();                           // one scrolling step

    TColor backcolour = 4194304;
    TColor textcolour = 0xFFFFFF;
    TColor linecolour = 8421504;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString furl;
    int finterval = 50;
    int fload = 60;
    int x = 0;
    int totalwid = 0;
    QImage bm;
};
