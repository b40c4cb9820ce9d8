#pragma once
// The program-wide service object and the foundation's singletons.
#include "types.h"
#include "folders.h"
#include "foundationlog.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <QList>
#include <QRect>
#include <functional>
#include <mutex>
#include <type_traits>
#include <typeinfo>

class QImage;
class QPainter;
class TdateMan;
class Tutil;
class Tunits;
class Ttrig;
class Ttrans;
class TfontMan;
class Tblend;
class Tgui;

// Callback bound to an object, taking the sender (the service object).
using TNotifyEvent = std::function<void(QObject* sender)>;

// A string list whose items each carry an integer id (kept where the original kept an object).
struct TidStrings {
    QStringList strings;
    QList<int> ids;
    int count() const { return static_cast<int>(strings.size()); }
    void clear()
    {
        strings.clear();
        ids.clear();
    }
};

class Tos : public QObject {
    Q_OBJECT
public:
    Tos();
    ~Tos() override;
    Tos(const Tos&) = delete;
    Tos& operator=(const Tos&) = delete;

    // ---- service object: folders, screen metrics, interface font, free-and-nil ----

    // Folders; every folder ends with "/".
    QString basedir() const { return fbasedir; }
    void setBasedir(const QString& dir);       // also derives parentdir, addonDir, resourcedir
    QString appDataDir() const { return fappdir; }
    void setAppDataDir(const QString& dir);    // adds the "/" and creates the folder
    QString tempfiledir();                     // derived and created on each read; thread-safe
    void setTempfiledir(const QString& dir);
    QString appname() const { return fapp; }
    static QString LocationOf(int csidl);      // empty for an unknown code
    static QRect workarea();

    // Screen metrics and interface scaling.
    double screenPPMM() const;
    double screenDPI() const;
    double RawScreenPpmm() const { return fRawPpmm; }
    int fontDPI() const { return ffontdpi; }
    void setFontDPI(int dpi) { ffontdpi = dpi; }
    double screenCorrection() const { return fcorrect; }
    void setScreenCorrection(double c) { fcorrect = c; }
    bool is64bit() const { return f64; }
    int windowsVersion() const { return fwinID; }
    int pixels(double mm) const;
    int growPixels(int pixels) const;
    int gp(int pixels) const;
    int gp(double pixels) const;
    int shrinkPixels(int pixels) const;
    double fontMagnification() const { return ffontMagnification; }
    void setFontMagnification(double m);

    // Interface font.
    QString fontname() const { return ffontname; }
    void setFontname(const QString& name);
    QString defFontName() const { return fdeffontname; }
    int fontsize(double fonttypefactor, double height) const;
    int fontsize(double height) const;
    int fontsize(const QString& name, double height);
    int fontsize() const;
    int ArialFontSize(double height) const;

    // The cursor shown for a tool code (the codes of toolname); the arrow for unknown codes.
    static Qt::CursorShape toolCursor(int index);

    // Hooks and small state.
    QString status() const { return fstatusStr; }
    void setStatus(const QString& s);
    QString HelpTopic() const { return ftopic; }
    void setHelpTopic(const QString& topic);
    QStringList& options() { return fOptions; }

    // Free and nil: clears the variable, then frees the object; true when freeing went well.
    template <class T> bool unassign(T*& ob, bool showerror = true);
    // Clears the variable at once and frees the object after delay milliseconds.
    template <class T> void unassign(T*& ob, int delay);

    // ---- translation lookup and settings file ----

    QString wd(const QString& group, const QString& term);
    QString wd(const QString& term);
    void setLanguage(const QString& filename);
    QString configdir() const { return fconfig; }
    void setConfigdir(const QString& dir);     // loads configdir + appname + ".settings"
    // The lines of that settings file as loaded (key=value), for readers of the library's own settings.
    const QStringList& settingsLines() const { return fsettings; }

    TNotifyEvent onLingua;
    QString linguaGroup;
    QString linguaTerm;

    // ---- file, text and number helpers ----

    // Paths and folders. Folders end with "/"; "\" also splits when taking paths apart.
    static bool FileExists(const QString& FileName);
    static bool DirectoryExists(const QString& Dir);
    static QString ExtractFilePath(const QString& FileName);
    static QString ExtractFileName(const QString& FileName);
    static QString ExtractFilePrefix(const QString& FileName);
    static QString ExtractFileExt(const QString& FileName);
    static void appendBackslash(QString& dir);
    static bool MakeDirectory(const QString& Dir);
    static bool ValidFilename(const QString& Filename, bool NewDirAllowed);
    bool checkpath(QString& filename);
    bool checkpath(const QString& refname, QString& filename);
    QString checkPathReverse(const QString& filename) const;
    QString checkPathReverse(const QString& refname, const QString& filename) const;

