// A sheet of every basic style, basic symbol, line type, line end, side effect, fill type and
// caption panel, drawn through the style manager for a person to look at. Written only when
// TOLVERN_STYLE_SHEET names the picture file.
#include "i_base.h"
#include "i_sqlite.h"
#include "i_style.h"
#include "style_test_util.h"
#include "i_style_def.h"
#include "i_symbol.h"
#include "i_view.h"
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Lays out a grid of `cols` cells, `w` by `h` pixels each. `col` and `y` track the next free slot.
// A heading first closes any partly filled row. With 140×80 cells, cell 3 of a row gets the
// drawing box (428, y+4, 124, 58) and its caption in the strip y+63 to y+79.
class Sheet {
public:
    Sheet(QPainter& p, int cols, int cellw, int cellh) : p(p), cols(cols), w(cellw), h(cellh) {}
    void heading(const QString& text)
    {
        // Without this, a heading would be drawn over the unfinished row.
        if (col) newRow();
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 11, QFont::Bold));
        p.drawText(QPoint(8, y + 16), text);
        y += 24;
    }
    // A cell with its caption under the drawing box.
    void cell(const QString& caption, const std::function<void(const QRect&)>& draw)
    {
        const QRect box(col * w + 8, y + 4, w - 16, h - 22);
        draw(box);
        p.setPen(QColor(90, 90, 90));
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 7));
        p.drawText(QRect(col * w, y + h - 17, w, 16), Qt::AlignCenter, caption);
        // The cell that fills the last column wraps to a new row.
        if (++col == cols) newRow();
    }
    void newRow()
    {
        col = 0;
        y += h;
    }
    // Counts a partly filled row, which `newRow` has not yet added to `y`.
    int bottom() const { return y + (col ? h : 0); }

private:
    QPainter& p;
    int cols, w, h, col = 0, y = 0;
};

