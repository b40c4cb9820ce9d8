// The PDF writer: every file is read back (cross-reference offsets, object count, stream
// lengths, inflated page operators and image samples) and handed to qpdf --check.
#include "i_pdf.h"
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>
#include <map>

namespace {

// Decompresses a whole zlib stream 16 KiB at a time, appending what each call wrote. It returns an
// empty array if zlib cannot be set up, and a marker text if the data is damaged or ends before
// the stream's end. A comparison with expected bytes then fails visibly instead of matching an
// empty result.
QByteArray inflate(const QByteArray& data)
{
    QByteArray out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    char buf[16384];
    int rc;
    // The loop runs only while zlib reports progress. Z_STREAM_END or any error stops it, and only
    // Z_STREAM_END counts as a complete stream.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = ::inflate(&z, Z_NO_FLUSH);
        // avail_out counts the space left unused, so sizeof buf minus it is what this call
        // produced.
        out.append(buf, qsizetype(sizeof buf - z.avail_out));
    } while (rc == Z_OK);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray("<bad flate data>");
}

// The file taken apart by its own cross-reference table. Every check of the structure is made
// while reading; a test looks at the objects after.
struct PdfFile {
    // The whole file is kept so that every offset in the cross-reference table can be checked
    // against the real bytes.
    QByteArray bytes;
    std::map<int, QByteArray> objects;   // number -> text between "n 0 obj\r\n" and "endobj"
    int size = 0;                        // /Size of the trailer

    // Reading happens at construction. An ASSERT inside read returns only from read, so each
    // caller checks HasFatalFailure right after constructing.
    explicit PdfFile(const QString& fileName) { read(fileName); }

    void read(const QString& fileName)
    {
        QFile f(fileName);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << fileName.toStdString();
        bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF-1.4\r\n"));
        // The file must end with startxref, the table's offset and %%EOF, each line ended by CR
        // LF.
        EXPECT_TRUE(bytes.endsWith("startxref\r\n" + QByteArray::number(xrefAt()) + "\r\n%%EOF\r\n"));
        const qsizetype xref = xrefAt();
        ASSERT_TRUE(bytes.mid(xref).startsWith("xref\r\n0 "));
        const qsizetype countEnd = bytes.indexOf("\r\n", xref + 6);
        // The number after "0 " on the subsection line is the entry count, which the trailer's
        // /Size must repeat. For an empty document "xref\r\n0 23\r\n" gives 23.
        size = bytes.mid(xref + 7, countEnd - xref - 7).toInt();
        // Each entry is exactly 20 bytes: a 10-digit offset, a 5-digit generation, a type letter
        // and CR LF. Entry 0 is the head of the free list.
        qsizetype entry = countEnd + 2;
        ASSERT_EQ(bytes.mid(entry, 20), QByteArray("0000000000 65535 f\r\n"));
        // Each object 1 to size-1 must be in use with generation 0, and its offset must land on
        // its own "n 0 obj" line. Its body runs to the next endobj.
        for (int n = 1; n < size; ++n) {
            entry += 20;
            const QByteArray e = bytes.mid(entry, 20);
            ASSERT_TRUE(e.endsWith(" 00000 n\r\n")) << "entry " << n << ": " << e.toStdString();
            const qsizetype at = e.left(10).toLongLong();
            const QByteArray head = QByteArray::number(n) + " 0 obj\r\n";
            ASSERT_EQ(bytes.mid(at, head.size()), head) << "object " << n << " is not where the table says";
            const qsizetype end = bytes.indexOf("endobj\r\n", at);
            objects[n] = bytes.mid(at + head.size(), end - at - head.size());
        }
        // The trailer must follow directly after the last 20-byte entry and carry the same count.
        EXPECT_TRUE(bytes.mid(entry + 20).startsWith("trailer\r\n<< /Size " + QByteArray::number(size) + "\r\n"));
        // Lengths are checked only after all objects are read, because a /Length may point at a
        // later object, as object 2's length in object 3 does.
        for (auto& [n, body] : objects)
            checkStreamLength(n, body);
    }

