#pragma once
// A PDF 1.4 writer of its own, without a printer: pages of lines, rectangles, text in the 14
// standard Type 1 fonts and RGB images; content and image streams Flate-compressed with zlib.
//
// Coordinates are whole PDF points (1/72 inch) from the page's top-left corner; the writer flips
// them to PDF's bottom-left origin. Text (the document information included) is written in
// Windows-1252, the fonts' WinAnsiEncoding; a character that code page lacks becomes "?".
// Every line ends in CR LF. The whole document, images and all, is built in memory and written
// to FileName by EndDoc: nothing is staged in files.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

// The 14 standard fonts; font resource /Fn is the font of value n - 1.
enum TPDFFontName {
    poHelvetica,
    poHelveticaBold,
    poHelveticaOblique,
    poHelveticaBoldOblique,
    poCourier,
    poCourierBold,
    poCourierOblique,
    poCourierBoldOblique,
    poTimesRoman,
    poTimesBold,
    poTimesItalic,
    poTimesBoldItalic,
    poSymbol,
    poZapfDingbats
};

struct TPDFFont {
    TPDFFontName Name = poCourier;
    int Size = 12;   // points
};

class TPDF {
public:
    TPDF() = default;
    virtual ~TPDF() = default;
    TPDF(const TPDF&) = delete;
    TPDF& operator=(const TPDF&) = delete;

    // ---- properties; set before BeginDoc ----
    QString FileName;                 // the file EndDoc writes
    QString TITLE;                    // /Title of the document information
    int PageWidth = 612;              // points (US Letter)
    int PageHeight = 792;
    int LineWidth = 1;                // points, for DrawLine and DrawRectangle
    QString Author = QStringLiteral("Tolvern");
    QString Creator = QStringLiteral("Tolvern");
    QString Producer = QStringLiteral("Tolvern");
    QString Keywords;
    QString Subject;
    TPDFFont Font;                    // the font of TextOut and MemoOut
    bool Compress = true;             // Flate-compress content and image streams
    int PageNumber() const { return fpages; }   // pages so far

    // ---- the document ----
    // Starts a document, forgetting any before. With a width other than 0 the page becomes
    // widthMM x heightMM (rounded to whole points); otherwise the page size set before stays.
    void BeginDoc();
    void BeginDoc(double widthMM, double heightMM);
    // Closes the current page and starts the next.
    void NewPage();
    // Finishes the document and writes it as FileName, replacing a file there only once the new
    // one is complete. False (logged, nothing replaced) when no document was begun, a stream
    // could not be compressed, or the file could not be written.
    bool EndDoc();

    // ---- drawing on the current page ----
    void DrawLine(int x1, int y1, int x2, int y2);
    void DrawRectangle(int x1, int y1, int x2, int y2);
    void TextOut(int X, int Y, const QString& Text);
    // The lines one under the other, 12.5 points apart.
    void MemoOut(int X, int Y, const QStringList& lines);
    // The bitmap at dpi pixels per inch: w = trunc(width x 72 / dpi), h likewise, top-left at
    // (X, Y). The caller's image is not changed; one with transparency is laid on white paper.
    // A null image or a dpi not above 0 draws nothing (logged).
    void DrawBitmap(int X, int Y, const QImage& ABitmap, double dpi);
    // The bitmap at the size the screen shows it, scaled as a page of 8 x 10.625 inches:
    // w = trunc(width x PageWidth / (screen dpi x 8)), h = trunc(height x PageHeight / (screen dpi x 10.625)).
    void ImageOut(int X, int Y, const QImage& image);
    void Draw(int X, int Y, const QImage& image) { ImageOut(X, Y, image); }

    // A one-page document holding the bitmap widthmm wide, its page just as large; the result of EndDoc.
    bool BMtoPDF(const QImage& bm, double widthmm, const QString& PDFfile);

    // The text as Windows-1252 bytes.
    static QByteArray ansi(const QString& s);
    // The text as the body of a PDF literal string: "\", "(" and ")" escaped (PDF 1.4, 3.2.3),
    // line breaks as "\r" and "\n" so that they survive as they are.
    static QByteArray literal(const QString& s);
    // A document information text: a literal string when it is plain ASCII, otherwise UTF-16BE
    // with its byte order mark, so that a reader shows it as written.
    static QByteArray textString(const QString& s);

private:
    void WriteLine(QByteArray& target, const QByteArray& line);
    void startObject(int n);
    void finishObject();
    void StartContentStream();
    void EndContentStream();
    bool deflate(const QByteArray& data, QByteArray& out);
    void AddImageXObject(const QImage& bm);
    void placeImage(int X, int Y, int w, int h);
    void writeInfo();
    void writeTrailer();

    QByteArray fdoc;                // the document so far
    QByteArray fobj;                // the object being written
    QByteArray fpage;               // the current page's operators
    std::vector<qint64> foffsets;   // foffsets[n - 1]: where object n starts
    std::vector<int> fcontents;     // each page's content object
    std::vector<QByteArray> fimages;   // each image's dictionary and stream, kept until EndDoc
    int fobject = 0;                // the last object number taken
    int fpages = 0;
    bool fstarted = false;          // between BeginDoc and EndDoc
    bool ffailed = false;           // a stream could not be compressed
};
