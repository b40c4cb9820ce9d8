// Placeholder bodies; the fill renderer is written next.
#include "i_style_filldraw.h"
#include "i_style_draw.h"

TfillDraw::TfillDraw() : hatch1(std::make_unique<TSimplelineDraw>()), hatch2(std::make_unique<TSimplelineDraw>()),
    symbol1(std::make_unique<TsymbolDraw>()), symbol2(std::make_unique<TsymbolDraw>())
{
}
TfillDraw::~TfillDraw() = default;
void TfillDraw::clear() {}
void TfillDraw::load(Tstyledef*) {}
void TfillDraw::Draw(QPainter*, const QRect&) {}
void TfillDraw::DrawPerimeter(QPainter*, const Tpoints&, const TiList&, const QRect&) {}
void TfillDraw::DrawPerimeter(QPainter*, const Tpoints&, const QRect&) {}
void TfillDraw::DrawPerimeter(QPainter*, const QRect&) {}
