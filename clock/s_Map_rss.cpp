#include "s_Map_rss.h"

TrssStrip::TrssStrip(QWidget* aowner) : QWidget(aowner) { hide(); }
TrssStrip::~TrssStrip() = default;
void TrssStrip::setUrl(const QString& value) { furl = value; }
bool TrssStrip::hasFeed() const { return false; }
void TrssStrip::setScrolling(bool) {}
void TrssStrip::setInterval(int ms) { finterval = ms; }
void TrssStrip::setReloadInterval(double minutes) { fload = int(minutes * 60); }
void TrssStrip::tick() {}
void TrssStrip::paintEvent(QPaintEvent*) {}
void TrssStrip::mouseReleaseEvent(QMouseEvent*) {}
