#pragma once
// The printing service: the printer choice and its remembered settings, the paper and its
// printable area in millimetres, a page canvas in a chosen number of dots per millimetre, and
// whole pages rendered as bitmaps sent to the printer, a BMP file or a PDF file.
//
// The platform printer is a QPrinter on a CUPS queue. Each printer's options (paper, orientation,
// resolution, colour, duplex) are kept as "key=value" text in the table "printers" of the library
// settings database when that is open. Without any printer the service reports 300 dpi A4 paper
// and "no printer"; jobs then need outputFileName (print to a PDF file).
//
// Both page canvases measure from the paper's edge: startEX in units of 1/dpmm millimetre, start
// in device pixels. The printer prints in full-page mode, so the device origin is the paper's
// corner; leftmargin and topmargin report the printer's unprintable edge in the page's own
// orientation, the same offsets the canvases account for.
#include "i_papers.h"
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QPageLayout;
class QPainter;
class QPicture;
class QPrinter;
class QSaveFile;
class QTemporaryFile;
class TliteIni;

class TPrint {
public:
    TPrint();
    virtual ~TPrint();
    TPrint(const TPrint&) = delete;
    TPrint& operator=(const TPrint&) = delete;

    // The platform printers by name, and the selected one (empty when there is none).
    static QStringList printerNames();
    QString printername() const;
    // Selects a platform printer by name (its stored options restored, remembered as "current
    // printer"); an unknown name keeps the present one. The driver's paper list is re-read and
    // refresh runs in every case.
    void setPrintername(const QString& name);
    bool landscape() const { return flandscape; }
    void setLandscape(bool value);
    // The paper in the current orientation, millimetres.
    double paperWidth() const;
    double paperHeight() const;
    // The unprintable edge at the left and top of the page as it lies; 0 while drawing into meta.
    double leftmargin() const;
    double topmargin() const;
    double dotsPermm() const { return fdotsPerMM; }
    double printdpmm() const { return fprintdpmm; }
    int dpi() const { return fdpi; }
    bool isPrinting() const { return fprinting; }
    QPainter* canvas() const { return fcanvas; }
    bool isPresent() const { return present; }

    // Paper names: the driver's list (name with width, height in millimetres and Windows paper
    // code), the current paper's name, and the paper's name and size as text.
    const TpaperNames& currentPrinterPaperNames() const { return fPaperNames; }
    int PaperSizeCode() const { return fsizecode; }
    QString currentPrinterPaperName() const;
    QString papershortname() const { return currentPrinterPaperName(); }
    QString papername() const;
    QString papersize() const;
    Tpapers* papers() const { return fpapers.get(); }

    // Changes the printer's paper (nothing without a printer); refresh runs.
    void setPaperSize(int windowsCode);
    void setCustomPaperSize(double widthmm, double heightmm);
    // Re-reads the printer's metrics.
    void refresh();
    int px(double mm) const;
    // A printer set up like the selected one, for measuring (fonts, resolution); the caller owns it.
    std::unique_ptr<QPrinter> refdc() const;

    // The set-up dialogs are windows, which this library does not make: a program with windows
    // installs the dialog here. It edits the printer and returns whether the user confirmed;
    // documentProperties asks for the printer's own options page rather than the printer choice.
    using TprinterDialog = std::function<bool(QPrinter& printer, bool documentProperties)>;
    static TprinterDialog printerDialog;
    bool setUp();
    bool setUpCurrentPrinter();

    // The printer's options as stored text, and back. applyPrinterOptions changes nothing and
    // returns false for text that does not hold a whole, valid set.
    static QString printerOptions(const QPrinter& printer);
    static bool applyPrinterOptions(QPrinter& printer, const QString& text);
    // The selected printer's options to and from its row of the table "printers".
    void storePrinter();
    bool getStoredPrinter();
    void storePrinter(const QString& name, const QPrinter& printer);
    bool getStoredPrinter(const QString& name, QPrinter& printer);

    // A job whose logical unit is 1/dpmm millimetre from the paper's edge; null when it cannot start.
    QPainter* startEX(double dpmm);
    QPainter* startEX(double dpmm, double widmm, double heimm, double offsetXmm = 0, double offsetYmm = 0);
    // A job in device pixels from the paper's edge; null when it cannot start.
    QPainter* start();
    QPainter* start(double offsetXmm, double offsetYmm);
    // Ends the job (aborts it when aborted is set); true when it ended and its output was written.
    bool finish();
    void abort();

