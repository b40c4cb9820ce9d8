/*
 * Handles the column record's teardown, copying and 'various' marking, and the symbol box that
 * sits in a caption cell. A record owns its form control and its custom control. It owns its list
 * only while listowned is set. The destructor frees all three, and assign leaves the record
 * sharing the source's list without owning it. The symbol box takes its glyph, colour and fixed
 * hint from one type-to-look table and paints on the colour the grid gives its column. It passes
 * presses on to the grid, which it reaches as the parent of its parent widget.
 */
#include "i_Grid_cols.h"
#include "i_Edit_fields.h"
#include "i_Edit_glyphs.h"
#include "i_Grid.h"
#include "widgetslog.h"

#include "i_base.h"
#include "i_message.h"

#include <QMouseEvent>
#include <QPainter>

namespace widgets {

TcolRec::TcolRec() = default;

TcolRec::~TcolRec()
{
    // The list is freed only when this record owns it, so a list shared through assign is left to
    // its owner.
    if (listowned)
        delete list;
    list = nullptr;
    // A form control that fails to go is reported and destruction goes on.
    try {
        if (fwincontrol) {
            // Each control is detached and then deleted inside its own try block, so a failure
            // with the first control still lets the custom control be released.
            fwincontrol->setParent(nullptr);
            delete fwincontrol;
        }
    } catch (...) {
        classErrorMessage("TcolRec", QStringLiteral("destroy"));
    }
    fwincontrol = nullptr;
    try {
        if (customControl) {
            customControl->setParent(nullptr);
            delete customControl;
        }
    } catch (...) {
        classErrorMessage("TcolRec", QStringLiteral("custom control destroy"));
    }
    customControl = nullptr;
}

void TcolRec::assign(const TcolRec& source)
{
    readonly = source.readonly;
    key = source.key;
    ftType = source.ftType;
    width = source.width;
    decplaces = source.decplaces;
    rawname = source.rawname;
    rawindex = source.rawindex;
    total = source.total;
    cumulative = source.cumulative;
    sorted = source.sorted;
    visible = source.visible;
    wantTotal = source.wantTotal;
    listName = source.listName;
    // The old list is deleted only if it is owned and differs from the incoming one, so a record
    // is never left pointing at a freed list of its own; after this the list is always borrowed.
    if (listowned && list != source.list)
        delete list;
    list = source.list;
    listowned = false;
}

void TcolRec::setWinControl(QWidget* control)
{
    // Setting the same control again does nothing; otherwise the previous control is deleted and
    // the new one is owned from here on.
    if (fwincontrol == control)
        return;
    delete fwincontrol;
    fwincontrol = control;
}

void TcolRec::setVarious(bool value)
{
    // changed is taken before the store, so a repaint is requested only when the flag flips, while
    // the colours are reapplied on every call.
    const bool changed = value != fvarious;
    fvarious = value;
    // With no control, or for column types 9, 10, 11 and 68, only the flag is stored.
    if (!fwincontrol || ftType == 9 || ftType == 10 || ftType == 11 || ftType == 68)
        return;
    QWidget* target = fwincontrol;
    // For a wrapper edit the inner editor gets the colours; an image panel gets a 'various'
    // property and then a palette as well.
    if (auto* plus = qobject_cast<TeditPlus*>(fwincontrol); plus && plus->inner())
        target = plus->inner();
    else if (fwincontrol->inherits("TimagePanel"))
        fwincontrol->setProperty("various", value);
    // A Tedit takes explicit brush and text colours; any other widget gets both its Base and
    // Window palette roles set to the same colour.
    if (auto* ed = qobject_cast<Tedit*>(target)) {
        ed->setBrushColour(value ? variousColour : clWhite);
        ed->setTextColour(value ? 0x000080 : clBlack);
    } else {
        QPalette pal = target->palette();
        pal.setColor(QPalette::Base, qcolour(value ? variousColour : clWhite));
        pal.setColor(QPalette::Window, qcolour(value ? variousColour : clWhite));
        target->setPalette(pal);
    }
    if (changed)
        target->update();
}

// ---- header icons ----

namespace {
struct IconLook {
    Tglyph g;
    TColor colour;
    const char* hint;
};

// Types 2 and 4 share a glyph, differ only in colour and have no fixed hint; any type other than 1
// to 4 falls back to the form-hidden look.
IconLook iconLook(int type)
{
    switch (type) {
    case 1: return {{Tface::webdings, 'i'}, clBlue, "There are hidden columns"};
    case 2: return {{Tface::webdings, '~'}, clRed, nullptr};
    case 3: return {{Tface::wingdings, '3'}, clBlue, "This column has a list"};
    case 4: return {{Tface::webdings, '~'}, clBlue, nullptr};
    default: return {{Tface::webdings, 'r'}, clRed, "This column is hidden in data entry forms"};
    }
}
} // namespace

TiconBox::TiconBox(QWidget* aowner) : TCustomControl(aowner)
{
    setHandpoint(true);
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

QString TiconBox::defaultHint(int type)
{
    const IconLook look = iconLook(type);
    if (!look.hint)
        return QString();
    // The hint is translated through os->wd in the data group when os exists; otherwise the
    // untranslated text is returned.
    return os ? os->wd(QStringLiteral("data"), QString::fromLatin1(look.hint)) : QString::fromLatin1(look.hint);
}

void TiconBox::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    TColor back = clWhite;
    // The background is taken from the grid's brushColourAt for this column, so the symbol matches
    // its caption cell; without a grid it is white.
    if (auto* grid = qobject_cast<Tgrid*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        back = grid->brushColourAt(colIndex);
    canvas.fillRect(rect(), qcolour(back));
    const IconLook look = iconLook(iconType);
    canvas.setPen(qcolour(look.colour));
    QFont f(faceName(look.g.face));
    // The glyph size follows the box height, with a floor of 6 pixels.
    f.setPixelSize(std::max(6, height()));
    canvas.setFont(f);
    canvas.drawText(rect(), Qt::AlignCenter, glyphSign(look.g));
}

void TiconBox::mousePressEvent(QMouseEvent* e)
{
    // The grid handles the press as its own, at the same point in its coordinates.
    QWidget* vp = parentWidget();
    auto* grid = qobject_cast<Tgrid*>(vp ? vp->parentWidget() : nullptr);
    if (!grid)
        return;
    // The position is mapped from this box into its parent's coordinates; the global position,
    // buttons and modifiers pass through unchanged.
    QMouseEvent forwarded(e->type(), mapTo(vp, e->position().toPoint()), e->globalPosition(), e->button(),
                          e->buttons(), e->modifiers());
    grid->gridMouseDown(&forwarded);
}

} // namespace widgets
