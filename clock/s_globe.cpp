#include "s_globe.h"

TglobeDial::TglobeDial(QWidget* aowner) : QWidget(aowner) {}
TglobeDial::~TglobeDial() = default;
void TglobeDial::redraw() {}
void TglobeDial::doStep(int, int, int) {}
void TglobeDial::doStep(QPainter*, int, int, int, int, int) {}
void TglobeDial::paintEvent(QPaintEvent*) {}
void TglobeDial::resizeEvent(QResizeEvent*) {}
void TglobeDial::mouseReleaseEvent(QMouseEvent*) {}
