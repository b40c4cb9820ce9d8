/*
 * Draws a custom frame for a frameless QWidget, turns mouse input on that frame into moving,
 * sizing, maximising, minimising and closing, and takes macro text sent by other processes.
 * initwindow makes Tgui the window's event filter. WndProc then sends mouse events through hitTest
 * and buttonAt, and sends paint, resize and activation events through PaintFrame. PaintFrame keeps
 * the caption in the cached image titlebarbm, rebuilding the title with paintTitle only on request
 * or when the window's width changed, and repaints the buttons onto it each time. paintNonClient
 * copies that image onto the window after the window has painted its inside. Macros come in
 * through listenForMacros and copyData; those numbered 1 reach onMacro after a 50 ms timer.
 */
#include "i_gui.h"
#include "i_Font.h"
#include "i_base.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

constexpr TColor kGrey = clGray;
constexpr TColor kDialogColour = RGB(234, 234, 234);
constexpr int kSmallIcon = 16;
// Time from a macro message arriving to macroTimer acting on it; messages that come sooner restart
// the wait.
constexpr int kMacroDelayMs = 50;
// A window title is cut to this many characters when no title has been set through setTitle.
constexpr int kMaxTitle = 100;

// Without os the size stays unscaled; a scaled size is never below 1 pixel.
int scaled(int px)
{
    return os ? std::max(1, os->gp(px)) : px;
}

QColor qcolour(TColor c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The frame's rectangles for an outer size of w by h (window coordinates; Qt rectangles).
struct Geometry {
    int fx, fy, ch, W, H;
    // The buttons sit right to left, one button plus 2 pixels apart. With fx 4, fy 4, ch 23 and W
    // 400, s is 19: close spans x 374..392 at y 6, maximise starts 21 pixels further left at 353,
    // and minimise at 332.
    QRect button(int n) const   // 0 close, 1 maximise, 2 minimise
    {
        const int s = ch - 4;
        const int right = W - 1 - fx - 2 - n * (s + 2);
        return QRect(right - s, fy + 2, s, s);
    }
};

// A title that names a file: "C:\..." as stored by the other system, or an absolute path here.
bool isFilePath(const QString& t)
{
    // The ":\" may appear anywhere in the text, not only after a first letter.
    return t.contains(QStringLiteral(":\\")) || t.startsWith(QLatin1Char('/'));
}

struct PathParts {
    QString folder, name, ext;
};

// "C:\maps\town.qvm" gives folder "C:\maps\", name "town" and ext ".qvm". With no separator the
// folder is empty. A name whose only dot is its first character, such as ".profile", keeps that
// dot and gets no extension.
PathParts splitPath(const QString& t)
{
    const int slash = std::max(t.lastIndexOf(QLatin1Char('/')), t.lastIndexOf(QLatin1Char('\\')));
    PathParts p;
    p.folder = t.left(slash + 1);
    const QString file = t.mid(slash + 1);
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    p.name = dot > 0 ? file.left(dot) : file;
    p.ext = dot > 0 ? file.mid(dot) : QString();
    return p;
}

// Tries png first, then bmp. An existing file that cannot be read yields no strip, and the other
// format is not tried.
QImage loadLogoStrip()
{
    const QString dir = os ? os->resourcedir : QString();
    for (const char* ext : {"png", "bmp"}) {
        const QString file = dir + QStringLiteral("qvcaption.") + QLatin1String(ext);
        if (dir.isEmpty() || !QFile::exists(file))
            continue;
        QImage img(file);
        if (img.isNull()) {
            qCInfo(lcFoundation) << "window frame: the logo strip" << file << "could not be read";
            return QImage();
        }
        // White is the strip's transparent colour.
        img = img.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((row[x] & 0xFFFFFF) == 0xFFFFFF)
                    row[x] = 0;
        }
        return img;
    }
    return QImage();
}

} // namespace

