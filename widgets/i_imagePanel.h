#pragma once
// The picture of one image cell: shown scaled beside three buttons (change or clear, save,
// view larger), or as its file name when the cell holds a file that is no picture. The cell's
// value is a plain image file, or a wrapped blob: "QVBLOB", a 32-bit little-endian character
// count n, the file name in n UTF-16LE characters, then the file's bytes.
#include "i_Edit_base.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QStringList>

namespace widgets {

class TimagePanel : public TCustomControl {
    Q_OBJECT
public:
    explicit TimagePanel(QWidget* aowner = nullptr);
    ~TimagePanel() override;

    bool enabled() const { return fenabled; }
    void setEnabled(bool value);
    bool various() const { return fvarious; }
    void setVarious(bool value);

    // Shows a cell value (not owned; kept for the clicks); none shows the empty state.
    void setMem(const QByteArray* mem);
    const QByteArray* mem() const { return fmem; }
    // The panel in a pop-up dialogue next to a screen rectangle, 500 (scaled) wide.
    void Execute(const QRect& ownerBox, const QByteArray* mem);

    const QImage& picture() const { return pic; }
    QString embeddedName() const { return fname; }
    // Whether a click on the panel itself does something (the empty state).
    bool clickConnected() const { return fclick; }

    // What the buttons and the mouse do, callable without a mouse.
    void changeResult(const QString& chosen);   // a file name, or "clear"
    void panelClick();
    void viewLarger();
    bool saveTo(const QString& filename);
    void dropFiles(const QStringList& files);

    int w = 100, h = 100;             // the picture box
    TNotifyEvent onDrop;
    QStringList droplist;             // the file handed to onDrop ("x" marks a picture shown)
    TQVbutton* changeBut = nullptr;   // "Change or clear image"
    TQVbutton* saveBut = nullptr;     // "Save image to"
    TQVbutton* viewBut = nullptr;     // "View larger image"

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void layoutButtons();
    void emptyState(bool failed);
    QByteArray fileBytes() const;     // the file inside the value (after a wrapper)

    bool fenabled = true;
    bool fvarious = false;
    bool fclick = true;
    const QByteArray* fmem = nullptr;
    QImage pic;
    QString fname;
    int headerSize = 0;               // bytes of the wrapper before the file
};

} // namespace widgets
