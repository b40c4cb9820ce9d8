// Grid cell drawing, checked by pixel probes: every cell kind, damaged blobs, the top-left cell.
#include "test_grid_support.h"

#include "i_base.h"
#include "i_style.h"

#include <QtEndian>

using namespace widgets;
using namespace gridtest;

namespace {

QByteArray wrapped(const QString& name, const QByteArray& bytes, int claimedChars = -1)
{
    // The layout is "QVBLOB", a four-byte little-endian character count, the name in UTF-16
    // little-endian, then the payload.
    QByteArray b("QVBLOB");
    // claimedChars replaces the true count so that header and name disagree; for example, 1000000
    // claims a name far longer than the bytes present.
    const quint32 n = claimedChars < 0 ? quint32(name.size()) : quint32(claimedChars);
    char len[4];
    qToLittleEndian(n, len);
    b.append(len, 4);
    for (QChar ch : name) {
        char u[2];
        qToLittleEndian(ch.unicode(), u);
        b.append(u, 2);
    }
    return b + bytes;
}

QByteArray xyBlob(qint32 rec, qint32 count, int pointsPresent)
{
    // The layout is an 8-byte header (record size, then count, each a little-endian int32), then
    // 16 zero bytes per point present. xyBlob(16, 3, 3) is 56 bytes with a count that matches.
    QByteArray b(8 + 16 * pointsPresent, '\0');
    qToLittleEndian(rec, b.data());
    qToLittleEndian(count, b.data() + 4);
    return b;
}

// Messages of the widgets category, caught while alive.
struct WarningCatcher {
    // The handler is a capture-less lambda, so it can convert to QtMessageHandler; it therefore
    // keeps messages in this static list rather than in the object.
    static inline QStringList seen;
    QtMessageHandler old;
    WarningCatcher()
    {
        seen.clear();
        // While a catcher lives, messages of other categories are dropped instead of being passed
        // to the old handler. Only one catcher should exist at a time.
        old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
            if (ctx.category && QLatin1String(ctx.category) == QLatin1String("tolvern.widgets"))
                seen << msg;
        });
    }
    ~WarningCatcher() { qInstallMessageHandler(old); }
};

} // namespace

TEST(GridCells, EveryKindDrawsItsMark)
{
    struct Case {
        const char* what;
        int ftType;
        const char* value;
        TColor background;   // probed at the cell's top-left inside corner
        TColor mark;         // a colour the cell's content must show
        int minMark;         // at least this many pixels of it
    };
    // The style manager is created only if none exists yet.
    if (!styleMan)
        new TstyleMan();
    // mark clNone: any ink on the background.
    const Case cases[] = {
        {"text", 1, "Lisbon", 0xF0F0F0, clNone, 15},
        {"number", 6, "12.5", 0xFFE6F0, clNone, 15},
        {"date", 9, "2024-01-24 00:00:00", 0xF0FFF0, clNone, 30},
        {"check yes", 5, "yes", 0xFFF0FF, 0x008000, 10},
        {"check no", 5, "no", 0xFFF0FF, 0x000080, 10},
        {"colour", 51, "255,0,0", clRed, clRed, 50},
        {"colour half tint", 51, "0,0,255:50", Tos::FadeColour(clWhite, clBlue, 50), Tos::FadeColour(clWhite, clBlue, 50), 50},
        {"no colour", 51, "-1", clNone, clSilver, 10},
        {"blob", 15, "report.pdf", 0xEBEBFF, clNone, 15},
        {"image", 17, "photo.jpg", 0xEBEBFF, clNone, 15},
        {"image empty", 17, "0", 0xEBEBFF, clSilver, 10},
        {"notes", 29, "1", 0xEBEBFF, clNone, 5},
        {"polygon", 67, "1", 0xC8C8FF, 0x0000A0, 5},
        {"not applicable", 1, "n/a", Tos::FadeColour(clRed, clWhite, 65), Tos::FadeColour(clRed, clWhite, 65), 50},
        {"null", 1, "nil", 0xDCDCFF, 0xDCDCFF, 50},
    };
    for (const Case& c : cases) {
        // Each case builds its own window with one column of the case's type and one row.
        GridWindow w({{"v", c.ftType}}, {{QString::fromUtf8(c.value)}});
        const QImage img = w.shot();
        const QRect cell = w.grid->cellRect(w.grid->gridCol(0), 1);
        // The background is probed one pixel inside the cell's top-left corner.
        const QColor corner = img.pixelColor(cell.left() + 1, cell.top() + 1);
        if (c.background != clNone) {
            EXPECT_EQ(tcolour(corner), c.background) << c.what;
        }
        if (c.mark == clNone)
            EXPECT_GE(countInk(img, cell, c.background), c.minMark) << c.what;
        else
            EXPECT_GE(countColour(img, cell, c.mark, 80), c.minMark) << c.what;
    }
}

