#pragma once
// The toolkit's check box, also used as a radio item: the mark's shape and colour tell unchecked,
// checked, checked negative, mixed and disabled.
#include "i_Edit_base.h"

#include <QImage>
#include <QString>

namespace widgets {

class TcheckBox : public TCustomControl {
public:
    explicit TcheckBox(QWidget* aowner);

    QString caption() const { return fcaption; }
    void setCaption(const QString& value);
    bool checked() const { return fchecked; }
    void setChecked(bool value);
    bool autosize() const { return fauto; }
    void setAutosize(bool value);
    bool enabled() const { return fenabled; }
    void setEnabled(bool value);
    bool various() const { return fvarious; }
    void setVarious(bool value);
    // Background; 0 takes the parent's colour at the next redraw (and keeps it).
    TColor colour() const { return fcolour; }
    void setColour(TColor value);

    int NaturalWidth() const;
    int NaturalHeight() const;
    // Draws the box anew and repaints it.
    void redraw();
    // The mark's character and colour as the box stands.
    int markCode() const;
    TColor markColour() const;

    TNotifyEvent onClick;
    bool rightaligned = false;   // caption first, mark at the right edge
    bool negative = false;       // checked shows the crossed box in maroon
    int indent = 0;              // where the caption starts
    bool asRadio = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Space and Enter toggle a focused box, as a click does.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void resizeRule();
    // An autosized box takes its natural width (a right-aligned one keeps its right edge).
    void fitWidth();
    void toggle();

    QString fcaption;
    bool fchecked = false;
    bool fauto = true;
    bool fenabled = true;
    bool fvarious = false;
    TColor fcolour = 0;
    QImage bm;
    bool fresizing = false;
};

} // namespace widgets
