// File types, blob kinds and launching.
#include "i_base.h"
#include "foundationlog.h"
#include "i_message.h"
#include <QByteArray>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QApplication>
#include <cstring>

namespace {

// Maps numeric file-type codes to extensions, descriptions, classes and icons, recognises the
// format of in-memory blobs, and launches files, programs, web pages and desktop-entry shortcuts
// for Tos. The static table fileTypes is the shared lookup: getFileTypeEx searches it by
// extension, getEXT reads the first extension back, and fileDescription and getIcon build on
// getEXT. The launching paths refuse executables and desktop entries through runsCode, and only
// http or https addresses go straight to the desktop's handler. MakeShortcut writes a desktop
// entry whose values are escaped by execQuote and then entryValue, and GetShortcutTarget reads it
// back through execSplit, which undoes both layers in reverse order.
struct TfileTypeRow {
    int code;
    const char* exts;   // recognised extensions, the first one canonical unless overridden
};

// Every code with its recognised extensions (lower case, separated by blanks).
const TfileTypeRow fileTypes[] = {
    {1, "dra dr$"}, {2, "loc"}, {3, "bmp"}, {4, "tiff tif"}, {5, "jpg jpeg"}, {6, "shp"}, {7, "dxf"},
    {8, "mif"}, {9, "ntf"}, {10, "htm"}, {11, "ter"}, {12, "rst"}, {13, "doq"}, {14, "ecw ncm"},
    {15, "dbf"}, {16, "mdb"}, {17, "geo"}, {18, "emf"}, {19, "rtf"}, {20, "txt"}, {21, "mpk"},
    {22, "xy"}, {23, "stl"}, {24, "xls"}, {25, "zip"}, {26, "pmf"}, {27, "csv"}, {28, "ntf_ll"},
    {29, "ntf_contours"}, {30, "ntf_dtm"}, {31, "adf arcinfo"}, {32, "doc"}, {33, "pdf"}, {34, "wpt"},
    {35, "dll"}, {36, "elk"}, {37, "clp"}, {38, "rub"}, {39, "syb"}, {40, "qvs"}, {41, "ntf_oscar"},
    {42, "log"}, {43, "mtx"}, {44, "grd"}, {45, "srf"}, {46, "ap_csv"}, {47, "exe"}, {48, "e00"},
    {49, "dlg"}, {50, "grs"}, {51, "ini"}, {52, "rt1"}, {53, "vxp"}, {54, "qve"}, {55, "gwb"},
    {56, "trk"}, {57, "mst"}, {58, "mtk"}, {59, "tra"}, {61, "xyz"}, {62, "dem"}, {63, "ddf"},
    {64, "tri"}, {65, "smp"}, {66, "lin"}, {67, "map"}, {68, "nes"}, {69, "ses"}, {70, "sws"},
    {71, "nws"}, {72, "gpl"}, {73, "gml"}, {74, "svg"}, {75, "bna"}, {76, "dat"}, {77, "apr"},
    {78, "img"}, {79, "hgt"}, {80, "ptp"}, {81, "mat"}, {82, "act"}, {83, "sfb"}, {84, ""},
    {85, "xml"}, {86, "kot"}, {87, "kog"}, {88, "kod"}, {89, "sdf"}, {90, "hwb"}, {92, "hwk"},
    {93, "hwa"}, {94, "hwp"}, {95, "hwn"}, {96, "hws"}, {99, "kol"}, {100, "jp2"}, {101, "qvdra"},
    {102, "hwt"}, {103, "hwtp"}, {104, "styles"}, {105, "projection"}, {106, "textpanel"},
    {107, "scalebar"}, {108, "north"}, {109, "title"}, {110, "legend"}, {111, "word"}, {112, "image"},
    {113, "page"}, {114, "ps"}, {115, "eps"}, {116, "vector"}, {117, "layers"}, {118, "mapproject"},
    {119, "multi"}, {120, "surface"}, {121, "palette"}, {122, "dsn"}, {123, "datalink"},
    {124, "picklist"}, {125, "kml"}, {126, "kmz"}, {127, "featurelist"}, {128, "symbol"},
    {129, "symbols"}, {130, "qvcolour"}, {131, "sid"}, {132, "html"}, {133, "view"}, {135, "topo"},
    {136, "qvxml"}, {137, "mdf"}, {138, "myd"}, {139, "oracle"}, {140, "png"}, {141, "time"},
    {142, "avi"}, {143, "db3 db"}, {144, "ado"}, {145, "qvform"}, {146, "gpx"}, {147, "qvbits"},
    {148, "qvter"}, {149, "qvstyle"}, {150, "qvtemplate"}, {153, "qvsymbol"}, {154, "asc"},
    {155, "qvrange"}, {156, "qvnotes"}, {157, "qvdatum"}, {158, "qvproj"}, {159, "qvlist"},
    {160, "docx"}, {161, "gif"}, {162, "xlsx"}, {163, "accdb"}, {164, "qvproject"}, {165, "vml"},
    {166, "wms"}, {167, "mp3"}, {168, "mov"}, {169, "qt"}, {170, "qvtokens"}, {171, "qvlingua"},
    {172, "qvwebmap"}, {173, "qvprojection"}, {174, "qvsight"}, {175, "qvbands"}, {176, "qvcontext"},
    {177, "qvnet"}, {178, "qvnal"}, {179, "qvwms"}, {180, "swf"},
};

// Linear scan that returns the first row whose code matches, or null for codes the table skips,
// such as 60 or 91.
const TfileTypeRow* findRow(int code)
{
    for (const auto& r : fileTypes)
        if (r.code == code)
            return &r;
    return nullptr;
}

// Splits a row's blank-separated list, so "tiff tif" gives ["tiff", "tif"], and the empty list of
// code 84 gives an empty list, which getEXT turns into "*".
QStringList extsOf(const TfileTypeRow& r)
{
    return QString::fromLatin1(r.exts).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Codes whose extension getEXT writes with an upper-case "QV" prefix, e.g. 101 gives "QVdra"; 136
// is not among them, so it stays "qvxml".
bool makersOwn(int code)
{
    return code == 101 || code == 130 || code == 145 || (code >= 147 && code <= 150) || code == 153
        || (code >= 155 && code <= 159) || code == 164 || (code >= 170 && code <= 179);
}

// Fixed display text for some codes; null means fileDescription builds the generic "EXT file
// (*.ext)" form instead. Codes 0 and 255 both mean any file.
const char* fixedDescription(int code)
{
    switch (code) {
    case 0: case 255: return "Any file (*.*)";
    case 1: return "Tolvern 3 Drawing file (*.dra)";
    case 3: return "Windows bitmap (*.bmp)";
    case 4: return "Tagged Image File Format (*.tif)";
    case 5: return "JPEG Image (*.jpg)";
    case 10: return "Web page (*.htm)";
    case 13: return "USGS Digital Orthoquad (*.doq)";
    case 14: return "ER Mapper compressed image (*.ecw)";
    case 31: return "ArcInfo coverage (*.adf, arc.*)";
    case 33: return "Adobe Acrobat (*.pdf)";
    case 46: return "Address point (*.csv)";
    case 62: return "USGS DEM (*.*)";
    case 84: return "EDX DEM (*.asc)";
    case 101: return "Tolvern 4 Drawing file (*.QVdra)";
    case 103: return "Harrowmere Terrain Project(*.hwtp)";
    case 130: return "Tolvern colours (*.QVcolour)";
    case 131: return "MrSid (*.sid)";
    case 132: return "Web page (*.html)";
    case 137: return "MS SQL Server";
    case 138: return "MYSQL Server";
    case 139: return "Oracle database";
    case 140: return "Portable Network Graphics (*.png)";
    case 143: return "SQLite database (*.db)";
    case 144: return "ADO data connection";
    case 154: return "Arc Grid (*.asc)";
    case 156: return "Tolvern notes (*.QVnotes)";
    case 161: return "Graphics Interchange Format (*.gif)";
    case 166: return "Web Map Service (*.wms)";
    case 171: return "Language (*.QVlingua)";
    case 179: return "Web Map Services (*.QVwms)";
    default: return nullptr;
    }
}

// True when text, without its terminator, sits at byte offset at; the size test runs first so
// memcmp never reads past size bytes, e.g. "PNG" at offset 1 needs at least 4 bytes.
bool startsWith(const unsigned char* p, qint64 size, qint64 at, const char* text)
{
    qint64 n = static_cast<qint64>(std::strlen(text));
    return size >= at + n && std::memcmp(p + at, text, static_cast<size_t>(n)) == 0;
}

// A file that would run code when "opened": executables, scripts and desktop entries.
bool runsCode(const QString& filename)
{
    QFileInfo fi(filename);
    // The .desktop test uses the suffix alone, so it holds even for a file that does not exist;
    // other names count only if they are existing executable files.
    if (fi.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return true;
    return fi.isFile() && fi.isExecutable();
}

bool isWebAddress(const QUrl& url)
{
    // The scheme is compared lower-cased, and a valid http or https URL still needs a host, so
    // "http:foo" is refused.
    QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

// A string value of a desktop entry: the backslash and the characters that would end or bend
// the line take their escapes, and so do blanks at either end, which a reader drops.
QString entryValue(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\\'))
            r += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            r += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            r += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            r += QLatin1String("\\r");
        else if (c == QLatin1Char(' ') && (i == 0 || i == s.size() - 1))
            r += QLatin1String("\\s");
        else
            r += c;
    }
    return r;
}

// Quotes one argument of a desktop entry's Exec line by the Exec rules; the whole line is a
// string value as well, so entryValue() follows.
QString execQuote(const QString& arg)
{
    // Plain means non-empty and made only of letters, digits and the listed punctuation; an empty
    // argument is therefore written as "" so it survives as its own argument, and '%' is not in
    // the list, so any argument holding one takes the quoted path.
    bool plain = !arg.isEmpty();
    for (QChar c : arg)
        if (!(c.isLetterOrNumber() || QStringLiteral("/._-+,:@=").contains(c)))
            plain = false;
    if (plain)
        return arg;
    QString r = QStringLiteral("\"");
    for (QChar c : arg) {
        // Inside double quotes only these four characters take a backslash.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            r += QLatin1Char('\\');
        r += c;
    }
    r += QLatin1Char('"');
    // Percent signs are doubled for the Exec rules; example: 50% becomes "50%%" with its quotes,
    // and execSplit halves it back.
    return r.replace(QLatin1String("%"), QLatin1String("%%"));
}

// Splits a desktop entry's Exec line into its arguments.
QStringList execSplit(const QString& line)
{
    QString v = line;
    // Undo the value-level escapes first.
    QString u;
    // The first pass reverses entryValue's escapes; a backslash before any other character, or at
    // the very end, is kept as it is.
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
            QChar n = v[i + 1];
            if (n == QLatin1Char('\\')) { u += QLatin1Char('\\'); ++i; continue; }
            if (n == QLatin1Char('s')) { u += QLatin1Char(' '); ++i; continue; }
            if (n == QLatin1Char('n')) { u += QLatin1Char('\n'); ++i; continue; }
            if (n == QLatin1Char('t')) { u += QLatin1Char('\t'); ++i; continue; }
            if (n == QLatin1Char('r')) { u += QLatin1Char('\r'); ++i; continue; }
        }
        u += v[i];
    }
    QStringList args;
    QString cur;
    // any records that a quote opened in the current argument, so "" yields an empty argument
    // instead of being dropped; example: a "" "b c" splits into ["a", "", "b c"].
    bool inQuote = false, any = false;
    for (qsizetype i = 0; i < u.size(); ++i) {
        QChar c = u[i];
        if (inQuote) {
            // Inside quotes a backslash takes the next character literally, undoing execQuote's
            // escapes; an unterminated quote simply runs to the end of the line.
            if (c == QLatin1Char('\\') && i + 1 < u.size()) { cur += u[++i]; continue; }
            if (c == QLatin1Char('"')) { inQuote = false; continue; }
            cur += c;
        } else if (c == QLatin1Char('"')) {
            inQuote = true;
            any = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (any || !cur.isEmpty())
                args << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    if (any || !cur.isEmpty())
        args << cur;
    // The doubling of percent signs is undone only after splitting, per argument.
    for (QString& a : args)
        a.replace(QLatin1String("%%"), QLatin1String("%"));
    return args;
}

// Eats the next left-button release that reaches one object, then removes itself.
class TmouseUpEater : public QObject {
public:
    // The target becomes the parent, so an eater whose release never comes is destroyed together
    // with the target.
    explicit TmouseUpEater(QObject* target) : QObject(target) { target->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Only left-button releases are swallowed; every other event, including other buttons,
        // passes on. deleteLater is used because the object is still inside its own filter call.
        if (e->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            watched->removeEventFilter(this);
            deleteLater();
            return true;
        }
        return false;
    }
};

}   // namespace

// ---- file types ----

int Tos::getFileTypeEx(const QString& name, int defaultType) const
{
    // Lower-cases the whole name; a name starting with "http" is taken as a web page (code 10),
    // otherwise the text after the last dot is the extension, and a name without a dot is compared
    // whole, so "png" alone gives 140.
    QString e = name.toLower();
    if (e.startsWith(QLatin1String("http")))
        e = QStringLiteral("htm");
    else if (e.contains(QLatin1Char('.')))
        e = e.mid(e.lastIndexOf(QLatin1Char('.')) + 1);
    int result = defaultType;
    // "asc" is settled before the table search, fixing it to Arc Grid (154) rather than EDX DEM
    // (84), and "*" gives 255, which no table row has.
    if (e == QLatin1String("asc"))
        result = 154;
    else if (e == QLatin1String("*"))
        result = 255;
    else {
        // The first row listing the extension wins, in table order; defaultType survives only when
        // nothing matches.
        for (const auto& r : fileTypes)
            if (extsOf(r).contains(e)) {
                result = r.code;
                break;
            }
    }
    // Content sniffing runs only while the result is still 0, which needs defaultType 0; the first
    // 21 bytes of an existing file are compared with the header text, and a match gives code 13.
    if (result == 0 && name.contains(QLatin1Char('.'))) {
        QFile f(name);
        if (QFileInfo(name).isFile() && f.open(QIODevice::ReadOnly)
            && f.read(21) == QByteArrayLiteral("BEGIN_USGS_DOQ_HEADER"))
            result = 13;
    }
    return result;
}

int Tos::getFileType(const QString& name) const
{
    // A default of 0 means unrecognised names give 0 and so can reach the header check.
    return getFileTypeEx(name, 0);
}

QString Tos::getEXT(int ftype) const
{
    // Overrides ahead of the table: several NTF variants share "ntf", both asc codes share "asc",
    // 143 gives "db" instead of "db3", and 21, 62 and 96 give "*" although the table lists an
    // extension for them.
    switch (ftype) {
    case 4: return QStringLiteral("tif");
    case 28: case 29: case 30: case 41: return QStringLiteral("ntf");
    case 46: return QStringLiteral("csv");
    case 84: case 154: return QStringLiteral("asc");
    case 143: return QStringLiteral("db");
    case 21: case 62: case 96: return QStringLiteral("*");
    default: break;
    }
    const TfileTypeRow* r = findRow(ftype);
    // Unknown codes and rows with no extension fall back to "*".
    if (!r)
        return QStringLiteral("*");
    QStringList e = extsOf(*r);
    if (e.isEmpty())
        return QStringLiteral("*");
    QString ext = e.first();
    // Example: 130 reads "qvcolour" from the table and becomes "QVcolour".
    if (makersOwn(ftype) && ext.startsWith(QLatin1String("qv")))
        ext = QStringLiteral("QV") + ext.mid(2);
    return ext;
}

QString Tos::fileDescription(int code)
{
    QString text;
    if (const char* d = fixedDescription(code))
        text = QString::fromLatin1(d);
    else {
        QString ext = getEXT(code);
        // Example: code 15 has no fixed text and getEXT gives "dbf", so the text is "DBF file
        // (*.dbf)".
        text = ext.toUpper() + QStringLiteral(" file (*.") + ext + QLatin1Char(')');
    }
    return wd(QStringLiteral("file types"), text);
}

int Tos::FileClass(int fType) const
{
    // Classes: 1 vector, 2 bitmap, 3 table, 4 terrain, 5 for codes 10, 142, 167 to 178 and 180,
    // and 0 for anything else; the lists are checked in this order, so the first list holding a
    // code decides.
    static const int vectors[] = {1, 2, 6, 7, 8, 9, 28, 48, 49, 50, 52, 53, 73, 75, 90, 101, 114, 115, 116,
                                  125, 126, 146, 165};
    static const int bitmaps[] = {3, 4, 5, 12, 13, 14, 100, 131, 140, 147, 166, 179};
    static const int tables[] = {15, 16, 24, 27, 137, 138, 139, 143};
    static const int terrain[] = {11, 30, 44, 61, 62, 79, 102, 120, 148, 154};
    for (int c : vectors) if (c == fType) return 1;
    for (int c : bitmaps) if (c == fType) return 2;
    for (int c : tables) if (c == fType) return 3;
    for (int c : terrain) if (c == fType) return 4;
    if (fType == 10 || fType == 142 || (fType >= 167 && fType <= 178) || fType == 180)
        return 5;
    return 0;
}

QString Tos::fileclassName(int value) const
{
    // Only classes 1, 2 and 4 have names; 3, 5 and 0 give an empty string.
    switch (value) {
    case 1: return QStringLiteral("vector");
    case 2: return QStringLiteral("bitmap");
    case 4: return QStringLiteral("terrain");
    default: return QString();
    }
}

QIcon Tos::getIcon(int fType) const
{
    QMimeDatabase mdb;
    // The MIME type comes from a made-up name "x." plus the extension, matched by extension only,
    // so no file needs to exist and no content is read.
    QMimeType mt = mdb.mimeTypeForFile(QStringLiteral("x.") + getEXT(fType), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(mt.iconName());
    // Falls back to the type's generic icon name; the result may still be null when the theme has
    // neither.
    if (icon.isNull())
        icon = QIcon::fromTheme(mt.genericIconName());
    return icon;
}

QString Tos::dataTypeStr(int ftType) const
{
    // These codes are field data types, a numbering separate from the file-type codes; unlisted
    // codes give an empty string.
    switch (ftType) {
    case 1: return QStringLiteral("string");
    case 2: return QStringLiteral("smallint");
    case 3: return QStringLiteral("integer");
    case 4: return QStringLiteral("word");
    case 5: return QStringLiteral("boolean");
    case 6: return QStringLiteral("double");
    case 7: return QStringLiteral("cardinal");
    case 9: return QStringLiteral("date");
    case 10: return QStringLiteral("time");
    case 11: return QStringLiteral("datetime");
    case 15: return QStringLiteral("blob");
    case 16: return QStringLiteral("memo");
    case 17: return QStringLiteral("image");
    case 26: return QStringLiteral("linear dimension");
    case 27: return QStringLiteral("area");
    case 28: return QStringLiteral("paper dimension");
    case 29: return QStringLiteral("notes");
    case 51: return QStringLiteral("colour");
    case 52: return QStringLiteral("percent");
    case 54: return QStringLiteral("filename");
    case 61: case 67: return QStringLiteral("coordinates");
    case 62: return QStringLiteral("jpeg image");
    case 66: return QStringLiteral("fuzzy");
    default: return QString();
    }
}

// ---- blobs ----

int Tos::blobFormat(const void* pt, qint64 size) const
{
    QString name;
    // Any embedded name found is discarded.
    return blobFormat(pt, size, name);
}

int Tos::blobFormat(const QByteArray& blob) const
{
    return blobFormat(blob.constData(), blob.size());
}

int Tos::blobFormat(const void* pt, qint64 size, QString& name) const
{
    // The name is cleared first, so callers see an empty name unless a named blob is recognised.
    name.clear();
    // Only a null pointer gives 0; every non-null buffer gets some code, with 5 as the fall-back
    // at the end.
    if (!pt)
        return 0;
    const auto* p = static_cast<const unsigned char*>(pt);
    // Two leading bytes return 5, the jpg code; the checks below run in order and the first match
    // wins.
    if (size >= 2 && p[0] == 0xFF && p[1] == 0xD8)
        return 5;
    if (startsWith(p, size, 0, "BM"))
        return 3;
    if (startsWith(p, size, 0, "%PDF"))
        return 33;
    if (startsWith(p, size, 1, "PNG"))
        return 140;
    if (startsWith(p, size, 0, "QVNOTE"))
        return 156;
    if (startsWith(p, size, 0, "QVBLOB") && size >= 10) {
        // Bytes 6 to 9 hold the name length n in UTF-16 units, least significant byte first, and
        // the name follows from byte 10 at two bytes per character, low byte first.
        qint64 n = static_cast<qint64>(p[6]) | (static_cast<qint64>(p[7]) << 8)
            | (static_cast<qint64>(p[8]) << 16) | (static_cast<qint64>(p[9]) << 24);
        // The name must lie inside the value.
        if (n > 0 && n <= (size - 10) / 2) {
            // Example: a 30-byte blob leaves 20 bytes after the header, so n may be at most 10; an
            // n of 0 or beyond that skips the name.
            QString s;
            s.reserve(static_cast<qsizetype>(n));
            for (qint64 i = 0; i < n; ++i)
                s += QChar(static_cast<char16_t>(p[10 + 2 * i] | (p[11 + 2 * i] << 8)));
            // The name counts only if its extension names a known type; that type becomes the
            // result and the name is handed back, otherwise the blob falls through to 5.
            int t = getFileType(s);
            if (t != 0) {
                name = s;
                return t;
            }
        }
    }
    return 5;
}

bool Tos::BlobsEqual(const QByteArray& msOne, const QByteArray& msTwo) const
{
    // Differing sizes decide at once; two empty arrays compare equal, since memcmp over zero bytes
    // returns 0.
    if (msOne.size() != msTwo.size())
        return false;
    return std::memcmp(msOne.constData(), msTwo.constData(), static_cast<size_t>(msOne.size())) == 0;
}

// ---- launching ----

bool Tos::ViewFile(const QString& filename, const QString& parameters)
{
    Q_UNUSED(parameters);   // a document viewer takes the file alone
    // Empty names and files that would run code are refused before anything is opened.
    if (filename.isEmpty() || runsCode(filename))
        return false;
    int t = getFileType(filename);
    // Opens through the desktop with an absolute path, so a relative name resolves against the
    // current directory.
    bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filename).absoluteFilePath()));
    // For the bmp, tif, jpg, png and gif codes the file is still opened, but the call reports
    // false.
    if (t == 3 || t == 4 || t == 5 || t == 140 || t == 161)
        return false;   // the viewer's outcome is not known
    return opened;
}