    // Whole files.
    static QString ReadTextFile(const QString& filename);
    // The same for a file that must hold at most maxBytes: a larger one is not read (an empty
    // text, tooLarge set), however it reports its size.
    static QString ReadTextFile(const QString& filename, qint64 maxBytes, bool& tooLarge);
    // Written beside the file and put in its place at the end: false (the old file untouched)
    // when it could not be written.
    [[nodiscard]] static bool WriteTextFile(const QString& filename, const QString& s);
    static bool readOnlyFile(const QString& filename);
    static void clearReadOnly(const QString& filename);
    static bool deletefile(const QString& filename);
    static void copyfile(const QString& source, const QString& target);
    static qint64 getfilesize(const QString& filename);
    QString getfilesizeStr(qint64 size) const;
    QString getfilesizeStr(const QString& filename) const;
    static TDateTime FileDateTime(const QString& filename);
    static TDateTime FileLastModified(const QString& filename);

    // Files by handle (-1: none).
    static bool fileOpen(int& f, const QString& filename);     // read only
    static bool fileCreate(int& f, const QString& filename);
    static bool fileamend(int& f, const QString& filename);
    static bool FileClose(int f);
    static quint32 FileRead(int f, void* v, quint32 size);
    static bool FileWrite(int f, const void* v, quint32 size);
    static qint64 filesize(int f);
    static bool FileSeek(int f, qint64 position);
    static qint64 filePosition(int f);
    static bool fileEnd(int f);

    // Folder listings (each first clears items).
    static bool FileListEx(const QString& dir, const QString& prefix, const QString& ext, QStringList& items,
                           bool shortformat);
    static bool FileList(const QString& dir, const QString& ext, QStringList& items);
    static bool ShortFileList(const QString& dir, const QString& ext, QStringList& items);
    static bool SubDirList(const QString& dir, QStringList& items);
    static bool SubDirListShort(const QString& dir, QStringList& items);
    static void copyDirectory(const QString& source, const QString& target);
    static bool clearDirectory(const QString& path, bool removeit);

    // Temporary and automatic file names. tempfilename creates the (empty) file, so a name is
    // never handed out twice; it may be called from any thread.
    QString tempfilename(const QString& ext);
    QString tempfilename();
    static QString autofilename(const QString& dir, const QString& prefix, const QString& ext);
    static QString autofilename(const QString& dir, const QString& ext);
    void clearTempDir();
    static QString shortenedFilename(QPainter* canvas, int maxwidth, const QString& filename);

    // Numbers as text.
    static QString DoubleToStr(double d, int decplaces, QChar separator);
    QString DoubleToStr(double d, int decplaces) const;
    QString DoubleToStr(double d) const;
    static QString DoubleToStr(double d, QChar separator);
    static QString DoubleToStr(double d, char separator) { return DoubleToStr(d, QChar::fromLatin1(separator)); }
    static QString DoubleToStr(double d, char16_t separator) { return DoubleToStr(d, QChar(separator)); }
    static int getdecplaces(double d, int max = 10);
    static QString DoubleToString(double d, int maxdecplaces, QChar separator);
    QString DoubleToString(double d, int maxdecplaces) const;
    bool StrToDouble(const QString& s, double& d) const;
    double StrToDouble(const QString& s) const;
    bool IsNumeric(const QString& s) const;
    int StrToInt(const QString& s) const;
    bool StrToInt(const QString& s, int& i) const;
    static QString BoolAsStr(bool value);
    static bool StrAsBool(const QString& value);
    static QString fuzzyBoolAsStr(quint8 value);
    static quint8 StrAsFuzzyBool(const QString& value);

    // Key=value lists.
    static int IndexOfKey(const QStringList& list, const QString& key);
    static void clearKey(QStringList& list, const QString& key);
    static QString ReadS(const QStringList& list, const QString& key, const QString& def);
    static QString ReadS(const QString& text, const QString& key, const QString& def);
    double ReadD(const QStringList& list, const QString& key, double def) const;
    int ReadI(const QStringList& list, const QString& key, int def) const;
    static void WriteS(QStringList& list, const QString& key, const QString& value);
    static void WriteS(QString& text, const QString& key, const QString& value);

