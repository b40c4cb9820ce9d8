// How the data grid draws its cells: header, line numbers, data cells by type, the new-record and
// totals rows, and the hatch beyond the last row and column.
#include "i_Grid.h"
#include "i_Edit_fields.h"
#include "i_Edit_glyphs.h"
#include "widgetslog.h"

#include "i_base.h"
#include "i_date.h"
#include "i_style.h"
#include "i_units.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace widgets {

namespace {
// Sizes are scaled through os when it exists; without os the value passes through unchanged.
int grown(int px) { return os ? os->growPixels(px) : px; }
int gpx(int px) { return uiPx(px); }
TColor fade(TColor a, TColor b, double p) { return Tos::FadeColour(a, b, p); }
// Level shades come from os; without os a fixed fallback colour is used.
TColor level(double l) { return os ? os->levelcolour(l) : 0xF0F0F0; }
constexpr TColor menuOpenColour = 0xEAC8AC;

QString wdGroup(const char* group, const QString& term)
{
    return os ? os->wd(QString::fromLatin1(group), term) : term;
}

// Text drawn with its vertical centre at y.
void textAtCentre(QPainter& c, int x, int y, const QString& s)
{
    const QFontMetrics fm(c.font());
    // The baseline is y - height/2 + ascent. For example, a height of 16, an ascent of 12 and y =
    // 50 put the baseline at 54, so the line box is centred on 50.
    c.drawText(x, y - fm.height() / 2 + fm.ascent(), s);
}

void symbol(QPainter& c, const Tglyph& g, int points, int x, int ycentre, TColor colour)
{
    QFont f(faceName(g.face));
    f.setPointSize(points);
    // The caller's font is restored afterwards, but the pen keeps the new colour.
    const QFont keep = c.font();
    c.setFont(f);
    c.setPen(qcolour(colour));
    textAtCentre(c, x, ycentre, glyphSign(g));
    c.setFont(keep);
}

int fileKindSymbol(const QString& value)
{
    // Without os the type is 0, which gives the default code, as does any type not listed; several
    // file types share a code.
    const int t = os ? os->getFileType(value) : 0;
    switch (t) {
    case 3: case 4: case 5: case 140: case 161: return 0xAD;
    case 142: case 168: case 169: return 0xB8;
    case 167: return 0xAF;
    default: return 0xA5;
    }
}
} // namespace

TColor Tgrid::brushColourAt(int gcol) const
{
    // Fixed columns and columns with no record use the level-1 shade. For a caption the order is:
    // the column's own colour, then yellow when a filter is set, then level 5.5 for qv_ columns.
    if (gcol < fixedCols())
        return level(1);
    const int col = colAtVisPos(gcol - fixedCols());
    const TcolRec* cr = getcolrec(col);
    if (!cr)
        return level(1);
    if (cr->colour != 0)
        return cr->colour;
    if (!cr->filter.isEmpty())
        return clYellow;
    if (cr->rawname.startsWith(QLatin1String("qv_")))
        return level(5.5);
    return level(1);
}

QString Tgrid::formatNumber(int col, double v) const
{
    const TcolRec* cr = getcolrec(col);
    // Without a column record or os, plain Qt number formatting is used.
    if (!cr || !os)
        return QString::number(v);
    switch (cr->ftType) {
    case 6: return os->DoubleToStr(v, cr->decplaces);
    // Types 26 to 28 are converted from metric to the current linear, area or paper units and use
    // those units' decimal places; without units the raw number is shown.
    case 26: return units ? os->DoubleToStr(units->FromMetric(v, units->LinearUnits), units->LinearDecPlaces) : QString::number(v);
    case 27: return units ? os->DoubleToStr(units->FromMetric(v, units->AreaUnits), units->areaDecPlaces) : QString::number(v);
    case 28: return units ? os->DoubleToStr(units->FromMetric(v, units->PaperUnits), units->PaperDecplaces) : QString::number(v);
    default: return os->DoubleToString(v, 6);
    }
}

QString Tgrid::totalText(int col)
{
    TcolRec* cr = getcolrec(col);
    if (!cr)
        return QString();
    // The total is recomputed only when it is marked changed, so repeated paints reuse cr->total.
    if (cr->totalChanged)
        computeTotal(col);
    return formatNumber(col, cr->total);
}