bool Tos::ViewFile(const QString& filename)
{
    return ViewFile(filename, QString());
}

void Tos::Launch(const QString& exeName, const QString& commandLine, bool hidden)
{
    Q_UNUSED(hidden);
    // An empty program name does nothing; otherwise the command line is split by QProcess's
    // quoting rules and the program starts detached, with no report of success.
    if (exeName.isEmpty())
        return;
    QProcess::startDetached(exeName, QProcess::splitCommand(commandLine));
}

bool Tos::ReStart(const QString& commandLine)
{
    // Restarts the running program's own executable with the given arguments.
    return ReStart(QCoreApplication::applicationFilePath(), QProcess::splitCommand(commandLine));
}

bool Tos::ReStart(const QString& program, const QStringList& arguments, const QStringList& environment,
                  QString* failure)
{
    QProcess p;
    // An empty program means the running executable.
    p.setProgram(program.isEmpty() ? QCoreApplication::applicationFilePath() : program);
    p.setArguments(arguments);
    if (!environment.isEmpty()) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : environment) {
            // Each entry is NAME=value laid over the current system environment; an entry without
            // '=' becomes a name with an empty value, since left() with a negative count returns
            // the whole string.
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            e.insert(entry.left(eq), eq < 0 ? QString() : entry.mid(eq + 1));
        }
        p.setProcessEnvironment(e);
    }
    // On failure the reason is logged and, when failure is given, written there; the current
    // program keeps running.
    if (!p.startDetached()) {
        qCWarning(lcFoundation).noquote() << "restart: cannot start" << p.program() << ":" << p.errorString();
        if (failure)
            *failure = p.errorString();
        return false;
    }
    // The current program is asked to quit only after the new one has started.
    QCoreApplication::quit();
    return true;
}

