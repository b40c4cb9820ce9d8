#pragma once
// The toolkit's list controls: a combo box whose items carry ids, with its own drop-down button,
// an optional editor and a mixed-value label; a list box with a check-list look and a modal
// pop-up use; and a small group of mutually exclusive options.
#include "i_Edit_base.h"
#include "types.h"
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <functional>

class QEventLoop;
class QLabel;

namespace widgets {

class TDismiss;
class TeditPlus;
class Tbutton;

// Paints one item: (painter, index, rectangle, selected).
using TitemPainter = std::function<void(QPainter* canvas, int index, const QRect& box, bool selected)>;

class TListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TListBox(QWidget* aowner);
    ~TListBox() override;

    int add(const QString& s, int id = 0);
    int getID(int index) const;
    int selId() const;
    bool asCheckList() const { return fcheckList; }
    void setAsCheckList(bool on);
    bool various() const { return fvarious; }
    void setVarious(bool on);
    void setVariableHeight(bool on) { fvariable = on; }
    int itemHeight() const { return fitemHeight; }
    void setItemHeight(int h);
    // The selected text (empty when none); written, selects the equal item (none when absent).
    QString result() const;
    void setResult(const QString& s);
    QString text() const { return result(); }
    void setText(const QString& s) { setResult(s); }
    int NaturalHeight() const;
    int NaturalWidth() const;
    void scrollIntoView();
    // The empty-value hatch under the last item (index -1: over the whole box when empty).
    void defaultDraw(QPainter* canvas, int index, const QRect& box);
    // Draws one item as the list does (used by its item painter).
    void drawItem(QPainter* canvas, int index, const QRect& box, bool selected);

    // Typing goes to the next item that begins with the letters typed so far.
    void keyboardSearch(const QString& search) override;

    // Modal pop-up under the control or the screen rectangle; true when an item was picked.
    bool PopUp(QWidget* c);
    bool PopUp(QWidget* c, int maxHeight);
    bool PopUp(const QRect& box, int maxHeight);

    TDismiss* dis = nullptr;    // the host while popped up
    int modalFlag = 0;          // 0 while the pop-up runs, 2 when it has ended
    TitemPainter onPostDrawItem;
    TitemPainter ownerDraw;     // when set, paints the items instead of drawItem

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool event(QEvent* e) override;

private:
    void pick();
    QString fresult;
    QString ftyped;            // the letters of the type-ahead search
    QElapsedTimer typedAt;     // when the last of them came
    bool fcheckList = false;
    bool fvarious = false;
    bool fvariable = false;
    bool popping = false;
    int fitemHeight = 16;
    QEventLoop* loop = nullptr;
};

class TcomboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TcomboBox(QWidget* aowner);
    ~TcomboBox() override;

    int add(const QString& s, int id);
    int getID(int index) const;
    int selId() const;
    void setSelId(int id);
    QString text() const;
    // From code: no event fires.
    void setText(const QString& s);
    bool various() const { return fvarious; }
    void setVarious(bool on);
    bool editable() const { return feditable; }
    void setEditable(bool on);
    bool cumulative() const { return fcumulative; }
    void setCumulative(bool on);
    bool enabled() const { return fenabled; }
    void setEnabled(bool on);
    void setFontColour(TColor c);
    void AbandonEdit();
    int addText();
    bool droppedDown() const { return !dropHost.isNull(); }
    TListBox* dropList() const { return flist; }
    int itemHeight() const { return fitemHeight; }
    void setItemHeight(int h);
    void rescale();

    void showPopup() override;
    void hidePopup() override;

    QLabel* varPanel = nullptr;
    QLabel* deadPanel = nullptr;
    Tbutton* downBut = nullptr;
    TeditPlus* editBox = nullptr;
    TNotifyEvent onCloseUp, onPopulate, onFinishEdit, onTextEdit, onChange, onClick;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // What opening the list does before it shows: the owner fills it, the editor comes up.
    virtual void dropDown();
    // Paints one item (index -1: the text of no item).
    virtual void drawItem(QPainter* canvas, int index, const QRect& box, bool selected);
    // The combo's own click: an item was picked.
    virtual void itemPicked();
    void clickRule(QObject* sender);
    void layout();
    int scrollWidth() const;

    QString ftext;
    TColor ffontColour = clBlack;

private:
    void closeUp(QObject* sender);
    void finishEdit();
    void openOrClose();

    bool fcumulative = false, fvarious = false, feditable = false, fenabled = true;
    int fitemHeight = 16;
    TListBox* flist = nullptr;
    QPointer<TDismiss> dropHost;
};

class ToptionBox : public TCustomControl {
    Q_OBJECT
public:
    explicit ToptionBox(QWidget* aowner);

    int add(const QString& s, int id = 0);
    int itemIndex() const { return findex; }
    void setItemIndex(int i);
    int count() const { return static_cast<int>(flist.size()); }
    int NaturalHeight() const;
    int hoverRow() const { return fover; }
    int rowHeight() const { return fh; }
    const QStringList& list() const { return flist; }
    int id(int index) const { return index >= 0 && index < ids.size() ? ids.at(index) : 0; }
    void rescale();

    TColor colour = 0;
    bool withBorder = true;
    TNotifyEvent onClick, onDoubleClick;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void setHover(int row);
    bool event(QEvent* e) override;
    QFont textFont() const;

    int findex = -1;
    int fw = 0;
    int fh = 15;
    int fover = -1;
    QStringList flist;
    QList<int> ids;
};

} // namespace widgets
