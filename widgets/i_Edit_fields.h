#pragma once
// The toolkit's text entry controls: a single-line edit with a delayed change event and validity
// colours, a memo, and the composite editors built round them.
#include "i_Edit_base.h"
#include "i_Edit_wait.h"
#include "types.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <functional>

class TDelayedEvent;
class QObject;
class QScrollBar;

namespace widgets {

// The interface font at a point size (the interface size when 0), and the primary screen.
QFont uiFont(int points = 0);
QRect screenRect();

// Background of an invalid entry, of a disabled field and of a field whose change is pending.
constexpr TColor invalidColour = 0xEBEBFF;
constexpr TColor disabledColour = 0xDCDCDC;
constexpr TColor pendingColour = 0xF5FFF5;

class Tedit : public QLineEdit {
    Q_OBJECT
public:
    explicit Tedit(QWidget* aowner);

    // Written from code: no change event follows, neither at once nor delayed.
    void setText(const QString& s);
    QString text() const { return QLineEdit::text(); }
    void setEnabled(bool on);
    bool valid() const { return fvalid; }
    void setValid(bool on);
    bool various() const { return fvarious; }
    void setVarious(bool on);
    bool changed() const { return fchanged; }
    // Background and text colours as shown now.
    TColor brushColour() const { return fbrush; }
    TColor textColour() const { return ffont; }
    void setBrushColour(TColor c);
    void setTextColour(TColor c);
    // Whether a delayed change is waiting to fire.
    bool changePending() const { return !de.isNull(); }
    void rescale();

    TNotifyEvent onReturn;
    TNotifyEvent onChange;
    int delay = 0;              // milliseconds; 0 reports a change at once
    QString leftCaption;
    QString rightCaption;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void changeRule(QObject* sender);
    void applyColours();

    bool fchanged = false;
    bool fvalid = true;
    bool fvarious = false;
    bool settingText = false;
    TColor fbrush = clWhite, ffont = clBlack;
    TColor colour = clWhite, fontcolour = clBlack;   // kept while the mixed look is on
    QPointer<TDelayedEvent> de;
};

class Tmemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit Tmemo(QWidget* aowner);

    int lineHeight() const { return flineheight; }
    void setLineHeight(int h) { flineheight = h; }
    bool various() const { return fvarious; }
    void setVarious(bool on);
    bool horizontalScroll() const { return fhorz; }
    void setHorizontalScroll(bool on);
    bool verticalScroll() const { return fvert; }
    void setVerticalScroll(bool on);
    void setEnabled(bool on);
    TColor brushColour() const { return fbrush; }

    int lineCount() const;
    int TopLine() const;
    void ScrollToTop();
    int VisibleLines() const;
    int LastLine() const;
    int NaturalHeight() const;
    void rescale();

    TNotifyEvent onDraw;        // kept for callers; never fired
    TNotifyEvent onPostDraw;
    TNotifyEvent onPostPaste;

protected:
    void paintEvent(QPaintEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool event(QEvent* e) override;

private:
    void setBrush(TColor c);
    void measure();
    int flineheight = 0;
    TColor fbrush = clWhite;
    TColor fcolour = clWhite;   // kept while the mixed look is on
    bool fvarious = false, fhorz = false, fvert = false;
};

// Line breaks as the memo holds them: CR LF and lone CR become LF.
QString normaliseBreaks(const QString& s);

class TListBox;

// An edit or a memo with the toolkit's extras: its own slim scroll bar and line numbers (memo),
// a status colouring against prohibited texts, the character map and a list of predefined texts.
class TeditPlus : public TCustomControl {
    Q_OBJECT
public:
    explicit TeditPlus(QWidget* aowner, bool asmemo = false);
    // Takes the place of a placeholder: its parent and bounds; a memo when it is higher than one
    // line (growPixels(36)). The placeholder hides.
    explicit TeditPlus(TPanel& panel);
    ~TeditPlus() override;

    QString text() const;
    // Written from code: no change event follows.
    void setText(const QString& s);
    int fontsize() const { return fsize; }
    void setFontsize(int points);
    QFont font() const;
    bool enabled() const { return fenabled; }
    void setEnabled(bool on);
    int highlitLine() const { return fhighlit; }
    void setHighlitLine(int line);
    int topLine() const { return ftopline; }
    bool withLineNumbers() const { return flineNum; }
    void setWithLineNumbers(bool on);
    int status() const { return fstatus; }
    void setStatus(int value);
    bool valid() const { return fvalid; }
    QScrollBar* scrollBar() const { return scroll; }
    QWidget* inner() const { return ce; }
    // Runs the status check against prohibited (nothing without a list).
    void statusCheck();
    void layout();
    // Brings the own scroll bar up to the memo's range and position.
    void syncScrollBar();

    Tmemo* memo = nullptr;
    Tedit* edit = nullptr;
    int delay = 0;
    int customIndent = 0;
    TQVbutton* button = nullptr;        // opens the character map
    TQVbutton* tokenBut = nullptr;      // opens the predefined texts, made when needed
    TNotifyEvent onCharPickClose, onChange, onClick, onFinish;
    const QStringList* prohibited = nullptr;   // not owned
    QStringList pickList;
    QString permitted;
    bool singleChar = false;
    bool withCharPick = true;
    bool emptyallowed = true;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void changeRule(QObject* sender);
    void keyRule(QKeyEvent* e);
    void scrolled(int position);
    void pickToken();
    void charPickClicked();

    QScrollBar* scroll = nullptr;
    QWidget* ce = nullptr;
    int fsize = 8;
    int ftopline = 0;
    int fhighlit = -1;
    int fstatus = 0;
    bool fenabled = true;
    bool flineNum = false;
    bool fvalid = true;
    QPointer<TDelayedEvent> de;
};

// The memo form, whose lines read and write as one text with "|" between them.
class TMemoPlus : public TeditPlus {
    Q_OBJECT
public:
    explicit TMemoPlus(QWidget* aowner);
    QString bartext() const;
    void setBartext(const QString& s);
    void setList(const QStringList& lines);
};

} // namespace widgets