    // ---- page bitmaps ----
    // The page bitmap's size rule: the printer's dots per millimetre, at most 300 dpi, lowered so
    // that 3 bytes a pixel stay within cap bytes; 0 for an empty page or no room.
    static double bitmapdpmm(double dotsPermm, qint64 cap, double widthmm, double heightmm);
    qint64 MaximumBitmapSize() const { return maxBMsize; }
    void setMaximumBitmapSize(qint64 bytes) { maxBMsize = bytes; }
    // The page bitmap for the paper or the given size, white; its canvas, null when it cannot be
    // made. The canvas lasts until the bitmap is printed, saved, shown or made again.
    QPainter* StartBM();
    QPainter* StartBM(double widthmm, double heightmm);
    const QImage& bm() const { return pbm; }
    // Saves the page bitmap as "print.bmp" in the temporary folder and opens it in the viewer.
    void displayBM();
    // Prints the page bitmap over the paper (only displays it with debug).
    bool PrintBM();
    // Writes the page bitmap by the name's file type: BMP or PDF; nothing for other types.
    bool PrintBMtoFile(const QString& filename);
    // A white bitmap of the paper at dpmm; the caller owns it.
    QImage PageBitmap(double dpmm);
    // Onto the open page: the bitmap over the paper or the given size, or into a rectangle.
    void PrintPageBitmap(const QImage& bitmap);
    void PrintPageBitmap(const QImage& bitmap, double widthmm, double heightmm);
    void PrintBitmap(const QRect& DestRect, const QImage& bitmap);
    // A one-page job holding the picture stretched over the paper, moved by (dxmm, dymm).
    void printEMF(const QPicture& emf);
    void printEMF(const QPicture& emf, double dxmm, double dymm);

    // The metrics of a page layout at dpi dots per inch; how refresh reads a printer.
    struct Tmetrics {
        bool landscape = false;
        int sizecode = 0;                     // Windows paper code; 0 for custom sizes
        int xmargin = 0, ymargin = 0;         // unprintable edge, device pixels, page as it lies
        int pixelwidth = 0, pixelheight = 0;  // the paper in device pixels, portrait
        double paperwidth = 0, paperheight = 0;   // millimetres, portrait, to 0.1 mm
    };
    static Tmetrics metricsOf(const QPageLayout& layout, int dpi);

    bool debug = false;
    bool aborted = false;
    int copies = 1;
    int shadecaps = 0;
    // When set, startEX draws into this picture instead of the printer.
    QPicture* meta = nullptr;
    // When set, jobs are written to this PDF file instead of the printer (print to file).
    QString outputFileName;

private:
    void selectPrinter(const QString& name);
    void readPaperNames();
    QPainter* beginJob();
    bool endJob(bool abortIt);
    bool saveJobFile();
    void dropJobFile();
    void endBitmapCanvas();
    bool liAlive() const;
    QString orientationWord() const;

    qint64 maxBMsize = 0;
    std::unique_ptr<TliteIni> li;
    std::unique_ptr<Tpapers> fpapers;
    TpaperNames fPaperNames;
    QImage pbm;
    std::unique_ptr<QPainter> bmcanvas;
    double fdotsPerMM = 300 / 25.4;
    double fprintdpmm = 300 / 25.4;
    double fjobdpmm = 300 / 25.4;   // the open job's canvas units per millimetre
    QString fname;
    QString fpapername;
    int fdpi = 300;
    int fsizecode = 9;
    double fpaperwidth = 210, fpaperheight = 297;
    double fuserdpmm = 0, fuserheight = 0;
    int xmargin = 0, ymargin = 0;
    int pixelwidth = 0, pixelheight = 0;
    QRect fmetaframe;
    // A file job's target, saved only when the job ends well, and the file it is printed to meanwhile.
    std::unique_ptr<QSaveFile> fjobsave;
    std::unique_ptr<QTemporaryFile> fjobtemp;
    bool flandscape = false;
    bool fprinting = false;
    bool present = false;
    QPainter* fcanvas = nullptr;
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<QPainter> mc;
};

// The one printing service; empty until first use.
extern TPrint* print;
// The service, created when there is none yet (freed when the application ends).
TPrint* ensurePrint();
