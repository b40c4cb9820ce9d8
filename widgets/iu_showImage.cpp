// The image viewer: scratch files, the desktop's opener, and drawing stored lines and polygons.
#include "iu_showImage.h"

#include "bitmapio.h"
#include "i_Font.h"
#include "i_Geom.h"
#include "i_base.h"
#include "i_gui.h"
#include "i_message.h"
#include "i_notes.h"
#include "i_panelPrompts.h"
#include "i_units.h"
#include "i_view.h"
#include "imagecodecs.h"
#include "widgetslog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

TlaunchHook& launchHook()
{
    static TlaunchHook hook;
    return hook;
}

bool launch(const QString& program, const QStringList& args)
{
    if (launchHook())
        return launchHook()(program, args);
    return QProcess::startDetached(program, args);
}

// Files that would run code when "opened": programs and scripts with the execute bit, and
// desktop entries (which name a program to run).
bool runsCode(const QFileInfo& fi)
{
    return fi.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0 || fi.isExecutable();
}

// The hourglass for the time of a scope.
struct BusyCursor {
    BusyCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor() { done(); }
    void done()
    {
        if (on && qobject_cast<QApplication*>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
        on = false;
    }
    bool on = true;
};

QString wd(const QString& group, const QString& term)
{
    return os ? os->wd(group, term) : term;
}

// POLYXYBLOB: record size, then either a point count and the points (a line) or a part count
// and per part a point count and its points (a polygon); all integers 32-bit little-endian,
// points pairs of 64-bit floats. Every count is checked against the bytes left.
bool readXY(const QByteArray& mem, bool isPoly, TpolyXyValues& parts)
{
    const auto* p = reinterpret_cast<const uchar*>(mem.constData());
    const qint64 size = mem.size();
    qint64 pos = 0;
    auto int32 = [&](qint32& v) {
        if (size - pos < 4)
            return false;
        v = qFromLittleEndian<qint32>(p + pos);
        pos += 4;
        return true;
    };
    auto points = [&](qint32 n, Txyvalues& part) {
        if (n < 0 || n > (size - pos) / 16)
            return false;
        part.resize(static_cast<size_t>(n));
        for (xyrec& r : part) {
            r.x = qFromLittleEndian<double>(p + pos);
            r.y = qFromLittleEndian<double>(p + pos + 8);
            pos += 16;
        }
        return true;
    };
    qint32 recsize = 0, count = 0;
    if (!int32(recsize) || recsize != 16 || !int32(count) || count < 1)
        return false;
    parts.clear();
    if (!isPoly) {
        parts.resize(1);
        if (!points(count, parts[0]))
            return false;
    } else {
        if (count > (size - pos) / 4)
            return false;
        parts.resize(static_cast<size_t>(count));
        for (Txyvalues& part : parts) {
            qint32 n = 0;
            if (!int32(n) || !points(n, part))
                return false;
        }
    }
    // Either kind: a point that is not a finite number has no place on the picture.
    for (const Txyvalues& part : parts)
        for (const xyrec& r : part)
            if (!std::isfinite(r.x) || !std::isfinite(r.y))
                return false;
    return true;
}

void bounds(const TpolyXyValues& parts, double& x1, double& y1, double& x2, double& y2)
{
    if (lineMan) {
        lineMan->bounds(x1, y1, x2, y2, parts);
        return;
    }
    TlineMan own;
    own.bounds(x1, y1, x2, y2, parts);
}

} // namespace

TlaunchHook setLaunchHook(TlaunchHook hook)
{
    TlaunchHook old = std::move(launchHook());
    launchHook() = std::move(hook);
    return old;
}

bool openDocument(const QString& target)
{
    if (target.isEmpty())
        return false;
    const QUrl url(target);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        if (url.host().isEmpty())
            return false;
        return launch(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
    }
    // Everything else must be a local file ("file:" addresses included) that runs no code.
    const QString path = url.isLocalFile() ? url.toLocalFile() : target;
    const QFileInfo fi(path);
    if (!fi.isFile() || runsCode(fi)) {
        qCInfo(lcWidgets).noquote() << "Not opened (no document):" << target;
        return false;
    }
    // The path as one argument; a leading "-" cannot pass for an option in an absolute path.
    return launch(QStringLiteral("xdg-open"), {fi.absoluteFilePath()});
}