bool Tos::ExecAndWait(const QString& ExecuteFile, const QString& ParamString)
{
    QString exe = ExecuteFile;
    // One pair of surrounding double quotes is removed, since setProgram takes the name literally.
    if (exe.size() >= 2 && exe.startsWith(QLatin1Char('"')) && exe.endsWith(QLatin1Char('"')))
        exe = exe.mid(1, exe.size() - 2);
    QProcess p;
    p.setProgram(exe);
    p.setArguments(QProcess::splitCommand(ParamString));
    QEventLoop loop;
    // Both connections are made before start, so either the program's end or an application
    // shutdown ends the local loop.
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    p.start();
    // Waits with no time limit for the start; a program that cannot start gives false.
    if (!p.waitForStarted(-1))
        return false;
    // The loop runs only while the program still runs, since one that has already ended would
    // leave nothing to quit it; true is returned once it started, whatever its exit code.
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    return true;
}

bool Tos::RegisterOCX(const QString& dllpath)
{
    Q_UNUSED(dllpath);
    return false;
}

void Tos::gotoWeb(const QString& base, const QString& page)
{
    QString b = base;
    // The test ignores case, so "FILE:" addresses are handled as local pages too.
    if (b.startsWith(QLatin1String("file"), Qt::CaseInsensitive)) {
        // A local page: the address names a file, without its fragment.
        QUrl u(b);
        QString path = u.isLocalFile() ? u.toLocalFile() : b.mid(8).replace(QLatin1String("%20"), QLatin1String(" "));
        // Everything from the first # on is cut, so the file itself is opened; page is then
        // appended as plain text by openInBrowser.
        int hash = path.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            path.truncate(hash);
        b = path;
        openInBrowser(b, page);
        return;
    }
    openInBrowser(b, page);
}