    // Text.
    static QString Trim(const QString& S);
    static bool StrEqual(const QString& a, const QString& b);
    static QString StrPas(const char16_t* Str);
    static bool IsWideString(const QString& s);
    static QString GetnextEx(QString& s, QChar ch, bool removeQuotes = true);
    static QByteArray GetnextEx(QByteArray& s, char ch);
    static QString getnext(QString& s);
    static QByteArray getnext(QByteArray& s);
    static QString getnextdot(QString& s);
    static QByteArray getnextdot(QByteArray& s);
    static QString getLast(QString& s, QChar ch);
    static QString encodeToHTML(const QString& s);
    static QString decodeFromHTML(const QString& s);
    static QString Bartext(const QString& s);
    static QString deBarText(const QString& s);
    static QString toolname(quint32 id);
    static int toolcode(const QString& name);

    // String lists with integer ids.
    static int addListID(TidStrings& list, const QString& item, int id);
    static int ListID(const TidStrings& list, int index);
    static int ListIndexOfID(const TidStrings& list, int id);
    static void AmendListID(TidStrings& list, int index, int id);
    static QString UniqueName(const QStringList& list, const QString& rawname, int option = 0);
    static QString UniqueName(const QString& dir, const QString& rawname);

    // Small values.
    static bool bitset(quint32 v, quint8 bit);
    static void* GetOffset(void* buf, qintptr Offset) { return static_cast<char*>(buf) + Offset; }
    static const void* GetOffset(const void* buf, qintptr Offset) { return static_cast<const char*>(buf) + Offset; }
    static bool isUK();

    // ---- drawing and colour helpers ----
    // Canvases are QPainters (text colour = pen colour; see i_Font.h). Rectangles are QRects whose
    // right and bottom edges are exclusive (x + width, y + height), as the Windows rectangles were.

    // Colours. -1 and clNone mean no colour: fading them gives them back unchanged.
    static TColor FadeColour(TColor original, TColor target, double percent);
    TColor levelcolour(double level) const;
    // Bilinear colour at a fractional pixel position; a continuous bitmap wraps round at its edges.
    static TColor SmoothenColour(const QImage* bm, double x, double y, bool continuous);

    // Pens (values: hand them to QPainter::setPen).
    static class QPen dottedpen(TColor colour);                  // one pixel on, one off
    static class QPen dottedpen(TColor colour, int width, int gap);
    static class QPen dottedpensparse(TColor colour, int gap);
    static class QPen solidpen(TColor colour);

    // Marks and text.
    void tick(QPainter* canvas, int x, int y) const;
    static void anchor(QPainter* canvas, int x, int y);
    static int TextWidthBracket(QPainter* canvas, const QString& value, const QString& bracketvalue);
    static void TextOutBracket(QPainter* canvas, int x, int y, const QString& value, const QString& bracketvalue);
    static void textOut(QPainter* canvas, int x, int y, const QString& s);
    // Lines split at CR and "|", each a font height lower.
    static void textOutMultiline(QPainter* canvas, int x, int y, const QString& s);
    static void CharOut(QPainter* canvas, const QString& fontname, int x, int y, quint16 code);
    static void CharOut(QPainter* canvas, int x, int y, quint16 code);
    // Sizes the canvas font so that its capitals are about h pixels high.
    static void setTextHeight(QPainter* canvas, int h);

    // Pictures scaled into boxes, keeping their proportions, centred; the margins are filled with
    // the canvas's brush. Nothing is drawn for an empty box or picture.
    static void BitmapToBox(QPainter* canvas, const QImage& bm, const QRect& box, QRect& used, int bmwidth,
                            int bmheight);
    static void BitmapToBox(QPainter* canvas, const QImage& bm, const QRect& box, QRect& used);
    static void BitmapToBox(QPainter* canvas, const QImage& bm, const QRect& box, int bmwidth, int bmheight);
    static void BitmapToBox(QPainter* canvas, const QImage& bm, const QRect& box);
    void GraphicToBox(QPainter* canvas, const QImage& g, const QRect& box);
    void GraphicToBox(QPainter* canvas, const class QPicture& g, const QRect& box);
    static void MetafileToBox(QPainter* canvas, const class QPicture& emf, const QRect& box);