// The timer repeats until macroTimer stops it, so each start of it ends in one call.
Tgui::Tgui(QObject* parent) : QObject(parent)
{
    fcaptionbm = loadLogoStrip();
    timer = new QTimer(this);
    timer->setInterval(kMacroDelayMs);
    connect(timer, &QTimer::timeout, this, [this] { macroTimer(); });
}

Tgui::~Tgui()
{
    // Detaches only from the window last given to initwindow or seen by WndProc.
    if (fwnd)
        fwnd->removeEventFilter(this);
}

// The frame is 4 pixels thick and the caption 23 pixels high before scaling; every rectangle below
// comes from these three sizes.
int Tgui::frameX() const { return scaled(4); }
int Tgui::frameY() const { return scaled(4); }
int Tgui::captionHeight() const { return scaled(23); }

// Unlike copyData, this calls onMacro at once, without the timer.
void Tgui::setPendingMacro(const QString& text)
{
    fpendingMacro = text;
    if (onMacro)
        onMacro(this);
}

void Tgui::setTitle(const QString& text)
{
    ftitle = text;
    if (fwnd)
        PaintFrame(fwnd, true);
}

// Dialog mode also leaves only the close button in paintButtons, buttonAt and hitTest. The colour
// shows at the next full repaint.
void Tgui::setDialogMode(bool on)
{
    fdialogMode = on;
    colour = on ? kDialogColour : clWhite;
}

// A missing or unreadable file leaves no icon, so paintTitle falls back to the window's own icon.
void Tgui::setIconfile(const QString& filename)
{
    ficon = QIcon();
    if (!QFile::exists(filename))
        return;
    ficon = QIcon(filename);
    if (ficon.availableSizes().isEmpty()) {
        qCInfo(lcFoundation) << "window frame: the icon" << filename << "could not be read";
        ficon = QIcon();
    }
}

// Looks in the resource folder for png, svg, ico and bmp in that order, and takes the first that
// exists without checking that it reads. Failing that, it uses the desktop theme's icon of that
// name.
void Tgui::setIcon(const QString& name)
{
    const QString dir = os ? os->resourcedir : QString();
    for (const char* ext : {"png", "svg", "ico", "bmp"}) {
        const QString file = dir + name + QLatin1Char('.') + QLatin1String(ext);
        if (!dir.isEmpty() && QFile::exists(file)) {
            ficon = QIcon(file);
            return;
        }
    }
    ficon = QIcon::fromTheme(name);
    if (ficon.isNull())
        qCInfo(lcFoundation) << "window frame: no icon named" << name;
}

// A second window takes over: the filter is removed from the first one. With usedefaultcaption the
// system frame stays, but the filter is still installed. Mouse tracking delivers moves without a
// button held, which the hover highlighting needs.
void Tgui::initwindow(QWidget* win)
{
    if (!win)
        return;
    if (fwnd && fwnd != win)
        fwnd->removeEventFilter(this);
    fwnd = win;
    if (!usedefaultcaption) {
        win->setWindowFlag(Qt::FramelessWindowHint, true);
        // Children laid out by the window keep clear of the frame.
        win->setContentsMargins(frameX(), frameY() + captionHeight(), frameX() + 1, frameY());
    }
    win->setMouseTracking(true);
    win->installEventFilter(this);
}

void Tgui::refresh()
{
    if (!fwnd)
        return;
    // Only the band above the client area is repainted. Processing events makes it show before
    // this returns.
    fwnd->update(QRect(0, 0, fwnd->width(), frameY() + captionHeight()));
    QCoreApplication::processEvents();
}

// The rectangles are in window coordinates and are what buttonAt and paintButtons use until the
// next call.
void Tgui::layout(const QWidget* w)
{
    const Geometry g{frameX(), frameY(), captionHeight(), w->width(), w->height()};
    closerect = g.button(0);
    maximizerect = g.button(1);
    minimizerect = g.button(2);
}

// Leaves the painter's font in the given weight; drawRun depends on setting it again.
int Tgui::textWidth(QPainter& p, const QString& text, bool bold) const
{
    QFont f = p.font();
    f.setBold(bold);
    p.setFont(f);
    return canvasTextWidth(&p, text);
}

