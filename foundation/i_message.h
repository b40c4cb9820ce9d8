#pragma once
// The program's message routines. Every message shows in the program's own modal window (Tyo);
// a hook set by a test (or a program without a screen) receives the message instead. Without a
// hook, where no window can be shown (no screen, the offscreen platform, a worker thread), the
// message goes to stderr and questions answer "No".
#include "types.h"
#include <QDialog>
#include <QRect>
#include <QString>
#include <functional>

class QLabel;
class QObject;

enum class TmessageKind { info, error, question };

// Returns the answer for questions (true = "Yes"); ignored for the others.
using TmessageHook = std::function<bool(TmessageKind kind, const QString& text)>;

// Installs a hook (an empty one removes it) and returns the previous one.
TmessageHook setMessageHook(TmessageHook hook);

void infoMessage(const QString& text);
// Releases a mouse grab first, so the user can answer.
void errorMessage(const QString& text);
void classErrorMessage(const QObject* obj, const QString& text);
void classErrorMessage(const char* className, const QString& text);
bool askYesNo(const QString& text);

// Ends the program's event loops: every loop of the main thread (the main one, a modal message
// window's, a menu's) returns at once with code, and any loop started later returns at once
// too. From then on no message window opens; messages go to stderr. For a stop request or a
// termination signal that arrives while a message window is up, or before the main loop runs.
void quitEventLoops(int code = 0);
// Whether quitEventLoops has been called in this process.
bool quitRequested();
// Whether a message would open a window now (else it goes to stderr).
bool messageWindowsAvailable();

// Puts the text into the main window's caption and processes pending events.
void showStatus(const QString& text);
void beep();

// Decimals x shows when written with count decimals, trailing zeros removed.
int significantDecimals(double x, int count);
// x with up to 10 decimals, a point as separator, no trailing zeros.
QString floatText(double x);

// Numbers in an information message, one a line (after the caption).
void showValues(const QString& caption, double a);
void showValues(const QString& caption, double a, double b);
void showValues(const QString& caption, double a, double b, double c);
void showValues(const QString& caption, double a, double b, double c, double d);
void showValues(const QString& caption, double a, double b, double c, double d, double e, double f);
void showValues(double a);
void showValues(double a, double b);
void showValues(double a, double b, double c);
void showValues(double a, double b, double c, double d, double e, double f);
void showValues(double a, double b, double c, double d, double e, double f, double g, double h);

// The message window: borderless, on top, modal, one colour with its text, up to three button
// boxes at the bottom right; dragged with the mouse. Modal results: 1 the first button; 2 the
// second, a right click or any key; 7 the third. With more than one button the keys choose:
// Tab, Shift+Tab and the arrows move a focus mark between the boxes (it starts on the second),
// Enter and Space press the marked one, Esc and any other key give 2.
class Tyo : public QDialog {
    Q_OBJECT
public:
    explicit Tyo(QWidget* parent = nullptr);

    QString caption() const { return fcaption; }
    // Lays the text out (wrapped at labelwidth) and sizes the window.
    void setCaption(const QString& text);
    void setFirstButton(const QString& s) { cap1 = s; }
    void setSecondButton(const QString& s) { cap2 = s; }
    void setThirdButton(const QString& s) { cap3 = s; }

    virtual int ShowModal();

    TColor colour = clWhite;        // background of form and text
    TColor fontcolour = clBlack;    // text and frame
    int labelwidth = 240;           // the width the text wraps at

    // The button boxes (empty when the button is absent) and the text label.
    QRect buttonBox(int index) const;
    QLabel* label() const { return lab; }
    // The button the focus mark is on (1, 2 or 3); 0 with a single button, which has no mark.
    int focusedButton() const { return cap2.isEmpty() ? 0 : ffocus; }

public Q_SLOTS:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab stays a key of the window's own (nothing in it takes the focus).
    bool focusNextPrevChild(bool) override { return false; }

private:
    void layoutBoxes();
    void moveFocus(bool toRight);
    void pressAt(const QPoint& global);
    void moveTo(const QPoint& global);
    void releaseAt(const QPoint& local, Qt::MouseButton button);
    QFont paintFont() const;
    int boxHeight() const;

    QRect box1, box2, box3;
    QString cap1, cap2, cap3;
    QLabel* lab = nullptr;
    QString fcaption;
    QPoint down;                // global position of the last press
    bool dragging = false;
    bool gonedown = false;
    bool pressdown = false;     // the key that went down was Enter or Space
    int pressedKey = 0;         // the key last pressed in the window
    int ffocus = 2;             // the marked button: the safe answer first
};
