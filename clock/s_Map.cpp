#include "s_Map.h"
#include "s_Map_clock.h"
#include "s_Map_panel.h"
#include "s_Map_rss.h"
#include "s_globe.h"

TsunMap::TsunMap(QWidget* aowner) : QWidget(aowner)
{
    topStrip = new TtopStrip(this);
    topStrip->map = this;
    bottomStrip = new TbottomStrip(this);
    bottomStrip->setMap(this);
}
TsunMap::~TsunMap() = default;
void TsunMap::setColour(TColor value) { fcolour = value; }
void TsunMap::doSecond(QObject*) {}
void TsunMap::Redraw() {}
void TsunMap::RedrawAll() { Redraw(); }
void TsunMap::Reenter() { show(); }
void TsunMap::Leave() { hide(); }
bool TsunMap::click(bool) { return false; }
void TsunMap::resizeEvent(QResizeEvent*) {}

TtopStrip::TtopStrip(QWidget* aowner) : QWidget(aowner) {}
TtopStrip::~TtopStrip() = default;
void TtopStrip::redraw() {}
void TtopStrip::paintEvent(QPaintEvent*) {}
void TtopStrip::resizeEvent(QResizeEvent*) {}

TtimeStrip::TtimeStrip(QWidget* aowner) : QWidget(aowner) {}
TtimeStrip::~TtimeStrip() = default;
void TtimeStrip::redraw() {}
void TtimeStrip::paintEvent(QPaintEvent*) {}
void TtimeStrip::resizeEvent(QResizeEvent*) {}
void TtimeStrip::mouseReleaseEvent(QMouseEvent*) {}

TbottomStrip::TbottomStrip(QWidget* aowner) : QWidget(aowner)
{
    clock = new Tanalogue(this);
    globe = new TglobeDial(this);
    splash = new Tsplash(this);
    timestrip = new TtimeStrip(this);
    rss = new TrssStrip(this);
}
TbottomStrip::~TbottomStrip() = default;
void TbottomStrip::setMap(TsunMap* value)
{
    fmap = value;
    clock->setMap(value);
    splash->setMap(value);
    timestrip->map = value;
    globe->mini = &value->mini;
}
void TbottomStrip::paintEvent(QPaintEvent*) {}
void TbottomStrip::resizeEvent(QResizeEvent*) {}