// Each run drawn is recorded in fruns with its colour, weight and x. Centred runs go through
// fontMan's VCentredText and the others through TopTextOut; without fontMan both go through
// canvasTextOut.
void Tgui::drawRun(QPainter& p, int x, int y, const QString& text, TColor c, bool bold, bool centred)
{
    if (text.isEmpty())
        return;
    QFont f = p.font();
    f.setBold(bold);
    p.setFont(f);
    p.setPen(qcolour(c));
    if (!fontMan)
        canvasTextOut(&p, x, y, text);
    else if (centred)
        fontMan->VCentredText(&p, x, y, text);
    else
        fontMan->TopTextOut(&p, x, y, text);
    fruns.push_back(Run{text, c, bold, x});
}

// Paints into titlebarbm, whose origin is the window point (frameX, frameY). fruns is cleared
// first, so afterwards it holds just this title's runs.
void Tgui::paintTitle(QPainter& p, const QWidget* w)
{
    fruns.clear();
    const int ch = captionHeight(), iw = kSmallIcon, ih = kSmallIcon;
    // Unscaled, with ch 23 and a 16-pixel icon, io is 3, so the icon is centred at (3, 3). The
    // strip then starts at 22, at 3 without a logo, or at 0 in dialog or hideQVcaption mode.
    const int io = (ch - ih) / 2;
    const int fx = frameX();
    const int bw = titlebarbm.width();
    if (!nologo) {
        const QIcon icon = !ficon.isNull() ? ficon : w->windowIcon();
        icon.paint(&p, QRect(io, io, iw, ih));
    }
    const bool stripAtEdge = fdialogMode || hideQVcaption;
    const int stripX = stripAtEdge ? 0 : nologo ? io : iw + 2 * io;
    if (!fcaptionbm.isNull())
        p.drawImage(stripX, (ch - fcaptionbm.height()) / 3, fcaptionbm);
    const int spaceLeft = stripX + fcaptionbm.width();
    const int spaceRight = minimizerect.left() - fx - 16;

    QString t = !ftitle.isEmpty() ? ftitle : w->windowTitle().left(kMaxTitle);
    if (t.isEmpty())
        return;
    QFont font(os ? os->fontname() : QString());
    font.setPointSize(os ? os->fontsize() : 8);
    p.setFont(font);
    // Text is clipped before the minimise button, or before the close button in dialog mode, so it
    // never runs under the buttons.
    p.setClipRect(QRect(0, 0, (fdialogMode ? closerect.left() : minimizerect.left()) - fx - 2, ch));

    const QString bracket = bracketText.isEmpty() ? QString() : QStringLiteral("  [") + bracketText + QLatin1Char(']');
    auto drawBracket = [&](int x, int y) {
        if (bracketText.isEmpty())
            return;
        drawRun(p, x, y, QStringLiteral("  ["), kGrey, false, true);
        x += textWidth(p, QStringLiteral("  ["), false);
        drawRun(p, x, y, bracketText, clBlue, false, true);
        x += textWidth(p, bracketText, false);
        drawRun(p, x, y, QStringLiteral("]"), kGrey, false, true);
    };

    // The text after the leading colon is split by Tos::GetnextEx at ':' into the project and the
    // rest. The four parts are drawn one after another from a fixed left position and top-aligned,
    // not centred.
    if (t.startsWith(QLatin1Char(':'))) {
        // ":project:map"
        const int iconWidth = (!ficon.isNull() || nologo) ? -io : iw;
        int x = 2 * io + iconWidth + (stripAtEdge ? 8 : fcaptionbm.width()) + 10;
        const int y = roundEven(0.125 * ch);
        QString rest = t.mid(1);
        const QString project = Tos::GetnextEx(rest, QLatin1Char(':'));
        const Run parts[4] = {
            {(os ? os->wd(QStringLiteral("general"), QStringLiteral("Project")) : QStringLiteral("Project"))
                 + QStringLiteral(": "), clBlack, false, 0},
            {project + QStringLiteral("  "), clBlue, true, 0},
            {(os ? os->wd(QStringLiteral("general"), QStringLiteral("Map")) : QStringLiteral("Map"))
                 + QStringLiteral(": "), clBlack, false, 0},
            {rest, clBlue, true, 0}};
        for (const Run& r : parts) {
            drawRun(p, x, y, r.text, r.colour, r.bold, false);
            x += textWidth(p, r.text, r.bold);
        }
        return;
    }

    // A file logo takes a caption-high slot to the left of the text.
    const int logoSpace = fileLogo.isNull() ? 0 : ch;
    int x = 0;
    if (!isFilePath(t)) {
        const int tw = textWidth(p, t, false);
        const int w0 = tw + (bracket.isEmpty() ? 0 : textWidth(p, bracket, false)) + logoSpace;
        // Plain text is centred on the whole bar. With bw 391, a 100-pixel text, no bracket and no
        // logo, x is (391 - 100) / 2 = 145.
        x = (bw - w0) / 2 + logoSpace;
        drawRun(p, x, ch / 2, t, kGrey, false, true);
        drawBracket(x + tw, ch / 2);
    } else {
        int left = spaceLeft, space = spaceRight - spaceLeft;
        const int bracketW = bracket.isEmpty() ? 0 : textWidth(p, bracket, false);
        // When path plus bracket overflow the gap between strip and buttons, the icon and strip
        // are painted over and the path is shortened to fit the width left over from the bracket.
        if (textWidth(p, t, false) + bracketW > space) {
            // Widened to the left edge: the icon and strip give way to the path.
            p.fillRect(QRect(0, 0, spaceLeft, ch), qcolour(colour));
            left = 0;
            space = spaceRight;
            t = Tos::shortenedFilename(&p, std::max(0, space - bracketW), t);
        }
        const PathParts parts = splitPath(t);
        const int tw = textWidth(p, t, false);
        // Centred in the available space, but never left of 0 or of the logo slot.
        x = std::max({left + (space - tw - bracketW) / 2, 0, logoSpace});
        int px = x;
        drawRun(p, px, ch / 2, parts.folder, kGrey, false, true);
        px += textWidth(p, parts.folder, false);
        drawRun(p, px, ch / 2, parts.name, clBlue, false, true);
        px += textWidth(p, parts.name, false);
        drawRun(p, px, ch / 2, parts.ext, kGrey, false, true);
        px += textWidth(p, parts.ext, false);
        drawBracket(px, ch / 2);
    }
    if (!fileLogo.isNull()) {
        const int side = ch / 2;
        // A square of half the caption height, centred vertically, one caption height left of the
        // text; with ch 23 that is 11 pixels at y 6.
        Tos::BitmapToBox(&p, fileLogo, QRect(x - ch, (ch - side) / 2, side, side));
    }
}

