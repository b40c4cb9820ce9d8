#include "i_screensave.h"

#include "bmpcodec.h"
#include "clocklog.h"
#include "folders.h"
#include "i_message.h"
#include "instancelock.h"
#include "registry.h"
#include "s_base.h"
#include "x11foreign.h"
#include "x11saver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

QString saverFolder;
QString saverAlias;
QString saverPage;

namespace {

const QString locationsKey = QStringLiteral("\\Software\\Tolvern\\Locations");
const QString desktopKey = QStringLiteral("\\Control Panel\\Desktop");
const QString saverValue = QStringLiteral("SCRNSAVE.EXE");
const QString fallbackProduct = QStringLiteral("Tolvern Brivane 7");

// One switch ("s", "-s", "/S", "/c:1234" ...) as a mode; only its first two characters count.
int saverSwitchMode(QString t)
{
    if (t.size() == 1)
        t = QLatin1Char('/') + t;
    else {
        t = t.left(2);
        if (t.startsWith(QLatin1Char('-')))
            t[0] = QLatin1Char('/');
    }
    if (t.size() < 2 || t[0] != QLatin1Char('/'))
        return saverModeNone;
    switch (t[1].toUpper().unicode()) {
    case 'S': return saverModeSaver;
    case 'P': return saverModePreview;
    case 'C': return saverModeConfig;
    case 'A': return saverModeNormal;
    default: return saverModeNone;
    }
}

QString withSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The program's file name without folder and extension.
QString programName(const QString& exePath)
{
    return QFileInfo(exePath).completeBaseName();
}

// The program as it was started: argv[0] kept as given (a link named "*.scr" must stay
// visible), made absolute; the executable itself when argv[0] tells nothing.
QString startedAs(const QString& argv0)
{
    if (!argv0.isEmpty()) {
        if (argv0.contains(QLatin1Char('/')))
            return QFileInfo(argv0).absoluteFilePath();
        const QString found = QStandardPaths::findExecutable(argv0);
        if (!found.isEmpty())
            return found;
    }
    return folders::executablePath();
}

QString executableFolder()
{
    const QString exe = folders::executablePath();
    return exe.isEmpty() ? QString() : withSlash(QFileInfo(exe).absolutePath());
}

// Key `name` of section "locations", read as the system's own INI reader does: section and key
// without regard to case, blanks around them dropped, one pair of quotes taken off the value.
QString locationsIniValue(const QString& name)
{
    QFile f(folders::configHome() + QStringLiteral("Tolvern/locations.ini"));
    if (name.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&f);
    bool inSection = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            inSection = close > 0 &&
                        line.mid(1, close - 1).trimmed().compare(QLatin1String("locations"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || line.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || line.left(eq).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return QString();
}

// The preview's picture at the window's size: "preview.bmp" of the product's data (in "data/",
// else beside the program) stretched smoothly over the whole window, or the product word in
// white on black.
class PreviewPainter {
public:
    QImage pictureFor(QSize size)
    {
        if (!loaded_) {
            loaded_ = true;
            loadPicture();
        }
        if (size.isEmpty())
            return QImage();
        if (!picture_.isNull())
            return picture_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(Qt::white);
        const QString word = QStringLiteral("Brivane");
        const QFontMetrics fm(font);
        const int cx = size.width() / 2;   // (left + right) / 2, right edge exclusive
        p.drawText(cx - fm.horizontalAdvance(word) / 2, size.height() / 3 + fm.ascent(), word);
        return img;
    }

private:
    void loadPicture()
    {
        // Without a data folder there is no picture: never read from the working folder.
        if (saverFolder.isEmpty())
            return;
        // The data builder ships the picture with the other data; an installation that keeps
        // it beside the program still has it shown.
        for (const QString& sub : {QStringLiteral("data/"), QString()}) {
            const QString path = withSlash(saverFolder) + sub + QStringLiteral("preview.bmp");
            if (!QFileInfo(path).isFile())
                continue;
            // An unreadable file is as good as none: the word is shown.
            QImage img;
            if (readBmpFile(path, img))
                picture_ = img;
            else
                qCInfo(lcClock) << "preview picture cannot be read:" << path;
            return;
        }
    }

    bool loaded_ = false;
    QImage picture_;
};

} // namespace

bool validProductName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

TsaverStart parseSaverStart(const QString& exePath, const QStringList& args, const QString& defaultName,
                            const QString& ownFolder, const TfolderLookup& folderOf)
{
    TsaverStart s;
    const qsizetype n = args.size();
    const auto lookup = [&](const QString& name) { return folderOf ? folderOf(name) : QString(); };
    const auto fail = [&](const char* step) {
        s.failedStep = QLatin1String(step);
        return s;
    };
    // A product name goes into file names later (backup, saver file, shortcut): refuse it here.
    const auto refuseName = [&](const char* step) {
        s.mode = saverModeNone;
        s.singleInstance = false;
        return fail(step);
    };

    if (QFileInfo(exePath).suffix().toLower() != QLatin1String("scr")) {
        s.alias = defaultName;
        if (n == 0 || n >= 4) {
            s.mode = saverModeNormal;
            s.folder = withSlash(ownFolder);
            return s;
        }
        const QString& a1 = args[0];
        if (a1.size() >= 3 && !a1.contains(QLatin1Char(':'))) {
            // step "b": a product name, then maybe a switch and a window
            s.alias = a1;
            if (!validProductName(s.alias))
                return refuseName("b");
            s.mode = saverModeNormal;
            const int mode = n > 1 ? saverSwitchMode(args[1]) : saverModeNormal;
            if (n > 2 && !X11ForeignWindow::parseWindowId(args[2], &s.previewWindow))
                return fail("b");
            s.mode = mode;
            s.singleInstance = mode == saverModeSaver || mode == saverModePreview;
        } else {
            // step "c": a switch, then a page or a window
            s.alias = programName(exePath);
            if (!validProductName(s.alias))
                return refuseName("c");
            s.mode = saverSwitchMode(a1);
            s.singleInstance = s.mode == saverModeSaver || s.mode == saverModePreview;
            if (n == 2) {
                if (s.mode == saverModeNormal)
                    s.page = args[1].toLower();
                else if (!X11ForeignWindow::parseWindowId(args[1], &s.previewWindow))
                    return fail("c");
            }
        }
        // step "d"
        s.folder = withSlash(s.mode == saverModeNormal ? ownFolder : lookup(s.alias));
        return s;
    }

    // Started under a screen-saver name. step "e": product and folder
    s.mode = saverModeSaver;
    s.alias = exePath.contains(QLatin1Char('~')) ? lookup(QStringLiteral("alias:") + exePath) : programName(exePath);
    if (!validProductName(s.alias))
        return refuseName("e");
    s.folder = withSlash(lookup(s.alias));
    // step "f": arguments
    if (n == 0 || n >= 3) {
        s.mode = saverModeConfig;
        return s;
    }
    s.mode = saverSwitchMode(args[0]);
    if (n == 2 && !X11ForeignWindow::parseWindowId(args[1], &s.previewWindow))
        return fail("f");
    return s;
}

int pickSaverMode(const QString& defaultName, unsigned long& previewWindow, const QStringList& commandLine)
{
    const QString exePath = startedAs(commandLine.value(0));
    const TsaverStart s = parseSaverStart(exePath, commandLine.mid(1), defaultName, executableFolder(), dataFolderOf);
    saverPage = s.page;
    saverAlias = s.alias;
    saverFolder = s.folder;
    previewWindow = s.previewWindow;
    if (!s.failedStep.isEmpty())
        infoMessage(s.failedStep);
    if (s.mode == saverModeSaver || s.mode == saverModePreview) {
        // Asked on every road: the saver holds its lock while it runs, which is how the
        // wallpaper program tells that a saver is on; only an ordinary start gives way.
        if (alreadyRunning(s.mode) && s.singleInstance)
            return saverModeNone;
    }
    return s.mode;
}

QString programStartedAs(const QString& argv0)
{
    return startedAs(argv0);
}

QStringList restartArguments(const QString& exePath, const QStringList& args)
{
    const TsaverStart s = parseSaverStart(exePath, args, QString(), QString(), {});
    if (s.mode == saverModeNormal && !s.page.isEmpty() && !args.isEmpty())
        return args.mid(0, args.size() - 1);
    return args;
}

bool startAgain(QStringList commandLine, const Trestarter& restarter, bool keepPage, QString& why)
{
    if (commandLine.isEmpty())
        commandLine = QCoreApplication::arguments();
    const QString program = programStartedAs(commandLine.value(0));
    if (!commandLine.isEmpty())
        commandLine.removeFirst();
    if (!keepPage)
        commandLine = restartArguments(program, commandLine);
    return restarter ? restarter(program, commandLine) : os && os->ReStart(program, commandLine, {}, &why);
}

QString dataFolderOf(const QString& name)
{
    QString result;
    {
        Tregistry reg(TregRoot::currentUser);
        if (reg.OpenKeyReadOnly(locationsKey))
            result = reg.ReadString(name);
    }
    if (result.isEmpty())
        result = locationsIniValue(name);
    if (result.isEmpty())
        result = name.contains(QLatin1Char('~')) ? fallbackProduct : executableFolder();
    return result;
}

bool alreadyRunning(int mode)
{
    QString lock;
    if (mode == saverModeSaver)
        lock = QString::fromLatin1(X11Saver::ownLockName);
    else if (mode == saverModePreview)
        lock = QString::fromLatin1(saverPreviewLockName);
    else
        return false;
    // No lock to be had (no private folder) must not keep the saver from running.
    return InstanceLock::tryLock(lock) == InstanceLock::Result::heldElsewhere;
}

bool previewLoop(unsigned long window, const QString& display)
{
    X11ForeignWindow target;
    if (window == 0 || !target.open(window, display))
        return false;
    PreviewPainter painter;
    QEventLoop loop;
    bool painted = false;
    const auto paint = [&] {
        if (target.isGone() || !target.isViewable())
            return;
        const QImage img = painter.pictureFor(target.size());
        if (!img.isNull())
            painted = target.draw(img) || painted;
    };
    target.onExpose = paint;
    target.onResize = [&](QSize) {
        if (painted)
            paint();
    };
    target.onGone = [&] { loop.quit(); };
    paint();
    if (!target.isGone())
        loop.exec();
    return true;
}

QString dataFolderProblem(const QString& resourceFolder, int variant)
{
    const QFileInfo file(mapDatabaseName(variant, resourceFolder));
    const QString name = file.fileName();
    const QFileInfo folder(resourceFolder);
    if (!folder.isDir())
        return QStringLiteral("the data folder \"%1\" is missing (it should hold \"%2\").").arg(resourceFolder, name);
    if (!folder.isReadable() || !folder.isExecutable())
        return QStringLiteral("the data folder \"%1\" cannot be read (it should hold \"%2\").").arg(resourceFolder, name);
    if (!file.exists())
        return QStringLiteral("\"%1\" is missing in the data folder \"%2\".").arg(name, resourceFolder);
    if (!file.isFile() || !file.isReadable())
        return QStringLiteral("\"%1\" in the data folder \"%2\" cannot be read.").arg(name, resourceFolder);
    return QString();
}

void reportStartProblem(const QString& text, bool withWindow)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
    if (withWindow && messageWindowsAvailable())
        errorMessage(text);
}

QString currentScreenSaver()
{
    Tregistry reg(TregRoot::currentUser);
    if (!reg.OpenKeyReadOnly(desktopKey))
        return QString();
    return reg.ReadString(saverValue);
}

bool setScreenSaver(const QString& path)
{
    Tregistry reg(TregRoot::currentUser);
    // The store starts empty on this system: the key is made on first use.
    if (!reg.OpenKey(desktopKey, true))
        return false;
    if (path.isEmpty())
        return !reg.ValueExists(saverValue) || reg.DeleteValue(saverValue);
    return reg.WriteString(saverValue, QFileInfo(path).absoluteFilePath());
}
