// The printing service: printer choice, metrics, stored options and the page canvases.
#include "i_print.h"
#include "i_base.h"
#include "i_message.h"
#include "i_sqlite.h"
#include "i_units.h"
#include "styleslog.h"
#include "types.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <exception>

// The service's single instance; ensurePrint creates it and freePrint deletes it and sets this
// back to null.
TPrint* print = nullptr;
// Empty until a program installs a dialog. While it is empty, setUp and setUpCurrentPrinter warn
// and return false.
TPrint::TprinterDialog TPrint::printerDialog;

namespace {

// Each printer's options are one row of this table, keyed by the printer's name. The row under
// currentKey holds the name of the selected printer.
const QString printersTable = QStringLiteral("printers");
// storePrinter and getStoredPrinter refuse this key as a printer name, so a printer with that name
// can never overwrite the stored choice.
const QString currentKey = QStringLiteral("current printer");
constexpr double mmPerInch = 25.4;

void freePrint()
{
    // Resetting the pointer lets a later ensurePrint build a fresh service instead of returning a
    // dangling one.
    delete print;
    print = nullptr;
}

// Rounds to 0.1 mm, so sizes from the driver, the metrics and the stored text compare and print
// alike. For example, 209.97 mm becomes 2099.7, rounds to 2100, and gives 210.0.
double tenth(double mm) { return roundEven(mm * 10) / 10.0; }

// A number in stored text: always with a point, whatever the locale.
QString number(double v) { return QString::number(v, 'g', 10); }

// Parses trimmed text. It is false for text that is not a number and for infinite or NaN results,
// so such values never reach a page size. v is written even when the parse fails.
bool toNumber(const QString& s, double& v)
{
    bool ok = false;
    v = s.trimmed().toDouble(&ok);
    return ok && std::isfinite(v);
}

// The named paper of a QPageSize key ("A4", "Letter"), or Custom when the key is no named size.
QPageSize::PageSizeId pageSizeOfKey(const QString& key)
{
    // Walks every id from 0 to LastPageSize and returns the first named size whose key matches. It
    // skips Custom, so "Custom" and unknown keys both come back as Custom.
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto p = QPageSize::PageSizeId(id);
        if (p != QPageSize::Custom && QPageSize::key(p) == key)
            return p;
    }
    return QPageSize::Custom;
}

// The index of each name equals the QPrinter::DuplexMode value: 0 none, 1 auto, 2 long side, 3
// short side. printerOptions and applyPrinterOptions map through this table in both directions.
const char* const duplexNames[] = {"none", "auto", "long", "short"};   // QPrinter::DuplexMode order

}  // namespace

TPrint* ensurePrint()
{
    // Created on first use. The post routine is registered only when a QCoreApplication exists;
    // without one, nothing here frees the service.
    if (!print) {
        print = new TPrint();
        // Freed while the application still stands: the printer and the paper table's write-back need it.
        if (QCoreApplication::instance())
            qAddPostRoutine(freePrint);
    }
    return print;
}

// ---- creation ----

TPrint::TPrint()
{
    // Records how far construction got before an exception: "a" before the database, "a2" and "a3"
    // around opening and reading the printers table, "a4" after selecting the printer, "f" at the
    // end. classErrorMessage receives the last value set.
    QString marker = QStringLiteral("a");
    try {
        // Debug is on only when the option reads exactly "yes"; without os it stays off.
        debug = os && Tos::ReadS(os->options(), QStringLiteral("printer debug"), QStringLiteral("no")) ==
                          QLatin1String("yes");
        fpapers = std::make_unique<Tpapers>();
        copies = 1;
        // The page bitmap cap: the option, 200 MB when it is not given (with or without the database).
        const int mb = os ? os->ReadI(os->options(), QStringLiteral("max printer bitmap size"), 200) : 200;
        maxBMsize = qint64(mb > 0 ? mb : 200) << 20;
        // The remembered printer is used only with a valid library database. An empty stored name
        // falls back to the system's default printer.
        if (libraryIni && libraryIni->db && libraryIni->db->valid()) {
            marker = QStringLiteral("a2");
            li = std::make_unique<TliteIni>(libraryIni->db, printersTable);
            marker = QStringLiteral("a3");
            const QString name = li->readOrInitIni(currentKey, QPrinterInfo::defaultPrinterName());
            selectPrinter(name.isEmpty() ? QPrinterInfo::defaultPrinterName() : name);
            marker = QStringLiteral("a4");
        } else {
            selectPrinter(QPrinterInfo::defaultPrinterName());
        }
        marker = QStringLiteral("f");
    } catch (const std::exception& e) {
        qCWarning(lcStyles) << "printing service:" << e.what();
        classErrorMessage("TPrint", marker);
    }
}

