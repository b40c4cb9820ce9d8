// The printing service: pages printed to a PDF file through the print path (read back with qpdf
// and a small content-stream interpreter), the no-printer defaults, page bitmap sizing and files,
// pictures, and printer options kept in a library database.
#include "bmpcodec.h"
#include "i_base.h"
#include "i_print.h"
#include "i_sqlite.h"
#include "i_units.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

constexpr double ptToMm = 25.4 / 72;

// What a PDF page draws, in millimetres from the paper's top-left corner.
struct PdfPage {
    QSizeF media;                  // points
    std::vector<QRectF> shapes;    // painted paths, their bounds
    std::vector<QPointF> texts;    // where each shown string starts
    std::vector<QRectF> images;    // where each XObject lands
    bool ok = false;
};

// The first page of a PDF file: qpdf writes it uncompressed (QDF form), then the page's content
// stream is run through the operators that place things (q Q cm, paths, BT Tm Td Tj TJ, Do).
PdfPage readPage(const QString& fileName)
{
    PdfPage page;
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        return page;
    const QString qdf = fileName + QStringLiteral(".qdf");
    QProcess p;
    p.start(qpdf, {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), fileName, qdf});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return page;
    QFile f(qdf);
    if (!f.open(QIODevice::ReadOnly))
        return page;
    const QString text = QString::fromLatin1(f.readAll());

    static const QRegularExpression mediaRe(
        QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s*\\]"));
    static const QRegularExpression contentsRe(QStringLiteral("/Contents (\\d+) 0 R"));
    const auto media = mediaRe.match(text);
    const auto contents = contentsRe.match(text);
    if (!media.hasMatch() || !contents.hasMatch())
        return page;
    page.media = QSizeF(media.captured(3).toDouble() - media.captured(1).toDouble(),
                        media.captured(4).toDouble() - media.captured(2).toDouble());
    const qsizetype obj = text.indexOf(QLatin1Char('\n') + contents.captured(1) + QStringLiteral(" 0 obj"));
    const qsizetype s = text.indexOf(QStringLiteral("stream\n"), obj) + 7;
    const qsizetype e = text.indexOf(QStringLiteral("endstream"), s);
    if (obj < 0 || s < 7 || e < 0)
        return page;

    const double H = page.media.height();
    auto toMm = [H](QPointF pt) { return QPointF(pt.x() * ptToMm, (H - pt.y()) * ptToMm); };
    QTransform ctm, tm, tlm;
    QPolygonF path;
    std::vector<QTransform> stack;
    std::vector<double> nums;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QString& tok : text.mid(s, e - s).split(space, Qt::SkipEmptyParts)) {
        bool isNumber = false;
        const double v = tok.toDouble(&isNumber);
        if (isNumber) {
            nums.push_back(v);
            continue;
        }
        const QChar c = tok.at(0);
        if (c == QLatin1Char('<') || c == QLatin1Char('[') || c == QLatin1Char('/') || c == QLatin1Char('(') ||
            c == QLatin1Char(']'))
            continue;
        auto n = [&nums](size_t back) { return nums[nums.size() - back]; };
        if (tok == QLatin1String("q"))
            stack.push_back(ctm);
        else if (tok == QLatin1String("Q") && !stack.empty()) {
            ctm = stack.back();
            stack.pop_back();
        } else if (tok == QLatin1String("cm") && nums.size() >= 6)
            ctm = QTransform(n(6), n(5), n(4), n(3), n(2), n(1)) * ctm;
        else if (tok == QLatin1String("re") && nums.size() >= 4)
            path << ctm.map(QPolygonF(QRectF(n(4), n(3), n(2), n(1))));
        else if ((tok == QLatin1String("m") || tok == QLatin1String("l")) && nums.size() >= 2)
            path << ctm.map(QPointF(n(2), n(1)));
        else if (tok == QLatin1String("n"))
            path.clear();
        else if (QStringLiteral("S s f F f* B B* b b*").split(QLatin1Char(' ')).contains(tok) && !path.isEmpty()) {
            // A painted path: its bounds.
            const QRectF r = path.boundingRect();
            page.shapes.push_back(QRectF(toMm(r.topLeft()), toMm(r.bottomRight())).normalized());
            path.clear();
        } else if (tok == QLatin1String("BT"))
            tm = tlm = QTransform();
        else if (tok == QLatin1String("Tm") && nums.size() >= 6)
            tm = tlm = QTransform(n(6), n(5), n(4), n(3), n(2), n(1));
        else if (tok == QLatin1String("Td") && nums.size() >= 2)
            tm = tlm = QTransform::fromTranslate(n(2), n(1)) * tlm;
        else if (tok == QLatin1String("Tj") || tok == QLatin1String("TJ"))
            page.texts.push_back(toMm((tm * ctm).map(QPointF(0, 0))));
        else if (tok == QLatin1String("Do")) {
            const QRectF r = ctm.map(QPolygonF(QRectF(0, 0, 1, 1))).boundingRect();
            page.images.push_back(QRectF(toMm(r.topLeft()), toMm(r.bottomRight())).normalized());
        }
        nums.clear();
    }
    page.ok = true;
    return page;
}

