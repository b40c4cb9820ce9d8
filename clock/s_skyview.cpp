// The sky page: the picture, its five-second redraw, the orientation selector and the mouse rules
// of the screen-saver and wall displays.
#include "s_skyview.h"
#include "s_pagemouse.h"

#include "clocklog.h"
#include "i_Edit_lists.h"
#include "i_Font.h"
#include "i_Sun.h"
#include "i_base.h"
#include "i_date.h"
#include "i_sqlite.h"
#include "s_base.h"
#include "s_sky.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>
#include <exception>

using widgets::TcomboBox;

namespace {

constexpr double kViewElevation = 40;

} // namespace

TskyView::TskyView(QWidget* aowner) : TCustomControl(aowner)
{
    sky = std::make_unique<Tsky>();
    skyBox = new TcomboBox(this);
    skyBox->hide();
    skyBox->onClick = [this](QObject* sender) { skyBoxClick(sender); };
    // A list closed without a choice leaves the bearing line showing again.
    skyBox->onCloseUp = [this](QObject*) { skyBox->hide(); };
    setMouseTracking(true);   // moves without a button pressed end the saver too
}

TskyView::~TskyView() = default;


double TskyView::viewBearing(int id)
{
    if ((id == -1 || id == -2) && sunBase && sunBase->sun)
        return id == -2 ? sunBase->sun->MoonBearing() : sunBase->sun->sunBearing();
    return id;
}

void TskyView::paintEvent(QPaintEvent*)
{
    // The picture is kept between its five-second steps: a fresh one each time cost the kernel a
    // screenful of new pages to fault in and zero, more processor time than the drawing at night.
    if (bm.isNull()) drawPicture();
    QPainter p(this);
    p.drawImage(0, 0, bm);
}

void TskyView::hideEvent(QHideEvent* event)
{
    TCustomControl::hideEvent(event);
    // Another page shows, or the window is an icon: no picture is held meanwhile; the page shown
    // again draws the sky of that moment.
    bm = QImage();
}

void TskyView::drawPicture()
{
    // A failed picture leaves what the drawing left; the next step tries again.
    try {
        sky->Draw(bm, width(), height());
    } catch (const std::exception& e) {
        qCWarning(lcClock) << "The sky could not be drawn:" << e.what();
    } catch (...) {
        qCWarning(lcClock) << "The sky could not be drawn";
    }
}

void TskyView::redraw()
{
    drawPicture();
    update();
}

void TskyView::dosecond(QObject*)
{
    if (!dateMan) return;
    dosecondAt(dateMan->gmtSystemTime().wSecond);
}

void TskyView::dosecondAt(int second)
{
    if (second % 5 == 0) redraw();
}

void TskyView::resizeEvent(QResizeEvent* event)
{
    TCustomControl::resizeEvent(event);
    if (!os) return;
    // The selector's rectangle: as wide as the longest choice's text, in the bottom right corner.
    const int w = fontMan ? fontMan->TextWidth(os->fontname(), os->fontsize(), TsunBase::SkyOptionName(-2)) : 0;
    const QRect box(width() - (w + os->gp(20)) - os->gp(4), height() - os->gp(20), w + os->gp(20), os->gp(20));
    skyBox->setGeometry(box);
    sky->sunMoonBox = box;
    if (skyBox->count() == 0) {
        skyBox->setMaxVisibleItems(10);
        for (int id : orientations) skyBox->add(TsunBase::SkyOptionName(id), id);
    }
    int index = -1;
    if (sunBase)
        for (int i = 0; i < skyBox->count(); ++i)
            if (skyBox->getID(i) == sunBase->skyOption) index = i;
    skyBox->setCurrentIndex(index);
    // The picture of the new size is drawn when it is painted, not now: the main window lays a
    // tab's page out more than once as it shows and then sets its view and redraws it, and a
    // whole sky drawn at each of those steps cost more than the page's next half minute.
    bm = QImage();
    update();
}

void TskyView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (Tos::PtInRect(sky->sunMoonBox, at.x(), at.y())) {
        skyBox->show();
        skyBox->raise();
        skyBox->showPopup();
        return;
    }
    saverOrWallClick(this, event->button() == Qt::LeftButton, setupwin);
}

void TskyView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (quitOnMoveEnds(lastx, at.x())) {
        closeWindowLater(this);
        return;
    }
    if (Tos::PtInRect(sky->sunMoonBox, at.x(), at.y()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TskyView::skyBoxClick(QObject* sender)
{
    if (sender != skyBox) return;
    const int id = skyBox->selId();
    if (sunBase) {
        sunBase->skyOption = id;
        if (sunBase->ini) sunBase->ini->writeIniI(QStringLiteral("sky orientation"), id);
    }
    // The area behind the closed list repaints at once, before the slower redraw.
    skyBox->hide();
    update();
    QCoreApplication::processEvents();
    setWait(true);
    sky->setView(viewBearing(id), kViewElevation);
    redraw();
    setWait(false);
}
