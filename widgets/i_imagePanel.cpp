// The image cell panel: decoding the cell value, the buttons and the drops.
#include "i_imagePanel.h"

#include "i_base.h"
#include "i_message.h"
#include "i_panelPrompts.h"
#include "iu_showImage.h"
#include "widgetslog.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QtEndian>

namespace widgets {

namespace {

constexpr TColor clMaroonT = 0x000080;
constexpr TColor clBlueT = 0xFF0000;
const QList<int> imageTypes{3, 4, 5, 140, 161};

// Looks the term up through os when there is one; without os the untranslated term itself is
// shown.
QString wd(const char* group, const char* term)
{
    const QString t = QString::fromUtf8(term);
    return os ? os->wd(QString::fromUtf8(group), t) : t;
}

// The wrapper's file name; false when the value is no wrapped blob or its count does not fit.
bool unwrap(const QByteArray& mem, QString& name, int& headerSize)
{
    // Ten bytes are the six-byte marker plus the 32-bit count, so anything shorter cannot hold a
    // header.
    if (!mem.startsWith("QVBLOB") || mem.size() < 10)
        return false;
    // The count is read unsigned into 64 bits, so a huge count cannot turn negative and slip past
    // the check below.
    const qint64 n = qFromLittleEndian<quint32>(mem.constData() + 6);
    // Each name character takes two bytes, so n may be at most half of what follows the header;
    // for example, a 30-byte value leaves 20 bytes and allows n up to 10.
    if (n > (mem.size() - 10) / 2)
        return false;
    name.clear();
    for (qint64 i = 0; i < n; ++i)
        name += QChar(qFromLittleEndian<char16_t>(mem.constData() + 10 + 2 * i));
    // The file starts after the 10-byte header and 2n name bytes; for example, n = 5 gives 20.
    headerSize = static_cast<int>(10 + 2 * n);
    return true;
}

} // namespace

TimagePanel::TimagePanel(QWidget* aowner) : TCustomControl(aowner)
{
    winId();   // the window is made at once
    changeBut = new TQVbutton(this);
    changeBut->setCaption(wd("data", "Change or clear image"));
    // The panel may be freed while the picker shows: nothing of it is touched after.
    changeBut->onClick = [this](QObject*) {
        QPointer<TimagePanel> self(this);
        const QString f = panelPickFile(3, QStringLiteral("images"), false, false);
        if (self && !f.isEmpty())
            changeResult(f);
    };
    saveBut = new TQVbutton(this);
    saveBut->setCaption(wd("data", "Save image to"));
    saveBut->onClick = [this](QObject*) {
        QPointer<TimagePanel> self(this);
        const QString f = panelPickFile(3, QStringLiteral("images"), true, false);
        if (self && !f.isEmpty())
            saveTo(f);
    };
    viewBut = new TQVbutton(this);
    viewBut->setCaption(wd("data", "View larger image"));
    viewBut->onClick = [this](QObject*) { viewLarger(); };
    // The buttons stay hidden until layoutButtons finds a decoded picture to place them beside.
    changeBut->hide();
    saveBut->hide();
    viewBut->hide();
    setHandpoint(true);
}

TimagePanel::~TimagePanel() = default;

void TimagePanel::setEnabled(bool value)
{
    // Drops are accepted only while enabled; setMem applies this again each time it shows a value.
    fenabled = value;
    setAcceptDrops(value);
}

void TimagePanel::setVarious(bool value)
{
    fvarious = value;
    update();
}

void TimagePanel::setMem(const QByteArray* mem)
{
    // Every piece of value state is reset first, so a previous picture or name never outlives a
    // new value.
    fname.clear();
    fmem = mem;
    pic = QImage();
    headerSize = 0;
    bool loaded = false;
    if (mem) {
        // The "x" mark is added only when the list is empty, and emptyState clears it again when
        // nothing decodes, so it stays only beside a shown picture.
        if (droplist.isEmpty())
            droplist << QStringLiteral("x");
        if (mem->startsWith("QVBLOB")) {
            // A damaged header leaves fname empty (cleared above), because unwrap sets the name
            // only after its checks pass.
            if (unwrap(*mem, fname, headerSize))
                loaded = decodePicture(mem->mid(headerSize), pic);
            else
                qCInfo(lcWidgets) << "A wrapped image value of" << mem->size() << "bytes has a damaged header";
        } else {
            loaded = decodePicture(*mem, pic);
        }
        // Any value first turns the panel click off; emptyState turns it back on when the value
        // does not decode.
        fclick = false;
        setHandpoint(false);
    }
    // A null value takes the plain empty state, and a value that fails to decode takes the failed
    // one.
    if (!loaded)
        emptyState(mem != nullptr);
    else
        layoutButtons();
    setAcceptDrops(fenabled);
    update();
}

void TimagePanel::emptyState(bool failed)
{
    pic = QImage();
    // A failed value gets a scaled 20-pixel height, a null value a raw 20 pixels; both hide the
    // buttons and let a click pick a file.
    resize(width(), failed ? uiPx(20) : 20);
    droplist.clear();
    changeBut->hide();
    saveBut->hide();
    viewBut->hide();
    fclick = true;
    setHandpoint(true);
    if (!failed)
        layoutButtons();
}

void TimagePanel::layoutButtons()
{
    if (!fmem || pic.isNull())
        return;
    // The buttons stand in a column 4 scaled pixels right of the picture box, 22 scaled pixels
    // apart. Each is as wide as the wider caption of change and save.
    const int x = w + uiPx(4), bw = std::max(changeBut->captionWidth(), saveBut->captionWidth());
    changeBut->setGeometry(x, 0, bw, uiPx(20));
    saveBut->setGeometry(x, uiPx(22), bw, uiPx(20));
    changeBut->show();
    saveBut->show();
    // The view button appears only when the panel is shorter than the picture box; for example, a
    // height of 80 with h = 100 shows it.
    if (height() < h) {
        viewBut->setGeometry(x, uiPx(44), bw, uiPx(20));
        viewBut->show();
    } else {
        viewBut->hide();
    }
}

void TimagePanel::resizeEvent(QResizeEvent* event)
{
    TCustomControl::resizeEvent(event);
    // The layout is redone on every resize, because the view button depends on the height.
    layoutButtons();
}

void TimagePanel::Execute(const QRect& ownerBox, const QByteArray* mem)
{
    // The width is set before setMem, whose empty states keep the current width.
    resize(uiPx(500), height());
    setMem(mem);
    panelDialogue(this, ownerBox);
}

void TimagePanel::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    canvas.setBrush(palette().window());
    if (!pic.isNull()) {
        // A picture fills the w by h box through os; without os nothing is drawn.
        if (os)
            os->GraphicToBox(&canvas, pic, QRect(0, 0, w, h));
        return;
    }
    QFont f(uiFontname());
    f.setPointSize(std::max(1, uiFontsize()));
    f.setUnderline(true);
    canvas.setFont(f);
    QString text;
    if (fvarious) {
        canvas.setPen(qcolour(clMaroonT));
        text = wd("data", "various");
    } else {
        canvas.setPen(qcolour(clBlueT));
        text = fname.isEmpty() ? wd("data", "none") : fname;
    }
    const QFontMetrics m(f);
    // The text is centred in a band of 20 scaled pixels, with the baseline at (band − font height)
    // / 2 + ascent; for example, band 20, height 14 and ascent 11 give 14.
    canvas.drawText(0, (uiPx(20) - m.height()) / 2 + m.ascent(), text);
}