void Tgrid::paintEvent(QPaintEvent*)
{
    if (supressRedraw)
        return;
    QPainter c(viewport());
    c.setFont(font());
    const int W = viewport()->width(), H = viewport()->height();
    int right = 0, bottom = 0;
    // Rows are visited as the header row 0, then directly ftopRow, then one at a time; for
    // example, ftopRow 5 gives 0, 5, 6, 7 and so on, so rows above the top are never drawn.
    for (int grow = 0; grow < rowCount(); grow = grow == 0 ? ftopRow : grow + 1) {
        bool any = false;
        for (int gcol = 0; gcol < colCount(); ++gcol) {
            const QRect r = cellRect(gcol, grow);
            // Cells with an empty rect are skipped and do not count toward the row being drawn.
            if (r.isEmpty())
                continue;
            any = true;
            c.save();
            // The clip extends one pixel past the cell, so a cell's fill can reach its edges; the
            // grid lines are drawn after the restore.
            c.setClipRect(r.adjusted(-1, -1, 1, 1));
            drawCell(c, gcol, grow, r);
            c.restore();
            // Grid lines: darker between fixed cells.
            const bool fixedCell = grow == 0 || gcol < fixedCols();
            c.setPen(qcolour(fixedCell ? clGray : 0xD8D8D8));
            c.drawLine(r.right() + 1, r.top(), r.right() + 1, r.bottom() + 1);
            c.drawLine(r.left(), r.bottom() + 1, r.right() + 1, r.bottom() + 1);
            // right and bottom end one past the furthest grid line drawn, which marks where the
            // fill of the unused area starts.
            right = std::max(right, r.right() + 2);
            bottom = std::max(bottom, r.bottom() + 2);
        }
        // Drawing stops at the first row with no visible cell, or once the drawn rows reach the
        // viewport's bottom.
        if (!any || bottom >= H)
            break;
    }
    // The area beyond the last column and below the last row.
    if (right < W)
        Tos::NullFill(&c, QRect(right, 0, W - right, bottom));
    if (bottom < H)
        Tos::NullFill(&c, QRect(0, bottom, W, H - bottom));
    // fcurRow is a data row, so +1 skips the header row, and gridCol turns the column into its
    // grid position.
    if (showsFocusFrame(this) && !freadonly && !fisEmpty && visibleColumns() > 0) {
        const QRect cur = cellRect(gridCol(fcurCol), fcurRow + 1);
        if (!cur.isEmpty())
            drawFocusFrame(c, cur.adjusted(-1, -1, 1, 1));
    }
}

void Tgrid::drawCell(QPainter& c, int gcol, int grow, const QRect& r)
{
    // The header row and the fixed columns get their shaded backing first; data cells paint their
    // own background later.
    if (grow == 0 || gcol < fixedCols())
        drawFixedBack(c, gcol, grow, r);
    if (grow == 0 && gcol < fixedCols()) {
        drawTopLeft(c, r);
        return;
    }
    if (grow == 0) {
        drawCaption(c, colAtVisPos(gcol - fixedCols()), r);
        return;
    }
    if (gcol < fixedCols()) {
        drawLineNumber(c, grow, r);
        return;
    }
    const int col = colAtVisPos(gcol - fixedCols());
    if (col < 0)
        return;
    // With totals on, the last grid row is the totals row rather than a data row.
    if (fwantTotals && grow == rowCount() - 1) {
        c.fillRect(r, qcolour(clWhite));
        drawTotal(c, col, r);
        return;
    }
    drawDataCell(c, col, grow, r);
}

void Tgrid::drawFixedBack(QPainter& c, int gcol, int grow, const QRect& r)
{
    TColor back = level(1);
    // A caption uses its column colour. An open menu on that caption or on the top-left cell
    // (fmenuCell 0), or a line number in selectedRow, gets the menu colour faded halfway to white.
    if (grow == 0 && gcol >= fixedCols()) {
        back = brushColourAt(gcol);
        if (menuOpen && fmenuCell == gcol)
            back = fade(menuOpenColour, clWhite, 50);
    } else if (grow == 0 && menuOpen && fmenuCell == 0) {
        back = fade(menuOpenColour, clWhite, 50);
    } else if (grow > 0 && selectedRow == grow - 1) {
        back = fade(menuOpenColour, clWhite, 50);
    }
    // The fill reaches one pixel beyond the cell on each side, within the clip set in paintEvent.
    c.fillRect(r.adjusted(-1, -1, 1, 1), qcolour(back));
}

