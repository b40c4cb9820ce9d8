#include "s_Map_panel.h"

Tsplash::Tsplash(QWidget* aowner) : QWidget(aowner) {}
Tsplash::~Tsplash() = default;
void Tsplash::redraw() {}
void Tsplash::setUrl(const QString& value) { furl = value; }
void Tsplash::paintEvent(QPaintEvent*) {}
void Tsplash::resizeEvent(QResizeEvent*) {}
void Tsplash::mouseReleaseEvent(QMouseEvent*) {}
void Tsplash::mouseMoveEvent(QMouseEvent*) {}
