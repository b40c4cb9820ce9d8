// The image cell panel: pictures and wrapped files, its buttons, clicks and drops.
#include "i_imagePanel.h"
#include "test_panels_support.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace widgets;

namespace {

// Fixture built on PanelTest, whose launched, scratch and messages the tests read; red is a 40 x
// 20 picture filled only after the base SetUp has run.
struct ImagePanel : wtest::PanelTest {
    QImage red{40, 20, QImage::Format_RGB32};
    void SetUp() override
    {
        PanelTest::SetUp();
        red.fill(Qt::red);
    }
};

} // namespace

TEST_F(ImagePanel, APictureShowsScaledBesideItsButtonsAndAClickOnItDoesNothing)
{
    TimagePanel panel;
    panel.w = 80;
    panel.h = 60;
    panel.resize(300, 40);   // lower than the picture: the view button shows
    panel.show();
    const QByteArray value = wtest::pngOf(red);
    panel.setMem(&value);
    ASSERT_FALSE(panel.picture().isNull());
    EXPECT_FALSE(panel.clickConnected());
    EXPECT_EQ(panel.droplist, QStringList{"x"});
    // The buttons start 4 pixels right of the 80-wide box, and the save button sits 22 below the
    // change button.
    EXPECT_EQ(panel.changeBut->geometry().topLeft(), QPoint(84, 0));
    EXPECT_EQ(panel.saveBut->geometry().topLeft(), QPoint(84, 22));
    EXPECT_FALSE(panel.changeBut->isHidden());
    EXPECT_FALSE(panel.viewBut->isHidden());
    EXPECT_EQ(panel.viewBut->width(), panel.changeBut->width());
    // At 80 high the panel clears the 60-high box, so the view button goes.
    panel.resize(300, 80);
    EXPECT_TRUE(panel.viewBut->isHidden());

    // Scaled into the box keeping its shape: 80 x 40, centred in 80 x 60.
    const QImage shot = wtest::shot(&panel);
    // Worked: 40 x 20 scales by min(80/40, 60/20) = 2 to 80 x 40, which leaves 10 rows above and
    // below, so (40, 30) falls on the picture and (40, 5) in the margin. Red is matched as
    // 0x0000FF, so these helpers put red in the low byte.
    EXPECT_TRUE(wtest::near(wtest::pixel(shot, 40, 30), 0x0000FF, 10));
    EXPECT_FALSE(wtest::near(wtest::pixel(shot, 40, 5), 0x0000FF, 10));

    int drops = 0;
    panel.onDrop = [&](QObject*) { ++drops; };
    // While a picture is shown, a click neither hands anything on through onDrop nor launches a
    // file.
    panel.panelClick();
    EXPECT_EQ(drops, 0);
    EXPECT_TRUE(launched.isEmpty());
}

TEST_F(ImagePanel, AWrappedFileThatIsNoPictureShowsItsNameAndAClickOpensItUnderThatName)
{
    TimagePanel panel;
    // A file wrapped with its name and body; the body does not decode as a picture.
    const QByteArray value = wtest::wrapped(QStringLiteral("manual.pdf"), "%PDF-1.4 body");
    panel.setMem(&value);
    EXPECT_TRUE(panel.picture().isNull());
    EXPECT_EQ(panel.embeddedName(), QStringLiteral("manual.pdf"));
    EXPECT_TRUE(panel.clickConnected());
    EXPECT_TRUE(panel.changeBut->isHidden());
    // With no picture the panel takes a single 20-pixel line.
    EXPECT_EQ(panel.height(), 20);
    EXPECT_GT(wtest::count(wtest::shot(&panel), panel.rect(), 0xFF0000, 60), 10);   // blue text

    // The click writes the body under the wrapped name into the scratch folder and launches that
    // path as the first argument.
    panel.panelClick();
    ASSERT_EQ(launched.size(), 1);
    const QString opened = launched[0].args.value(0);
    EXPECT_EQ(QFileInfo(opened).fileName(), QStringLiteral("manual.pdf"));
    EXPECT_TRUE(opened.startsWith(scratch.path() + QLatin1Char('/')));
    EXPECT_EQ(wtest::readAll(opened), QByteArray("%PDF-1.4 body"));

    // The same value again: the first copy stays, the second goes beside it.
    panel.panelClick();
    ASSERT_EQ(launched.size(), 2);
    EXPECT_NE(launched[1].args.value(0), opened);
    EXPECT_EQ(wtest::readAll(opened), QByteArray("%PDF-1.4 body"));
}

