// Font picker: the fall-back names, no refill or event from code, a pick by the mouse, and the
// rows' samples.
#include "test_fields_support.h"
#include "i_Edit_fontpick.h"
#include "i_Font.h"
#include "i_dismiss.h"
#include <QPainter>

using namespace fieldstest;
using widgets::TfontPick;

namespace {

// A row painted on its own, to look at.
class RowPainter : public TfontPick {
public:
    using TfontPick::TfontPick;
    // Paints item index into an image one item tall, through drawItem, in the unselected state.
    QImage row(int index, int width)
    {
        QImage img(width, itemHeight(), QImage::Format_RGB32);
        QPainter p(&img);
        drawItem(&p, index, img.rect(), false);
        return img;
    }
};

// Counts the pixels in columns x0 up to but not including x1 that are not opaque white. Columns
// past the image's width are cut off.
int inked(const QImage& img, int x0, int x1)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = x0; x < x1 && x < img.width(); ++x)
            n += img.pixel(x, y) != 0xFFFFFFFF;
    return n;
}

} // namespace

TEST(TfontPick, FallsBackToArialThenTheFirstFont)
{
    Window win;
    ASSERT_NE(fontMan, nullptr);
    TfontPick f(&win.w);
    int changes = 0;
    f.onChange = [&](QObject*) { ++changes; };
    // Whether Arial is among the installed fonts, with case ignored, decides the expected
    // fall-back below.
    const bool haveArial = fontMan->fonts().contains(QStringLiteral("Arial"), Qt::CaseInsensitive);
    // An unknown name fills the list from fontMan on first use, then falls back to Arial if it is
    // there, else to the first font.
    f.setFontname(QStringLiteral("No Such Font 123"));
    EXPECT_EQ(f.count(), fontMan->fonts().size()) << "filled on first use";
    EXPECT_EQ(f.fontname(), haveArial ? QStringLiteral("Arial") : fontMan->fonts().first());
    f.setFontname(QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(f.fontname(), QStringLiteral("DejaVu Sans"));
    // Setting a name a second time must not refill the list, so its count stays the same.
    const int n = f.count();
    f.setFontname(QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(f.count(), n) << "not filled again";
    EXPECT_EQ(changes, 0) << "no event from code";

    TfontPick without(&win.w);
    // These items are filled by hand. The expected fall-back below is "Beta Sans", the first one
    // added, not "Alpha Serif", which sorts first.
    without.add(QStringLiteral("Beta Sans"), 0);
    without.add(QStringLiteral("Alpha Serif"), 1);
    without.setFontname(QStringLiteral("Gamma"));
    EXPECT_EQ(without.fontname(), QStringLiteral("Beta Sans")) << "no Arial: the first font";
}

TEST(TfontPick, MousePickFiresOnChange)
{
    Window win;
    TfontPick f(&win.w);
    f.setGeometry(10, 10, 220, f.height());
    f.show();
    f.setFontname(QStringLiteral("DejaVu Sans"));
    QStringList seen;
    f.onChange = [&](QObject*) { seen << f.fontname(); };
    QTest::mouseClick(f.downBut, Qt::LeftButton, Qt::NoModifier, f.downBut->rect().center());
    ASSERT_TRUE(f.droppedDown());
    // The drop-down's rows are growPixels(24) tall.
    EXPECT_EQ(f.dropList()->itemHeight(), os->growPixels(24));
    // A neighbouring row is picked: the one above, unless the current row is 0, in which case the
    // one below.
    const int row = f.currentIndex() > 0 ? f.currentIndex() - 1 : f.currentIndex() + 1;
    // The row is scrolled into view first, so its visual rectangle lies inside the viewport when
    // it is clicked.
    f.dropList()->scrollToItem(f.dropList()->item(row));
    QTest::mouseClick(f.dropList()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      f.dropList()->visualItemRect(f.dropList()->item(row)).center());
    // Exactly one onChange is raised, and the name has already changed when it runs.
    EXPECT_EQ(seen, QStringList{f.itemText(row)});
    EXPECT_EQ(f.fontname(), f.itemText(row));
    widgets::dismissMan->clearAll();
}

TEST(TfontPick, RowsShowASampleAndTheName)
{
    Window win;
    RowPainter f(&win.w);
    f.setFontname(QStringLiteral("Arial"));
    // The sample is looked for in the first gp(48) columns, and the name from growPixels(50) to
    // the row's right end.
    const int sample = os->gp(48), nameAt = os->growPixels(50);
    for (const char* face : {"DejaVu Sans", "Webdings"}) {
        const int i = f.findText(QString::fromLatin1(face), Qt::MatchFixedString);
        if (i < 0)
            continue;   // the symbol face is listed only where its stand-in is installed
        const QImage img = f.row(i, 300);
        // More than 20 inked pixels in each region count as something drawn there.
        EXPECT_GT(inked(img, 0, sample), 20) << face << ": a sample";
        EXPECT_GT(inked(img, nameAt, 300), 20) << face << ": the name";
    }
    // A background colour of -1 reads back as white.
    f.setBackColour(-1);
    EXPECT_EQ(f.backColour(), clWhite);
}
