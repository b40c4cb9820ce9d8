#pragma once
// The frame of every pop-up dialog of the toolkit (TpopDialogue): one content control, a confirm
// button and an optional second button, shown in a pop-up host either modelessly or with its own
// modal event loop; and the name list (TnewList) a dialog offers for choosing or typing a name.
// Keys: Enter presses the confirm button while it is enabled (or defaultButton in a dialog
// without confirm row); Esc closes the dialog as a click outside does.
#include "i_Edit_base.h"
#include "i_dismiss.h"
#include "types.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

class QEventLoop;

namespace widgets {

class TeditPlus;
class TListBox;
class TnewList;

// Results of a dialogue's run.
constexpr int mrNone = 0;
constexpr int mrConfirmed = 1;
constexpr int mrCancelled = 2;

class TpopDialogue : public TCustomControl {
public:
    explicit TpopDialogue(QWidget* aowner = nullptr);
    ~TpopDialogue() override;

    QWidget* win() const { return fwin; }
    // The old content loses its parent; the new one becomes a child at (0, 0) and the size follows.
    void setWin(QWidget* value);
    void RefreshSize();

    bool withConfirm() const { return fconfirm; }
    void setWithConfirm(bool value);
    bool changed() const { return fchanged; }
    // Enables the confirm button and marks the host as holding pending changes.
    void setChanged(bool value);
    int modalresult() const { return modalFlag; }
    void setModalresult(int value) { modalFlag = value; }
    void setButtonCaption(const QString& value);
    QString HelpTopic() const { return fHelp; }
    void setHelpTopic(const QString& value);

    // The name list, made (and made the content) on first use.
    TnewList* list();
    bool hasList() const { return flist != nullptr; }
    void showNewList();
    void showList();

    void show();
    void hide();
    // Modal runs; each is true when the dialog was confirmed (modalresult 1).
    bool showmodal();                                   // centred on the screen
    bool showmodal(int x, int y, int hjustify, int vjustify);
    bool showmodal(int centrex, int centrey);
    bool showmodal(QWidget* ownerBut);
    bool showmodal(const QRect& ownerBox);
    // Sets the result, fires onResult and closes the top pop-up (which runs the dismiss handler).
    void close(int modalResult);
    void doConfirm(QObject* sender);
    void CentreIt();
    // The dialogue's top-left in screen coordinates for the owner rectangle (placement rules).
    QPoint placeAgainstControl(const QRect& r) const;
    QPoint placeAgainstBox(QRect b) const;

    TDismiss* host() const { return dis; }
    bool modalMode() const { return fmodalMode; }

    Tbutton* but = nullptr;          // confirm
    Tbutton* secondBut = nullptr;
    int secondResult = mrCancelled;
    bool secondButRight = false;
    std::optional<QRect> ownerBox;   // what the dialog was placed against
    QPointer<QWidget> focusControl;
    QString caption;                 // the host's title
    TColor colour = 0;               // background; 0 at creation takes the interface shade of level 1
    bool sidealigned = false, rightaligned = false;
    bool cancelConfirm = false;
    bool clearOnKeyPress = false;
    bool nodismiss = false;
    // The button Enter presses in a dialog without confirm row (none: Enter does nothing there).
    QPointer<TQVbutton> defaultButton;

    TNotifyEvent onResult, onFree, onShow, onCheckConfirm, onDismissModal;
    // Sender: the dialogue; the painter is the canvas to draw on.
    std::function<void(TpopDialogue* sender, QPainter* canvas)> onPostPaint;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void layoutButtons();
    void showListAs(bool asSave);
    void dismissRule(QObject* sender);
    bool runModal();

    QPointer<QWidget> fwin;
    bool fconfirm = true;
    bool fchanged = false;
    int modalFlag = mrNone;
    bool fmodalMode = false;
    TnewList* flist = nullptr;
    QImage helpbm;
    QWidget* helpBox = nullptr;
    QString fHelp;
    QPointer<TDismiss> dis;
    QEventLoop* loop = nullptr;
    QObject* pressedOn = nullptr;    // the row button a press started on since showing
    QElapsedTimer shownAt;           // since the dialog was last shown
    QMetaObject::Connection contentWatch;
};

// Frees a dialogue whose content is the caller's: the content leaves it first (a child would be
// freed with it). The variable is cleared.
void freeDialogue(TpopDialogue*& d, QWidget* content);

class TnewList : public TCustomControl {
public:
    explicit TnewList(QWidget* aowner);

    int itemIndex() const { return findex; }
    void setItemIndex(int value);
    // (painter, index, rectangle, selected); makes the list owner-drawn with fixed rows.
    void setOnDrawItem(std::function<void(QPainter*, int, const QRect&, bool)> value);
    void layout();
    // The second button's work: the selected entry goes (onDelete first).
    void deleteSelected();
    void changeRule(QObject* sender);

    TeditPlus* edit = nullptr;
    TListBox* ListBox = nullptr;
    QStringList List;                // the names offered
    TpopDialogue* pd = nullptr;
    bool asSave = false;             // new-name mode: the edit above the list
    // New-name mode refuses a listed name (off: a listed name is chosen again, e.g. to overwrite).
    bool uniqueNames = false;
    QString editLabel, listLabel;
    TNotifyEvent onDelete;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int findex = -1;
    bool laying = false;
    bool filling = false;
};

} // namespace widgets