// Redrawn over the cached image on every PaintFrame call, so a change in hover or window state
// shows without rebuilding the title. The ids 3 close, 2 maximise and 1 minimise match buttonAt
// and nchit.
void Tgui::paintButtons(const QWidget* w)
{
    if (titlebarbm.isNull())
        return;
    QPainter p(&titlebarbm);
    const QPoint origin(frameX(), frameY());
    struct B {
        int id;
        QRect r;
    };
    std::vector<B> buttons = {{3, closerect}};
    if (!fdialogMode) {
        buttons.push_back({2, maximizerect});
        buttons.push_back({1, minimizerect});
    }
    const bool minimised = w->isMinimized(), maximised = w->isMaximized();
    for (const B& b : buttons) {
        // The rectangles are in window coordinates, and the image starts at (frameX, frameY).
        const QRect r = b.r.translated(-origin);
        const bool hot = nchit == b.id;
        p.fillRect(r, hot ? qcolour(colour) : QColor(220, 220, 220));
        p.setPen(hot ? QColor(Qt::black) : QColor(192, 192, 192));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        QColor glyph = hot ? QColor(Qt::black) : QColor(64, 64, 64);
        if (b.id == 3)
            glyph = hot ? QColor(255, 0, 0) : QColor(160, 0, 0);
        // Drawn, not taken from a symbol font: the signs look the same with any fonts installed.
        const int s = r.width();
        QPen pen(glyph, std::max(1, s / 10));
        p.setPen(pen);
        // The sign is inset 30% of the button on each side; a 19-pixel button leaves about 9
        // pixels.
        const QRect g = r.adjusted(s * 3 / 10, s * 3 / 10, -s * 3 / 10, -s * 3 / 10);
        const bool restore = (b.id == 1 && minimised) || (b.id == 2 && maximised);
        if (b.id == 3) {
            p.drawLine(g.topLeft(), g.bottomRight());
            p.drawLine(g.topRight(), g.bottomLeft());
        } else if (restore) {
            const int d = std::max(2, g.width() / 4);
            p.drawRect(g.adjusted(d, 0, 0, -d));
            // The restore sign is two offset squares; the front one is filled with the button
            // colour so it hides the back one's corner.
            p.fillRect(g.adjusted(0, d, -d, 0), hot ? qcolour(colour) : QColor(220, 220, 220));
            p.drawRect(g.adjusted(0, d, -d, 0));
        } else if (b.id == 2) {
            p.drawRect(g);
        } else {
            p.drawLine(g.left(), g.bottom(), g.right(), g.bottom());
        }
    }
}

