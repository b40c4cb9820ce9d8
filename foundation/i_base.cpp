#include "i_base.h"
#include "i_base_internal.h"
#include "i_Font.h"
#include "i_blend.h"
#include "i_date.h"
#include "i_message.h"
#include "i_trans.h"
#include "i_trig.h"
#include "i_units.h"
#include "i_util.h"
#include "registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>

Tos* os = nullptr;
Tutil* util = nullptr;
Tunits* units = nullptr;
Ttrig* trig = nullptr;
Ttrans* trans = nullptr;
bool messageShowing = false;
Tgui* mainGui = nullptr;

namespace {

bool haveGui()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The program's own Open Sans faces, used only when the system has none.
const char* const openSansFiles[] = {
    "OpenSans-Regular.ttf",  "OpenSans-Bold.ttf",           "OpenSans-Italic.ttf",
    "OpenSans-BoldItalic.ttf", "OpenSans-ExtraBold.ttf",    "OpenSans-ExtraBoldItalic.ttf",
    "OpenSans-Light.ttf",    "OpenSans-LightItalic.ttf",    "OpenSans-Semibold.ttf",
    "OpenSans-SemiboldItalic.ttf",
};

struct ToolCursor {
    int index;
    const char* resource;
    Qt::CursorShape shape;
};

// Tool codes and their cursors; the resource names are kept to tell the cursors apart.
const ToolCursor toolCursors[] = {
    {0, "TOOL_NONE", Qt::ArrowCursor},
    {1, "TOOL_PAN", Qt::OpenHandCursor},
    {2, "TOOL_ZOOM", Qt::CrossCursor},
    {5, "TOOL_RECT", Qt::CrossCursor},
    {6, "TOOL_POLYGON", Qt::CrossCursor},
    {7, "TOOL_LINE", Qt::CrossCursor},
    {8, "TOOL_POINT", Qt::CrossCursor},
    {9, "TOOL_CIRCLE", Qt::CrossCursor},
    {10, "TOOL_ELLIPSE", Qt::CrossCursor},
    {11, "TOOL_TEXT", Qt::IBeamCursor},
    {12, "TOOL_EDIT", Qt::PointingHandCursor},
    {14, "TOOL_ROTATE", Qt::SizeAllCursor},
    {15, "TOOL_TAPE", Qt::CrossCursor},
    {16, "TOOL_CUTTER", Qt::CrossCursor},
    {18, "TOOL_BRUSH", Qt::CrossCursor},
    {21, "TOOL_SELECT", Qt::ArrowCursor},
    {22, "TOOL_REPARENT", Qt::DragLinkCursor},
    {28, "TOOL_TAPE", Qt::CrossCursor},
    {33, "TOOL_IMAGE", Qt::CrossCursor},
    {47, "TOOL_VLINE", Qt::SplitHCursor},
    {48, "TOOL_HLINE", Qt::SplitVCursor},
    {52, "TOOL_EDIT_HIT", Qt::PointingHandCursor},
    {53, "TOOL_EDIT_DRAG", Qt::ClosedHandCursor},
    {54, "TOOL_CUTTER_NO", Qt::ForbiddenCursor},
    {55, "TOOL_SNAP", Qt::CrossCursor},
    {56, "TOOL_JOIN", Qt::DragLinkCursor},
    {57, "TOOL_CUTTER_HIT", Qt::PointingHandCursor},
    {58, "TOOL_EDIT_HIT_VERTEX", Qt::SizeAllCursor},
};

}  // namespace