bool noPrinters() { return TPrint::printerNames().isEmpty(); }

#define REQUIRE_NO_PRINTERS()                                                                                  \
    if (!noPrinters())                                                                                         \
    GTEST_SKIP() << "this machine has printers; the no-printer state cannot be had"
#define REQUIRE_QPDF()                                                                                         \
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())                                     \
    FAIL() << "qpdf is not installed: run setup.sh"

void expectRect(const QRectF& r, double l, double t, double rgt, double b, const char* what, double within = 0.05)
{
    EXPECT_NEAR(r.left(), l, within) << what;
    EXPECT_NEAR(r.top(), t, within) << what;
    EXPECT_NEAR(r.right(), rgt, within) << what;
    EXPECT_NEAR(r.bottom(), b, within) << what;
}

class PrintTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void SetUp() override
    {
        if (!os)
            os = new Tos();
    }
};

// ---- the print path ----

TEST_F(PrintTest, APagePrintedToPdfHoldsItsDrawingAtSizeAndOrientation)
{
    REQUIRE_NO_PRINTERS();
    REQUIRE_QPDF();
    struct Case {
        const char* name;
        bool landscape;
        std::function<QPainter*(TPrint&)> open;
        double unitsPerMm;   // of the canvas opened
        double shiftmm;      // the page moved left by the offset
    } cases[] = {
        {"portrait", false, [](TPrint& p) { return p.startEX(10); }, 10, 0},
        {"landscape", true, [](TPrint& p) { return p.startEX(10); }, 10, 0},
        {"portrait, 4 dots per mm", false, [](TPrint& p) { return p.startEX(4); }, 4, 0},
        {"portrait, offset 5 mm", false,
         [](TPrint& p) { return p.startEX(10, p.paperWidth(), p.paperHeight(), 5, 0); }, 10, 5},
        {"landscape, device pixels", true, [](TPrint& p) { return p.start(); }, 300 / 25.4, 0},
    };
    for (const Case& c : cases) {
        TPrint p;
        p.setLandscape(c.landscape);
        p.outputFileName = file("page.pdf");
        QFile::remove(p.outputFileName);
        QPainter* canvas = c.open(p);
        ASSERT_NE(canvas, nullptr) << c.name;
        EXPECT_TRUE(p.isPrinting());
        EXPECT_EQ(p.canvas(), canvas);
        const double w = p.paperWidth(), h = p.paperHeight(), u = c.unitsPerMm;
        canvas->setPen(QPen(Qt::black, 0.2 * u));
        canvas->drawRect(QRectF(10 * u, 10 * u, (w - 20) * u, (h - 20) * u));
        canvas->setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        canvas->drawText(QPointF(20 * u, 30 * u), QStringLiteral("Sun path"));
        p.finish();
        EXPECT_FALSE(p.isPrinting());
        EXPECT_EQ(p.canvas(), nullptr);

        const PdfPage page = readPage(p.outputFileName);
        ASSERT_TRUE(page.ok) << c.name;
        // A4: 595 x 842 points, turned for landscape.
        EXPECT_EQ(page.media, c.landscape ? QSizeF(842, 595) : QSizeF(595, 842)) << c.name;
        ASSERT_EQ(page.shapes.size(), 1u) << c.name;
        expectRect(page.shapes[0], 10 - c.shiftmm, 10, w - 10 - c.shiftmm, h - 10, c.name);
        ASSERT_FALSE(page.texts.empty()) << c.name;
        EXPECT_NEAR(page.texts[0].x(), 20 - c.shiftmm, 0.05) << c.name;
        EXPECT_NEAR(page.texts[0].y(), 30, 0.05) << c.name;
    }
}

