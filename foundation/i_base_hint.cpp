#include "i_base_hint.h"
#include "i_base.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>

namespace {

QFont hintFont()
{
    QFont f;
    if (os) {
        f.setFamily(os->fontname());
        const int size = os->fontsize(7.0);
        f.setPointSize(size > 0 ? size : 1);
    }
    return f;
}

int scaled(int pixels) { return os ? os->gp(pixels) : pixels; }

// The hook in use. When the program ends without ending the base first, the application's
// end takes the hook and its window down: later no widget may be deleted any more.
QPointer<QObject> liveHook;

void dropHintHook() { delete liveHook.data(); }

// Shows the widgets' hints in our hint window instead of the toolkit's own tip.
class HintHook : public QObject {
public:
    using QObject::QObject;
    ~HintHook() override { delete fwindow; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ToolTip: {
            auto* w = qobject_cast<QWidget*>(watched);
            if (!w || !w->isWidgetType())
                return false;
            const QString hint = w->toolTip();
            if (hint.isEmpty()) {
                hide();
                return true;
            }
            if (!fwindow)
                fwindow = new TQVhintWindow();
            const QPoint at = static_cast<QHelpEvent*>(event)->globalPos() + QPoint(0, scaled(20));
            fwindow->ActivateHint(QRect(at, QSize(1, 1)), hint);
            return true;
        }
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::Hide:
            if (watched != fwindow && watched->isWidgetType())
                hide();
            return false;
        default: return false;
        }
    }

private:
    void hide()
    {
        if (fwindow && fwindow->isVisible())
            fwindow->hide();
    }
    QPointer<TQVhintWindow> fwindow;
};

}  // namespace

TQVhintWindow::TQVhintWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void TQVhintWindow::setCaption(const QString& text)
{
    fcaption = text;
    const QFont f = hintFont();
    setFont(f);
    const QFontMetrics fm(f);
    const QRect r = fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, text);
    resize(r.width() + scaled(5), r.height() + scaled(2));
    update();
}

void TQVhintWindow::ActivateHint(const QRect& rect, const QString& hint)
{
    setGeometry(rect);
    show();
    setCaption(hint);
}

void TQVhintWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xFF, 0xFF, 0xE1));
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(hintFont());
    p.setPen(Qt::black);
    p.drawText(QRect(scaled(2), 0, width(), height()), Qt::AlignLeft | Qt::AlignTop, fcaption);
}

void Tos::installHintWindow()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || fhintHook)
        return;
    auto* hook = new HintHook();
    app->installEventFilter(hook);
    fhintHook = hook;
    if (!liveHook)
        qAddPostRoutine(dropHintHook);
    liveHook = hook;
}