void Tgrid::drawMenuMarker(QPainter& c, const QRect& r, bool listFrame)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(os ? os->ArialFontSize(6) : 6);
    const QFont keep = c.font();
    c.setFont(f);
    c.setPen(qcolour(clBlack));
    const QFontMetrics fm(f);
    // A down-pointing triangle is placed 9 px from the right and 8 px from the bottom, both scaled
    // by gpx.
    c.drawText(r.left() + r.width() - gpx(9), r.top() + r.height() - gpx(8) + fm.ascent(), QStringLiteral("\u25BC"));
    c.setFont(keep);
    // With listFrame, a silver box is drawn around the 10 px strip at the cell's right edge.
    if (listFrame) {
        c.setPen(qcolour(clSilver));
        c.setBrush(Qt::NoBrush);
        c.drawRect(QRect(r.left() + r.width() - gpx(10), r.top(), gpx(10) - 1, r.height() - 1));
    }
}

void Tgrid::drawTopLeft(QPainter& c, const QRect& r)
{
    // Yellow shows that not every record is shown: either a filter is active or frows is below
    // totalRecords, with a negative frows counted as 0.
    if (isFiltered || (totalRecords && unsigned(std::max(0, frows)) < totalRecords))
        c.fillRect(r, qcolour(clYellow));
    if (showmenu) {
        c.setPen(qcolour(clBlue));
        const QFontMetrics fm(c.font());
        const int bottom = r.top() + r.height();
        // third means a third line reading '(of N)' follows, so the block starts 36 px above the
        // bottom instead of 23.
        const bool third = totalRecords && unsigned(std::max(0, frows)) < totalRecords;
        const int shown = fisEmpty ? 0 : frows;
        // A tall cell, or any known record count, gets the count and word lines; otherwise only
        // 'empty' is drawn.
        if (r.height() > gpx(36) || totalRecords != 0) {
            const int y = third ? bottom - gpx(36) : bottom - gpx(23);
            c.drawText(r.left() + gpx(4), y, QString::number(shown));
            // The singular form is used only for exactly one shown record, and an empty grid
            // always shows 0.
            c.drawText(r.left() + gpx(4), y + gpx(11),
                       wdGroup("data", shown == 1 ? QStringLiteral("record") : QStringLiteral("records")));
            if (third) {
                QFont f = c.font();
                f.setPointSize(os ? os->fontsize(7) : 7);
                c.setFont(f);
                c.setPen(qcolour(clGray));
                c.drawText(r.left() + gpx(4), y + gpx(24),
                           QStringLiteral("(") + wdGroup("general", QStringLiteral("of")) + QLatin1Char(' ')
                               + QString::number(totalRecords) + QStringLiteral(")"));
                c.setFont(font());
            }
        } else {
            c.drawText(r.left() + grown(4), bottom - grown(19) + fm.ascent(), wdGroup("data", QStringLiteral("empty")));
        }
    }
    if (withMainMenu)
        drawMenuMarker(c, r, false);
}

QFont Tgrid::flagFont() const
{
    QFont small = font();
    small.setPointSize(os ? os->fontsize(6) : 6);
    return small;
}

// Flag labels are translated in the data group and then uppercased.
QString Tgrid::flagText(const char* term)
{
    return wdGroup("data", QString::fromLatin1(term)).toUpper();
}