// Draws one labelled cell per style, symbol, line type, line end, side effect, fill and caption
// panel into one picture. It runs only when the environment variable names the output file. The
// library database lives in a temporary folder, and the manager is rebuilt so it fills that
// database.
TEST(StyleSheet, DrawnWhenAsked)
{
    const QString file = qEnvironmentVariable("TOLVERN_STYLE_SHEET");
    if (file.isEmpty()) GTEST_SKIP() << "no picture asked for";
    if (!os) os = new Tos();
    QTemporaryDir dir;
    libraryIni = new TliteIni(dir.filePath(QStringLiteral("library.db")), QStringLiteral("ini"));
    freeStyleMan();
    // Rebuilt after `libraryIni` is set, so the basic symbols and styles land in the temporary
    // library database that `set` then reads.
    TstyleMan* sm = ensureStyleMan();   // builds the basic symbols and styles in the library database
    Tstylesetrec set(libraryIni->db);

    QImage im = whiteCanvas(1400, 2400);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing, false);
    Tview view;
    view.canvas = &p;
    view.box = im.rect();
    view.xyBox = view.box;
    view.setPpmm(5);
    view.setMp(1);
    const double ppmm = 5;
    Sheet sheet(p, 10, 140, 80);

    // Makes a cell drawer that installs `sd` as the manager's style only for the one `Patch` call.
    // `sd` is captured by reference, which holds because `sheet.cell` calls the drawer at once.
    auto patch = [&](Tstyledef& sd) {
        return [&](const QRect& box) {
            sm->setStyleDef(&sd);
            sm->Patch(&p, box, ppmm, true, true);
            sm->setStyleDef(nullptr);
        };
    };
    // A fresh style definition of the given object type. It has its `type` property and then the
    // given `key=value` lines, and it belongs to `set`.
    auto styled = [&](int obtype, const QStringList& lines) {
        auto sd = std::make_unique<Tstyledef>();
        sd->ssr = &set;
        sd->obType = obtype;
        sd->setProperty(QStringLiteral("type"), TstyleMan::ObjectName(obtype));
        sd->setProperties(lines);
        return sd;
    };

    sheet.heading(QStringLiteral("Basic styles"));
    for (const TnamedCode& b : sm->basicstyles) {
        Tstyledef sd;
        // Each of the four types under which the basic style exists is read into the same `sd`, in
        // this order.
        for (int t : {6, 2, 1, 20})
            if (sm->styleExists(&set, t, b.name)) sm->getStyle(&set, b.name, t, &sd);
        sd.straightPreview = false;
        sheet.cell(b.name, patch(sd));
    }

    sheet.heading(QStringLiteral("Basic symbols"));
    for (const QString& name : sm->symbolMan->basicSymbols) {
        auto sd = styled(1, {QStringLiteral("symbol.type=") + name, QStringLiteral("symbol.colour=dark green"),
                             QStringLiteral("symbol.size=9")});
        // Symbols are drawn at their given size only in this section. The flag is reset at once so
        // later patches are unaffected.
        sm->actualSizePointsInPatch = true;
        sheet.cell(name, patch(*sd));
        sm->actualSizePointsInPatch = false;
    }

    sheet.heading(QStringLiteral("Line types"));
    // Code 19 is kept, while later codes whose name comes back "none" are skipped.
    for (int code = 19; code <= 34; ++code) {
        const QString word = TstyleMan::lineName(code);
        if (code > 19 && word == QLatin1String("none")) continue;
        auto sd = styled(2, {QStringLiteral("line.type=") + word, QStringLiteral("line.width=0.4"),
                             QStringLiteral("line.colour=dark blue"), QStringLiteral("line.symbol.type=solid triangle"),
                             QStringLiteral("line.symbol.size=2"), QStringLiteral("line.symbol.colour=red")});
        sheet.cell(word, patch(*sd));
    }
    {
        auto sd = styled(2, {QStringLiteral("line.width=1"), QStringLiteral("line.colour=white"),
                             QStringLiteral("line.back line=yes"), QStringLiteral("line.back extra width=0.4"),
                             QStringLiteral("line.back colour=black"), QStringLiteral("line.centre.type=dashed"),
                             QStringLiteral("line.centre.colour=red"), QStringLiteral("line.centre.width=0.2")});
        sheet.cell(QStringLiteral("road with centre line"), patch(*sd));
    }

    sheet.heading(QStringLiteral("Line ends (start and finish)"));
    for (int code = 1; code <= 11; ++code) {
        const QString word = TstyleMan::endtypeName(code);
        auto sd = styled(2, {QStringLiteral("line.width=0.8"), QStringLiteral("line.colour=dark green"),
                             QStringLiteral("line.back line=yes"), QStringLiteral("line.back extra width=0.3"),
                             QStringLiteral("line.start.type=") + word, QStringLiteral("line.start.size=5"),
                             QStringLiteral("line.finish.type=") + word, QStringLiteral("line.finish.size=5"),
                             QStringLiteral("straight preview=yes")});
        sheet.cell(word, patch(*sd));
    }
    {
        auto sd = styled(2, {QStringLiteral("line.width=1"), QStringLiteral("line.colour=white"),
                             QStringLiteral("line.back line=yes"), QStringLiteral("line.back extra width=0.3"),
                             QStringLiteral("line.finish.type=arrow"), QStringLiteral("line.finish.size=5"),
                             QStringLiteral("straight preview=yes")});
        sheet.cell(QStringLiteral("white line, arrow"), patch(*sd));
    }

    sheet.heading(QStringLiteral("Side effects"));
    for (int code = 1; code <= 28; ++code) {
        const QString word = TstyleMan::EffectFromCode(code);
        // Skips codes with no name and codes whose name maps back to a different code. Each effect
        // is drawn once, under its own code.
        if (word.isEmpty() || TstyleMan::EffectFromName(word) != code) continue;
        auto sd = styled(2, {QStringLiteral("line.width=0.3"), QStringLiteral("line.colour=black"),
                             QStringLiteral("line.right.effect.type=") + word, QStringLiteral("line.right.effect.width=2"),
                             QStringLiteral("line.right.effect.spacing=3")});
        sheet.cell(word, patch(*sd));
    }

    sheet.heading(QStringLiteral("Fills"));
    for (int code = 0; code <= 11; ++code) {
        const QString word = TstyleMan::FillName(code);
        if (word.isEmpty()) continue;
        // Every fill-related property is set at once, so each fill type finds the settings it
        // uses.
        auto sd = styled(6, {QStringLiteral("fill.type=") + word, QStringLiteral("fill.colour=light green"),
                             QStringLiteral("fill.opacity=60"), QStringLiteral("fill.hatch.colour=dark green"),
                             QStringLiteral("fill.hatch.spacing=2"), QStringLiteral("fill.symbol.type=solid circle"),
                             QStringLiteral("fill.symbol.size=1.5"), QStringLiteral("fill.symbol.colour=green"),
                             QStringLiteral("fill.symbol.spacing=4"), QStringLiteral("fill.dot colour=dark gray"),
                             QStringLiteral("fill.dot spacing=1.2"), QStringLiteral("fill.dot size=0.3"),
                             QStringLiteral("fill.edge width=1.5"), QStringLiteral("fill.edge colour=dark green"),
                             QStringLiteral("fill.edge graded=yes"), QStringLiteral("rectangular preview=no"),
                             QStringLiteral("line.colour=dark green")});
        sheet.cell(word, patch(*sd));
    }

    sheet.heading(QStringLiteral("Captions"));
    for (int back = 0; back <= 2; ++back)
        for (int arrow : {0, 1, 2, 3, 4, 5}) {
            // With back 0, only arrows 0 and 1 are drawn.
            if (back == 0 && arrow > 1) continue;
            auto sd = styled(1, {QStringLiteral("caption.panel.type=") + TstyleMan::captionbackName(back),
                                 QStringLiteral("caption.panel.colour=light yellow"),
                                 QStringLiteral("caption.panel.opacity=100"),
                                 QStringLiteral("caption.panel.border.colour=dark gray"),
                                 QStringLiteral("caption.arrow=") + TstyleMan::arrowName(arrow),
                                 QStringLiteral("caption.arrow path=straight line"), QStringLiteral("caption.tip size=2"),
                                 QStringLiteral("caption.font.height=3"), QStringLiteral("caption.font.colour=black")});
            const QString label = TstyleMan::captionbackName(back) + QStringLiteral(", ") + TstyleMan::arrowName(arrow);
            sheet.cell(label, [&](const QRect& box) {
                sm->setStyleDef(sd.get());
                sm->DrawCaption(&view, box.left() + 48, box.top() + 16, box.right() - 12, box.bottom() - 4, 0,
                                QStringLiteral("Abc"));
                sm->setStyleDef(nullptr);
            });
        }

    p.end();
    // Crops to the rows actually used plus a margin, but never past the canvas height.
    const QImage out = im.copy(0, 0, im.width(), std::min(im.height(), sheet.bottom() + 8));
    EXPECT_TRUE(out.save(file));
    // The manager is freed before `libraryIni` is deleted, because the manager was built on that
    // library's database.
    freeStyleMan();
    delete libraryIni;
    libraryIni = nullptr;
}

}   // namespace