    // Parses the number after the last "startxref" line, whose 11 characters include CR LF. It
    // returns 0 when the keyword is absent.
    qsizetype xrefAt() const
    {
        const qsizetype s = bytes.lastIndexOf("startxref\r\n");
        return s < 0 ? 0 : bytes.mid(s + 11, bytes.indexOf("\r\n", s + 11) - s - 11).toLongLong();
    }

    // The /Length (direct, or an indirect object) counts the bytes between "stream" and the end
    // of line before "endstream".
    void checkStreamLength(int n, const QByteArray& body)
    {
        const qsizetype s = body.indexOf("stream\r\n");
        // Bodies without a stream, such as dictionaries or a bare length number, have nothing to
        // check.
        if (s < 0 || body.lastIndexOf("endstream") < s)
            return;
        static const QRegularExpression length(QStringLiteral("/Length (\\d+)( 0 R)?"));
        const auto m = length.match(QString::fromLatin1(body.left(s)));
        ASSERT_TRUE(m.hasMatch()) << "object " << n;
        qsizetype len = m.captured(1).toLongLong();
        // With " 0 R" the captured number names the object holding the length; its text, such as
        // "8\r\n", trimmed gives the count.
        if (m.capturedLength(2))
            len = objects.at(m.captured(1).toInt()).trimmed().toLongLong();
        // Skipping "stream\r\n" and len data bytes must leave exactly CR LF, endstream, CR LF, so
        // a length too short or too long both fail.
        EXPECT_EQ(body.mid(s + 8 + len), QByteArray("\r\nendstream\r\n")) << "object " << n << " length " << len;
    }

    // Gives the stored bytes between the stream keyword and the last endstream, undecoded. The
    // object must exist, since at() throws otherwise.
    QByteArray rawStream(int n) const
    {
        const QByteArray& body = objects.at(n);
        const qsizetype s = body.indexOf("stream\r\n") + 8;
        return body.mid(s, body.lastIndexOf("\r\nendstream") - s);
    }
    QByteArray stream(int n) const
    {
        // Inflates when /FlateDecode appears anywhere in the object, so an uncompressed object
        // comes back as stored.
        return objects.at(n).contains("/FlateDecode") ? inflate(rawStream(n)) : rawStream(n);
    }
};

// Runs qpdf --check with a 30-second limit. It requires both exit code 0 and its success message,
// and attaches the combined output to any failure.
void expectQpdfAccepts(const QString& fileName)
{
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    // The set-up installs qpdf: without it the file would go unchecked, so that is a failure.
    ASSERT_FALSE(qpdf.isEmpty()) << "qpdf is not installed: run setup.sh";
    QProcess p;
    p.start(qpdf, {QStringLiteral("--check"), fileName});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("No syntax or stream encoding errors found")) << out.toStdString();
}

// Each channel varies with x, y or both, so a swapped row, column or channel changes the samples.
// For example, pixel (2, 1) is (80, 60, 60).
QImage pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 40 % 256, y * 60 % 256, (x + y) * 20 % 256));
    return img;
}

// Samples are laid out row by row from the top, three bytes R, G, B per pixel, with no padding or
// alpha, as in an 8-bit RGB image stream.
QByteArray rgbSamples(const QImage& img)
{
    QByteArray out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            out += char(qRed(c));
            out += char(qGreen(c));
            out += char(qBlue(c));
        }
    return out;
}