void TimagePanel::mouseReleaseEvent(QMouseEvent* event)
{
    TCustomControl::mouseReleaseEvent(event);
    // Only left clicks count, and only in the empty state, where fclick is set.
    if (event->button() == Qt::LeftButton && fclick)
        panelClick();
}

QByteArray TimagePanel::fileBytes() const
{
    // headerSize is 0 for a plain file, so the whole value comes back.
    return fmem ? fmem->mid(headerSize) : QByteArray();
}

void TimagePanel::panelClick()
{
    // panelClick is public, so it checks fclick again itself.
    if (!fclick)
        return;
    // A name here means a wrapped file that did not decode as a picture; it is opened through the
    // desktop instead.
    if (!fname.isEmpty()) {
        // The wrapped file under its own name, without folders, in the private temporary folder.
        const QString path = writeScratchFile(Tos::ExtractFileName(fname), fileBytes());
        if (path.isEmpty()) {
            infoMessage(QLatin1Char('"') + fname + QStringLiteral("\" ") + wd("data", "cannot be shown"));
            return;
        }
        openDocument(path);
        return;
    }
    QPointer<TimagePanel> self(this);
    const QString f = panelPickFile(3, QStringLiteral("images"), false, false);
    if (self && !f.isEmpty())
        changeResult(f);
}

void TimagePanel::changeResult(const QString& chosen)
{
    // The chosen name replaces whatever droplist held, so onDrop sees exactly one entry.
    droplist = QStringList{chosen};
    if (onDrop)
        onDrop(this);
}

void TimagePanel::viewLarger()
{
    if (pic.isNull())
        return;
    QByteArray bytes;
    // The picture is encoded again as a bitmap, so the viewer gets a file whatever the value's own
    // format; a failed write opens nothing.
    Tos::SaveBitmap(pic, bytes);
    const QString path = writeScratchFile(QStringLiteral("preview.bmp"), bytes);
    if (!path.isEmpty())
        openDocument(path);
}

bool TimagePanel::saveTo(const QString& filename)
{
    if (pic.isNull())
        return false;
    const int t = os ? os->getFileType(filename) : 3;
    // A type outside imageTypes falls back to type 3.
    return saveImageFile(pic, imageTypes.contains(t) ? t : 3, filename);
}

void TimagePanel::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is accepted only when a drop would be taken, so otherwise the cursor shows refusal.
    if (fenabled && onDrop && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TimagePanel::dropEvent(QDropEvent* event)
{
    dropFiles(droppedFiles(event->mimeData()));
    event->acceptProposedAction();
}

void TimagePanel::dropFiles(const QStringList& files)
{
    if (!fenabled || !onDrop || files.isEmpty())
        return;
    // The list is cleared before the count check, so a rejected drop of several files also removes
    // the earlier entry.
    droplist.clear();
    if (files.size() > 1) {
        infoMessage(wd("data", "Only one image can de dropped here"));
        return;
    }
    droplist << files.first();
    onDrop(this);
}

} // namespace widgets