Tos::Tos()
{
    // The session number that names this run's temporary files.
    sessionID = QRandomGenerator::global()->bounded(9999999u);

    refbm = new QImage(1, 1, QImage::Format_RGB32);
    ffontMagnification = 1;
    oldmagnification = 1;
    fontTypeFactor = 1;
    fontTypeTopFactor = 0.25;
    withoverwriteprompt = true;

    // Program folder and name.
    QString exe = folders::executablePath();
    if (exe.isEmpty())
        exe = QCoreApplication::applicationFilePath();
    setBasedir(exe.contains(QLatin1Char('/')) ? ExtractFilePath(exe) : QDir::currentPath());
    fapp = appNameOf(exe);

    // Files handed to other programs go to the private temporary folder, never to the
    // program folder (which is not the user's to write).
    tempdir = tempfiledir();

    // Settings file under the user's configuration folder.
    setConfigdir(folders::configHome() + QStringLiteral("Tolvern/"));

    // Per-user data folder.
    setAppDataDir(LocationOf(CSIDL_LOCAL_APPDATA) + QStringLiteral("Tolvern/"));

    // The locale's separators.
    const QLocale loc = QLocale::system();
    const QString thou = loc.groupSeparator();
    const QString dec = loc.decimalPoint();
    thousandseparator = thou.isEmpty() ? QLatin1Char(',') : thou.at(0);
    decimalseparator = dec.isEmpty() ? QLatin1Char('.') : dec.at(0);

    // The date service (kept when another part made it already).
    if (!dateMan)
        dateMan = new TdateMan();

    // Screen metrics: the larger of the user's applied DPI and the screen's logical DPI.
    fcorrect = 1;
    ffontdpi = 96;
    {
        Tregistry reg(TregRoot::currentUser);
        int applied = 0;
        if (reg.OpenKeyReadOnly(QStringLiteral("Control Panel\\Desktop\\WindowMetrics"))
            && reg.ReadInteger(QStringLiteral("AppliedDPI"), applied) && applied > 0)
            ffontdpi = applied;
    }
    fdpi = 96;
    if (haveGui())
        if (QScreen* scr = QGuiApplication::primaryScreen())
            fdpi = scr->logicalDotsPerInchY();
    if (ffontdpi < fdpi)
        ffontdpi = roundEven(fdpi);
    fdpi = ffontdpi;
    fRawPpmm = fdpi / 25.4;
    fppmm = fRawPpmm;

    // A current system: the modern drawing paths apply.
    fwinID = 104;
    f64 = sizeof(void*) == 8;

    useOEM = true;
    WindowsUserName = folders::userName().left(59);
    largefilesize = 25;
    basecolour = 0xC40000;
    baseColourHigh = 0xFFFFFF;

    // The other program-wide services.
    if (!util)
        util = new Tutil();
    if (!units)
        units = new Tunits();
    if (!trig)
        trig = new Ttrig();
    if (!trans)
        trans = new Ttrans();

    // Fonts: the system's own; private font files only for this program.
    installFonts();
    fdeffontname = QStringLiteral("Open Sans");

    if (!fontMan)
        fontMan = new TfontMan();
    setFontname(QString());

    blend = new Tblend();

    // Widget hints show in our own hint window.
    installHintWindow();
}

Tos::~Tos()
{
    fdestroying = true;
    try {
        saveSettings();
        unassign(ebm);
        fsettings.clear();
        // Fonts were added to this program only: nobody else needs telling.
        if (fhintHook) {
            QObject* h = fhintHook;
            fhintHook = nullptr;
            if (QCoreApplication::instance())
                delete h;
        }
        unassign(blend);
        fOptions.clear();
        unassign(stripBM);
        unassign(commonBM1);
        unassign(commonBM2);
        unassign(refbm);
        unassign(tempbm);
        unassign(::util);
        unassign(::trig);
        unassign(::trans);
        unassign(::fontMan);
        unassign(::units);
        delete flingua;
        flingua = nullptr;
    } catch (...) {
        // A destructor of one of the helpers threw (bad_alloc while flushing, say): the service
        // object is going anyway, so the error is reported and the rest of the teardown goes on.
        reportError(QStringLiteral("! "));
    }
}

void finalizeBase()
{
    Tos* o = os;
    os = nullptr;
    delete o;
}

namespace {
// The unit's end when the program did not end it itself.
struct BaseUnitEnd {
    ~BaseUnitEnd() { finalizeBase(); }
} baseUnitEnd;
}  // namespace

QString Tos::appNameOf(const QString& exePath)
{
    // Only an extension that is there is dropped: "quorvel" stays whole.
    QString name = ExtractFileName(exePath);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return name;
}

void Tos::reportError(const QString& text)
{
    if (fdestroying || ::os != this) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    infoMessage(text);
}

QString Tos::typeName(const std::type_info& t)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && d ? d.get() : t.name());
}

void Tos::freeLater(std::function<void()> release, int delay)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        release();
        return;
    }
    // The timer has no owner; it frees the object and then itself.
    auto* t = new QTimer();
    t->setSingleShot(true);
    t->setInterval(delay < 0 ? 0 : delay);
    QObject::connect(t, &QTimer::timeout, t, [t, release] {
        t->stop();
        release();
        t->deleteLater();
    });
    t->start();
}

// ---- folders ----

void Tos::setBasedir(const QString& dir)
{
    QString d = dir;
    appendBackslash(d);
    fbasedir = d;
    // The parent: up to the separator before the trailing one; a folder with none (the
    // root) is its own parent.
    qsizetype i = d.size() - 2;
    while (i >= 0 && d.at(i) != QLatin1Char('/'))
        --i;
    parentdir = i >= 0 ? d.left(i + 1) : d;
    addonDir = parentdir + QStringLiteral("add-ons/");
    resourcedir = DirectoryExists(fbasedir + QStringLiteral("resources")) ? fbasedir + QStringLiteral("resources/")
                                                                           : fbasedir;
}

void Tos::setAppDataDir(const QString& dir)
{
    QString d = dir;
    appendBackslash(d);
    fappdir = d;
    // Per-user data: created private to the user.
    base_internal::makeUserDir(d);
}

QString Tos::deriveTempDir()
{
    const QString base = folders::privateTempDir();
    if (base.isEmpty())
        return QString();
    return base + fapp + QLatin1Char('/');
}