// Each test writes into its own temporary folder, which is removed with the fixture.
class PdfTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// With P pages and N images there are 3P + 20 + N cross-reference entries; page k's content is
// object 2k and its length 2k + 1.
TEST_F(PdfTest, ADocumentWithNoDrawingHasOnePageOfCompressedEmptyData)
{
    TPDF pdf;
    pdf.FileName = file("empty.pdf");
    pdf.BeginDoc();
    EXPECT_EQ(pdf.PageNumber(), 1);
    ASSERT_TRUE(pdf.EndDoc());
    PdfFile f(pdf.FileName);
    ASSERT_FALSE(HasFatalFailure());
    // One page and no images give 3 x 1 + 20 + 0 = 23 entries.
    EXPECT_EQ(f.size, 23);
    EXPECT_TRUE(f.objects[2].startsWith("<< /Length 3 0 R\r\n/Filter [/FlateDecode]\r\n >>\r\nstream\r\n"));
    const QByteArray data = f.rawStream(2);
    EXPECT_EQ(f.objects[3], QByteArray::number(data.size()) + "\r\n");
    EXPECT_EQ(data.size(), 8) << "zlib's empty stream: header, one empty block, Adler-32";
    EXPECT_EQ(inflate(data), QByteArray());
    // Catalog last, pointing at the page tree (object 2P + 17 = 19).
    EXPECT_EQ(f.objects[22], QByteArray("<< /Type /Catalog\r\n/Pages 19 0 R\r\n/Outlines 4 0 R\r\n>>\r\n"));
    // The default page is 612 x 792 points, which is 8.5 x 11 inches at 72 points per inch.
    EXPECT_TRUE(f.objects[21].contains("/MediaBox [ 0 0 612 792]"));
    expectQpdfAccepts(pdf.FileName);
}

