#pragma once
// The attachments and links of one record, from a notes store: a list the user views, renames,
// deletes and saves entries from, and a panel menu to add files (or drop them from the file
// manager), clear the list and export the store. The panel never owns its store.
#include "i_Edit_base.h"
#include "i_Edit_lists.h"

#include <QRect>
#include <QStringList>

class Tnotes;

namespace widgets {

class TNotesPanel : public TCustomControl {
    Q_OBJECT
public:
    explicit TNotesPanel(QWidget* aowner = nullptr);
    ~TNotesPanel() override;

    Tnotes* notes() const { return fNotes; }
    // Shows the store: its user keys, then with showSystemValues its system keys.
    void setNotes(Tnotes* value);
    // 16 (scaled) + the list's height for up to maxRows entries + 4.
    int NaturalHeight() const;
    // Sizes list and panel to the entries while there are at most maxRows; fires onChangeCount.
    void Update();
    // Shows one entry through the image viewer.
    void showNote(const QString& name);

    // What the mouse does, callable without a mouse: a click on entry index (over the menu
    // marker or not), a click on the panel outside the list, files dropped on the panel.
    void clickEntry(int index, bool onMarker);
    void panelClick();
    void dropFiles(const QStringList& files);
    // The screen rectangle of an entry.
    QRect entryRect(int index) const;

    TListBox* listBox = nullptr;
    TQVbutton* addBut = nullptr;      // kept hidden
    TQVbutton* linkBut = nullptr;     // kept hidden
    QStringList dropfile;             // the files of the last drop
    bool overmenu = false;            // the mouse is over an entry's menu marker
    int maxRows = 6;
    TColor colour = clWhite;
    bool readonly = false;
    bool showSystemValues = false;
    bool asPopUp = false;
    TNotifyEvent onChangeCount;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawEntry(QPainter* canvas, int index, const QRect& box, bool selected);
    void refill();
    void entryMenu(int index);
    void addFiles(const QString& multiName, bool asLink);
    void clearAll();
    void saveEntryAs(const QString& name);
    void exportStore();
    void deselect();

    Tnotes* fNotes = nullptr;
};

// The panel as a pop-up next to a screen rectangle.
class TpopNotes : public TNotesPanel {
    Q_OBJECT
public:
    TpopNotes();
    // Shows fnotes in a pop-up dialogue; true when the user changed the entries.
    bool execute(const QRect& box);

    Tnotes* fnotes = nullptr;
};

} // namespace widgets