void Tgrid::drawCaption(QPainter& c, int col, const QRect& r)
{
    const TcolRec* cr = getcolrec(col);
    if (!cr)
        return;
    const QString type = typeText(cr->ftType);
    // The names of qv_ columns are drawn in blue, all others in black.
    const TColor captionColour = cr->rawname.startsWith(QLatin1String("qv_")) ? clBlue : clBlack;
    const QFontMetrics fm(c.font());
    if (fvertical) {
        // Drawn on its side into a bitmap, then turned so that it reads upwards.
        const int bw = std::max(1, r.height() - 1), bh = std::max(1, r.width() - gpx(10));
        QImage bm(bw, bh, QImage::Format_RGB32);
        // col's index in vis goes through gridCol to give the grid column that brushColourAt
        // expects, so the bitmap matches the caption background.
        bm.fill(qcolour(brushColourAt(gridCol(int(std::find(vis.begin(), vis.end(), col) - vis.begin())))));
        {
            QPainter b(&bm);
            b.setFont(c.font());
            b.setPen(qcolour(captionColour));
            b.drawText(0, fm.ascent(), cr->rawname);
            if (showTypes) {
                b.setPen(qcolour(readOnlyFontColour));
                b.drawText(0, grown(13) + fm.ascent(), type);
            }
            // The flags stack 13 px apart, starting 26 px in, below the name and the type line.
            int y = gpx(26);
            const QFont small = flagFont();
            b.setFont(small);
            const QFontMetrics sm(small);
            if (cr->readonly) {
                b.setPen(qcolour(readOnlyFontColour));
                b.drawText(0, y + sm.ascent(), flagText("read only"));
                y += gpx(13);
            }
            if (cr->isLinkCol) {
                b.setPen(qcolour(clRed));
                b.drawText(0, y + sm.ascent(), flagText("link column"));
                y += gpx(13);
            }
            if (!cr->filter.isEmpty()) {
                b.setPen(qcolour(clRed));
                b.drawText(0, r.width() - gpx(4), flagText("filtered"));
            }
        }
        c.save();
        // The origin moves to the cell's lower left and the axes turn by -90 degrees, so the
        // bitmap's x axis runs upward and the text reads from bottom to top.
        c.translate(r.left() + 1, r.top() + r.height() - grown(10));
        c.rotate(-90);
        c.drawImage(QPoint(0, 0), bm);
        c.restore();
    } else {
        c.setPen(qcolour(captionColour));
        c.drawText(r.left() + 4, r.top() + 1 + fm.ascent(), cr->rawname);
        if (showTypes) {
            c.setPen(qcolour(clSilver));
            c.drawText(r.left() + grown(4), r.top() + grown(14) + fm.ascent(), type);
        }
    }
    // The caption's menu marker shows only when the grid is editable.
    if (cr->wantMenu && !freadonly)
        drawMenuMarker(c, r, false);
    // boldedge draws a two-pixel blue line on the right edge; data cells repeat it, so the line
    // runs down the whole column.
    if (cr->boldedge) {
        c.setPen(qcolour(clBlue));
        c.drawLine(r.right() - 1, r.top(), r.right() - 1, r.bottom());
        c.drawLine(r.right(), r.top(), r.right(), r.bottom());
    }
}

void Tgrid::drawLineNumber(QPainter& c, int grow, const QRect& r)
{
    // grow counts the header row, so the data row is grow - 1; with allowNewRow, the row just past
    // the last (row == frows) is labelled as new.
    const int row = grow - 1;
    const int ycentre = r.top() + 1 + frowHeight / 2;
    c.setPen(qcolour(clBlack));
    if (allowNewRow && row == frows) {
        textAtCentre(c, r.left() + 2, ycentre, wdGroup("data", QStringLiteral("new")));
        return;
    }
    // This is checked before fisEmpty, so the totals row keeps its label even in an empty grid.
    if (fwantTotals && grow == rowCount() - 1) {
        textAtCentre(c, r.left() + 2, ycentre, wdGroup("data", QStringLiteral("Total")));
        return;
    }
    if (fisEmpty)
        return;
    // selected is read only within its size, so rows beyond its end count as unselected.
    const bool isSel = allowSelect && row >= 0 && size_t(row) < selected.size() && selected[size_t(row)];
    if (isSel) {
        c.fillRect(r, qcolour(clYellow));
        c.setPen(QPen(qcolour(0x008000)));
        if (os)
            os->tick(&c, r.left() + 4, r.top() + 2);
    }
    c.setPen(qcolour(isSel ? 0x008000 : clBlack));
    const QString n = QString::number(row + 1);
    // Numbers are right-aligned, with 16 px kept free at the right when rows have a menu and
    // selection is off, and 4 px otherwise.
    const int endGap = (onRowMenu && !allowSelect) ? gpx(16) : gpx(4);
    const QFontMetrics fm(c.font());
    textAtCentre(c, r.left() + r.width() - endGap - fm.horizontalAdvance(n), ycentre, n);
    if (onRowMenu)
        drawMenuMarker(c, r, false);
    if (highlighted(row)) {
        QFont f(QStringLiteral("Arial"));
        // pointSize() is -1 for a font sized in pixels, so 8 is used in that case.
        f.setPointSize(font().pointSize() > 0 ? font().pointSize() : 8);
        const QFont keep = c.font();
        c.setFont(f);
        c.setPen(qcolour(clRed));
        c.drawText(r.left() + 1, r.top() - 4 + QFontMetrics(f).ascent(), QStringLiteral("\u25CF"));
        c.setFont(keep);
    }
}

