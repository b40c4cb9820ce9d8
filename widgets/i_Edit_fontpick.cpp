/*
 * Fills the combo box with the font manager's fonts the first time a name is set, and keeps the
 * chosen name in step with the current row. Each row is drawn by hand: a clipped "Abc" sample in
 * that row's font, scaled by the manager's factor for the font, followed by the name in the
 * interface font. A click sets the name again from the current row and then fires onChange;
 * setting the name from code fires nothing. Rescale events are taken here and not passed on.
 */
#include "i_Edit_fontpick.h"
#include "i_Edit_fields.h"
#include "fontnames.h"
#include "i_Font.h"
#include "i_base.h"
#include "i_message.h"
#include "widgetslog.h"
#include <QEvent>
#include <QPainter>
#include <algorithm>

namespace widgets {

TfontPick::TfontPick(QWidget* aowner) : TcomboBox(aowner)
{
    // Rows are 24 pixels, grown by os when it exists, and the control is one row plus 6 pixels
    // high.
    setItemHeight(os ? os->growPixels(24) : 24);
    resize(width(), itemHeight() + 6);
    layout();
}

TfontPick::TfontPick(TPanel& panel) : TcomboBox(&panel)
{
    // Rows are 6 pixels less than the placeholder and at least 1: a 30-pixel panel gives 24-pixel
    // rows.
    setItemHeight(std::max(1, panel.height() - 6));
    setGeometry(0, 0, panel.width(), panel.height());
    layout();
    show();
}

void TfontPick::setBackColour(TColor c)
{
    fbackColour = c < 0 ? clWhite : c;
    update();
}

void TfontPick::setFontname(const QString& name)
{
    try {
        // The list is filled only while it is empty, so later calls only look the name up. Each
        // row's data is the font's index in the manager's list. The click handler is attached only
        // here, with the first fill.
        if (count() == 0) {
            const QStringList fonts = fontMan ? fontMan->fonts() : QStringList();
            for (int i = 0; i < fonts.size(); ++i)
                add(fonts.at(i), i);
            setFont(uiFont(os ? os->fontsize(11.0) : 11));
            onClick = [this](QObject*) { pick(); };
        }
        // MatchFixedString compares whole texts and ignores case, so "arial" finds "Arial".
        int i = findText(name, Qt::MatchFixedString);
        // "Arial" is listed when the family standing for it is installed.
        if (i < 0)
            i = findText(QStringLiteral("Arial"), Qt::MatchFixedString);
        if (i < 0 && count() > 0)
            i = 0;
        // Happens when there is no font manager or it lists no fonts: the name and the row stay as
        // they were.
        if (i < 0) {
            qCInfo(lcWidgets) << "font picker: no fonts to choose from";
            return;
        }
        // The stored name takes the listed spelling, not the spelling that was asked for.
        ffontname = itemText(i);
        setCurrentIndex(i);
        ftext = ffontname;
        update();
    } catch (...) {
        // Filling the list can only run out of memory; the picker keeps what it had.
        qCInfo(lcWidgets) << "font picker: setting the name failed";
        classErrorMessage(this, QStringLiteral("setname"));
    }
}

bool TfontPick::event(QEvent* e)
{
    // The rows keep their size when the interface magnification changes.
    if (e->type() == QEvent::Type(rescaleEventType)) {
        refreshSize();
        return true;
    }
    return TcomboBox::event(e);
}

void TfontPick::pick()
{
    // With no current row a click changes nothing and fires no event.
    if (currentIndex() < 0)
        return;
    setFontname(itemText(currentIndex()));
    if (onChange)
        onChange(this);
}

void TfontPick::drawItem(QPainter* p, int index, const QRect& box, bool selected)
{
    if (count() == 0 || index < 0 || index >= count()) {
        TcomboBox::drawItem(p, index, box, selected);
        return;
    }
    const QString name = itemText(index);
    TColor brush = fbackColour;
    TColor ink = clBlack;
    // A disabled box is drawn grey even on the selected row.
    if (!isEnabled()) {
        brush = 0xDCDCDC;
        ink = 0x808080;
    } else if (selected) {
        brush = tcolour(palette().color(QPalette::Highlight));
        ink = tcolour(palette().color(QPalette::HighlightedText));
    }
    p->fillRect(box, qcolour(brush));
    p->setPen(qcolour(ink));
    const double factor = fontMan ? fontMan->fontfactor(name) : 1.0;
    p->setFont(makeFont(name, qMax(1, os ? os->fontsize(factor, 16) : 12)));
    // The sample is clipped to a 48-pixel column (scaled by os) so that wide fonts cannot run into
    // the name, which starts 50 grown pixels in.
    const int sample = os ? os->gp(48) : 48;
    p->save();
    p->setClipRect(QRect(box.left(), box.top(), sample, box.height()));
    p->drawText(QRect(box.left() + 2, box.top(), sample, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                platformText(name, QStringLiteral("Abc")));
    p->restore();
    p->save();
    p->setClipRect(box);
    p->setFont(uiFont());
    p->drawText(QRect(box.left() + (os ? os->growPixels(50) : 50), box.top() + 2, box.width(), box.height() - 2),
                Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("  ") + name);
    p->restore();
}

} // namespace widgets