TEST(GridCells, TextShowsItsFirstLineOnly)
{
    GridWindow one({{"v", 1}}, {{QStringLiteral("Lisbon")}});
    GridWindow two({{"v", 1}}, {{QStringLiteral("Lisbon\r\nPorto Alegre Coimbra")}});
    GridWindow lf({{"v", 1}}, {{QStringLiteral("Lisbon\nPorto Alegre Coimbra")}});
    // All three windows share the same layout, so one cell rectangle serves for each. A CR LF or a
    // bare LF must both cut the text after "Lisbon".
    const QRect cell = one.grid->cellRect(one.grid->gridCol(0), 1);
    const int ink = countColour(one.shot(), cell, 0x404040, 60);
    EXPECT_EQ(countColour(two.shot(), cell, 0x404040, 60), ink);
    EXPECT_EQ(countColour(lf.shot(), cell, 0x404040, 60), ink);
}

TEST(GridCells, BlobSoundnessFollowsTheBytes)
{
    struct Case {
        const char* what;
        int ftType;
        QByteArray mem;
        bool sound;
    };
    QByteArray notes(1024, '\0');
    // The 16 copied bytes include the literal's closing NUL, which makes up the SQLite header
    // string.
    std::memcpy(notes.data(), "SQLite format 3", 16);
    // SQLite stores the page size big-endian at offsets 16 and 17, so bytes 2 and 0 give 512. The
    // 1024 bytes are two such pages; the torn case's 700 bytes are not a whole number of pages.
    notes[16] = 2;   // page size 512
    notes[17] = 0;
    const Case cases[] = {
        {"wrapped", 17, wrapped(QStringLiteral("a.jpg"), "\xFF\xD8"), true},
        {"wrapped, name past the end", 17, wrapped(QStringLiteral("a.jpg"), "", 1000000), false},
        {"wrapped, count that wraps", 17, wrapped(QStringLiteral("a.jpg"), "", -1 & 0x7FFFFFFF), false},
        {"wrapped, cut header", 17, QByteArray("QVBLOB\x01", 7), false},
        {"plain jpeg", 17, QByteArray("\xFF\xD8\xFF", 3), true},
        {"points", 61, xyBlob(16, 3, 3), true},
        {"points, count past the end", 61, xyBlob(16, 4, 3), false},
        {"points, negative count", 61, xyBlob(16, -1, 0), false},
        {"points, record size", 61, xyBlob(24, 1, 2), false},
        {"polygon, count past the end", 67, xyBlob(16, 50, 0), false},
        {"notes", 29, notes, true},
        {"notes, torn", 29, notes.left(700), false},
        {"notes, not a store", 29, QByteArray(1024, 'x'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blobIsSound(c.ftType, c.mem), c.sound) << c.what;
}

TEST(GridCells, DamagedBlobShowsEmptyWithAMessage)
{
    struct Case {
        int ftType;
        const char* value;
        QByteArray mem;
        TColor emptyMark;   // what the empty cell shows
    };
    const Case cases[] = {
        {17, "photo.jpg", wrapped(QStringLiteral("photo.jpg"), "", 5000), clSilver},   // "drag & drop"
        {61, "1", xyBlob(16, 9, 1), 0x0000A0},                                          // "-"
    };
    for (const Case& c : cases) {
        GridWindow sound({{"v", c.ftType}}, {{QString::fromLatin1(c.value)}});
        GridWindow broken({{"v", c.ftType}}, {{QString::fromLatin1(c.value)}});
        broken.owner.blob = c.mem;
        // The catcher is installed after both windows are built and before either is painted, so
        // it sees the paint-time warning.
        WarningCatcher catcher;
        const QRect cell = sound.grid->cellRect(sound.grid->gridCol(0), 1);
        const QImage good = sound.shot(), bad = broken.shot();
        EXPECT_NE(good.copy(cell), bad.copy(cell)) << c.ftType;
        EXPECT_GT(countColour(bad, cell, c.emptyMark, 80), 0) << c.ftType;
        ASSERT_FALSE(catcher.seen.isEmpty()) << c.ftType;
        EXPECT_TRUE(catcher.seen.first().contains(QStringLiteral("damaged"))) << qPrintable(catcher.seen.first());
        // Reported once, not on every repaint.
        broken.shot();
        EXPECT_EQ(catcher.seen.size(), 1);
    }
}

TEST(GridCells, TopLeftShowsShareOfRecords)
{
    GridWindow w({{"v", 1}}, {{"a"}, {"b"}}, true);
    // Two rows are shown out of a claimed total of 80.
    w.grid->totalRecords = 80;
    w.grid->setRows(2);
    const QImage img = w.shot();
    const QRect tl = w.grid->cellRect(0, 0);
    EXPECT_EQ(tcolour(img.pixelColor(tl.left() + 1, tl.top() + 1)), clYellow);
    EXPECT_GT(countColour(img, tl, clBlue, 110), 10);   // the count and "records"
    EXPECT_GT(countColour(img, tl, clGray, 30), 5);    // "(of 80)"
}

TEST(GridCells, TheRecordCountSaysRecordForOne)
{
    // The words the top-left cell asks to have translated, in group "data".
    fieldstest::service();
    QStringList asked;
    const TNotifyEvent keep = os->onLingua;
    // The hook records every term the grid asks to translate in group "data", and the old hook is
    // put back after the loop.
    os->onLingua = [&asked](QObject*) {
        if (os->linguaGroup == QLatin1String("data"))
            asked << os->linguaTerm;
    };
    struct Case {
        int rows;
        const char* word;
    } cases[] = {{1, "record"}, {2, "records"}, {0, "records"}};
    for (const Case& c : cases) {
        // A caption long enough to give the count its room.
        GridWindow w({{"a long caption", 1}}, {{"a"}, {"b"}}, true);
        w.grid->setRows(c.rows);
        asked.clear();
        w.shot();
        EXPECT_TRUE(asked.contains(QString::fromLatin1(c.word))) << c.rows << " rows: " << asked.join(u',').toStdString();
        EXPECT_EQ(asked.contains(QStringLiteral("record")), c.rows == 1) << c.rows;
    }
    os->onLingua = keep;
}

TEST(GridCells, SelectionHighlightAndNewRowTintTheBackground)
{
    GridWindow w({{"v", 1}}, {{"a"}, {"b"}, {"c"}});
    w.grid->allowNewRow = true;
    w.grid->allowSelect = true;
    w.grid->setRows(3);
    // selected[0] is the first data row (grid row 1), and the highlight goes on the second. With
    // allowNewRow, a fourth row for a new record follows the three data rows.
    w.grid->selected[0] = true;
    w.grid->setHighlight(1, true);
    const QImage img = w.shot();
    auto corner = [&](int row) {
        const QRect r = w.grid->cellRect(w.grid->gridCol(0), row + 1);
        // The probe sits two pixels below the cell's top, not one.
        return tcolour(img.pixelColor(r.left() + 1, r.top() + 2));
    };
    EXPECT_EQ(corner(0), Tos::FadeColour(0xF0F0F0, clYellow, 15));
    EXPECT_EQ(corner(1), Tos::FadeColour(0xF0F0F0, clRed, 3));
    EXPECT_EQ(corner(2), 0xF0F0F0);
    EXPECT_EQ(corner(3), Tos::FadeColour(0xF0F0F0, clWhite, 35));   // the new-record row
    // The selected row's number cell is yellow.
    const QRect num = w.grid->cellRect(0, 1);
    // The row-number cell is column 0, probed near its right edge.
    EXPECT_EQ(tcolour(img.pixelColor(num.right() - 1, num.top() + 1)), clYellow);
}

TEST(GridCells, VerticalCaptionsReadUpwards)
{
    GridWindow w({{"a_rather_long_column_name", 1}}, {{"x"}}, true);
    const QRect cap = w.grid->cellRect(w.grid->gridCol(0), 0);
    EXPECT_GT(cap.height(), cap.width() / 2);   // the header grew to the caption
    const QImage img = w.shot().copy(cap);
    // The ink runs up the cell: far more rows than columns carry black.
    int rowsInked = 0, colsInked = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 80) {
                ++rowsInked;
                break;
            }
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 80) {
                ++colsInked;
                break;
            }
    EXPECT_GT(rowsInked, 3 * colsInked);
}