void Tos::gotoWeb(const QString& url)
{
    gotoWeb(url, QString());
}

void Tos::openInBrowser(const QString& target, const QString& suffix)
{
    // The suffix is joined as plain text, with no separator added.
    QString full = target + suffix;
    if (full.isEmpty())
        return;
    QUrl url(full);
    if (isWebAddress(url)) {
        QDesktopServices::openUrl(url);
        return;
    }
    // Anything else must be a local page or document that runs no code.
    QString path = url.isLocalFile() ? url.toLocalFile() : full;
    // Other targets are opened only when they resolve to an existing file that does not run code;
    // anything else is dropped silently.
    QFileInfo fi(path);
    if (fi.isFile() && !runsCode(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
}

void Tos::openURL(const QString& target)
{
    openInBrowser(target, QString());
}

// ---- start-up links ----

QString Tos::GetShortcutTarget(const QString& LinkFileName) const
{
    QFile f(LinkFileName);
    // An unreadable file gives an empty string.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    bool inEntry = false;
    while (!f.atEnd()) {
        QString line = QString::fromUtf8(f.readLine()).trimmed();
        // Tracks the current group: an Exec line counts only inside [Desktop Entry], and any later
        // group header ends it.
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QLatin1String("Exec="))) {
            QStringList args = execSplit(line.mid(5));
            // The first Exec line found decides; its first argument, cut to 260 characters, is the
            // target, and an empty Exec gives an empty string.
            return args.isEmpty() ? QString() : args.first().left(260);
        }
    }
    return QString();
}

