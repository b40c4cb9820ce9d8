#pragma once
// A combo box of the installed fonts: each row shows "Abc" in its font at one visual height,
// then the font's name.
#include "i_Edit_lists.h"

namespace widgets {

class TfontPick : public TcomboBox {
    Q_OBJECT
public:
    explicit TfontPick(QWidget* aowner);
    // Fills a placeholder: made inside it, at its full size, rows as high as it allows.
    explicit TfontPick(TPanel& panel);

    QString fontname() const { return ffontname; }
    // Fills the list on first use; a name not listed falls back to "Arial", else to the first
    // font. From code: no event fires.
    void setFontname(const QString& name);
    TColor backColour() const { return fbackColour; }
    void setBackColour(TColor c);
    void refreshSize() {}

protected:
    bool event(QEvent* e) override;
    void dropDown() override {}
    void drawItem(QPainter* canvas, int index, const QRect& box, bool selected) override;

private:
    void pick();
    QString ffontname;
    TColor fbackColour = clWhite;
};

} // namespace widgets