QString Tos::tempfiledir()
{
    std::lock_guard<std::mutex> lock(ftempLock);
    if (ftempfiledir.isEmpty() || ftempPrivate) {
        // Checked on every read: the private folder must still be ours.
        ftempfiledir = deriveTempDir();
        ftempPrivate = !ftempfiledir.isEmpty();
        if (ftempPrivate)
            folders::ensurePrivateDir(ftempfiledir.left(ftempfiledir.size() - 1));
    } else {
        MakeDirectory(ftempfiledir);
    }
    return ftempfiledir;
}

void Tos::setTempfiledir(const QString& dir)
{
    std::lock_guard<std::mutex> lock(ftempLock);
    ftempfiledir = dir;
    ftempPrivate = false;
}

QString Tos::LocationOf(int csidl)
{
    QString r = folders::specialFolder(csidl);
    if (!r.isEmpty())
        appendBackslash(r);
    return r;
}

QRect Tos::workarea()
{
    if (haveGui())
        if (QScreen* scr = QGuiApplication::primaryScreen())
            return scr->availableGeometry();
    return QRect();
}

// ---- screen metrics ----

double Tos::screenPPMM() const { return fcorrect != 0 ? fppmm / fcorrect : fppmm; }
double Tos::screenDPI() const { return fcorrect != 0 ? fdpi / fcorrect : fdpi; }

int Tos::pixels(double mm) const
{
    const int r = roundEven(screenPPMM() * mm);
    return (r == 0 && mm > 0) ? 1 : r;
}

int Tos::growPixels(int pixels) const { return gp(static_cast<double>(pixels)); }
int Tos::gp(int pixels) const { return gp(static_cast<double>(pixels)); }

int Tos::gp(double pixels) const
{
    const double c = fcorrect != 0 ? fcorrect : 1;
    return roundEven(pixels * ffontMagnification / c);
}

int Tos::shrinkPixels(int pixels) const
{
    if (ffontMagnification == 0)
        return pixels;
    return roundEven(pixels / ffontMagnification * fcorrect);
}

void Tos::setFontMagnification(double m)
{
    oldmagnification = ffontMagnification;
    ffontMagnification = m;
}

// ---- interface font ----

void Tos::setFontname(const QString& name)
{
    QString n = name;
    if (haveGui()) {
        const QStringList families = QFontDatabase::families();
        auto installed = [&families](const QString& f) {
            return !f.isEmpty() && families.contains(f, Qt::CaseInsensitive);
        };
        if (!installed(n)) {
            const QString chain[] = {fdeffontname, QStringLiteral("Open Sans"), QStringLiteral("Gill Sans"),
                                     QStringLiteral("Gill Sans MT"), QStringLiteral("Arial")};
            for (const QString& c : chain)
                if (!installed(n) && !c.isEmpty())
                    n = c;
            if (!installed(n))
                n = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().left(32);
        }
    } else if (n.isEmpty()) {
        n = fdeffontname.isEmpty() ? QStringLiteral("Open Sans") : fdeffontname;
    }
    ffontname = n;
    if (fontMan)
        fontTypeFactor = fontMan->fontfactor(ffontname, fontTypeTopFactor, fontTypeBaseline);
}

int Tos::fontsize(double fonttypefactor, double height) const
{
    const double dpi = ffontdpi > 0 ? ffontdpi : 96;
    const double c = fcorrect != 0 ? fcorrect : 1;
    return truncInt(fonttypefactor * height * 96 / dpi * ffontMagnification / c);
}

int Tos::fontsize(double height) const { return fontsize(fontTypeFactor, height); }

int Tos::fontsize(const QString& name, double height)
{
    const QString old = ffontname;
    setFontname(name);
    const int r = fontsize(height);
    setFontname(old);
    return r;
}

int Tos::fontsize() const
{
    const int r = fontsize(8.0);
    return r < 5 ? 5 : r;
}

int Tos::ArialFontSize(double height) const
{
    const double dpi = fdpi > 0 ? fdpi : 96;
    const double c = fcorrect != 0 ? fcorrect : 1;
    return roundEven(height * 96 / dpi * ffontMagnification / c);
}

void Tos::installFonts()
{
    if (!haveGui())
        return;
    if (QFontDatabase::families().contains(QStringLiteral("Open Sans"), Qt::CaseInsensitive))
        return;
    const QString source = DirectoryExists(fbasedir + QStringLiteral("resources"))
                               ? fbasedir + QStringLiteral("resources/")
                               : fbasedir;
    for (const char* f : openSansFiles) {
        const QString file = source + QLatin1String(f);
        if (FileExists(file))
            QFontDatabase::addApplicationFont(file);
    }
}

Qt::CursorShape Tos::toolCursor(int index)
{
    for (const ToolCursor& c : toolCursors)
        if (c.index == index)
            return c.shape;
    return Qt::ArrowCursor;
}

// ---- hooks ----

void Tos::setStatus(const QString& s)
{
    fstatusStr = s;
    if (onStatus)
        onStatus(this);
}

void Tos::setHelpTopic(const QString& topic)
{
    ftopic = topic;
    if (onHelpTopic)
        onHelpTopic(this);
}