TEST_F(PdfTest, PagesOfLinesTextAndImagesReadBack)
{
    const QImage photo = pattern(5, 3);
    // copy() makes a separate image, so the later comparison would reveal any change DrawBitmap
    // made to the caller's pixels.
    const QImage before = photo.copy();
    TPDF pdf;
    pdf.FileName = file("pages.pdf");
    pdf.LineWidth = 2;
    pdf.BeginDoc();
    pdf.DrawLine(10, 20, 110, 20);
    pdf.Font = {poTimesBold, 18};
    pdf.TextOut(30, 40, QStringLiteral("a (b"));
    // The page's y runs down from the top while PDF runs up, so y 20 becomes 792 - 20 = 772. At 36
    // dpi the 5 x 3 bitmap is 10 x 6 points, placed at 792 - 100 - 6 = 686.
    pdf.DrawBitmap(50, 100, photo, 36);
    pdf.NewPage();
    pdf.DrawRectangle(1, 2, 3, 4);
    pdf.MemoOut(7, 8, {QStringLiteral("one"), QStringLiteral("two)")});
    const QImage wide = pattern(200, 100);
    pdf.ImageOut(20, 30, wide);
    ASSERT_TRUE(pdf.EndDoc());
    EXPECT_EQ(pdf.PageNumber(), 2);
    EXPECT_EQ(photo, before) << "the caller's bitmap is left as it was";

    PdfFile f(pdf.FileName);
    ASSERT_FALSE(HasFatalFailure());
    // Two pages and two images give 28 entries.
    EXPECT_EQ(f.size, 3 * 2 + 20 + 2);
    // The width comes before the path: "w" inside a path object is not allowed.
    EXPECT_EQ(f.stream(2), QByteArray("2 w\r\n10 772 m\r\n110 772 l\r\nS\r\n"
                                      "BT\r\n/F10 18 Tf\r\n30 752 Td\r\n(a \\(b) Tj\r\nET\r\n"
                                      "q\r\n10 0 0 6 50 686 cm\r\n/Im1 Do\r\nQ\r\n"));
    const QByteArray page2 = f.stream(4);
    // The rectangle comes out as stroked segments, first (1,2) to (1,4), that is y 790 to 788,
    // then along y 4 to x 3. Only the start is checked.
    EXPECT_TRUE(page2.startsWith("2 w\r\n1 790 m\r\n1 788 l\r\nS\r\n2 w\r\n1 788 m\r\n3 788 l\r\nS\r\n")) << page2.toStdString();
    // Each memo line is followed by a 12.5-point move down, and ")" is escaped inside the string.
    EXPECT_TRUE(page2.contains("BT\r\n/F10 18 Tf\r\n7 784 Td\r\n(one) Tj\r\n0 -12.5 TD\r\n(two\\)) Tj\r\n0 -12.5 TD\r\nET\r\n"));
    // On screen a page is taken as 8 x 10.625 inches at the screen's logical resolution.
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // At 96 dpi the 200 x 100 image is int(159.375) = 159 by int(77.65) = 77 points, placed at y
    // 792 - 30 - 77 = 685.
    const int w = int(200.0 * 612 / (screen->logicalDotsPerInchX() * 8));
    const int h = int(100.0 * 792 / (screen->logicalDotsPerInchY() * 10.625));
    EXPECT_GT(w, 0);
    EXPECT_TRUE(page2.contains("q\r\n" + QByteArray::number(w) + " 0 0 " + QByteArray::number(h) + " 20 " +
                               QByteArray::number(792 - 30 - h) + " cm\r\n/Im2 Do\r\nQ\r\n"))
        << page2.toStdString();

    // Objects: outlines 6, fonts 7..20, pages 21, resources 22, images 23 and 24, pages 25 and 26.
    EXPECT_TRUE(f.objects[10].contains("/Name /F4\r\n/BaseFont /Helvetica-BoldOblique\r\n/Encoding /WinAnsiEncoding"));
    EXPECT_TRUE(f.objects[21].contains("/Kids [\r\n25 0 R\r\n26 0 R\r\n]\r\n/Count 2"));
    EXPECT_TRUE(f.objects[22].contains("/XObject << \r\n/Im1 23 0 R\r\n/Im2 24 0 R\r\n>>"));
    EXPECT_TRUE(f.objects[22].contains("/F14 20 0 R \r\n>>"));
    // Page 2's content is object 2k = 4.
    EXPECT_TRUE(f.objects[26].contains("/Contents 4 0 R"));
    EXPECT_TRUE(f.objects[23].contains("/Width 5\r\n/Height 3\r\n/ColorSpace /DeviceRGB\r\n/BitsPerComponent 8"));
    EXPECT_TRUE(f.objects[24].contains("/Width 200\r\n/Height 100\r\n"));
    // The samples are compared with the untouched copy taken before drawing.
    EXPECT_EQ(f.stream(23), rgbSamples(before));
    EXPECT_EQ(f.stream(24), rgbSamples(wide));
    expectQpdfAccepts(pdf.FileName);
}

TEST_F(PdfTest, WithoutCompressionNoFilterAndDataAsItIs)
{
    TPDF pdf;
    pdf.Compress = false;
    pdf.FileName = file("plain.pdf");
    pdf.BeginDoc();
    pdf.TextOut(0, 0, QStringLiteral("x"));
    pdf.DrawBitmap(0, 0, pattern(2, 2), 72);
    ASSERT_TRUE(pdf.EndDoc());
    PdfFile f(pdf.FileName);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(f.bytes.contains("/Filter"));
    // With no font set, text uses /F5 at 12. With one page the image is object 21, ahead of the
    // page object.
    EXPECT_EQ(f.rawStream(2), QByteArray("BT\r\n/F5 12 Tf\r\n0 792 Td\r\n(x) Tj\r\nET\r\nq\r\n2 0 0 2 0 790 cm\r\n/Im1 Do\r\nQ\r\n"));
    EXPECT_EQ(f.rawStream(21), rgbSamples(pattern(2, 2)));
    expectQpdfAccepts(pdf.FileName);
}