QString writeScratchFile(const QString& name, const QByteArray& bytes)
{
    if (!Tnotes::safeFileName(name)) {
        qCInfo(lcWidgets) << "No scratch file for" << name << ": it is no plain file name";
        return QString();
    }
    const QString base = os ? os->tempfiledir() : QString();
    if (base.isEmpty())
        return QString();
    QString path = base + name;
    QTemporaryDir folder(base + QStringLiteral("view-XXXXXX"));
    if (QFileInfo::exists(path)) {
        // Taken: a new folder of its own, so no file is ever replaced.
        if (!folder.isValid())
            return QString();
        path = folder.path() + QLatin1Char('/') + name;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(bytes) != bytes.size()) {
        qCInfo(lcWidgets).noquote() << "The scratch file" << path << "could not be written:" << f.errorString();
        if (f.isOpen()) {
            f.close();
            f.remove();
        }
        return QString();
    }
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (path.startsWith(folder.path()))
        folder.setAutoRemove(false);
    return path;
}

bool decodePicture(const QByteArray& bytes, QImage& out)
{
    out = QImage();
    if (bytes.isEmpty())
        return false;
    if (imageKind(bytes) != ImageKind::unknown)
        return decodeImage(bytes, out) && !out.isNull();
    ImageLimits limits;
    if (isTiff(bytes)) {
        QByteArray copy = bytes;
        ImageSource src;
        return decodeTiff(copy, out, src, limits) && !out.isNull();
    }
    if (bytes.startsWith("GIF8"))
        return decodeWithQt(bytes, "gif", out, limits) && !out.isNull();
    return false;
}

// ---- the form ----

namespace {

class TpaintBox : public QWidget {
public:
    explicit TpaintBox(TshowImage* owner) : QWidget(owner), form(owner) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (form->bm.isNull())
            return;
        QPainter canvas(this);
        canvas.setRenderHint(QPainter::SmoothPixmapTransform);   // HALFTONE
        canvas.drawImage(rect(), form->bm);
    }

private:
    TshowImage* form;
};

} // namespace

TshowImage::TshowImage(QWidget* parent) : QDialog(parent)
{
    resize(410, 287);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    PaintBox1 = new TpaintBox(this);
    PaintBox1->setGeometry(0, 0, 409, 257);
    gui = new Tgui(this);
    gui->setDialogMode(true);
    gui->initwindow(this);
    okbut = new TQVbutton(this);
    okbut->resize(60, 20);
    okbut->setCaption(wd(QStringLiteral("general"), QStringLiteral("Close")));
    okbut->onClick = [this](QObject*) { accept(); };
    saveBut = new TQVbutton(this);
    saveBut->resize(60, 20);
    saveBut->setCaption(wd(QStringLiteral("general"), QStringLiteral("Save image as")));
    saveBut->onClick = [this](QObject*) {
        QPointer<TshowImage> self(this);
        const QString f = panelPickFile(3, QStringLiteral("image export"), true, false);
        if (self && !f.isEmpty())
            saveImage(f);
    };
    if (os) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, qcolour(os->levelcolour(1)));
        setPalette(pal);
        setAutoFillBackground(true);
    }
    layoutForm();
}

TshowImage::~TshowImage() = default;

void TshowImage::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutForm();
}

void TshowImage::layoutForm()
{
    const int band = os ? os->growPixels(30) : 30;
    PaintBox1->setGeometry(0, 0, width(), std::max(0, height() - band));
    const int top = height() - uiPx(24), h = uiPx(20);
    okbut->setGeometry(width() - okbut->width() - 4, top, okbut->width(), h);
    saveBut->setGeometry(4, top, saveBut->width(), h);
}

void TshowImage::closeEvent(QCloseEvent* event)
{
    setResult(QDialog::Accepted);
    QDialog::closeEvent(event);
}

void TshowImage::execute(const QByteArray* mem, int maxsize)
{
    execute(mem, maxsize, QString());
}

void TshowImage::execute(const QByteArray* mem, int maxsize, const QString& filename)
{
    Q_UNUSED(maxsize);
    fscratch.clear();
    BusyCursor busy;
    if (!mem) {
        busy.done();
        execute(filename, 0);
        return;
    }
    QString embedded;
    const int kind = os ? os->blobFormat(mem->constData(), mem->size(), embedded) : 5;
    int ftype = kind;
    QString name = Tos::ExtractFileName(filename);
    if (!filename.isEmpty() && os)
        ftype = os->getFileType(filename);
    else if (!embedded.isEmpty())
        name = Tos::ExtractFileName(embedded);
    if (name.isEmpty())
        name = QStringLiteral("attachment.") + (os ? os->getEXT(ftype) : QStringLiteral("jpg"));
    // A wrapped file: its bytes follow the header (10 bytes and two a character of the name).
    QByteArray bytes = *mem;
    if (!embedded.isEmpty())
        bytes = mem->mid(10 + 2 * embedded.size());
    fscratch = writeScratchFile(name, bytes);
    busy.done();
    if (fscratch.isEmpty()) {
        infoMessage(QLatin1Char('"') + name + QStringLiteral("\" ") + wd(QStringLiteral("data"), QStringLiteral("cannot be shown")));
        return;
    }
    viewByType(fscratch);
}

