#include "s_MouseHint.h"

TMouseHint* MouseHint = nullptr;

TMouseHint::TMouseHint(QWidget* parent) : QWidget(parent) {}
TMouseHint::~TMouseHint()
{
    if (MouseHint == this)
        MouseHint = nullptr;
}
void TMouseHint::setTimestr(const QString& value) { ftime = value; }
void TMouseHint::paintEvent(QPaintEvent*) {}
void TMouseHint::mouseMoveEvent(QMouseEvent*) {}
void TMouseHint::keyPressEvent(QKeyEvent*) {}