void Tgui::PaintFrame(QWidget* w, bool redraw)
{
    if (!w || usedefaultcaption)
        return;
    fwnd = w;
    // The image spans the width inside the side frames: a window 400 wide with a 4-pixel frame
    // gives 391. A window too narrow for any caption is left unpainted.
    const QSize size(w->width() - 1 - 2 * frameX(), captionHeight());
    if (size.width() <= 0)
        return;
    // ffullPaints counts only these rebuilds, not the button repaints.
    if (redraw || titlebarbm.size() != size) {
        layout(w);
        titlebarbm = QImage(size, QImage::Format_RGB32);
        titlebarbm.fill(qcolour(colour));
        QPainter p(&titlebarbm);
        paintTitle(p, w);
        ++ffullPaints;
    }
    paintButtons(w);
    const QRect inner(QPoint(frameX(), frameY() + captionHeight()), QPoint(w->width() - frameX() - 2, w->height() - frameY() - 1));
    // Only the frame region is scheduled for repaint; the actual drawing happens in paintNonClient
    // when the Paint event arrives.
    w->update(QRegion(w->rect()).subtracted(inner));
}

void Tgui::paintNonClient(QWidget* w)
{
    // The window may have been resized since the last PaintFrame; the cached image is rebuilt to
    // the new width before it is copied.
    if (titlebarbm.size() != QSize(w->width() - 1 - 2 * frameX(), captionHeight()))
        PaintFrame(w, true);
    QPainter p(w);
    const QRect inner(QPoint(frameX(), frameY()), QPoint(w->width() - frameX() - 2, w->height() - frameY() - 1));
    // The background fills the border and caption band; the caption image then covers its part.
    p.setClipRegion(QRegion(w->rect()).subtracted(inner));
    p.fillRect(w->rect(), qcolour(colour));
    p.setClipping(false);
    p.drawImage(frameX(), frameY(), titlebarbm);
}

// Reads the rectangles from the last layout call, not the current window size. In dialog mode only
// the close button counts.
int Tgui::buttonAt(const QPoint& pos) const
{
    if (closerect.contains(pos))
        return 3;
    if (fdialogMode)
        return 0;
    if (maximizerect.contains(pos))
        return 2;
    if (minimizerect.contains(pos))
        return 1;
    return 0;
}