    // Fills and tests.
    static void NullFill(QPainter* canvas, const QRect& box, TColor colour, TColor backColour);
    static void NullFill(QPainter* canvas, const QRect& box);
    static void PaleFill(QPainter* canvas, const QRect& box);
    static bool PtInRect(const QRect& rect, int x, int y);
    // Edge bits 1 top, 2 left, 4 bottom, 8 right, 512 inside; cursor: -22 move, -7 vertical,
    // -9 horizontal, -8 and -6 diagonal sizing, 0 none.
    static int hitbox(const QRect& box, int x, int y, int snap, int& cursor);
    static int hitbox(const QRect& box, int x, int y, int snap);
    static void polygon(QPainter* canvas, const Tpoints& a, const TiList& polys);
    static void Ellipse(QPainter* canvas, int x1, int y1, int x2, int y2);

    // Bitmaps and controls.
    static void SaveBitmap(const QImage& bm, QByteArray& mem);
    // Scales the controls inside win by fontMagnification / oldmagnification; the toolkit's
    // buttons are sent the event rescaleEvent.
    void RescaleControl(class QWidget* win);
    static constexpr int rescaleEvent = 0x8001;

    // ---- file types, blob kinds and launching ----
    // File-type codes: 0 and 255 any file; 1..180 the kinds the library knows.
    int getFileTypeEx(const QString& name, int defaultType) const;
    int getFileType(const QString& name) const;
    QString getEXT(int ftype) const;                 // "*" for codes without an extension
    QString fileDescription(int code);               // translated in the group "file types"
    int FileClass(int fType) const;                  // 1 vector, 2 bitmap, 3 table, 4 terrain, 5 media, 0 other
    QString fileclassName(int value) const;
    class QIcon getIcon(int fType) const;
    QString dataTypeStr(int ftType) const;
    // The kind of a stored value from its first bytes; never reads past size.
    int blobFormat(const void* pt, qint64 size) const;
    int blobFormat(const void* pt, qint64 size, QString& name) const;
    int blobFormat(const QByteArray& blob) const;
    bool BlobsEqual(const QByteArray& msOne, const QByteArray& msTwo) const;
    // Programs are started without a shell; names and addresses stay single arguments.
    bool ViewFile(const QString& filename, const QString& parameters);
    bool ViewFile(const QString& filename);
    void Launch(const QString& exeName, const QString& commandLine, bool hidden);
    bool ReStart(const QString& commandLine);
    // Starts `program` again with these arguments, each passed as it is (no shell, no
    // splitting), and with environment's "NAME=value" entries added to its environment, and
    // asks the application to end. A program that cannot be started leaves the application
    // running: false, with why in failure.
    bool ReStart(const QString& program, const QStringList& arguments, const QStringList& environment = {},
                 QString* failure = nullptr);
    bool ExecAndWait(const QString& ExecuteFile, const QString& ParamString);
    bool RegisterOCX(const QString& dllpath);        // no such registration here: always false
    void gotoWeb(const QString& base, const QString& page);
    void gotoWeb(const QString& url);
    void openInBrowser(const QString& target, const QString& suffix);
    void openURL(const QString& target);
    // Start-up links are XDG desktop entries.
    QString GetShortcutTarget(const QString& LinkFileName) const;
    void MakeShortcut(const QString& LinkFileName, const QString& target, const QString& params);
    void sound(int choice);
    bool windowsServices(QStringList& list);
    void ClearNull();
    void absorbMouseUp(QObject* win);
    bool isMouseButtonDown() const;
    bool isShiftKeyDown() const;

