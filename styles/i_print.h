#pragma once
// The printing service: the printer choice and its remembered settings, the paper and its
// printable area in millimetres, a page canvas in a chosen number of dots per millimetre, and
// whole pages rendered as bitmaps sent to the printer, a BMP file or a PDF file.
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class Tpapers;

class TPrint {
public:
    TPrint();
    virtual ~TPrint();
    TPrint(const TPrint&) = delete;
    TPrint& operator=(const TPrint&) = delete;

    // The platform printers by name, and the selected one (empty when there is none).
    static QStringList printerNames();
    QString printername() const;
    void setPrintername(const QString& name);
    bool landscape() const { return flandscape; }
    void setLandscape(bool value);
    // The paper in the current orientation, millimetres.
    double paperWidth() const;
    double paperHeight() const;
    double leftmargin() const;
    double topmargin() const;
    double dotsPermm() const { return fdotsPerMM; }
    double printdpmm() const { return fprintdpmm; }
    int dpi() const { return fdpi; }
    bool isPrinting() const { return fprinting; }
    QPainter* canvas() const { return fcanvas; }

    // A job whose logical unit is 1/dpmm millimetre from the paper's edge; null when it cannot start.
    QPainter* startEX(double dpmm);
    QPainter* startEX(double dpmm, double widmm, double heimm, double offsetXmm = 0, double offsetYmm = 0);
    void finish();
    void abort();
    void refresh();

    bool debug = false;
    bool aborted = false;
    int copies = 1;
    // When set, jobs are written to this PDF file instead of the printer (print to file).
    QString outputFileName;

private:
    QImage pbm;
    double fdotsPerMM = 300 / 25.4;
    double fprintdpmm = 300 / 25.4;
    QString fname;
    int fdpi = 300;
    double fpaperwidth = 210, fpaperheight = 297;
    bool flandscape = false;
    bool fprinting = false;
    QPainter* fcanvas = nullptr;
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPainter> painter;
};

// The one printing service; empty until first use.
extern TPrint* print;
// The service, created when there is none yet.
TPrint* ensurePrint();