void Tos::MakeShortcut(const QString& LinkFileName, const QString& target, const QString& params)
{
    QString t = target;
    // A surrounding pair of quotes is removed, and so is a lone leading quote.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        t = t.mid(1, t.size() - 2);
    else if (t.startsWith(QLatin1Char('"')))
        t = t.mid(1);
    QString exec = execQuote(t);
    // Parameters are split by QProcess's rules and each is requoted by the Exec rules, so they
    // come back intact through execSplit.
    if (!params.isEmpty())
        for (const QString& a : QProcess::splitCommand(params))
            exec += QLatin1Char(' ') + execQuote(a);
    // The working folder is the target's folder, and the entry name is the link's file name
    // without its last suffix, e.g. "Tool.desktop" gives "Tool".
    QString folder = QFileInfo(t).absolutePath();
    QString name = QFileInfo(LinkFileName).completeBaseName();

    // Each value passes through entryValue, so a newline inside a name or path cannot start a new
    // key.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + entryValue(name)
        + QStringLiteral("\nExec=") + entryValue(exec) + QStringLiteral("\nPath=") + entryValue(folder)
        + QStringLiteral("\nTerminal=false\n");
    // Creates the link's folder first; QSaveFile replaces the file only on commit, so a failed
    // write leaves any older file in place. No failure is reported.
    QDir().mkpath(QFileInfo(LinkFileName).absolutePath());
    QSaveFile f(LinkFileName);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(text.toUtf8());
        f.commit();
    }
}