    // ---- delays ----
    // Processes pending events until the time has passed (at least one round).
    void delay(unsigned milliseconds);
    // Processes pending events once, then runs the event once after the time (TDelayedEvent);
    // the event receives the sender, or the delayed event itself when none is given.
    void delay(unsigned milliseconds, TNotifyEvent event);
    void delay(unsigned milliseconds, TNotifyEvent event, QObject* sender);

public:
    // Public fields of the service object.
    TNotifyEvent onStatus;
    TNotifyEvent onHelpTopic;
    quint32 sessionID = 0;          // names the temporary files of this run
    Tblend* blend = nullptr;
    QImage* stripBM = nullptr;      // shared scratch bitmaps, nil until a user makes them
    QImage* commonBM1 = nullptr;
    QImage* commonBM2 = nullptr;
    QImage* tempbm = nullptr;
    QImage* refbm = nullptr;
    QString WindowsUserName;
    QString unassignError;          // class name of the last object given to unassign
    QString defaultDataDir;         // the user's map-data folder, derived when first needed
    QString tempdir;                // scratch folder for files handed to other programs
    QString parentdir;
    QString addonDir;
    QString resourcedir;
    double fontTypeFactor = 1;
    double fontTypeTopFactor = 0.25;
    double fontTypeBaseline = 0;
    double oldmagnification = 1;
    TColor basecolour = 0xC40000;
    TColor baseColourHigh = 0xFFFFFF;
    bool discardchanges = false;    // destruction then writes neither the settings nor the word list
    bool nosounds = false;
    bool worldfilesinfeet = false;
    QChar decimalseparator = QLatin1Char('.');
    QChar thousandseparator = QLatin1Char(',');
    int largefilesize = 25;
    int dialogOpen = 0;
    bool americanDate = false;
    bool shapefilesinfeet = false;
    bool withoverwriteprompt = true;
    bool useOEM = true;

private:
    friend struct TosTestAccess;
    friend class TQVhintWindow;

    // Shows an error, or writes it to stderr while the object is being torn down (the
    // message window itself needs the service object).
    void reportError(const QString& text);
    static QString typeName(const std::type_info& t);
    static QString appNameOf(const QString& exePath);
    static void freeLater(std::function<void()> release, int delay);
    void installFonts();
    void installHintWindow();
    void saveSettings();
    QString deriveTempDir();

    double fppmm = 0;
    double fRawPpmm = 0;
    int ffontdpi = 96;
    double ffontMagnification = 1;
    double fcorrect = 1;
    double fdpi = 96;
    bool f64 = false;
    int fwinID = 0;
    QImage* ebm = nullptr;          // scratch bitmap of the smooth ellipse
    QString ftopic;
    QString ffontname;
    QString fdeffontname;
    QString ftempfiledir;
    std::mutex ftempLock;           // guards ftempfiledir: temporary names are asked for off the main thread
    bool ftempPrivate = false;      // ftempfiledir is the derived private folder
    QString fstatusStr;
    QString fconfig;
    QString fapp;
    QString flinguafile;
    QString fbasedir;
    QString fappdir;
    QStringList fsettings;
    QStringList fsettingsLoaded;    // as last read or written: unchanged settings are not written again
    int fsettingsCoding = 0;        // the text encoding the settings file was read in
    QStringList* flingua = nullptr;
    QStringList flinguaLoaded;
    int flinguaCoding = 0;
    bool flinguaFileFound = false;
    QStringList fOptions;
    QObject* fhintHook = nullptr;   // routes the application's hints to our hint window
    bool fdestroying = false;
};

template <class T> bool Tos::unassign(T*& ob, bool showerror)
{
    if (!ob)
        return true;
    T* q = ob;
    ob = nullptr;   // cleared first: code run while the object goes finds the variable empty
    if constexpr (std::is_polymorphic_v<T>)
        unassignError = typeName(typeid(*q));
    else
        unassignError = typeName(typeid(T));
    // A destructor that is not allowed to throw ends the program when it does, so only an
    // object whose destructor may throw can fail to be freed here.
    if constexpr (std::is_nothrow_destructible_v<T>) {
        delete q;
        return true;
    } else {
        try {
            delete q;
            return true;
        } catch (...) {
            // The object's destructor threw; its memory is released all the same and the
            // variable is already clear, so nothing is freed twice and the owner goes on.
            qCInfo(lcFoundation).noquote() << QStringLiteral("unassign: freeing %1 failed").arg(unassignError);
            if (showerror)
                reportError(QStringLiteral("unassign: ") + unassignError);
            return false;
        }
    }
}

template <class T> void Tos::unassign(T*& ob, int delay)
{
    T* q = ob;
    ob = nullptr;
    if (q)
        freeLater([q] { delete q; }, delay);
}

// Frees the object and clears the variable; a variable that holds nothing is left alone.
// (The service object's own unassign adds the error report; this is the bare form.)
template <class T> inline void freeAndNil(T*& p)
{
    T* q = p;
    p = nullptr;
    delete q;
}

// The unit's end: clears os, then destroys the object (so code run meanwhile finds os nil).
// Called at program exit; safe to call more than once.
void finalizeBase();

extern Tos* os;
extern Tutil* util;
extern Tunits* units;
extern Ttrig* trig;
extern Ttrans* trans;
extern bool messageShowing;
extern Tgui* mainGui;
