#pragma once
// A window frame painted by ourselves: title bar (plain, file path or project title), border and
// minimise, maximise and close buttons, on an undecorated top-level widget. Moves and resizes are
// handed to the window manager. Another program of the same user may send the window a "macro"
// text through the per-user local socket (see listenForMacros).
#include "localmsg.h"
#include "types.h"

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QEvent;
class QPainter;
class QTimer;
class QWidget;

class Tgui : public QObject {
    Q_OBJECT
public:
    explicit Tgui(QObject* parent = nullptr);
    ~Tgui() override;

    using Event = std::function<void(Tgui* sender)>;
    Event onKeyDown, onKeyUp;   // for the owner to fire
    Event onResize, onMouseLeave, onFrameClick, onMousewheel, onMacro;

    quint16 key = 0;
    bool hideQVcaption = false;      // logo strip at the left edge; a gap of 8 before a project title
    bool usedefaultcaption = false;  // title bar and frame left to the window manager
    bool shift = false, ctrl = false;
    Qt::KeyboardModifiers shiftState;
    TColor colour = clWhite;         // title bar and border
    QString bracketText;             // shown in brackets after the title
    bool nologo = false;             // no icon
    QImage fileLogo;                 // drawn before a centred title
    bool dismissactive = false;      // mouse and size handling skipped while true
    bool inModal = false;            // the close button does not close while true
    bool flashFix = false;           // a deactivation is swallowed while true
    bool lButtonDown = false;

    const QImage& captionBM() const { return fcaptionbm; }
    QString pendingMacro() const { return fpendingMacro; }
    void setPendingMacro(const QString& text);
    QString title() const { return ftitle; }
    void setTitle(const QString& text);
    bool dialogMode() const { return fdialogMode; }
    void setDialogMode(bool on);
    void setIconfile(const QString& filename);
    void setIcon(const QString& name);
    int wheelDelta() const { return fwheelDelta; }

    // Takes the window over: undecorated, mouse tracked, its messages seen first (an event filter).
    void initwindow(QWidget* win);
    void refresh();
    void PaintFrame(QWidget* fwnd, bool redraw);
    // One event of `window`; true when handled (the window must not see it).
    bool WndProc(QWidget* window, QEvent* event);
    // A text command from another program: number 1 carries the macro as UTF-16 (little endian).
    bool copyData(quint32 number, const QByteArray& data);
    // Listens for copyData requests under `className` (see LocalMsgServer).
    LocalMsgServer::Result listenForMacros(const QString& className);

    // ---- the frame's geometry, in window coordinates ----
    enum class Hit { client, caption, minimise, maximise, close, left, right, top, bottom,
                     topLeft, topRight, bottomLeft, bottomRight };
    Hit hitTest(const QWidget* window, const QPoint& pos) const;
    int frameX() const;
    int frameY() const;
    int captionHeight() const;
    QRect minimizeRect() const { return minimizerect; }
    QRect maximizeRect() const { return maximizerect; }
    QRect closeRect() const { return closerect; }
    int hotButton() const { return nchit; }   // 0 none, 1 minimise, 2 maximise, 3 close
    bool trackingMouse() const { return trackingmouse; }
    bool isResizing() const { return resizing; }
    const QImage& titleBar() const { return titlebarbm; }
    int fullPaints() const { return ffullPaints; }

    // The texts of the last full paint, as drawn (bitmap coordinates).
    struct Run {
        QString text;
        TColor colour = clBlack;
        bool bold = false;
        int x = 0;
    };
    const std::vector<Run>& titleRuns() const { return fruns; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> fwnd;   // the window may go first
    QImage fcaptionbm;
    QImage titlebarbm;
    QRect maximizerect, minimizerect, closerect;
    int nchit = 0;
    int fwheelDelta = 0;
    QString fpendingMacro;
    bool fdialogMode = false;
    bool trackingmouse = false, resizing = false;
    QIcon ficon;
    QTimer* timer = nullptr;
    int timerTag = 0;
    QString ftitle;
    std::unique_ptr<LocalMsgServer> macroServer;
    std::vector<Run> fruns;
    int ffullPaints = 0;

    void layout(const QWidget* w);
    void paintTitle(QPainter& p, const QWidget* w);
    void paintButtons(const QWidget* w);
    void paintNonClient(QWidget* w);
    void drawRun(QPainter& p, int x, int y, const QString& text, TColor colour, bool bold, bool centred);
    int textWidth(QPainter& p, const QString& text, bool bold) const;
    int buttonAt(const QPoint& pos) const;
    void ncMouseMove(QWidget* w, const QPoint& pos);
    bool ncButtonDown(QWidget* w, const QPoint& pos);
    bool ncButtonUp(QWidget* w, const QPoint& pos);
    void endSizeLoop();
    void macroTimer();
};
