// The PDF writer. The layout of the file follows the PDF Reference, 3rd edition (PDF 1.4):
// header, numbered objects, cross-reference table with 20-byte entries, trailer (section 3.4).
//
// Objects, with P pages and N images: 1 the document information; 2k and 2k + 1 the content
// stream of page k and its length; then outlines, the 14 fonts, the page tree, the shared
// resources, the images, the pages and the catalog.
#include "i_pdf.h"
#include "styleslog.h"
#include "types.h"
#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <zlib.h>
#include <algorithm>
#include <array>

namespace {

// PDF 1.4 accepts CR, LF or CR LF as an end of line; CR LF makes each cross-reference entry
// exactly 20 bytes.
const QByteArray crlf = QByteArrayLiteral("\r\n");

QByteArray num(qint64 v) { return QByteArray::number(v); }

// PostScript names of the standard fonts, in TPDFFontName order (PDF 1.4, 5.5.1).
const std::array<const char*, 14> baseFonts = {
    "Helvetica",   "Helvetica-Bold",   "Helvetica-Oblique",   "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",     "Courier-Oblique",     "Courier-BoldOblique",
    "Times-Roman", "Times-Bold",       "Times-Italic",        "Times-BoldItalic",
    "Symbol",      "ZapfDingbats"};

// Windows-1252 bytes 0x80..0x9F as Unicode (Unicode's mapping table CP1252.TXT); 0 where the
// code page has no character.
const std::array<char16_t, 32> cp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Maps a code point to its Windows-1252 byte, so that the text matches the fonts'
// /WinAnsiEncoding.
char ansiChar(char32_t c)
{
    // Below 0x80 and from 0xA0 to 0xFF the code page agrees with Unicode, so the code point is
    // already the byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    // Linear search of the 32 remapped bytes: U+20AC sits at index 0 and becomes byte 0x80. The !=
    // 0 test keeps the code page's holes from matching.
    for (size_t i = 0; i < cp1252High.size(); ++i)
        if (cp1252High[i] != 0 && cp1252High[i] == c)
            return char(0x80 + i);
    return '?';
}

// The bitmap as 8-bit RGB rows, whatever its format; transparent parts lie on white paper.
QImage rgbRows(const QImage& bm)
{
    // Without alpha a format conversion is enough; QImage converts palette, grey and 32-bit
    // formats alike to RGB888.
    if (!bm.hasAlphaChannel())
        return bm.convertToFormat(QImage::Format_RGB888);
    // With alpha the bitmap is painted over a white canvas, since a /DeviceRGB image carries no
    // transparency.
    QImage out(bm.size(), QImage::Format_RGB888);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, bm);
    return out;
}

// Needs a QGuiApplication for primaryScreen(); under a plain QCoreApplication the cast fails and
// 96 is used.
double screenDpi(bool horizontal)
{
    // The screen's logical resolution, as a device context reports LOGPIXELSX/Y; 96 without one.
    const QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                           ? QGuiApplication::primaryScreen()
                           : nullptr;
    // A reported 0 or negative resolution also falls back to 96.
    const double dpi = s ? (horizontal ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY()) : 0;
    return dpi > 0 ? dpi : 96;
}

}  // namespace

// ---- text ----

QByteArray TPDF::ansi(const QString& s)
{
    QByteArray out;
    for (char32_t c : s.toUcs4())
        out += ansiChar(c);
    return out;
}

