#include "s_Map_clock.h"

Tanalogue::Tanalogue(QWidget* aowner) : QWidget(aowner) {}
Tanalogue::~Tanalogue() = default;
void Tanalogue::setTime(TDateTime t) { ftime = t; }
void Tanalogue::redrawface() {}
void Tanalogue::redrawHands() {}
void Tanalogue::paintEvent(QPaintEvent*) {}
void Tanalogue::resizeEvent(QResizeEvent*) {}
void Tanalogue::mouseReleaseEvent(QMouseEvent*) {}
