#pragma once
// Shared steps of the dialog, menu, prompt and picker tests: actions run inside a modal run, a
// watchdog that ends a run left open, and key and mouse input sent to what is on top.
#include "i_Edit_base.h"
#include "i_base.h"
#include "i_dismiss.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace dialogtest {

// Runs f once the modal run has started (the next pass of its event loop).
inline void soon(std::function<void()> f) { QTimer::singleShot(0, std::move(f)); }
// The same, dropped when ctx is gone by then.
inline void soon(QObject* ctx, std::function<void()> f) { QTimer::singleShot(0, ctx, std::move(f)); }

// Ends a run the test forgot to end, so a failing test fails instead of hanging.
struct Watchdog {
    QTimer t;
    Watchdog()
    {
        t.setInterval(5000);
        QObject::connect(&t, &QTimer::timeout, [] {
            ADD_FAILURE() << "a modal run was still open after 5 s";
            if (widgets::dismissMan)
                widgets::dismissMan->clearLast();
        });
        t.start();
    }
};

// The control of the top pop-up, or none.
inline QWidget* topControl()
{
    widgets::TDismiss* d = widgets::dismissMan ? widgets::dismissMan->dismiss() : nullptr;
    return d ? d->win() : nullptr;
}

inline void key(QWidget* w, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, k, m);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, m);
    QCoreApplication::sendEvent(w, &release);
}

// A left click at a point of the widget, sent straight to it.
inline void click(QWidget* w, QPoint at)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
}

// A mouse move with no button held, sent straight to the widget.
inline void move(QWidget* w, QPoint at)
{
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A click outside every pop-up: on the given window (which the pop-up manager watches).
inline void clickOutside(QWidget* other) { QTest::mouseClick(other, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3)); }

// A shown top-level window that stands for the page a prompt comes from.
struct Page {
    QWidget w;
    Page()
    {
        if (!os)
            os = new Tos();
        os->setFontMagnification(1.0);
        w.setGeometry(40, 40, 420, 320);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    ~Page() { widgets::finalizeDismiss(); }
};

} // namespace dialogtest