void Tgrid::drawDataCell(QPainter& c, int col, int grow, const QRect& r)
{
    TcolRec* cr = getcolrec(col);
    const int row = grow - 1;
    const bool newRow = allowNewRow && row == frows;
    // Without onPending or a column record, or in an empty grid outside its new-record row, the
    // cell is plain white.
    if (!onPending || !cr || (fisEmpty && !newRow)) {
        c.fillRect(r, qcolour(clWhite));
        return;
    }
    try {
        // The value is pendingString as read after ask(col, row), and pendingprotected and
        // pendingmem are used as that call leaves them; the new-record row shows '?' and is never
        // protected.
        QString value = newRow ? QStringLiteral("?") : (ask(col, row), pendingString);
        if (newRow)
            pendingprotected = false;
        const bool isProtected = pendingprotected;
        const QByteArray mem = newRow ? QByteArray() : pendingmem;
        const int t = cr->ftType;
        // A blob whose counts do not fit its bytes shows as empty, once reported.
        bool brokenBlob = false;
        // Blob columns and type 29 are checked with blobIsSound. A damaged value is drawn as '0',
        // and the reportedBlobs set keeps the warning to once per column and row.
        if (!mem.isEmpty() && (gridBlobColumn(t) || t == 29)) {
            QString why;
            if (!blobIsSound(t, mem, &why)) {
                brokenBlob = true;
                if (reportedBlobs.insert({col, row}).second)
                    qCWarning(lcWidgets).noquote()
                        << "Grid column" << cr->rawname << "row" << row + 1 << "holds a damaged value:" << why;
                value = QStringLiteral("0");
            }
        }
        TColor back;
        // Background precedence runs in order: 'n/a' gets a red tint, otherwise the formula tint
        // or the type colour applies. Read-only and then nil replace that colour, and the
        // selection, highlight and new-row fades are blended on top in that order.
        if (value == QLatin1String("n/a"))
            back = fade(clRed, clWhite, 65);
        else
            back = !cr->formula.isEmpty() ? fade(menuOpenColour, clWhite, 60) : typeColour(t);
        bool hatch = false;
        QString shown = value;
        if (value != QLatin1String("n/a")) {
            // Dates go through SQLfriendly, and a result without ':' is also passed through the
            // date translation group.
            if (gridDateColumn(t) && !newRow && !value.isEmpty() && dateMan) {
                shown = dateMan->SQLfriendly(value);
                if (!shown.contains(QLatin1Char(':')))
                    shown = wdGroup("date", shown);
            } else if ((t == 26 || t == 27 || t == 28) && !newRow && !value.isEmpty()) {
                double d = 0;
                if (os && os->StrToDouble(value, d))
                    shown = formatNumber(col, d);
            } else if (t == 6 && !newRow && !value.isEmpty()) {
                double d = 0;
                if (os && os->StrToDouble(value, d))
                    shown = formatNumber(col, d);
            } else if (t == 51) {
                // For type 51, '-1' draws a hatch, an empty value or the new-record row keeps the
                // type colour, and any other value is a colour name resolved by the style manager.
                if (value == QLatin1String("-1") || value.isEmpty() || newRow)
                    hatch = value == QLatin1String("-1");
                else {
                    if (!styleMan)
                        new TstyleMan();   // sets the global; lives to the program's end
                    back = styleMan->colourFromName(value);
                }
            }
        }
        if (cr->readonly)
            back = fade(clWhite, clBlack, 10);
        // A value counts as nil only when there are no blob bytes.
        const bool nilValue = value == QLatin1String("nil") && mem.isEmpty();
        if (nilValue)
            back = 0xDCDCFF;
        if (row >= 0 && size_t(row) < selected.size() && selected[size_t(row)])
            back = fade(back, clYellow, 15);
        if (highlighted(row))
            back = fade(back, clRed, 3);
        if (newRow)
            back = fade(back, clWhite, 35);
        c.fillRect(r, qcolour(back));
        if (hatch) {
            c.fillRect(r, qcolour(clWhite));
            c.fillRect(r, QBrush(qcolour(clSilver), Qt::BDiagPattern));
        }
        // Protected values are silver and formula values blue; all others use a fixed dark colour.
        const TColor textColour = isProtected ? clSilver : (!cr->formula.isEmpty() ? clBlue : 0x404040);
        c.setPen(qcolour(textColour));
        const int ycentre = r.top() + 1 + frowHeight / 2;
        const int x = r.left() + 2;
        const int symbolPoints = os ? os->fontsize(12) : 12;
        if (!nilValue) {
            // This placeholder is for file and blob cells without a value, and appears only when
            // the grid is editable.
            auto dragDrop = [&] {
                if (!freadonly) {
                    c.setPen(qcolour(clSilver));
                    textAtCentre(c, x, ycentre, wdGroup("data", QStringLiteral("drag & drop")));
                }
            };
            switch (t) {
            case 5:
                // StrAsBool picks one of two wingdings glyphs, each drawn in its own colour.
                if (Tos::StrAsBool(value))
                    symbol(c, {Tface::wingdings, 0xFE}, symbolPoints, x, ycentre, 0x008000);
                else
                    symbol(c, {Tface::wingdings, 0xFD}, symbolPoints, x, ycentre, 0x000080);
                break;
            case 9: case 11: case 68:
                textAtCentre(c, x, ycentre, shown);
                break;
            case 10:
                // Type 10 shows the characters at positions 10 to 17 of the raw value.
                textAtCentre(c, x, ycentre, value.mid(10, 8));
                break;
            case 15: case 17: case 54: case 62:
                // '0' and '?' (the new-record value) get the drag-and-drop text; '*' draws only
                // the kind symbol without the value.
                if (value != QLatin1String("0") && value != QLatin1String("?")) {
                    symbol(c, {Tface::webdings, fileKindSymbol(value)}, symbolPoints, r.left() + gpx(4), ycentre, textColour);
                    if (value != QLatin1String("*")) {
                        c.setPen(qcolour(textColour));
                        textAtCentre(c, r.left() + gpx(22), ycentre, value);
                    }
                } else {
                    dragDrop();
                }
                break;
            case 29:
                // A damaged blob, already shown as '0', also gets the drag-and-drop text.
                if (value != QLatin1String("0") && value != QLatin1String("?") && !brokenBlob)
                    symbol(c, {Tface::wingdings, '4'}, symbolPoints, r.left() + gpx(4), ycentre, textColour);
                else
                    dragDrop();
                break;
            case 51:
                // Colour cells show only the background or hatch drawn above.
                break;
            case 61: case 67: {
                c.setPen(qcolour(0x0000A0));
                const bool has = value != QLatin1String("0") && value != QLatin1String("?");
                // 'XY' is shown when there is a value and a dash otherwise, centred in the cell.
                c.drawText(r, Qt::AlignCenter, has ? QStringLiteral("XY") : QStringLiteral("-"));
                break;
            }
            default: {
                // Only the first line: up to the first line break of either kind.
                int cut = shown.indexOf(QLatin1Char('\r'));
                const int lf = shown.indexOf(QLatin1Char('\n'));
                if (cut < 0 || (lf >= 0 && lf < cut))
                    cut = lf;
                if (isProtected || cr->readonly)
                    c.setPen(qcolour(readOnlyFontColour));
                textAtCentre(c, x, ycentre, cut >= 0 ? shown.left(cut) : shown);
            }
            }
        }
        // A dotted line along the top sets the new-record row apart from the data above it.
        if (newRow) {
            c.setPen(QPen(qcolour(clBlack), 1, Qt::DotLine));
            c.drawLine(r.left(), r.top(), r.right(), r.top());
        }
        // A column with a list shows the framed marker in every data cell.
        if (cr->list)
            drawMenuMarker(c, r, true);
        if (cr->boldedge) {
            c.setPen(qcolour(clBlue));
            c.drawLine(r.right() - 1, r.top(), r.right() - 1, r.bottom());
            c.drawLine(r.right(), r.top(), r.right(), r.bottom());
        }
    } catch (...) {
        // A failure while drawing a cell is logged, and the remaining cells are still drawn.
        qCInfo(lcWidgets) << "Grid: drawing column" << col << "row" << row << "failed";
    }
}

void Tgrid::drawTotal(QPainter& c, int col, const QRect& r)
{
    TcolRec* cr = getcolrec(col);
    // Columns without wantTotal keep the white fill from drawCell.
    if (!cr || !cr->wantTotal)
        return;
    const QString s = totalText(col);
    c.setPen(qcolour(clBlack));
    // A two-pixel rule runs along the top of the total cell, with the text drawn just below it.
    c.drawLine(r.left(), r.top(), r.right(), r.top());
    c.drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
    const QFontMetrics fm(c.font());
    c.drawText(r.left() + 2, r.top() + 2 + fm.ascent(), s);
}

} // namespace widgets