// Unlike buttonAt, this works from the window's current size. Near a corner, both edges grab over
// one caption height. With W 400, H 300, a 4-pixel frame and ch 23, the point (10, 1) is above the
// frame and within 23 of the left, so it gives topLeft; (2, 100) gives left.
Tgui::Hit Tgui::hitTest(const QWidget* window, const QPoint& pos) const
{
    const int fx = frameX(), fy = frameY(), ch = captionHeight();
    const int W = window->width(), H = window->height();
    const int x = pos.x(), y = pos.y();
    const Geometry g{fx, fy, ch, W, H};
    if (g.button(0).contains(pos))
        return Hit::close;
    if (!fdialogMode && g.button(1).contains(pos))
        return Hit::maximise;
    if (!fdialogMode && g.button(2).contains(pos))
        return Hit::minimise;
    const bool insideX = x >= fx && x < W - fx - 1;
    if (insideX && y >= fy && y < fy + ch)
        return Hit::caption;
    if (insideX && y >= fy + ch && y < H - fy)
        return Hit::client;
    // The border; near a corner both of its edges move.
    const int corner = ch;
    bool l = x < fx, r = x >= W - fx - 1, t = y < fy, b = y >= H - fy;
    if (t || b) {
        l = l || x < corner;
        r = r || x >= W - corner;
    }
    if (l || r) {
        t = t || y < corner;
        b = b || y >= H - corner;
    }
    if (t && l) return Hit::topLeft;
    if (t && r) return Hit::topRight;
    if (b && l) return Hit::bottomLeft;
    if (b && r) return Hit::bottomRight;
    if (t) return Hit::top;
    if (b) return Hit::bottom;
    return l ? Hit::left : Hit::right;
}

void Tgui::ncMouseMove(QWidget* w, const QPoint& pos)
{
    const int hit = buttonAt(pos);
    // The title is rebuilt only when the hot button changes; otherwise just the buttons are
    // repainted.
    if (hit != nchit) {
        nchit = hit;
        PaintFrame(w, true);
    } else {
        PaintFrame(w, false);
    }
}

bool Tgui::ncButtonDown(QWidget* w, const QPoint& pos)
{
    // onFrameClick fires for every left press on the frame, even with the default caption.
    if (onFrameClick)
        onFrameClick(this);
    if (usedefaultcaption)
        return false;
    const int hit = buttonAt(pos);
    // Maximise and minimise act on the press, not on the release.
    if (!fdialogMode && hit == 2) {
        w->isMaximized() ? w->showNormal() : w->showMaximized();
        return true;
    }
    if (!fdialogMode && hit == 1) {
        w->isMinimized() ? w->showNormal() : w->showMinimized();
        return true;
    }
    PaintFrame(w, true);
    // A press on the close button only repaints; closing waits for ncButtonUp.
    if (hit != 0)
        return false;
    // The window manager runs the move or size loop; it ends with the next mouse event we see.
    QWindow* handle = w->windowHandle();
    if (!handle)
        return false;
    const Hit where = hitTest(w, pos);
    Qt::Edges edges;
    // The caption gives no edges and so a move; borders and corners give a resize over their
    // edges. False is returned so the widget still gets the press.
    if (where == Hit::left || where == Hit::topLeft || where == Hit::bottomLeft) edges |= Qt::LeftEdge;
    if (where == Hit::right || where == Hit::topRight || where == Hit::bottomRight) edges |= Qt::RightEdge;
    if (where == Hit::top || where == Hit::topLeft || where == Hit::topRight) edges |= Qt::TopEdge;
    if (where == Hit::bottom || where == Hit::bottomLeft || where == Hit::bottomRight) edges |= Qt::BottomEdge;
    const bool started = edges ? handle->startSystemResize(edges) : handle->startSystemMove();
    if (started) {
        PaintFrame(w, true);
        // Marked so that WndProc's next mouse event ends the loop and calls onResize.
        resizing = true;
    }
    return false;
}

bool Tgui::ncButtonUp(QWidget* w, const QPoint& pos)
{
    // Closes only when the release is also over the close button, and never while inModal is set.
    if (buttonAt(pos) != 3 || usedefaultcaption || inModal)
        return false;
    // The window the button belongs to closes, not the whole program.
    w->window()->close();
    return true;
}

