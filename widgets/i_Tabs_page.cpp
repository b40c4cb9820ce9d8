// Tab pages that carry their own strip, and pages that host another window of this program.
//
// Other programs cannot add tabs or put their windows into a strip, and no plug-in library is
// loaded: a strip listens to nothing outside this process.
#include "i_Tabs.h"
#include "widgetslog.h"

#include <QCoreApplication>
#include <QEvent>

namespace widgets {

TtabPage::TtabPage(QWidget* aowner) : TCustomControl(aowner)
{
    ftabs = new Ttabs(this);
}

TtabPage* TtabPage::createParented(QWidget* parentWindow)
{
    return new TtabPage(parentWindow);
}

void TtabPage::doResize()
{
    if (ftabs) {
        if (ftabs->count() == 0) {
            ftabs->hide();
        } else {
            ftabs->show();
            if (hidetabs)
                // The tab row lies above the page's top edge, out of sight; the pages fill the page.
                ftabs->SetBounds(0, -ftabs->tabHeight - 1, width(), height() + ftabs->tabHeight - bottomMargin);
            else
                ftabs->SetBounds(0, 0, width(), height() - bottomMargin);
        }
    }
    if (onResize)
        onResize(this);
}

void TtabPage::resizeEvent(QResizeEvent*)
{
    doResize();
}

bool TtabPage::event(QEvent* e)
{
    if (e->type() == static_cast<QEvent::Type>(rescaleEventType)) {
        for (QObject* child : children()) {
            QEvent again(static_cast<QEvent::Type>(rescaleEventType));
            QCoreApplication::sendEvent(child, &again);
        }
        doResize();
        return true;
    }
    return TCustomControl::event(e);
}

TtabHost::TtabHost(QWidget* aowner, QWidget* hostedWindow) : TCustomControl(aowner), w(hostedWindow) {}

void TtabHost::fit()
{
    if (!w) {
        qCInfo(lcWidgets) << "hosted window is gone; the page stays empty";
        return;
    }
    if (w->parentWidget() != this)
        w->setParent(this);
    w->setGeometry(0, 0, width(), height());
    w->show();
}

} // namespace widgets