TEST_F(PdfTest, InformationStringsAreAsciiOrUtf16AndDatesAreValid)
{
    TPDF pdf;
    pdf.FileName = file("info.pdf");
    pdf.TITLE = QStringLiteral("Sun (map)) \\ 1");
    pdf.Author = QString::fromUtf8("Jos\u00e9 \u20ac");
    pdf.Keywords = QString::fromUtf8("Price \u20ac5 \u2013 \u201cquoted\u201d \U0001F30D");
    pdf.Subject = QStringLiteral("line\r\nbreak");
    pdf.BeginDoc();
    pdf.TextOut(0, 0, QString::fromUtf8("\u00e9\u2014\u0151"));
    ASSERT_TRUE(pdf.EndDoc());
    PdfFile f(pdf.FileName);
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray& info = f.objects[1];
    // Parentheses and backslashes are escaped, and ASCII text stays a literal string.
    EXPECT_TRUE(info.contains("/Title (Sun \\(map\\)\\) \\\\ 1)\r\n")) << info.toStdString();
    // Beyond ASCII: UTF-16BE after its byte order mark, as a hexadecimal string.
    EXPECT_TRUE(info.contains("/Author <FEFF004A006F007300E9002020AC>\r\n")) << info.toStdString();
    // A character beyond U+FFFF is written as a surrogate pair.
    EXPECT_TRUE(info.contains("/Keywords <FEFF00500072006900630065002020AC0035002020130020201C00710075006F007400650064201D0020D83CDF0D>\r\n"));
    // A line break inside a value is written as the \r\n escapes, not as raw bytes.
    EXPECT_TRUE(info.contains("/Subject (line\\r\\nbreak)\r\n"));
    EXPECT_TRUE(info.contains("/Producer (Tolvern)\r\n/Author"));
    static const QRegularExpression dates(QStringLiteral("/CreationDate \\(D:(\\d{14})\\)\r\n(.|\r\n)*/ModDate \\(D:(\\d{14})\\)\r\n"));
    const auto m = dates.match(QString::fromLatin1(info));
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    // Creation and modification dates must both have 14 digits and be equal.
    EXPECT_EQ(m.captured(1), m.captured(3));
    EXPECT_TRUE(f.stream(2).contains("(\xE9\x97?) Tj")) << "Windows-1252; a letter it lacks becomes ?";
    expectQpdfAccepts(pdf.FileName);
}

TEST(PdfText, Windows1252)
{
    struct Case {
        const char* utf8;
        QByteArray ansi;
    } cases[] = {
        {"plain ~", "plain ~"},
        {"\u00a0\u00ff", "\xA0\xFF"},                             // Latin-1 half as it is
        {"\u20ac\u201a\u0178\u2122", "\x80\x82\x9F\x99"},         // the code page's own 0x80..0x9F
        {"\u0081\u0151\U0001F600", "???"},                        // not in the code page; one ? per character
    };
    // ansi maps each character to exactly one byte, with "?" for any character outside
    // Windows-1252.
    for (const Case& c : cases)
        EXPECT_EQ(TPDF::ansi(QString::fromUtf8(c.utf8)), c.ansi) << c.utf8;
}