void TshowImage::execute(const QString& filename, int maxsize)
{
    Q_UNUSED(maxsize);
    // An address has a scheme; an absolute path has a "/" too, so the "/" alone tells nothing.
    const QUrl url(filename);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        openDocument(filename);
        return;
    }
    if (!filename.isEmpty() && QFileInfo(filename).isFile()) {
        viewByType(filename);
        return;
    }
    notFound(filename);
}

void TshowImage::notFound(const QString& name)
{
    infoMessage(QLatin1Char('"') + name + QStringLiteral("\" ") + wd(QStringLiteral("data"), QStringLiteral("does not exist")));
}

void TshowImage::viewByType(const QString& filename)
{
    // One opener for every type here: the desktop picks the picture viewer, the spreadsheet
    // program or whatever the user set for the file's type.
    if (!openDocument(filename))
        qCInfo(lcWidgets).noquote() << "The viewer did not start for" << filename;
}

QImage TshowImage::drawXY(const QByteArray& mem, bool isPoly, bool withscalebar)
{
    TpolyXyValues parts;
    if (!readXY(mem, isPoly, parts))
        return QImage();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bounds(parts, x1, y1, x2, y2);
    // The longer side spans 300 pixels. Halves of the spans, so that points far apart (up to
    // the largest doubles) give finite spans and centres.
    const double halfw = x2 / 2 - x1 / 2, halfh = y2 / 2 - y1 / 2;
    double upp = std::max(halfw, halfh) / 150;
    if (!(upp > 0) || !std::isfinite(upp))
        upp = 1;
    // Each side is at most 300 pixels by the choice of upp; guarded all the same.
    const int w = std::clamp(roundEven(halfw / upp * 2), 0, 300) + 20;
    const int h = std::clamp(roundEven(halfh / upp * 2), 0, 300) + 50;
    QImage bm(w, h, QImage::Format_RGB32);
    bm.fill(Qt::white);
    Tview view;
    view.setPpmm(os ? os->screenPPMM() : 96 / 25.4);
    view.box = QRect(0, 0, w, h - 30);
    view.centrex = x1 / 2 + x2 / 2;
    view.centrey = y1 / 2 + y2 / 2;
    view.setMp(upp);
    QPainter canvas(&bm);
    canvas.setPen(Qt::black);
    for (const Txyvalues& part : parts) {
        Tpoints a;
        view.screenXY(part, a);
        if (a.size() == 1)
            canvas.drawPoint(a.front());
        else
            canvas.drawPolyline(a.data(), static_cast<int>(a.size()));
    }
    if (withscalebar) {
        const double length = Tunits::appropriateGrid(view.scale(), 50);
        // A scale far below any neat spacing would give a bar wider than the picture.
        const int bar = std::clamp(roundEven(length / upp), 0, w);
        canvas.setPen(Qt::gray);
        const QPoint pts[] = {{8, h - 12}, {8, h - 6}, {8 + bar, h - 6}, {8 + bar, h - 12}};
        canvas.drawPolyline(pts, 4);
        QFontMetrics fm(canvas.font());
        canvas.drawText(8 - fm.horizontalAdvance(QStringLiteral("0")) / 2, h - 12 - fm.descent(), QStringLiteral("0"));
        QString text = QString::number(length) + QStringLiteral(" m");
        if (units)
            text = units->LengthStrEx(length, units->appropriateDecPlaces(view.scale()), true);
        canvas.drawText(8 + bar - fm.horizontalAdvance(text), h - 12 - fm.descent(), text);
    }
    return bm;
}

bool TshowImage::showXY(const QByteArray& mem, bool isPoly, bool withscalebar)
{
    const QImage pic = drawXY(mem, isPoly, withscalebar);
    if (pic.isNull()) {
        qCInfo(lcWidgets) << "A coordinate blob of" << mem.size() << "bytes does not decode";
        infoMessage(wd(QStringLiteral("data"), QStringLiteral("The stored line or polygon is damaged and cannot be shown")));
        return false;
    }
    QByteArray bytes;
    Tos::SaveBitmap(pic, bytes);
    execute(&bytes, 0);
    return true;
}

bool saveImageFile(const QImage& image, int ftype, const QString& filename)
{
    QByteArray bytes;
    if (!encodeImageAs(image, ftype, bytes))
        return false;
    // Written beside the target and renamed over it: a failed write leaves the old file.
    QSaveFile f(filename);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        qCWarning(lcWidgets).noquote() << "The image could not be saved to" << filename << ":" << f.errorString();
        return false;
    }
    return true;
}

bool TshowImage::saveImage(const QString& filename)
{
    const int t = os ? os->getFileType(filename) : 0;
    if (bm.isNull() || (t != 3 && t != 5 && t != 140))
        return false;
    BusyCursor busy;
    return saveImageFile(bm, t, filename);
}

} // namespace widgets
