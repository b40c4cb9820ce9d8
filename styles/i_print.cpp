// Placeholder bodies; the printing service is written next.
#include "i_print.h"
#include <QPainter>
#include <QPrinter>

TPrint* print = nullptr;

TPrint* ensurePrint()
{
    if (!print) print = new TPrint();
    return print;
}

TPrint::TPrint() = default;
TPrint::~TPrint() = default;
QStringList TPrint::printerNames() { return {}; }
QString TPrint::printername() const { return {}; }
void TPrint::setPrintername(const QString&) {}
void TPrint::setLandscape(bool value) { flandscape = value; }
double TPrint::paperWidth() const { return flandscape ? fpaperheight : fpaperwidth; }
double TPrint::paperHeight() const { return flandscape ? fpaperwidth : fpaperheight; }
double TPrint::leftmargin() const { return 0; }
double TPrint::topmargin() const { return 0; }
QPainter* TPrint::startEX(double dpmm) { return startEX(dpmm, paperWidth(), paperHeight()); }
QPainter* TPrint::startEX(double, double, double, double, double) { return nullptr; }
void TPrint::finish() {}
void TPrint::abort() {}
void TPrint::refresh() {}