TEST_F(PrintTest, JobsNeedAPrinterOrAFileAndOneAtATime)
{
    REQUIRE_NO_PRINTERS();
    TPrint p;
    EXPECT_EQ(p.startEX(10), nullptr);   // no printer, no file
    EXPECT_EQ(p.start(), nullptr);
    EXPECT_FALSE(p.isPrinting());
    for (double bad : {0.0, -1.0, std::nan("")})
        EXPECT_EQ(p.startEX(bad), nullptr) << bad;

    p.outputFileName = file("one.pdf");
    ASSERT_NE(p.startEX(10), nullptr);
    EXPECT_EQ(p.startEX(10), nullptr);   // the open job stays the one
    p.setLandscape(true);                // not while printing
    EXPECT_FALSE(p.landscape());
    p.finish();
    EXPECT_TRUE(QFile::exists(p.outputFileName));

    // Aborted, the file job leaves nothing behind, and a file that was there stays as it was.
    const QByteArray before = "the previous file";
    auto contents = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (bool viaFlag : {false, true}) {
        for (bool existing : {false, true}) {
            p.outputFileName = file(existing ? "kept.pdf" : viaFlag ? "flag.pdf" : "abort.pdf");
            if (existing) {
                QFile f(p.outputFileName);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(before);
            }
            ASSERT_NE(p.startEX(10), nullptr);
            p.canvas()->drawLine(0, 0, 100, 100);
            p.aborted = viaFlag;
            if (viaFlag)
                p.finish();
            else
                p.abort();
            EXPECT_FALSE(p.isPrinting());
            EXPECT_EQ(QFile::exists(p.outputFileName), existing) << viaFlag;
            if (existing)
                EXPECT_EQ(contents(p.outputFileName), before) << viaFlag;
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"kept.pdf", "one.pdf"})) << "nothing beside them";
    // Ended well, the job replaces the file.
    p.aborted = false;
    p.outputFileName = file("kept.pdf");
    ASSERT_NE(p.startEX(10), nullptr);
    p.finish();
    EXPECT_TRUE(contents(p.outputFileName).startsWith("%PDF-"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"kept.pdf", "one.pdf"}));
}

