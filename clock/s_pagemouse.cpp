/*
 * Shared mouse handling for screen-saver and wall displays: a click closes the page's window
 * (queued) or shows the set-up over the page, and a horizontal move of more than 4 pixels ends the
 * display when quit-on-move is set.
 */
#include "s_pagemouse.h"

#include "s_base.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <cstdlib>

bool saverOrWallDisplay()
{
    return isSaver || (sunBase && sunBase->isWall());
}

void closeWindowLater(QWidget* page)
{
    if (!page)
        return;
    // The window may be gone before the queued call runs; the guarded pointer then turns null and
    // nothing is closed.
    QPointer<QWidget> main = page->window();
    QMetaObject::invokeMethod(
        main, [main] {
            if (main)
                main->close();
        },
        Qt::QueuedConnection);
}

bool quitOnMoveEnds(int& lastx, int x)
{
    if (!saverOrWallDisplay() || !sunBase->quitOnMove)
        return false;
    // Example: lastx 100, x 105 gives 5 > 4, which ends the display. A first move (lastx 0) only
    // records x.
    const bool ends = lastx != 0 && std::abs(x - lastx) > 4;
    lastx = x;
    return ends;
}

bool saverOrWallClick(QWidget* page, bool left, QWidget* setUp)
{
    if (!saverOrWallDisplay())
        return false;
    if (left) {
        closeWindowLater(page);
    } else if (setUp) {
        if (page)
            setUp->setGeometry(0, 0, page->width(), page->height());
        setUp->show();
        setUp->raise();
    }
    return true;
}