void Tgui::endSizeLoop()
{
    resizing = false;
    if (onResize)
        onResize(this);
}

bool Tgui::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // Events of any object other than the attached window pass through untouched.
    return w && w == fwnd ? WndProc(w, event) : false;
}

bool Tgui::WndProc(QWidget* window, QEvent* event)
{
    if (!window || !event)
        return false;
    // The window this last handled becomes the frame's window, even if it was not the one given to
    // initwindow.
    fwnd = window;
    const QEvent::Type type = event->type();
    // With dismissactive set, mouse, wheel and leave events are not looked at, but painting and
    // resizing still are.
    if (!dismissactive) {
        switch (type) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            const QPoint pos = me->position().toPoint();
            // Any mouse event after a system move or resize marks its end.
            if (resizing)
                endSizeLoop();
            const bool frame = !usedefaultcaption && hitTest(window, pos) != Hit::client;
            if (type == QEvent::MouseMove) {
                if (frame) {
                    ncMouseMove(window, pos);
                    return true;
                }
                // A move into the inside clears a highlight left on a button. Inside moves are not
                // consumed.
                if (nchit != 0 && !usedefaultcaption)
                    ncMouseMove(window, pos);   // left a button for the inside
                trackingmouse = true;
                lButtonDown = me->buttons() & Qt::LeftButton;
                return false;
            }
            // Only the left button acts on the frame; other presses and releases reach the widget.
            if (!frame || me->button() != Qt::LeftButton)
                return false;
            return type == QEvent::MouseButtonPress ? ncButtonDown(window, pos) : ncButtonUp(window, pos);
        }
        case QEvent::Wheel:
            // Vertical delta in eighths of a degree, as Qt reports it, kept for onMousewheel to
            // read.
            fwheelDelta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (onMousewheel)
                onMousewheel(this);
            return false;
        case QEvent::Leave:
            trackingmouse = false;
            if (nchit != 0) {
                nchit = 0;
                PaintFrame(window, true);
            }
            if (onMouseLeave)
                onMouseLeave(this);
            return false;
        default:
            break;
        }
    }
    if (usedefaultcaption)
        return false;
    switch (type) {
    case QEvent::Paint:
        // The window paints its inside first; the frame goes over it.
        static_cast<QObject*>(window)->event(event);
        paintNonClient(window);
        return true;
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::WindowStateChange:
        PaintFrame(window, true);
        return false;
    case QEvent::WindowDeactivate:
        PaintFrame(window, true);
        // With flashFix set, deactivation is consumed and never reaches the window.
        return flashFix;
    default:
        return false;
    }
}

bool Tgui::copyData(quint32 number, const QByteArray& data)
{
    if (number == 1) {
        // Number 1 carries UTF-16 text, low byte first: the bytes 0x41 0x00 give "A". An odd
        // trailing byte is dropped.
        QString text(data.size() / 2, Qt::Uninitialized);
        for (int i = 0; i < text.size(); ++i)
            text[i] = QChar(char16_t(quint8(data[2 * i]) | quint8(data[2 * i + 1]) << 8));
        fpendingMacro = text;
    }
    timerTag = int(number);
    // Restarting a running timer delays it again, so messages close together leave only the last
    // number's tag.
    timer->start();
    return true;
}

void Tgui::macroTimer()
{
    // Stopping the timer first makes each start fire once.
    timer->stop();
    if (timerTag == 1 && onMacro)
        onMacro(this);
    timerTag = 0;
}

LocalMsgServer::Result Tgui::listenForMacros(const QString& className)
{
    // Replaces any earlier server. A failure to listen is only logged, and the result goes back to
    // the caller.
    macroServer = std::make_unique<LocalMsgServer>();
    macroServer->onData = [this](quint32 number, const QByteArray& data) { copyData(number, data); };
    const LocalMsgServer::Result r = macroServer->listen(className);
    if (r != LocalMsgServer::Result::listening)
        qCInfo(lcFoundation) << "window frame: no macros taken under" << className;
    return r;
}