// ---- small system operations ----

void Tos::sound(int choice)
{
    // nosounds suppresses both the player and the beep.
    if (nosounds)
        return;
    QString file;
    // Only choices 1, 2 and 4 have sound files; other choices go straight to the beep.
    switch (choice) {
    case 1: file = QStringLiteral("sound_snap.wav"); break;
    case 2: file = QStringLiteral("sound_delete.wav"); break;
    case 4: file = QStringLiteral("sound_tada.wav"); break;
    default: break;
    }
    // A sound player of the desktop, if there is one; the call returns when the sound has ended.
    if (!file.isEmpty() && QFileInfo(resourcedir + file).isFile()) {
        // Players are tried in this order and only the first one found is used; exit code 0 ends
        // the call, while any other result falls to the beep without trying the next player.
        for (const char* player : {"paplay", "aplay", "pw-play"}) {
            QString exe = QStandardPaths::findExecutable(QLatin1String(player));
            if (!exe.isEmpty()) {
                QStringList args;
                // aplay is given -q to keep it quiet.
                if (QLatin1String(player) == QLatin1String("aplay"))
                    args << QStringLiteral("-q");
                args << resourcedir + file;
                if (QProcess::execute(exe, args) == 0)
                    return;
                break;
            }
        }
    }
    // The standard beep belongs to the interface: a program without one has none to give.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        qCInfo(lcFoundation) << "No beep for sound" << choice << "in a program without an interface";
    ::beep();
}

bool Tos::windowsServices(QStringList& list)
{
    Q_UNUSED(list);
    return false;
}

void Tos::ClearNull()
{
    // Pending input is neither dispatched nor thrown away here.
}

void Tos::absorbMouseUp(QObject* win)
{
    // A null window is ignored; the eater is owned by the window and removes itself after one
    // release.
    if (win)
        new TmouseUpEater(win);
}

bool Tos::isMouseButtonDown() const
{
    // Only the left button counts; other buttons held down give false.
    return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
}

bool Tos::isShiftKeyDown() const
{
    // Asks the platform for the current modifier state rather than taking it from the last event.
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
}
