// Placeholder bodies; the point, stroke, line-end and compound-line renderers are written next.
#include "i_style_draw.h"
#include "i_GeomBuffer.h"
#include "i_trans.h"
#include <QPainterPath>

TsymbolDraw::TsymbolDraw() : trans(std::make_unique<Ttrans>()) {}
TsymbolDraw::~TsymbolDraw() = default;
void TsymbolDraw::clear() {}
void TsymbolDraw::load(TSymbolData*) {}
void TsymbolDraw::Draw(QPainter*, int, int) {}
void TsymbolDraw::Draw(QPainter*, int, int, double, double) {}

TSimplelineDraw::TSimplelineDraw() = default;
TSimplelineDraw::~TSimplelineDraw() = default;
void TSimplelineDraw::clear() {}
void TSimplelineDraw::load(TLineData*) {}
void TSimplelineDraw::Draw(QPainter*, const Tpoints&) {}
void TSimplelineDraw::DrawPath(QPainter*, const QPainterPath&) {}

TlineEnd::TlineEnd(TlineDraw* l) : line(l), trans(std::make_unique<Ttrans>()) {}
TlineEnd::~TlineEnd() = default;
void TlineEnd::load(TlineEndData*) {}
void TlineEnd::PreDraw(QPainter*, int, int, int, int) {}
void TlineEnd::Draw(QPainter*, int, int, int, int) {}

TlineDraw::TlineDraw() = default;
TlineDraw::~TlineDraw() = default;
void TlineDraw::clear() {}
void TlineDraw::load(Tstyledef*) {}
void TlineDraw::Draw(QPainter*, const Tpoints&, bool) {}
void TlineDraw::drawLineSymbol(TSimplelineDraw*) {}
void TlineDraw::drawEffect(QPainter*, const Tpoints&, bool, bool, TColor, int, TeffectData*) {}