// A job to a file is saved over its target as any saved file is: through a link to the file it
// names, with the file's permissions, whatever stands beside it and however long its name; a target
// that cannot be written is a job that fails, said so.
TEST_F(PrintTest, AFileJobIsSavedOverItsTargetAsAnySavedFile)
{
    auto contents = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    auto put = [](const QString& name, const QByteArray& data) {
        QFile f(name);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
    };
    auto printTo = [](TPrint& p, const QString& target) {
        p.outputFileName = target;
        QPainter* c = p.startEX(10);
        if (!c)
            return false;
        c->drawLine(0, 0, 100, 100);
        return p.finish();
    };
    TPrint p;

    // A link to the file: the file is printed, the link stays a link.
    const QString real = file("real.pdf"), link = file("link.pdf");
    ASSERT_TRUE(put(real, "old"));
    ASSERT_TRUE(QFile::link(real, link));
    EXPECT_TRUE(printTo(p, link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(contents(real).startsWith("%PDF-"));

    // Another file named as the target with ".printing" after it is no business of the job.
    const QString target = file("page.pdf"), beside = target + QStringLiteral(".printing");
    ASSERT_TRUE(put(beside, "someone else's"));
    EXPECT_TRUE(printTo(p, target));
    EXPECT_EQ(contents(beside), QByteArray("someone else's"));
    EXPECT_TRUE(contents(target).startsWith("%PDF-"));

    // The replaced file keeps its permissions.
    const auto mine = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;   // 0640
    ASSERT_TRUE(QFile::setPermissions(target, mine));
    ASSERT_TRUE(put(target, "old"));
    EXPECT_TRUE(printTo(p, target));
    EXPECT_TRUE(contents(target).startsWith("%PDF-"));
    EXPECT_EQ(QFile::permissions(target) & 0x7077, mine);   // owner, group, others

    // A name as long as a name can be still prints.
    const QString longName = dir.filePath(QString(251, QLatin1Char('n')) + QStringLiteral(".pdf"));
    EXPECT_TRUE(printTo(p, longName));
    EXPECT_TRUE(contents(longName).startsWith("%PDF-"));

    // Nothing of the jobs is left beside their targets.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 5) << QDir(dir.path()).entryList().join(QLatin1Char(' ')).toStdString();

    // A folder that is not there: the job does not start.
    const QString nowhere = file("missing/page.pdf");
    p.outputFileName = nowhere;
    EXPECT_EQ(p.startEX(10), nullptr);
    EXPECT_FALSE(p.isPrinting());
    EXPECT_FALSE(QFile::exists(nowhere));
    // A folder that goes while the job runs: the job fails at its end.
    const QString gone = file("gone");
    ASSERT_TRUE(QDir().mkdir(gone));
    p.outputFileName = gone + QStringLiteral("/page.pdf");
    ASSERT_NE(p.startEX(10), nullptr);
    ASSERT_TRUE(QDir(gone).removeRecursively());
    EXPECT_FALSE(p.finish());
    EXPECT_FALSE(p.isPrinting());
    // A folder that may not be written (not so for the superuser, who may write anywhere).
    const QString locked = file("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (::geteuid() != 0) {
        EXPECT_FALSE(printTo(p, locked + QStringLiteral("/page.pdf")));
        EXPECT_TRUE(QDir(locked).isEmpty());
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A job to a file leaves the chosen printer chosen: the next job goes to it, not to the
// system's default. Needs a printer other than the default one.
TEST_F(PrintTest, AfterAFileJobTheNextJobGoesToTheChosenPrinter)
{
    const QString fallback = QPrinterInfo::defaultPrinterName();
    QString chosen;
    for (const QString& n : TPrint::printerNames())
        if (n != fallback)
            chosen = n;
    if (chosen.isEmpty())
        GTEST_SKIP() << "needs a printer besides the default one";
    TPrint p;
    p.setPrintername(chosen);
    p.outputFileName = file("first.pdf");
    ASSERT_NE(p.startEX(10), nullptr);
    p.finish();
    p.outputFileName.clear();
    QPainter* canvas = p.startEX(10);
    ASSERT_NE(canvas, nullptr);
    const auto* job = dynamic_cast<const QPrinter*>(canvas->device());
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->printerName(), chosen);
    EXPECT_EQ(job->outputFormat(), QPrinter::NativeFormat);
    p.abort();
}

// ---- defaults and metrics ----

TEST_F(PrintTest, WithoutAPrinterTheServiceReportsA4At300Dpi)
{
    REQUIRE_NO_PRINTERS();
    ASSERT_EQ(libraryIni, nullptr);
    TPrint p;
    EXPECT_FALSE(p.isPresent());
    EXPECT_EQ(p.printername(), QString());
    EXPECT_EQ(p.dpi(), 300);
    EXPECT_DOUBLE_EQ(p.dotsPermm(), 300 / 25.4);
    EXPECT_EQ(p.px(10), 118);
    EXPECT_EQ(p.paperWidth(), 210);
    EXPECT_EQ(p.paperHeight(), 297);
    EXPECT_EQ(p.PaperSizeCode(), 9);
    EXPECT_EQ(p.leftmargin(), 0);
    EXPECT_EQ(p.topmargin(), 0);
    EXPECT_EQ(p.currentPrinterPaperNames().count(), 0);
    EXPECT_EQ(p.papername(), QStringLiteral("A4 (portrait)"));
    EXPECT_EQ(p.papersize(), units->PaperDim(0.21) + QStringLiteral(" mm x ") + units->PaperDim(0.297) + QStringLiteral(" mm"));
    // Without the library database the page bitmap cap is still 200 MB, so pages are not empty.
    EXPECT_EQ(p.MaximumBitmapSize(), qint64(200) << 20);
    EXPECT_NE(p.papers(), nullptr);

    p.setLandscape(true);
    EXPECT_TRUE(p.landscape());
    EXPECT_EQ(p.paperWidth(), 297);
    EXPECT_EQ(p.paperHeight(), 210);
    EXPECT_EQ(p.papername(), QStringLiteral("A4 (landscape)"));
    // Paper changes need a printer; the defaults stay.
    p.setPaperSize(8);
    p.setCustomPaperSize(100, 150);
    EXPECT_EQ(p.PaperSizeCode(), 9);
    EXPECT_EQ(p.paperWidth(), 297);
    // An unknown printer keeps the present state; there are no set-up dialogs to show.
    p.setPrintername(QStringLiteral("nowhere"));
    EXPECT_EQ(p.printername(), QString());
    EXPECT_TRUE(p.landscape());
    EXPECT_FALSE(p.setUp());
    EXPECT_FALSE(p.setUpCurrentPrinter());
}

TEST_F(PrintTest, TheProgramsSetUpDialogEditsThePrinter)
{
    REQUIRE_NO_PRINTERS();
    struct HookReset {
        ~HookReset() { TPrint::printerDialog = nullptr; }
    } reset;
    TPrint p;
    bool confirm = false;
    std::vector<bool> asked;
    TPrint::printerDialog = [&](QPrinter& printer, bool documentProperties) {
        asked.push_back(documentProperties);
        printer.setPageOrientation(QPageLayout::Landscape);
        return confirm;
    };
    EXPECT_FALSE(p.setUp());   // cancelled
    confirm = true;
    ASSERT_TRUE(p.setUp());
    EXPECT_TRUE(p.landscape());   // read back from the printer
    EXPECT_EQ(p.paperWidth(), 297);
    // The printer's own options page needs a printer: the dialog is not shown.
    EXPECT_FALSE(p.setUpCurrentPrinter());
    EXPECT_EQ(asked, (std::vector<bool>{false, false}));
}

TEST(PrintMetrics, APageLayoutGivesPortraitPaperAndTheEdgeOfThePageAsItLies)
{
    const QMarginsF edge(4, 3, 6, 5);   // left, top, right, bottom (mm)
    struct Case {
        const char* name;
        QPageSize size;
        QPageLayout::Orientation orientation;
        int dpi;
        int code;
        double w, h;
        int pw, ph;
    } cases[] = {
        {"A4 portrait 600 dpi", QPageSize(QPageSize::A4), QPageLayout::Portrait, 600, 9, 210, 297, 4961, 7016},
        {"A4 landscape 600 dpi", QPageSize(QPageSize::A4), QPageLayout::Landscape, 600, 9, 210, 297, 4961, 7016},
        {"Letter 300 dpi", QPageSize(QPageSize::Letter), QPageLayout::Portrait, 300, 1, 215.9, 279.4, 2550, 3300},
        // A custom paper (Windows code 256) counts as code 0 and keeps its own size.
        {"custom landscape", QPageSize(QSizeF(100.04, 150), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
         QPageLayout::Landscape, 600, 0, 100, 150, 2363, 3543},
    };
    for (const Case& c : cases) {
        const QPageLayout layout(c.size, c.orientation, edge, QPageLayout::Millimeter, edge);
        const TPrint::Tmetrics m = TPrint::metricsOf(layout, c.dpi);
        EXPECT_EQ(m.landscape, c.orientation == QPageLayout::Landscape) << c.name;
        EXPECT_EQ(m.sizecode, c.code) << c.name;
        EXPECT_DOUBLE_EQ(m.paperwidth, c.w) << c.name;
        EXPECT_DOUBLE_EQ(m.paperheight, c.h) << c.name;
        EXPECT_EQ(m.pixelwidth, c.pw) << c.name;
        EXPECT_EQ(m.pixelheight, c.ph) << c.name;
        // The left and top edge of the page as it is printed, the offsets the canvases use.
        EXPECT_EQ(m.xmargin, std::lround(4 * c.dpi / 25.4)) << c.name;
        EXPECT_EQ(m.ymargin, std::lround(3 * c.dpi / 25.4)) << c.name;
    }
}

// ---- page bitmaps ----

TEST(PrintBitmap, PageBitmapsStayWithin300DpiAndTheMemoryCap)
{
    const qint64 cap = qint64(200) << 20;
    const double at300 = 11.811023622047244;
    struct Case {
        const char* name;
        double dotsPermm;
        qint64 cap;
        double w, h;
        double expected;
    } cases[] = {
        {"600 dpi printer", 600 / 25.4, cap, 210, 297, at300},
        {"200 dpi printer", 200 / 25.4, cap, 210, 297, 200 / 25.4},
        // A0 at 300 dpi needs 9933 x 14043 x 3 bytes, above the cap.
        {"A0", 600 / 25.4, cap, 841, 1189, std::sqrt(double(cap) / (841.0 * 1189 * 3))},
        {"no width", at300, cap, 0, 297, 0},
        {"no cap", at300, 0, 210, 297, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TPrint::bitmapdpmm(c.dotsPermm, c.cap, c.w, c.h), c.expected) << c.name;
    EXPECT_NEAR(TPrint::bitmapdpmm(600 / 25.4, cap, 841, 1189), 8.36, 0.005);
    const double d = TPrint::bitmapdpmm(300 / 25.4, cap, 841, 1189);
    EXPECT_LE(double(std::lround(841 * d)) * std::lround(1189 * d) * 3, double(cap) * 1.001);
}

TEST_F(PrintTest, StartBMMakesAWhitePageBitmapWithinTheCap)
{
    TPrint p;
    ASSERT_NE(p.StartBM(50, 20), nullptr);
    EXPECT_EQ(p.bm().size(), QSize(591, 236));
    EXPECT_EQ(p.bm().depth(), 24);
    EXPECT_DOUBLE_EQ(p.printdpmm(), std::min(p.dotsPermm(), 300 / 25.4));
    EXPECT_EQ(p.bm().pixel(0, 0), qRgb(255, 255, 255));

    // A smaller cap lowers the resolution; debug frames the bitmap.
    p.setMaximumBitmapSize(30000);
    p.debug = true;
    ASSERT_NE(p.StartBM(50, 20), nullptr);
    EXPECT_EQ(p.bm().size(), QSize(158, 63));
    EXPECT_LE(qint64(p.bm().width()) * p.bm().height() * 3, 30000);
    EXPECT_NEAR(p.printdpmm(), std::sqrt(30000.0 / 3000), 1e-12);
    EXPECT_EQ(p.bm().pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(p.bm().pixel(157, 62), qRgb(0, 0, 0));
    EXPECT_EQ(p.bm().pixel(5, 5), qRgb(255, 255, 255));

    p.setMaximumBitmapSize(0);
    EXPECT_EQ(p.StartBM(50, 20), nullptr);

    const QImage page = p.PageBitmap(2);
    EXPECT_EQ(page.size(), QSize(roundEven(p.paperWidth() * 2), roundEven(p.paperHeight() * 2)));
    EXPECT_EQ(p.printdpmm(), 2);
    EXPECT_TRUE(p.PageBitmap(0).isNull());
}

TEST_F(PrintTest, ThePageBitmapIsWrittenAsBmpOrPdfOnly)
{
    TPrint p;
    EXPECT_FALSE(p.PrintBMtoFile(file("nothing.bmp")));   // no bitmap yet
    QPainter* c = p.StartBM(50, 20);
    ASSERT_NE(c, nullptr);
    c->fillRect(QRect(0, 0, 100, 50), QColor(255, 0, 0));

    ASSERT_TRUE(p.PrintBMtoFile(file("page.bmp")));
    QImage back;
    ASSERT_TRUE(readBmpFile(file("page.bmp"), back));
    EXPECT_EQ(back.size(), QSize(591, 236));
    EXPECT_EQ(back.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(back.pixel(200, 100), qRgb(255, 255, 255));

    ASSERT_TRUE(p.PrintBMtoFile(file("page.pdf")));
    QFile pdf(file("page.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-1.4"));
    // 50 mm wide: 142 points; the height follows the bitmap.
    EXPECT_TRUE(bytes.contains("/MediaBox [ 0 0 142 57]")) << bytes.left(600).toStdString();

    for (const char* other : {"page.png", "page.jpg", "page"}) {
        EXPECT_FALSE(p.PrintBMtoFile(file(other))) << other;
        EXPECT_FALSE(QFile::exists(file(other))) << other;
    }
}

TEST_F(PrintTest, APrintedPageBitmapCoversThePaper)
{
    REQUIRE_NO_PRINTERS();
    REQUIRE_QPDF();
    TPrint p;
    p.setLandscape(true);
    p.outputFileName = file("bitmap.pdf");
    p.setMaximumBitmapSize(4 << 20);   // below 300 dpi, so the bitmap and printer resolutions differ
    QPainter* c = p.StartBM();
    ASSERT_NE(c, nullptr);
    EXPECT_LT(p.printdpmm(), p.dotsPermm());
    c->fillRect(QRect(0, 0, 50, 50), Qt::black);
    ASSERT_TRUE(p.PrintBM());
    const PdfPage page = readPage(p.outputFileName);
    ASSERT_TRUE(page.ok);
    EXPECT_EQ(page.media, QSizeF(842, 595));
    ASSERT_EQ(page.images.size(), 1u);
    // Whole bitmap pixels: within half a pixel of the paper's size.
    expectRect(page.images[0], 0, 0, 297, 210, "page bitmap", 0.5 / p.printdpmm());

    // Once aborted, nothing more is printed.
    QFile::remove(p.outputFileName);
    p.aborted = true;
    EXPECT_FALSE(p.PrintBM());
    EXPECT_FALSE(QFile::exists(p.outputFileName));
}

// ---- pictures ----

TEST_F(PrintTest, APictureIsDrawnInPrinterDotsAndPrintedOverThePaper)
{
    REQUIRE_NO_PRINTERS();
    REQUIRE_QPDF();
    TPrint p;
    QPicture pic;
    p.meta = &pic;
    QPainter* c = p.startEX(10, 105, 148.5);   // a quarter of A4, in 0.1 mm
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(p.leftmargin(), 0);
    c->setPen(QPen(Qt::black, 2));
    c->drawRect(QRectF(0, 0, 525, 742.5));     // the left half, the top half
    p.finish();
    p.meta = nullptr;
    // The frame is the page in printer dots (300 dpi).
    EXPECT_EQ(pic.boundingRect(), QRect(0, 0, 1240, 1754));

    p.outputFileName = file("picture.pdf");
    p.printEMF(pic, 10, 0);
    EXPECT_FALSE(p.isPrinting());
    const PdfPage page = readPage(p.outputFileName);
    ASSERT_TRUE(page.ok);
    ASSERT_EQ(page.shapes.size(), 1u);
    // Stretched over the paper (twice the size) and moved 10 mm right.
    expectRect(page.shapes[0], 10, 0, 10 + 105, 148.5, "picture");
}

// ---- stored printer options ----

class PrintStoreTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        libraryIni = new TliteIni(file("library.db"), QStringLiteral("ini"));
    }
    void TearDown() override
    {
        delete libraryIni;
        libraryIni = nullptr;
    }
    static QPrinter* pdfPrinter()
    {
        auto* p = new QPrinter(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        return p;
    }
};

TEST_F(PrintStoreTest, PrinterOptionsRoundTripThroughTheLibraryDatabase)
{
    TPrint p;
    TliteDB* db = libraryIni->db;
    ASSERT_TRUE(db->tableExists(QStringLiteral("printers")));
    // "current printer" is written on creation, with the default printer's name (none here).
    TliteIni printers(db, QStringLiteral("printers"));
    EXPECT_TRUE(printers.keyExists(QStringLiteral("current printer")));

    struct Case {
        const char* name;
        QPageSize size;
        QPageLayout::Orientation orientation;
        int resolution;
        QPrinter::ColorMode colour;
    } cases[] = {
        {"Office_Laser", QPageSize(QPageSize::A3), QPageLayout::Landscape, 600, QPrinter::GrayScale},
        {"O'Hara's \"plotter\"", QPageSize(QSizeF(100.5, 150), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
         QPageLayout::Portrait, 300, QPrinter::Color},
        {"Letter", QPageSize(QPageSize::Letter), QPageLayout::Portrait, 1200, QPrinter::Color},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QPrinter> a(pdfPrinter()), b(pdfPrinter());
        a->setPageSize(c.size);
        a->setPageOrientation(c.orientation);
        a->setResolution(c.resolution);
        a->setColorMode(c.colour);
        const QString name = QString::fromUtf8(c.name);
        p.storePrinter(name, *a);
        ASSERT_TRUE(p.getStoredPrinter(name, *b)) << c.name;
        EXPECT_TRUE(b->pageLayout().pageSize().isEquivalentTo(c.size)) << c.name;
        EXPECT_EQ(b->pageLayout().pageSize().id(), c.size.id()) << c.name;
        EXPECT_EQ(b->pageLayout().orientation(), c.orientation) << c.name;
        EXPECT_EQ(b->resolution(), c.resolution) << c.name;
        EXPECT_EQ(b->colorMode(), c.colour) << c.name;
        // Kept as text under the printer's name.
        EXPECT_EQ(printers.readIni(name, QString()), TPrint::printerOptions(*a)) << c.name;
    }
    EXPECT_FALSE(p.getStoredPrinter(QStringLiteral("Unknown"), *std::unique_ptr<QPrinter>(pdfPrinter())));
}

TEST_F(PrintStoreTest, StoredOptionsThatAreNotWholeAreNotApplied)
{
    TPrint p;
    std::unique_ptr<QPrinter> model(pdfPrinter());
    model->setPageSize(QPageSize(QPageSize::A3));
    model->setResolution(600);
    const QString good = TPrint::printerOptions(*model);
    auto with = [&good](const char* key, const char* value) {
        QString t = good;
        Tos::WriteS(t, QString::fromLatin1(key), QString::fromLatin1(value));
        return t;
    };
    const QString cases[] = {
        QString(),
        QStringLiteral("paper=A4"),
        with("paper", ""),
        with("width", "1,5"),
        with("height", "-297"),
        with("orientation", "sideways"),
        with("resolution", "abc"),
        with("resolution", "0"),
        with("resolution", "300.5"),
        with("colour", "maybe"),
        with("duplex", "both"),
    };
    TliteIni printers(libraryIni->db, QStringLiteral("printers"));
    for (const QString& text : cases) {
        printers.writeIni(QStringLiteral("Broken"), text);
        std::unique_ptr<QPrinter> b(pdfPrinter());
        const QString before = TPrint::printerOptions(*b);
        EXPECT_FALSE(p.getStoredPrinter(QStringLiteral("Broken"), *b)) << text.toStdString();
        EXPECT_EQ(TPrint::printerOptions(*b), before) << text.toStdString();
    }
    printers.writeIni(QStringLiteral("Broken"), good);
    std::unique_ptr<QPrinter> b(pdfPrinter());
    EXPECT_TRUE(p.getStoredPrinter(QStringLiteral("Broken"), *b));
    EXPECT_EQ(b->resolution(), 600);
}

}  // namespace