QByteArray TPDF::literal(const QString& s)
{
    QByteArray out;
    // Works on the Windows-1252 bytes, so escaping sees the same bytes the file will hold; "a(b"
    // becomes a\(b.
    for (char c : ansi(s)) {
        switch (c) {
        case '\\':
        case '(':
        case ')':
            out += '\\';
            out += c;
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray TPDF::textString(const QString& s)
{
    // A reader takes a text string as PDFDocEncoding unless it begins with the UTF-16BE byte order
    // mark (PDF 1.4, 3.8.1). Plain ASCII means the same in both; anything else goes as UTF-16BE,
    // written as a hexadecimal string so that no byte needs escaping.
    const bool plain = std::all_of(s.begin(), s.end(), [](QChar c) {
        // Tab, CR and LF count as plain too: literal() escapes CR and LF and passes a tab through
        // unchanged.
        return (c.unicode() >= 0x20 && c.unicode() < 0x7F) || c == QLatin1Char('\r') || c == QLatin1Char('\n')
               || c == QLatin1Char('\t');
    });
    if (plain)
        return "(" + literal(s) + ")";
    QByteArray hex = "<FEFF";
    // OR-ing 0x10000 forces five hex digits and mid(1) keeps the last four: U+00E9 gives 100e9,
    // then 00E9. A character outside the BMP arrives as two QChar surrogates, which is already
    // UTF-16BE.
    for (QChar c : s)
        hex += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
    return hex + ">";
}

// ---- objects ----

void TPDF::WriteLine(QByteArray& target, const QByteArray& line)
{
    target += line;
    target += crlf;
}

void TPDF::startObject(int n)
{
    // Only one object is open at a time; startObject discards whatever fobj held.
    fobj.clear();
    WriteLine(fobj, num(n) + " 0 obj");
}

// The object goes into the document, its start noted for the cross-reference table.
void TPDF::finishObject()
{
    WriteLine(fobj, "endobj");
    // Objects are finished in ascending number order, so the offsets' position n - 1 is object n's
    // offset, which the cross-reference table relies on.
    foffsets.push_back(fdoc.size());
    fdoc += fobj;
    fobj.clear();
}

bool TPDF::deflate(const QByteArray& data, QByteArray& out)
{
    // zlib format at the default level (RFC 1950), which /FlateDecode reads.
    uLongf size = compressBound(uLong(data.size()));
    // compressBound gives zlib's worst-case output size, so one compress2 call always has room.
    out.resize(qsizetype(size));
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                             reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                             Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK) {
        qCWarning(lcStyles) << "PDF: a stream of" << data.size() << "bytes could not be compressed, zlib code" << rc;
        ffailed = true;
        out.clear();
        return false;
    }
    // compress2 reports the real length in size; the buffer is trimmed to it.
    out.resize(qsizetype(size));
    return true;
}

// ---- the document ----

void TPDF::BeginDoc() { BeginDoc(0, 0); }

void TPDF::BeginDoc(double widthMM, double heightMM)
{
    // The first page exists from the start, so NewPage counts only the pages after it.
    fpages = 1;
    fobject = 0;
    ffailed = false;
    if (widthMM != 0) {
        // Millimetres to points: an A4 width of 210 mm is 210 / 25.4 x 72 = 595.28, rounded to
        // 595.
        PageWidth = roundEven(widthMM / 25.4 * 72);
        PageHeight = roundEven(heightMM / 25.4 * 72);
    }
    fdoc.clear();
    fobj.clear();
    fpage.clear();
    foffsets.clear();
    fcontents.clear();
    fimages.clear();
    // The header goes first so that every offset noted later counts from the file's first byte.
    WriteLine(fdoc, "%PDF-1.4");
    fstarted = true;
    writeInfo();
    StartContentStream();
}

void TPDF::writeInfo()
{
    // A creation date as PDF 1.4, 3.8.3 has it; the file is made now, so it is the modification date too.
    const QByteArray date = "(D:" + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + ")";
    // Always object 1, as BeginDoc resets fobject before this; the trailer refers to it as /Info 1
    // 0 R.
    startObject(++fobject);
    WriteLine(fobj, "<<");
    WriteLine(fobj, "/Producer " + textString(Producer));
    WriteLine(fobj, "/Author " + textString(Author));
    WriteLine(fobj, "/CreationDate " + date);
    WriteLine(fobj, "/Creator " + textString(Creator));
    WriteLine(fobj, "/Keywords " + textString(Keywords));
    WriteLine(fobj, "/Subject " + textString(Subject));
    WriteLine(fobj, "/Title " + textString(TITLE));
    WriteLine(fobj, "/ModDate " + date);
    WriteLine(fobj, ">>");
    finishObject();
}

void TPDF::StartContentStream()
{
    // Reserves the content object's number now and leaves the next for its length, so page k's
    // stream is 2k and its length 2k + 1.
    fcontents.push_back(++fobject);
    fpage.clear();
}

// The page's content object, then its length as the next object.
void TPDF::EndContentStream()
{
    QByteArray data;
    if (!Compress)
        data = fpage;
    else
        deflate(fpage, data);
    fpage.clear();
    const int n = fcontents.back();
    startObject(n);
    // The length is an indirect reference to the next object because the stream dictionary
    // precedes the data; the length object is written once data.size() is known.
    WriteLine(fobj, "<< /Length " + num(n + 1) + " 0 R");
    if (Compress)
        WriteLine(fobj, "/Filter [/FlateDecode]");
    WriteLine(fobj, " >>");
    WriteLine(fobj, "stream");
    // The end of line before "endstream" is not part of the data (PDF 1.4, 3.2.7).
    WriteLine(fobj, data);
    WriteLine(fobj, "endstream");
    finishObject();
    startObject(++fobject);
    // The stored length is that of the compressed bytes when Compress is on, as /Length counts the
    // bytes after the filter.
    WriteLine(fobj, num(data.size()));
    finishObject();
}

void TPDF::NewPage()
{
    if (!fstarted) {
        qCWarning(lcStyles) << "PDF: a new page before the document was begun is ignored";
        return;
    }
    // The old page's stream is closed before the new one reserves its numbers, keeping object
    // numbers in write order.
    ++fpages;
    EndContentStream();
    StartContentStream();
}

bool TPDF::EndDoc()
{
    if (!fstarted) {
        qCWarning(lcStyles) << "PDF: no document was begun; nothing written to" << FileName;
        return false;
    }
    fstarted = false;
    EndContentStream();
    const int P = fpages;
    const int N = int(fimages.size());
    // With P = 2 and N = 1: contents 2 to 5, outlines 6, fonts 7 to 20, page tree 21, resources
    // 22, image 23, pages 24 and 25, catalog 26.
    const int outlines = 2 * P + 2;
    const int firstFont = outlines + 1;
    const int pages = firstFont + 14;
    const int resources = pages + 1;
    const int firstImage = resources + 1;
    const int firstPage = firstImage + N;
    const int catalog = firstPage + P;

    startObject(outlines);
    WriteLine(fobj, "<< /Type /Outlines");
    WriteLine(fobj, "/Count 0");
    WriteLine(fobj, ">>");
    finishObject();

    // Font object j carries /Name /Fj and baseFonts[j - 1], matching TextOut's /F(Name + 1).
    for (int j = 1; j <= 14; ++j) {
        startObject(firstFont + j - 1);
        WriteLine(fobj, "<< /Type /Font");
        WriteLine(fobj, "/Subtype /Type1");
        WriteLine(fobj, "/Name /F" + num(j));
        WriteLine(fobj, QByteArray("/BaseFont /") + baseFonts[size_t(j - 1)]);
        WriteLine(fobj, "/Encoding /WinAnsiEncoding");
        WriteLine(fobj, ">>");
        finishObject();
    }

    startObject(pages);
    WriteLine(fobj, "<< /Type /Pages");
    WriteLine(fobj, "/Kids [");
    for (int k = 0; k < P; ++k)
        WriteLine(fobj, num(firstPage + k) + " 0 R");
    WriteLine(fobj, "]");
    WriteLine(fobj, "/Count " + num(P));
    WriteLine(fobj, ">>");
    finishObject();

    startObject(resources);
    WriteLine(fobj, "<< /ProcSet [ /PDF /Text /ImageC]");
    WriteLine(fobj, "/XObject << ");
    for (int i = 1; i <= N; ++i)
        WriteLine(fobj, "/Im" + num(i) + " " + num(firstImage + i - 1) + " 0 R");
    WriteLine(fobj, ">>");
    WriteLine(fobj, "/Font << ");
    for (int j = 1; j <= 14; ++j)
        WriteLine(fobj, "/F" + num(j) + " " + num(firstFont + j - 1) + " 0 R ");
    WriteLine(fobj, ">>");
    WriteLine(fobj, ">>");
    finishObject();

    // fimages already holds each dictionary, "stream" and the data; only the closing end of line
    // and "endstream" are added here.
    for (int i = 0; i < N; ++i) {
        startObject(firstImage + i);
        fobj += fimages[size_t(i)];
        fobj += crlf;
        WriteLine(fobj, "endstream");
        finishObject();
    }
    fimages.clear();

    // Every page shares the one resource dictionary and the same MediaBox, taken from PageWidth
    // and PageHeight as they stand at EndDoc.
    for (int k = 0; k < P; ++k) {
        startObject(firstPage + k);
        WriteLine(fobj, "<< /Type /Page");
        WriteLine(fobj, "/Parent " + num(pages) + " 0 R");
        WriteLine(fobj, "/MediaBox [ 0 0 " + num(PageWidth) + " " + num(PageHeight) + "]");
        WriteLine(fobj, "/Contents " + num(fcontents[size_t(k)]) + " 0 R");
        WriteLine(fobj, "/Resources " + num(resources) + " 0 R");
        WriteLine(fobj, ">>");
        finishObject();
    }

    startObject(catalog);
    WriteLine(fobj, "<< /Type /Catalog");
    WriteLine(fobj, "/Pages " + num(pages) + " 0 R");
    WriteLine(fobj, "/Outlines " + num(outlines) + " 0 R");
    WriteLine(fobj, ">>");
    finishObject();

    writeTrailer();

    // The swap empties fdoc even when nothing is written, so a failed document leaves no buffer
    // behind.
    QByteArray doc;
    doc.swap(fdoc);
    foffsets.clear();
    fcontents.clear();
    if (ffailed) {
        qCWarning(lcStyles) << "PDF: not written, a stream could not be compressed:" << FileName;
        return false;
    }
    // QSaveFile writes to a temporary file and replaces FileName only on commit(), so a failure
    // leaves any earlier file untouched.
    QSaveFile f(FileName);
    if (FileName.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(doc) != doc.size() || !f.commit()) {
        qCWarning(lcStyles) << "PDF: could not write" << FileName << f.errorString();
        return false;
    }
    return true;
}

void TPDF::writeTrailer()
{
    // One entry more than the objects written, for the free entry of object 0; with the catalog
    // numbered last this makes S - 1 the catalog.
    const qsizetype S = qsizetype(foffsets.size()) + 1;
    // Offset of the "xref" keyword itself, which startxref must give.
    const qint64 xref = fdoc.size();
    WriteLine(fdoc, "xref");
    WriteLine(fdoc, "0 " + num(S));
    WriteLine(fdoc, "0000000000 65535 f");
    // Ten digits, space, five digits, space, "n" and CR LF make 20 bytes; offset 15 becomes
    // 0000000015 00000 n.
    for (qint64 offset : foffsets)
        WriteLine(fdoc, num(offset).rightJustified(10, '0') + " 00000 n");
    WriteLine(fdoc, "trailer");
    WriteLine(fdoc, "<< /Size " + num(S));
    WriteLine(fdoc, "/Root " + num(S - 1) + " 0 R");
    WriteLine(fdoc, "/Info 1 0 R");
    WriteLine(fdoc, ">>");
    WriteLine(fdoc, "startxref");
    WriteLine(fdoc, num(xref));
    WriteLine(fdoc, "%%EOF");
}

// ---- drawing ----

void TPDF::DrawLine(int x1, int y1, int x2, int y2)
{
    // Page coordinates run down from the top; PDF's run up from the bottom, so y 100 on a
    // 792-point page is 692.
    const int H = PageHeight;
    // The width is set before the path begins: inside a path only path operators may stand
    // (PDF 1.4, 4.4, figure 4.9).
    WriteLine(fpage, num(LineWidth) + " w");
    WriteLine(fpage, num(x1) + " " + num(H - y1) + " m");
    WriteLine(fpage, num(x2) + " " + num(H - y2) + " l");
    WriteLine(fpage, "S");
}

void TPDF::DrawRectangle(int x1, int y1, int x2, int y2)
{
    // Four separately stroked lines rather than one closed path, each with its own line width
    // operator.
    DrawLine(x1, y1, x1, y2);
    DrawLine(x1, y2, x2, y2);
    DrawLine(x2, y2, x2, y1);
    DrawLine(x2, y1, x1, y1);
}

void TPDF::TextOut(int X, int Y, const QString& Text)
{
    WriteLine(fpage, "BT");
    // Font resource numbers start at 1: poCourier, value 4, selects /F5, which is Courier.
    WriteLine(fpage, "/F" + num(int(Font.Name) + 1) + " " + num(Font.Size) + " Tf");
    WriteLine(fpage, num(X) + " " + num(PageHeight - Y) + " Td");
    WriteLine(fpage, "(" + literal(Text) + ") Tj");
    WriteLine(fpage, "ET");
}

void TPDF::MemoOut(int X, int Y, const QStringList& lines)
{
    WriteLine(fpage, "BT");
    WriteLine(fpage, "/F" + num(int(Font.Name) + 1) + " " + num(Font.Size) + " Tf");
    WriteLine(fpage, num(X) + " " + num(PageHeight - Y) + " Td");
    for (const QString& line : lines) {
        WriteLine(fpage, "(" + literal(line) + ") Tj");
        // TD moves 12.5 points down from the start of the previous line and also sets that as the
        // leading.
        WriteLine(fpage, "0 -12.5 TD");
    }
    WriteLine(fpage, "ET");
}

void TPDF::placeImage(int X, int Y, int w, int h)
{
    // q and Q save and restore the graphics state, so the cm scaling applies to this image only.
    WriteLine(fpage, "q");
    // The image fills the unit square, so cm scales it to w x h; the bottom-left corner is
    // PageHeight - Y - h because the top-left corner is given.
    WriteLine(fpage, num(w) + " 0 0 " + num(h) + " " + num(X) + " " + num(PageHeight - Y - h) + " cm");
    // AddImageXObject has just appended this image, so the count equals its /Name number.
    WriteLine(fpage, "/Im" + num(qint64(fimages.size())) + " Do");
    WriteLine(fpage, "Q");
}

void TPDF::DrawBitmap(int X, int Y, const QImage& ABitmap, double dpi)
{
    if (ABitmap.isNull() || !(dpi > 0)) {
        qCWarning(lcStyles) << "PDF: a bitmap of" << ABitmap.size() << "at" << dpi << "dpi is not drawn";
        return;
    }
    AddImageXObject(ABitmap);
    // A 300-pixel width at 150 dpi gives 300 x 72 / 150 = 144 points.
    placeImage(X, Y, truncInt(ABitmap.width() * 72 / dpi), truncInt(ABitmap.height() * 72 / dpi));
}

void TPDF::ImageOut(int X, int Y, const QImage& image)
{
    if (image.isNull()) {
        qCWarning(lcStyles) << "PDF: an empty image is not drawn";
        return;
    }
    AddImageXObject(image);
    // At 96 dpi on a 612-point page, a 768-pixel width gives 768 x 612 / 768 = 612 points.
    const int w = truncInt(double(image.width()) * PageWidth / (screenDpi(true) * 8));
    const int h = truncInt(double(image.height()) * PageHeight / (screenDpi(false) * 10.625));
    placeImage(X, Y, w, h);
}

// The image as an XObject of 8-bit RGB samples, rows from the top (PDF 1.4, 4.8.4), kept in
// memory until EndDoc writes it.
void TPDF::AddImageXObject(const QImage& bm)
{
    const QImage rgb = rgbRows(bm);
    // Only the sample bytes of each row are copied, since QImage pads its scan lines to 32-bit
    // boundaries.
    const qsizetype rowBytes = qsizetype(rgb.width()) * 3;
    QByteArray samples;
    samples.reserve(rowBytes * rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        samples.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rowBytes);
    QByteArray data;
    if (!Compress)
        data = samples;
    else
        deflate(samples, data);
    // Image names start at 1, matching placeImage's count after the push below.
    const int n = int(fimages.size()) + 1;
    QByteArray im;
    WriteLine(im, "<< /Type /XObject");
    WriteLine(im, "/Subtype /Image");
    WriteLine(im, "/Width " + num(rgb.width()));
    WriteLine(im, "/Height " + num(rgb.height()));
    WriteLine(im, "/ColorSpace /DeviceRGB");
    WriteLine(im, "/BitsPerComponent 8");
    WriteLine(im, "/Length " + num(data.size()));
    WriteLine(im, "/Name /Im" + num(n));
    if (Compress)
        WriteLine(im, "/Filter [/FlateDecode]");
    WriteLine(im, ">>");
    WriteLine(im, "stream");
    im += data;
    // Without "endstream"; EndDoc adds it when it numbers the image object.
    fimages.push_back(im);
}

bool TPDF::BMtoPDF(const QImage& bm, double widthmm, const QString& PDFfile)
{
    if (bm.isNull() || !(widthmm > 0)) {
        qCWarning(lcStyles) << "PDF: a bitmap of" << bm.size() << "at" << widthmm << "mm wide is not saved as" << PDFfile;
        return false;
    }
    FileName = PDFfile;
    // The page takes the bitmap's width and its proportions: a 1000 x 500 bitmap 254 mm wide is 10
    // inches, a page of 720 x 360 points.
    const double inches = widthmm / 25.4;
    PageWidth = roundEven(inches * 72);
    PageHeight = roundEven(inches * 72 * bm.height() / bm.width());
    BeginDoc();
    // Pixels per inch from the page width, so the bitmap spans the page: 1000 pixels / 10 inches =
    // 100 dpi, giving 720 points.
    DrawBitmap(0, 0, bm, bm.width() / inches);
    return EndDoc();
}
