#pragma once
// The toolkit's text entry controls: a single-line edit with a delayed change event and validity
// colours, a memo, and the composite editors built round them.
#include "types.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <functional>

class TDelayedEvent;
class QObject;

namespace tk {

using TNotifyEvent = std::function<void(QObject* sender)>;

// Background of a control that shows a mixed value.
constexpr TColor variousColourValue = 0xA0C8FF;
// Background of an invalid entry, of a disabled field and of a field whose change is pending.
constexpr TColor invalidColour = 0xEBEBFF;
constexpr TColor disabledColour = 0xDCDCDC;
constexpr TColor pendingColour = 0xF5FFF5;

QColor qcolour(TColor c);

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

} // namespace tk
