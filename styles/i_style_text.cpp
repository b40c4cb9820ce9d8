// Placeholder bodies; text, panels and captions are written next.
#include "i_style_text.h"
#include "i_style.h"
#include "i_style_draw.h"

TtextDraw::TtextDraw() = default;
TtextDraw::~TtextDraw() = default;
void TtextDraw::clear() {}
void TtextDraw::load(TFontData*) {}
bool TtextDraw::Draw(QPainter*, const Tpoints&, int TextHeight, int, int, double, const QString&, Tview*,
                     const QRect*, double, const Txyvalues&, bool)
{
    return TextHeight > 3;
}
bool TtextDraw::Draw(QPainter*, int, int, int TextHeight, const QString&, const QRect*) { return TextHeight > 3; }

TrectPanel::TrectPanel() : line(std::make_unique<TSimplelineDraw>()) {}
TrectPanel::~TrectPanel() = default;
void TrectPanel::clear() {}
void TrectPanel::load(TpanelData*) {}
void TrectPanel::Draw(QPainter*, const QRect&, double) {}
void TrectPanel::Draw(QPainter*, const QRect&, double, const QPoint*) {}

TcaptionDraw::TcaptionDraw()
    : panel(std::make_unique<TrectPanel>()), text(std::make_unique<TtextDraw>()),
      symbol(std::make_unique<TsymbolDraw>())
{
}
TcaptionDraw::~TcaptionDraw() = default;
void TcaptionDraw::load(TcaptionData*) {}
QRect TcaptionDraw::draw(QPainter*, int, int) { return {}; }
QRect TcaptionDraw::draw(QPainter*, int, int, int, int) { return {}; }
QRect TcaptionDraw::draw(QPainter*, int, int, int, int, double, double, double) { return {}; }
QRect TcaptionDraw::measure(QPainter*, int, int, int, int, double, double, double) { return {}; }
void TcaptionDraw::setCaption(const QString& value) { list = value.split(QLatin1Char('\n')); }

void TstyleMan::ArrowPath(QPainter*, int, int, int, int, int, int, double, const QRect&, Tpoints& a, double&)
{
    a.clear();
}