TPrint::~TPrint()
{
    // An open job is aborted rather than finished, so a file job leaves its target as it was
    // before the bitmap canvas is ended.
    if (fprinting)
        endJob(true);
    endBitmapCanvas();
}

QStringList TPrint::printerNames() { return QPrinterInfo::availablePrinterNames(); }

// Without a platform printer this is empty, even though refresh sets fname to "no printer".
QString TPrint::printername() const { return present ? fname : QString(); }

void TPrint::setPrintername(const QString& name)
{
    // Only an installed printer is selected, and it is remembered only while the database
    // connection is alive. Any other name keeps the current printer, but its paper list and
    // metrics are still re-read.
    if (!name.isEmpty() && printerNames().contains(name)) {
        selectPrinter(name);
        if (liAlive())
            li->writeIni(currentKey, name);
        return;
    }
    readPaperNames();
    refresh();
}

// Makes the named platform printer the current one; without it (or with no printers at all) the
// service falls back to a PDF printer with the 300 dpi A4 defaults.
void TPrint::selectPrinter(const QString& name)
{
    // Selecting a printer replaces the QPrinter object, which the open job's painter draws on, so
    // a selection is refused while a job is open.
    if (fprinting) {
        qCWarning(lcStyles) << "printer" << name << "not selected: a job is open";
        return;
    }
    const QPrinterInfo info = name.isEmpty() ? QPrinterInfo() : QPrinterInfo::printerInfo(name);
    // Taken before anything changes, so a newly made PDF printer keeps the orientation last asked
    // for.
    const bool wasLandscape = flandscape;
    if (!info.isNull()) {
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        present = true;
        fname = info.printerName();
        // Stored options for this printer, when a valid row exists, replace the driver's defaults.
        getStoredPrinter();
    } else {
        if (!name.isEmpty())
            qCWarning(lcStyles) << "printer" << name << "is not installed";
        // An existing PDF printer is kept with its size and orientation. Only a platform printer,
        // or no printer at all, is replaced.
        if (!printer || present) {
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setPageSize(QPageSize(QPageSize::A4));
            printer->setPageOrientation(wasLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        }
        present = false;
    }
    // In full-page mode the device origin is the paper's corner, which is what both canvases and
    // the margin figures assume.
    printer->setFullPage(true);
    readPaperNames();
    refresh();
}

void TPrint::readPaperNames()
{
    fPaperNames.clear();
    // Without a platform printer the list stays empty.
    if (!present)
        return;
    const QPrinterInfo info = QPrinterInfo::printerInfo(fname);
    std::vector<std::pair<QString, std::unique_ptr<Tpaper>>> list;
    for (const QPageSize& size : info.supportedPageSizes()) {
        auto p = std::make_unique<Tpaper>();
        const QSizeF mm = size.size(QPageSize::Millimeter);
        p->width = tenth(mm.width());
        p->Height = tenth(mm.height());
        const int code = size.windowsId();
        // Codes above 255 become 0, the same rule metricsOf applies to sizecode, so
        // currentPrinterPaperName compares like with like.
        p->windowsCode = static_cast<unsigned short>(code > 255 ? 0 : code);
        list.emplace_back(size.name(), std::move(p));
    }
    // Sorted by name, ignoring case. The stable sort keeps the driver's order among names that
    // differ only in case.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    for (auto& [n, p] : list)
        fPaperNames.add(n, std::move(p));
}

// ---- metrics ----

TPrint::Tmetrics TPrint::metricsOf(const QPageLayout& layout, int dpi)
{
    Tmetrics m;
    // A missing resolution counts as 300 dpi, so the division below never uses zero.
    if (dpi <= 0)
        dpi = 300;
    const double dpmm = dpi / mmPerInch;
    m.landscape = layout.orientation() == QPageLayout::Landscape;
    const int code = layout.pageSize().windowsId();
    // Sizes with no Windows code, or one above 255, report 0 and are treated as custom below.
    m.sizecode = code > 255 ? 0 : code;
    // From the exact millimetres: Qt's own pixel rectangles go through whole points.
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    // fullRect follows the orientation, so w and h are swapped back for landscape, giving portrait
    // pixel sizes. For example, A4 at 300 dpi (11.811 dots/mm) gives 210 mm → 2480.3 → 2480 and
    // 297 mm → 3507.9 → 3508.
    const int w = roundEven(full.width() * dpmm), h = roundEven(full.height() * dpmm);
    m.pixelwidth = m.landscape ? h : w;
    m.pixelheight = m.landscape ? w : h;
    // The printer's unprintable edge, measured in the page as it lies.
    QPageLayout edge = layout;
    edge.setUnits(QPageLayout::Millimeter);
    // Setting the margins to the printer's minimum makes margins() report the unprintable edge.
    // For example, 4.23 mm × 11.811 ≈ 49.96, which rounds to 50 dots.
    edge.setMargins(edge.minimumMargins());
    const QMarginsF margins = edge.margins();
    m.xmargin = roundEven(margins.left() * dpmm);
    m.ymargin = roundEven(margins.top() * dpmm);
    // Named papers take their millimetres back from the rounded pixels: 2480 / 11.811 → 209.97 →
    // 210.0. Custom papers take the page size's own millimetres, so pixel rounding does not alter
    // them.
    if (m.sizecode != 0) {
        m.paperwidth = tenth(m.pixelwidth / dpmm);
        m.paperheight = tenth(m.pixelheight / dpmm);
    } else {
        const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
        m.paperwidth = tenth(mm.width());
        m.paperheight = tenth(mm.height());
    }
    return m;
}

void TPrint::refresh()
{
    // Before any printer object exists, refresh keeps the earlier values.
    if (!printer)
        return;
    if (!present) {
        // No platform printer: 300 dpi A4; the orientation is the one last asked for.
        fname = QStringLiteral("no printer");
        fdpi = 300;
        fdotsPerMM = fdpi / mmPerInch;
        xmargin = ymargin = 0;
        fpaperwidth = 210;
        fpaperheight = 297;
        fpapername = QStringLiteral("A4");
        // 9 is what QPageSize::windowsId gives for A4. Both pixel sizes are 2480 × 3508.
        fsizecode = 9;
        pixelwidth = roundEven(fdotsPerMM * 210);
        pixelheight = roundEven(fdotsPerMM * 297);
        flandscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
        shadecaps = 0;
        // The PDF printer is forced to 300 dpi so its output matches the metrics reported here.
        if (printer->resolution() != fdpi)
            printer->setResolution(fdpi);
        return;
    }
    // A resolution of 0 or less from the driver is read as 300 dpi.
    fdpi = printer->resolution() > 0 ? printer->resolution() : 300;
    fdotsPerMM = fdpi / mmPerInch;
    const Tmetrics m = metricsOf(printer->pageLayout(), fdpi);
    flandscape = m.landscape;
    fsizecode = m.sizecode;
    xmargin = m.xmargin;
    ymargin = m.ymargin;
    pixelwidth = m.pixelwidth;
    pixelheight = m.pixelheight;
    fpaperwidth = m.paperwidth;
    fpaperheight = m.paperheight;
    // With a printer, the paper's name comes from the driver's list through fsizecode rather than
    // from this field.
    fpapername.clear();
    // QPainter blends constant and per-pixel alpha on every printer (rasterising where it must).
    shadecaps = 3;
}

void TPrint::setLandscape(bool value)
{
    // Changing the orientation mid-job would change the page under the open painter, so it is
    // refused.
    if (fprinting) {
        qCWarning(lcStyles) << "orientation not changed: a job is open";
        return;
    }
    if (printer)
        printer->setPageOrientation(value ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Set even without a printer object. refresh then recomputes, and for the PDF printer it reads
    // the orientation back from the printer.
    flandscape = value;
    refresh();
}

// The stored paper is portrait, so landscape swaps the sides. For example, A4 in landscape reports
// 297 × 210 mm.
double TPrint::paperWidth() const { return flandscape ? fpaperheight : fpaperwidth; }
double TPrint::paperHeight() const { return flandscape ? fpaperwidth : fpaperheight; }

// Dots are converted to millimetres; at 300 dpi, 50 dots is 4.23 mm. The result is 0 while drawing
// into meta, or when no dot density is known.
double TPrint::leftmargin() const { return meta || fdotsPerMM <= 0 ? 0 : xmargin / fdotsPerMM; }
double TPrint::topmargin() const { return meta || fdotsPerMM <= 0 ? 0 : ymargin / fdotsPerMM; }

// Millimetres to device dots at the current density; at 300 dpi, 10 mm is 118.11, which rounds to
// 118.
int TPrint::px(double mm) const { return roundEven(mm * fdotsPerMM); }

QString TPrint::currentPrinterPaperName() const
{
    // Without a printer this returns "A4". Otherwise it returns the first driver paper with the
    // same code, or empty when none matches.
    if (!present)
        return fpapername;
    for (int i = 0; i < fPaperNames.count(); ++i)
        if (fPaperNames.object(i)->windowsCode == fsizecode)
            return fPaperNames.strings[i];
    return {};
}

QString TPrint::orientationWord() const
{
    const QString term = flandscape ? QStringLiteral("landscape") : QStringLiteral("portrait");
    // Translated through os when it exists; otherwise the plain English word.
    return os ? os->wd(QStringLiteral("publish"), term) : term;
}

QString TPrint::papername() const
{
    // For example, "A4 (portrait)".
    return currentPrinterPaperName() + QStringLiteral(" (") + orientationWord() + QLatin1Char(')');
}

QString TPrint::papersize() const
{
    // Without units the text is plain millimetres, such as "210 mm x 297 mm"; number keeps a point
    // in it whatever the locale.
    if (!units)
        return number(paperWidth()) + QStringLiteral(" mm x ") + number(paperHeight()) + QStringLiteral(" mm");
    const QString unit = units->PaperUnitStr();
    return units->PaperDim(paperWidth() / 1000) + QLatin1Char(' ') + unit + QStringLiteral(" x ") +
           units->PaperDim(paperHeight() / 1000) + QLatin1Char(' ') + unit;
}

void TPrint::setPaperSize(int windowsCode)
{
    // Only a platform printer outside a job is changed. Codes that QPageSize::id does not know map
    // to Custom and leave the paper as it is. refresh runs in every case.
    if (present && !fprinting) {
        const QPageSize::PageSizeId id = QPageSize::id(windowsCode);
        if (id != QPageSize::Custom && !printer->setPageSize(QPageSize(id)))
            qCWarning(lcStyles) << "printer" << fname << "does not take paper code" << windowsCode;
    }
    refresh();
}

void TPrint::setCustomPaperSize(double widthmm, double heightmm)
{
    if (present && !fprinting && widthmm > 0 && heightmm > 0) {
        // Rounded to 0.1 mm. ExactMatch keeps Qt from snapping a near size to a named paper.
        const QPageSize size(QSizeF(tenth(widthmm), tenth(heightmm)), QPageSize::Millimeter, QString(),
                             QPageSize::ExactMatch);
        if (!printer->setPageSize(size))
            qCWarning(lcStyles) << "printer" << fname << "does not take a paper of" << widthmm << "x" << heightmm << "mm";
    }
    refresh();
}

std::unique_ptr<QPrinter> TPrint::refdc() const
{
    // A separate QPrinter on the same queue, or a PDF printer, with the service's layout and
    // resolution copied. Measuring with it never touches the printer of an open job.
    std::unique_ptr<QPrinter> p;
    if (present)
        p = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(fname), QPrinter::HighResolution);
    else {
        p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
    }
    if (printer) {
        p->setPageLayout(printer->pageLayout());
        p->setResolution(printer->resolution());
    }
    p->setFullPage(true);
    return p;
}

// ---- set-up ----

bool TPrint::setUp()
{
    if (!printerDialog) {
        qCWarning(lcStyles) << "no printer set-up dialog in this program";
        return false;
    }
    if (fprinting || !printer)
        return false;
    // The dialog edits the service's own printer; a false return means the user cancelled.
    if (!printerDialog(*printer, false))
        return false;
    const QString chosen = printer->printerName();
    // Picking another installed printer goes through setPrintername. selectPrinter then builds a
    // new QPrinter from that printer's stored options. Otherwise refresh reads the edits made to
    // the current printer.
    if (!chosen.isEmpty() && chosen != printername() && printerNames().contains(chosen))
        setPrintername(chosen);
    else
        refresh();
    return true;
}

bool TPrint::setUpCurrentPrinter()
{
    if (!present) {
        qCWarning(lcStyles) << "the printer's options cannot be shown: there is no printer";
        return false;
    }
    if (!printerDialog) {
        qCWarning(lcStyles) << "no printer set-up dialog in this program";
        return false;
    }
    if (fprinting)
        return false;
    // Runs the dialog's printer options page rather than the printer choice.
    if (!printerDialog(*printer, true))
        return false;
    // Confirmed options are written to this printer's row, so they are restored the next time it
    // is selected.
    storePrinter();
    refresh();
    return true;
}

// ---- stored options ----

QString TPrint::printerOptions(const QPrinter& p)
{
    const QPageLayout layout = p.pageLayout();
    const QPageSize size = layout.pageSize();
    const QSizeF mm = size.size(QPageSize::Millimeter);
    QString text;
    // The width and height are always written alongside the paper's key, so a "Custom" paper can
    // be rebuilt from them.
    Tos::WriteS(text, QStringLiteral("paper"), size.id() == QPageSize::Custom ? QStringLiteral("Custom") : size.key());
    Tos::WriteS(text, QStringLiteral("width"), number(tenth(mm.width())));
    Tos::WriteS(text, QStringLiteral("height"), number(tenth(mm.height())));
    Tos::WriteS(text, QStringLiteral("orientation"),
                layout.orientation() == QPageLayout::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    Tos::WriteS(text, QStringLiteral("resolution"), QString::number(p.resolution()));
    Tos::WriteS(text, QStringLiteral("colour"), p.colorMode() == QPrinter::Color ? QStringLiteral("yes") : QStringLiteral("no"));
    // Clamped so that any out-of-range mode still indexes duplexNames.
    const int duplex = std::clamp(int(p.duplex()), 0, 3);
    Tos::WriteS(text, QStringLiteral("duplex"), QString::fromLatin1(duplexNames[duplex]));
    return text;
}

bool TPrint::applyPrinterOptions(QPrinter& p, const QString& text)
{
    auto read = [&text](const char* key) { return Tos::ReadS(text, QString::fromLatin1(key), QString()).trimmed(); };
    const QString paper = read("paper");
    const QString orientation = read("orientation");
    const QString colour = read("colour");
    const QString duplexName = read("duplex");
    double w = 0, h = 0, res = 0;
    // Every field is checked before the printer is touched, so bad text changes nothing. Width and
    // height must lie above 0 and at most 10000 mm.
    if (paper.isEmpty() || !toNumber(read("width"), w) || !toNumber(read("height"), h) || !(w > 0) || !(h > 0) ||
        w > 10000 || h > 10000)
        return false;
    if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
        return false;
    // The resolution must be a whole number from 1 to 10000; for example, "300.5" fails the floor
    // test.
    if (!toNumber(read("resolution"), res) || res < 1 || res > 10000 || res != std::floor(res))
        return false;
    if (colour != QLatin1String("yes") && colour != QLatin1String("no"))
        return false;
    int duplex = -1;
    for (int i = 0; i < 4; ++i)
        if (duplexName == QLatin1String(duplexNames[i]))
            duplex = i;
    if (duplex < 0)
        return false;

    // A named key restores that paper, ignoring the stored width and height. "Custom" or any
    // unknown key gives an exact custom size of the stored millimetres.
    const QPageSize::PageSizeId id = pageSizeOfKey(paper);
    const QPageSize size = id != QPageSize::Custom
                               ? QPageSize(id)
                               : QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    p.setPageSize(size);
    p.setPageOrientation(orientation == QLatin1String("landscape") ? QPageLayout::Landscape : QPageLayout::Portrait);
    p.setResolution(int(res));
    p.setColorMode(colour == QLatin1String("yes") ? QPrinter::Color : QPrinter::GrayScale);
    p.setDuplex(QPrinter::DuplexMode(duplex));
    return true;
}

bool TPrint::liAlive() const
{
    // True only while the table object exists and its database connection answers.
    return li && connectionAlive(li->db);
}

void TPrint::storePrinter()
{
    if (present && printer)
        storePrinter(fname, *printer);
}

bool TPrint::getStoredPrinter()
{
    return present && printer && getStoredPrinter(fname, *printer);
}

void TPrint::storePrinter(const QString& name, const QPrinter& p)
{
    // Empty names and currentKey are skipped, and so is every store while the database is gone.
    if (name.isEmpty() || name == currentKey || !liAlive())
        return;
    li->writeIni(name, printerOptions(p));
}

bool TPrint::getStoredPrinter(const QString& name, QPrinter& p)
{
    // A missing row returns false silently. A row that fails validation is reported and leaves the
    // printer unchanged.
    if (name.isEmpty() || name == currentKey || !liAlive() || !li->keyExists(name))
        return false;
    const QString text = li->readIni(name, QString());
    if (!applyPrinterOptions(p, text)) {
        qCWarning(lcStyles) << "the stored options of printer" << name << "are not whole; not applied";
        return false;
    }
    return true;
}

// ---- jobs ----

// Opens the printer's document: the PDF file of outputFileName when set, else the platform printer.
QPainter* TPrint::beginJob()
{
    if (fprinting) {
        qCWarning(lcStyles) << "a print job is already open";
        return nullptr;
    }
    if (!printer)
        return nullptr;
    // Taken before the output is switched and set again afterwards, so the job keeps the paper,
    // orientation and resolution.
    const QPageLayout layout = printer->pageLayout();
    const int res = printer->resolution();
    if (!outputFileName.isEmpty()) {
        // Printed into a temporary file of its own and saved over the target only when the job
        // ends well, as the PDF writer saves (links followed, the target's permissions kept), so
        // an aborted or failed job leaves a file already there as it was. A target that cannot
        // be written fails here, before anything is drawn.
        fjobsave = std::make_unique<QSaveFile>(outputFileName);
        // The XXXXXX part of the pattern is replaced by a unique name when the file opens.
        fjobtemp = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/print-XXXXXX.pdf"));
        // The target is opened first, so an unwritable path fails before the temporary file is
        // made or anything is drawn.
        if (!fjobsave->open(QIODevice::WriteOnly)) {
            qCWarning(lcStyles) << "nothing printed:" << outputFileName << "cannot be written:" << fjobsave->errorString();
            dropJobFile();
            return nullptr;
        }
        if (!fjobtemp->open()) {
            qCWarning(lcStyles) << "nothing printed: no temporary file for the job:" << fjobtemp->errorString();
            dropJobFile();
            return nullptr;
        }
        // A closed QTemporaryFile keeps its file until the object is destroyed, so the PDF writer
        // can fill it by name.
        fjobtemp->close();   // the printer writes it by name
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(fjobtemp->fileName());
    } else if (present) {
        printer->setOutputFileName(QString());
        printer->setOutputFormat(QPrinter::NativeFormat);
        // Back from a file, Qt's native output takes the system's default printer: name ours again.
        printer->setPrinterName(fname);
    } else {
        qCWarning(lcStyles) << "nothing printed: there is no printer and no output file";
        return nullptr;
    }
    // A change of output keeps the paper, orientation and resolution of the printer.
    printer->setPageLayout(layout);
    printer->setResolution(res);
    printer->setFullPage(true);
    printer->setDocName(QStringLiteral("Tolvern"));
    // Copy counts below 1 are sent as 1.
    printer->setCopyCount(std::max(1, copies));
    painter = std::make_unique<QPainter>();
    // When the painter cannot start, the file job is dropped and fprinting stays false, so the
    // service accepts a new start.
    if (!painter->begin(printer.get())) {
        qCWarning(lcStyles) << "the print job could not start on"
                            << (outputFileName.isEmpty() ? fname : outputFileName);
        painter.reset();
        dropJobFile();
        return nullptr;
    }
    return painter.get();
}

QPainter* TPrint::startEX(double dpmm) { return startEX(dpmm, paperWidth(), paperHeight()); }

QPainter* TPrint::startEX(double dpmm, double widmm, double heimm, double offsetXmm, double offsetYmm)
{
    // Written as !(x > 0), these checks also reject NaN.
    if (!(dpmm > 0) || !(widmm > 0) || !(heimm > 0)) {
        qCWarning(lcStyles) << "no page of" << widmm << "x" << heimm << "mm at" << dpmm << "dots per mm";
        return nullptr;
    }
    if (fprinting) {
        qCWarning(lcStyles) << "a print job is already open";
        return nullptr;
    }
    fuserdpmm = dpmm;
    fuserheight = heimm;
    QPainter* c = nullptr;
    double devx, devy;
    if (meta) {
        // The picture's device units are the printer's dots. Its frame, the page, is given before
        // drawing begins, so that what is drawn can tell what the page will show.
        fmetaframe = QRect(0, 0, roundEven(widmm / mmPerInch * fdpi), roundEven(heimm / mmPerInch * fdpi));
        meta->setBoundingRect(fmetaframe);
        mc = std::make_unique<QPainter>();
        if (!mc->begin(meta)) {
            qCWarning(lcStyles) << "the picture could not be opened for drawing";
            mc.reset();
            return nullptr;
        }
        c = mc.get();
        devx = devy = fdpi / mmPerInch;
    } else {
        c = beginJob();
        if (!c)
            return nullptr;
        // The device's own dots per millimetre, which may differ from fdpi.
        devx = c->device()->logicalDpiX() / mmPerInch;
        devy = c->device()->logicalDpiY() / mmPerInch;
    }
    // One logical unit is 1/dpmm mm from the paper's edge; the offsets move the page by millimetres.
    c->setTransform(QTransform(devx / dpmm, 0, 0, devy / dpmm, -offsetXmm * devx, -offsetYmm * devy));
    fjobdpmm = dpmm;
    fcanvas = c;
    fprinting = true;
    return c;
}

QPainter* TPrint::start() { return start(0, 0); }

QPainter* TPrint::start(double offsetXmm, double offsetYmm)
{
    QPainter* c = beginJob();
    if (!c)
        return nullptr;
    // The painting device's logical dpi replaces the refreshed density when it is positive, and
    // the job's pixel measures follow it.
    const int dpiX = c->device()->logicalDpiX();
    if (dpiX > 0)
        fdotsPerMM = dpiX / mmPerInch;
    fprintdpmm = fdotsPerMM;
    // The offsets round to whole pixels; for example, 5 mm at 300 dpi is 59.06, which becomes 59.
    c->setTransform(QTransform::fromTranslate(-roundEven(offsetXmm * fdotsPerMM), -roundEven(offsetYmm * fdotsPerMM)));
    fjobdpmm = fdotsPerMM;
    fcanvas = c;
    fprinting = true;
    return c;
}

bool TPrint::endJob(bool abortIt)
{
    bool done = false;
    if (mc) {
        // A picture counts as done only when end succeeds and the job was not aborted.
        done = mc->end() && !abortIt;
        mc.reset();
        if (meta)
            meta->setBoundingRect(fmetaframe);
    } else if (painter) {
        // An aborted file job leaves the target as it was; a printer's job is cancelled in the queue.
        const bool toFile = fjobsave != nullptr;
        // Only a job on the print queue is cancelled there; an aborted file job is simply never
        // saved.
        if (abortIt && printer && !toFile && !printer->abort())
            qCWarning(lcStyles) << "the print job could not be aborted";
        const bool ended = painter->end();
        painter.reset();
        done = ended && !abortIt;
        // A file job is done only when the painter ended and the printed file was copied and
        // committed over the target.
        if (toFile && !abortIt) {
            done = ended && saveJobFile();
            if (!done)
                qCWarning(lcStyles) << "the printed file could not be written as" << fjobsave->fileName();
        }
        // Always run: the temporary file is removed, and a QSaveFile destroyed without commit
        // leaves the target untouched.
        dropJobFile();
    }
    // Cleared in every case, even when no painter was open, so a new job can start.
    fcanvas = nullptr;
    fprinting = false;
    return done;
}

// Copies the printed temporary file into the target and saves it there.
bool TPrint::saveJobFile()
{
    QFile printed(fjobtemp->fileName());
    // An empty or unreadable printed file counts as a failure, and the target stays as it was.
    if (!printed.open(QIODevice::ReadOnly) || printed.size() == 0)
        return false;
    while (!printed.atEnd()) {
        // Copied in 1 MiB pieces. A short write, or an empty read before the end, stops the save
        // before commit.
        const QByteArray chunk = printed.read(qint64(1) << 20);
        if (chunk.isEmpty() || fjobsave->write(chunk) != chunk.size())
            return false;
    }
    return fjobsave->commit();
}

// Gives up what is left of a file job: the target unsaved (untouched) and the temporary file removed.
void TPrint::dropJobFile()
{
    fjobsave.reset();
    fjobtemp.reset();
}

// The public aborted flag decides whether finish ends the job normally or aborts it.
bool TPrint::finish() { return endJob(aborted); }

void TPrint::abort() { endJob(true); }