TEST_F(ImagePanel, DamagedOrHostileWrappersAreNeitherReadPastNorWrittenOutsideTheScratchFolder)
{
    // Each case gives the wrapper, the name embeddedName should report and whether a click
    // launches anything.
    struct Case {
        const char* why;
        QByteArray value;
        QString name;      // the name shown ("" for none)
        bool opens;
    } cases[] = {
        {"a count beyond the value", wtest::wrapped(QStringLiteral("a.pdf"), "x", 5000), QString(), false},
        {"a name with folders keeps its base name", wtest::wrapped(QStringLiteral("../../../tmp/evil.pdf"), "%PDF"),
         QStringLiteral("../../../tmp/evil.pdf"), true},
        {"a name of dots", wtest::wrapped(QStringLiteral(".."), "%PDF"), QStringLiteral(".."), false},
        {"a desktop entry", wtest::wrapped(QStringLiteral("x.desktop"), "[Desktop Entry]"), QStringLiteral("x.desktop"),
         false},
    };
    // Worked: the third argument of wrapped claims 5000 bytes against a one-byte body, so no name
    // is read and nothing opens; the folder name is reported whole but written out as evil.pdf.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // launched is cleared each round, so the count below is per case.
        launched.clear();
        TimagePanel panel;
        panel.setMem(&c.value);
        EXPECT_EQ(panel.embeddedName(), c.name);
        EXPECT_TRUE(panel.picture().isNull());
        panel.panelClick();
        EXPECT_EQ(launched.size(), c.opens ? 1 : 0);
        if (c.opens) {
            // Only the folder case opens, so its base name is the one to expect.
            EXPECT_EQ(QFileInfo(launched[0].args.value(0)).fileName(), QStringLiteral("evil.pdf"));
            EXPECT_TRUE(launched[0].args.value(0).startsWith(scratch.path() + QLatin1Char('/')));
        }
    }
}

TEST_F(ImagePanel, DropsAndTheChangeButtonHandOneFileOn)
{
    TimagePanel panel;
    QStringList handed;
    // onDrop copies droplist at the moment of the call, so handed shows what each hand-over
    // carried.
    panel.onDrop = [&](QObject*) { handed = panel.droplist; };
    panel.dropFiles({QStringLiteral("/pics/a.png"), QStringLiteral("/pics/b.png")});
    // Two files at once are refused: nothing is handed on, droplist is emptied and the message is
    // raised.
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_TRUE(panel.droplist.isEmpty());
    EXPECT_EQ(messages, QStringList{"Only one image can de dropped here"});

    panel.dropFiles({QStringLiteral("/pics/a.png")});
    EXPECT_EQ(handed, QStringList{"/pics/a.png"});
    // changeResult hands its argument on as a one-item droplist.
    panel.changeResult(QStringLiteral("clear"));
    EXPECT_EQ(handed, QStringList{"clear"});

    // An empty panel's click runs the picker and hands its choice on.
    panelPrompts().pickFile = [](int, const QString&, bool, bool) { return QStringLiteral("/pics/c.jpg"); };
    panel.setMem(nullptr);
    panel.panelClick();
    EXPECT_EQ(handed, QStringList{"/pics/c.jpg"});

    // A disabled panel takes no drops.
    panel.setEnabled(false);
    handed.clear();
    panel.dropFiles({QStringLiteral("/pics/a.png")});
    EXPECT_TRUE(handed.isEmpty());
}

TEST_F(ImagePanel, ViewLargerAndSaveWriteThePictureAndNeverReplaceAScratchFile)
{
    TimagePanel panel;
    const QByteArray value = wtest::wrapped(QStringLiteral("photo.png"), wtest::pngOf(red));
    panel.setMem(&value);
    ASSERT_FALSE(panel.picture().isNull());
    // A file already at preview.bmp in the scratch folder must keep its contents through
    // viewLarger.
    const QString old = scratch.filePath(QStringLiteral("preview.bmp"));
    wtest::writeFile(old, "older preview");
    panel.viewLarger();
    ASSERT_EQ(launched.size(), 1);
    EXPECT_EQ(wtest::readAll(old), QByteArray("older preview"));
    QImage shown;
    // The launched file decodes back to the picture at its 40 x 20 size.
    ASSERT_TRUE(decodePicture(wtest::readAll(launched[0].args.value(0)), shown));
    EXPECT_EQ(shown.size(), red.size());

    const QString target = scratch.filePath(QStringLiteral("saved.jpg"));
    // The target exists beforehand; saveTo replaces it with a picture that decodes at the original
    // size.
    wtest::writeFile(target, "old");
    ASSERT_TRUE(panel.saveTo(target));
    QImage back;
    ASSERT_TRUE(decodePicture(wtest::readAll(target), back));
    EXPECT_EQ(back.size(), red.size());
}
