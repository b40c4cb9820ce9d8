#pragma once
// A character map that pops up under an edit field and shows every character its font has,
// 16 to a row; a click inserts the character at the caret. A tool strip above the grid moves
// the caret and offers Back, Delete, Cut, Copy and Paste.
#include "i_Edit_base.h"
#include "types.h"
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

class QScrollBar;

namespace widgets {

class TDismiss;

class TcharPick : public TCustomControl {
    Q_OBJECT
public:
    explicit TcharPick(QWidget* aowner);
    ~TcharPick() override;

    QString font() const { return ffont; }
    void setFont(const QString& name);
    // Opens the map under an edit field (a Tedit or a Tmemo).
    void show(QWidget* edit);
    // Single-character mode for a window without edit field.
    void getchar(QWidget* win, TNotifyEvent onResult);
    // Takes the map off the field: the field's own events come back and its change event fires
    // once when there is one.
    void close();

    // The code points shown, ascending.
    QWidget* field() const { return edit.data(); }
    const QList<char32_t>& codes() const { return a; }
    int rowCount() const { return rows; }
    int firstShown() const { return start; }
    QScrollBar* scrollBar() const { return scroll; }
    int stripHeight() const;
    int cellWidth() const { return colwidth; }
    int cellHeight() const { return rowheight; }
    int glyphButtonWidth() const { return stripHeight(); }
    int actionX(int action) const { return x0 + action * step; }
    // Which edit actions can run now: 0 Back, 1 Delete, 2 Cut, 3 Copy, 4 Paste.
    bool available(int action) const;

    TDismiss* dis = nullptr;
    bool singlechar = false;
    QChar result;
    TNotifyEvent onResult;      // kept for the caller; never fired

    // The code points of a font, by its own coverage; control characters and surrogates left out.
    static QList<char32_t> coverage(const QString& family);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void layout();
    void setupScroll();
    void drawStrip();
    void drawGrid();
    void scrolled(int value);
    void stripClick(int x);
    void gridClick(int x, int y);
    void insert(const QString& s);
    void moveCaret(int button);
    void focusEdit();
    int visibleRows() const;

    QScrollBar* scroll = nullptr;
    QList<char32_t> a;
    QPointer<QWidget> edit;
    QImage topbm, bm;
    int rowheight = 30, colwidth = 24, cols = 16, rows = 0, start = 0, fontH = 30, x0 = 0, step = 1;
    bool enable[5] = {false, false, false, false, false};
    QString ffont;
    TNotifyEvent saved;         // the Tedit's change event while the map serves it
    bool multiline = false;
    bool blockedMemo = false;   // the memo's signals were held back
};

// The one character map, none while closed.
extern TcharPick* charPick;
// The unit's end: frees a map still open.
void finalizeCharPick();

} // namespace widgets