// 1000 pixels at 254 mm: 720 points, 100 dpi; the image fills the page width from its top.
TEST_F(PdfTest, BMtoPDFPlacesTheBitmapAtItsWidth)
{
    const QImage bm = pattern(1000, 301);
    TPDF pdf;
    ASSERT_TRUE(pdf.BMtoPDF(bm, 254, file("bm.pdf")));
    EXPECT_EQ(pdf.PageWidth, 720);
    // 254 mm is 10 inches, so 1000 pixels give 100 dpi and a width of 720 points.
    EXPECT_EQ(pdf.PageHeight, 217);   // round(720 x 301 / 1000) = round(216.72)
    PdfFile f(file("bm.pdf"));
    ASSERT_FALSE(HasFatalFailure());
    // The image height, 301 x 72 / 100 = 216.72, is cut to 216 while the page rounds to 217,
    // leaving the image 1 point above the bottom.
    EXPECT_EQ(f.stream(2), QByteArray("q\r\n720 0 0 216 0 1 cm\r\n/Im1 Do\r\nQ\r\n"));
    EXPECT_TRUE(f.objects[22].contains("/MediaBox [ 0 0 720 217]"));
    EXPECT_EQ(f.stream(21), rgbSamples(bm));
    expectQpdfAccepts(file("bm.pdf"));

    // BeginDoc (0, 0) keeps the size BMtoPDF set; a size in millimetres replaces it.
    pdf.BeginDoc();
    EXPECT_EQ(pdf.PageWidth, 720);
    EXPECT_EQ(pdf.PageHeight, 217);
    pdf.BeginDoc(210, 297);
    // 210 mm x 72 / 25.4 = 595.28 points.
    EXPECT_EQ(pdf.PageWidth, 595);   // round(595.28)
    EXPECT_EQ(pdf.PageHeight, 842);  // round(841.89)
    TPDF fresh;
    fresh.BeginDoc(0, 0);
    // A fresh writer given 0 x 0 falls back to 612 x 792.
    EXPECT_EQ(fresh.PageWidth, 612);
    EXPECT_EQ(fresh.PageHeight, 792);
}

// Images of any format come out as 8-bit RGB; transparent parts show the white paper.
TEST_F(PdfTest, ImagesOfOtherFormatsBecomeRgbOnWhite)
{
    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(255, 0, 0, 255));
    // This pixel is fully transparent, so it must come out as white FF FF FF.
    argb.setPixel(1, 0, qRgba(0, 0, 0, 0));
    QImage mono(2, 1, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Colour index 1 is white and index 0 black, so the samples read white then black.
    mono.setPixel(0, 0, 1);
    mono.setPixel(1, 0, 0);
    struct Case {
        const char* what;
        QImage image;
        QByteArray samples;
    } cases[] = {
        {"opaque and clear pixels", argb, QByteArray("\xFF\x00\x00\xFF\xFF\xFF", 6)},
        {"two-colour bitmap", mono, QByteArray("\xFF\xFF\xFF\x00\x00\x00", 6)},
    };
    for (const Case& c : cases) {
        // Each case gets a new writer and overwrites the same file.
        TPDF pdf;
        pdf.FileName = file("formats.pdf");
        pdf.BeginDoc();
        pdf.DrawBitmap(0, 0, c.image, 72);
        ASSERT_TRUE(pdf.EndDoc());
        PdfFile f(pdf.FileName);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(f.stream(21), c.samples) << c.what;
    }
}

TEST_F(PdfTest, FailuresWriteNothingAndSaySo)
{
    TPDF pdf;
    pdf.FileName = file("never.pdf");
    // EndDoc before any BeginDoc must fail and create no file.
    EXPECT_FALSE(pdf.EndDoc()) << "no document begun";
    EXPECT_FALSE(QFile::exists(pdf.FileName));

    // A folder that is not there.
    pdf.FileName = file("no such folder/out.pdf");
    pdf.BeginDoc();
    EXPECT_FALSE(pdf.EndDoc());

    // A null image or zero millimetres is rejected before any file is written.
    EXPECT_FALSE(pdf.BMtoPDF(QImage(), 100, file("null.pdf")));
    EXPECT_FALSE(pdf.BMtoPDF(pattern(4, 4), 0, file("zero.pdf")));
    EXPECT_FALSE(QFile::exists(file("null.pdf")) || QFile::exists(file("zero.pdf")));

    // A bitmap at no resolution is left out; the page is still sound.
    pdf.FileName = file("nodpi.pdf");
    pdf.BeginDoc();
    pdf.DrawBitmap(0, 0, pattern(4, 4), 0);
    ASSERT_TRUE(pdf.EndDoc());
    PdfFile f(pdf.FileName);
    ASSERT_FALSE(HasFatalFailure());
    // 23 entries means no image object was allocated, and the page's stream is empty.
    EXPECT_EQ(f.size, 23);
    EXPECT_EQ(f.stream(2), QByteArray());
}

}  // namespace
