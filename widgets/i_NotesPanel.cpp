// The notes panel: list, entry menu, panel menu, drops, and the pop-up form of the panel.
#include "i_NotesPanel.h"

#include "i_Edit_glyphs.h"
#include "i_base.h"
#include "i_dismiss.h"
#include "i_notes.h"
#include "i_panelPrompts.h"
#include "i_sqlite.h"
#include "iu_showImage.h"
#include "widgetslog.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>

namespace widgets {

namespace {

// Each entry takes one of these inks by kind: drawEntry draws links in clNavyT and attachments in
// clBlueT, and the two header buttons use the same pairing.
constexpr TColor clNavyT = 0x800000;
constexpr TColor clBlueT = 0xFF0000;
// The glyph drawEntry puts before a link's name, after which the icon and the name move right by
// uiPx(10).
constexpr Tglyph linkArrow{Tface::wingdings, 240};

// Looks a term up in the named group of the program's translations; without os the term is
// returned as given, so the panel still has captions.
QString wd(const char* group, const char* term)
{
    const QString t = QString::fromUtf8(term);
    return os ? os->wd(QString::fromUtf8(group), t) : t;
}

QFont arialFont(int points)
{
    QFont f(QStringLiteral("Arial"));
    // The size is held at 1 or more, so a scaled size that comes out at zero or below never
    // reaches QFont.
    f.setPointSize(std::max(1, points));
    return f;
}

// Copies a file to target; the target is replaced only once the copy is complete.
bool copyOver(const QString& source, const QString& target)
{
    // The whole source is read into memory with readAll, so a copy needs as much memory as the
    // file is large.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcWidgets).noquote() << "Cannot read" << source << ":" << in.errorString();
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place of target only on commit(); a
    // failed open, write or commit leaves any existing target as it was and logs the reason.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit()) {
        qCWarning(lcWidgets).noquote() << "Cannot write" << target << ":" << out.errorString();
        return false;
    }
    return true;
}

} // namespace

TNotesPanel::TNotesPanel(QWidget* aowner) : TCustomControl(aowner)
{
    // colour is the background of the panel and of every row; it is taken from os when os exists
    // and otherwise keeps its default.
    if (os)
        colour = os->levelcolour(1);
    // The list is owner-drawn and tracks the mouse on its viewport: eventFilter sets overmenu from
    // the pointer, and itemClicked hands overmenu to clickEntry, which either shows the entry or
    // opens its menu.
    listBox = new TListBox(this);
    listBox->setFrameShape(QFrame::NoFrame);
    listBox->setMouseTracking(true);
    listBox->viewport()->setMouseTracking(true);
    listBox->viewport()->installEventFilter(this);
    listBox->ownerDraw = [this](QPainter* canvas, int index, const QRect& box, bool selected) {
        drawEntry(canvas, index, box, selected);
    };
    connect(listBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { clickEntry(listBox->row(it), overmenu); });
    addBut = new TQVbutton(this);
    addBut->setCaption(wd("project", "Add attachment"));
    addBut->fontcolour = clBlueT;
    // The panel may be freed while a prompt or the picker shows: nothing of it is touched after.
    addBut->onClick = [this](QObject*) {
        QPointer<TNotesPanel> self(this);
        const QString picked = panelPickFile(255, QStringLiteral("attachments"), false, true);
        if (self)
            addFiles(picked, false);
    };
    linkBut = new TQVbutton(this);
    linkBut->setCaption(wd("project", "Add link"));
    linkBut->fontcolour = clNavyT;
    linkBut->onClick = [this](QObject*) {
        QPointer<TNotesPanel> self(this);
        const QString picked = panelPickFile(255, QStringLiteral("attachments"), false, true);
        if (self)
            addFiles(picked, true);
    };
    // The buttons are hidden here and again on every resize, so entries are added through the
    // panel's own menu or by dropping; the list stays hidden until it holds an entry.
    addBut->hide();
    linkBut->hide();
    listBox->hide();
}

TNotesPanel::~TNotesPanel() = default;

// Rebuilds the list from the store: user keys first, then system keys only when showSystemValues
// is set. A null store leaves the list empty and returns before its visibility is set.
void TNotesPanel::setNotes(Tnotes* value)
{
    fNotes = value;
    listBox->clear();
    if (!fNotes)
        return;
    for (const QString& k : fNotes->userKeys())
        listBox->add(k);
    if (showSystemValues)
        for (const QString& k : fNotes->systemKeys())
            listBox->add(k);
    listBox->setVisible(listBox->count() > 0);
}

int TNotesPanel::NaturalHeight() const
{
    // The header strip, at most maxRows rows, and 4 pixels; e.g. with uiPx(16) at 16, three
    // entries and rows of 18 pixels: 16 + 3 × 18 + 4 = 74.
    return uiPx(16) + std::min(maxRows, listBox->count()) * listBox->itemHeight() + 4;
}

void TNotesPanel::Update()
{
    // Sizes the list to exactly n rows and the panel to NaturalHeight, then calls onChangeCount;
    // with more than maxRows entries it returns at once, so neither the resize nor the callback
    // happens.
    const int n = listBox->count();
    if (n > maxRows)
        return;
    listBox->resize(listBox->width(), n * listBox->itemHeight());
    resize(width(), NaturalHeight());
    listBox->setVisible(n > 0);
    if (onChangeCount)
        onChangeCount(this);
}

void TNotesPanel::resizeEvent(QResizeEvent* event)
{
    TCustomControl::resizeEvent(event);
    // The header buttons are placed only when the panel is editable, and drops are accepted only
    // then; the list's Base colour follows colour so that any area the rows do not cover matches
    // them.
    if (!readonly) {
        addBut->setGeometry(uiPx(4), uiPx(2), addBut->captionWidth(), uiPx(20));
        linkBut->setGeometry(addBut->geometry().right() + 1 + uiPx(4), uiPx(2), linkBut->captionWidth(), uiPx(20));
    }
    setAcceptDrops(!readonly);
    addBut->hide();
    linkBut->hide();
    const int top = uiPx(16);
    listBox->setGeometry(0, top, width(), std::max(0, height() - top));
    QPalette pal = listBox->palette();
    pal.setColor(QPalette::Base, qcolour(colour));
    listBox->setPalette(pal);
    listBox->setVisible(listBox->count() > 0);
}

void TNotesPanel::paintEvent(QPaintEvent*)
{
    // The header: a small left-pointing triangle at the left edge, then the caption from uiPx(12),
    // over the panel's colour.
    QPainter canvas(this);
    canvas.fillRect(rect(), qcolour(colour));
    canvas.setPen(Qt::black);
    canvas.setFont(arialFont(uiPx(6)));
    const QFontMetrics am(canvas.font());
    canvas.drawText(1, uiPx(5) - am.height() / 2 + am.ascent(), QStringLiteral("\u25C4"));
    QFont f(uiFontname());
    f.setPointSize(std::max(1, uiFontsize()));
    canvas.setFont(f);
    canvas.drawText(uiPx(12), uiPx(2) + QFontMetrics(f).ascent(), wd("project", "Attachments and links"));
}

void TNotesPanel::drawEntry(QPainter* canvas, int index, const QRect& box, bool selected)
{
    QListWidgetItem* it = listBox->item(index);
    if (!it)
        return;
    const QString name = it->text();
    const bool link = fNotes && fNotes->isLink(name);
    canvas->save();
    canvas->fillRect(box, selected ? listBox->palette().color(QPalette::Highlight) : qcolour(colour));
    const QColor ink = selected ? listBox->palette().color(QPalette::HighlightedText)
                                : qcolour(link ? clNavyT : clBlueT);
    canvas->setPen(ink);
    // The name starts at uiPx(14) when editable, leaving a strip for the menu marker; eventFilter
    // treats a pointer below uiPx(12) as on that marker. save and restore leave the list's painter
    // as it was.
    int x = readonly ? uiPx(4) : uiPx(14);
    const int cy = box.top() + box.height() / 2;
    // Centres one line of text in the row: its baseline sits at the row's middle, less half the
    // font's height, plus its ascent.
    auto centred = [&](int at, const QString& s) {
        const QFontMetrics m(canvas->font());
        canvas->drawText(at, cy - m.height() / 2 + m.ascent(), s);
    };
    QFont face(uiFontname());
    face.setPointSize(std::max(1, uiFontsize()));
    if (!readonly) {
        canvas->setFont(arialFont(uiPx(6)));
        centred(box.left() + 1, QStringLiteral("\u25C4"));
    }
    canvas->setFont(face);
    if (link) {
        centred(box.left() + x, glyphSign(linkArrow));
        x += uiPx(10);
    }
    QFont under = face;
    under.setUnderline(true);
    canvas->setFont(under);
    centred(box.left() + x + uiPx(16), name);
    if (os && fNotes) {
        // The icon follows the file type of the entry's original path; a null icon draws nothing
        // and the name keeps its place.
        const QIcon icon = os->getIcon(os->getFileType(fNotes->getOriginal(name)));
        if (!icon.isNull())
            icon.paint(canvas, QRect(box.left() + x, box.top() + uiPx(2), uiPx(12), uiPx(12)));
    }
    canvas->restore();
}

bool TNotesPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Moves and presses both set overmenu, so a click that no move came before still goes to the
    // right action; the event is always passed on, so the list still selects and emits
    // itemClicked.
    if (watched == listBox->viewport() && event->type() == QEvent::MouseMove) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        listBox->viewport()->setCursor(listBox->itemAt(p) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        overmenu = !readonly && p.x() < uiPx(12);
    }
    if (watched == listBox->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        overmenu = !readonly && p.x() < uiPx(12);
    }
    return TCustomControl::eventFilter(watched, event);
}

// The entry's rectangle in global screen coordinates, where menus and prompts are placed; an index
// with no item gives an empty rectangle.
QRect TNotesPanel::entryRect(int index) const
{
    QListWidgetItem* it = listBox->item(index);
    if (!it)
        return QRect();
    const QRect r = listBox->visualItemRect(it);
    return QRect(listBox->viewport()->mapToGlobal(r.topLeft()), r.size());
}

void TNotesPanel::clickEntry(int index, bool onMarker)
{
    QListWidgetItem* it = listBox->item(index);
    if (!it || !fNotes)
        return;
    // Showing a note or running its menu may free the panel, so deselect runs only if it still
    // exists; afterwards no entry stays highlighted.
    QPointer<TNotesPanel> self(this);
    if (!onMarker || readonly)
        showNote(it->text());
    else
        entryMenu(index);
    if (self)
        deselect();
}

void TNotesPanel::entryMenu(int index)
{
    const QString name = listBox->item(index)->text();
    const QRect box = entryRect(index);
    const bool link = fNotes->isLink(name);
    // panelMenu returns the number paired with the chosen caption; only attachments get "Save as",
    // since saveEntryAs copies stored bytes.
    QList<TpanelPromptItem> items{{wd("project", "View"), 1}, {wd("project", "Rename"), 2}, {wd("project", "Delete"), 3}};
    if (!link)
        items.append({wd("general", "Save as") + QStringLiteral("..."), 4});
    QPointer<TNotesPanel> self(this);
    const int choice = panelMenu(box, items);
    if (!self)
        return;
    switch (choice) {
    case 1:
        showNote(name);
        if (self && asPopUp && dismissMan)
            dismissMan->clearLast();
        return;
    case 2: {
        // The prompt refuses names that are already user keys; the item is looked up again by
        // index and renamed only when the store's rename succeeds.
        QString value = name;
        if (panelInput(QRect(box.topLeft(), QSize()), wd("project", "New name"), wd("general", "Name"), value,
                       fNotes->userKeys())
            && self && fNotes->rename(name, value)) {
            if (QListWidgetItem* it = listBox->item(index))
                it->setText(value);
        }
        break;
    }
    case 3:
        // Only an attachment is confirmed before it goes; a link is deleted at once. The item is
        // removed, and the panel resized, only when the store deleted the key.
        if (!link
            && !panelAreYouSure(QRect(box.topLeft(), QSize()),
                                wd("project", "Do you want to permanantly delete this attachment")
                                    + QStringLiteral(" - \"") + name + QLatin1Char('"')))
            break;
        if (!self)
            return;
        if (fNotes->deleteKey(name)) {
            delete listBox->takeItem(index);
            Update();
        }
        break;
    case 4:
        saveEntryAs(name);
        break;
    default:
        break;
    }
}

void TNotesPanel::deselect()
{
    listBox->clearSelection();
    // Clearing with a current row of -1 drops the current item as well as the selection.
    listBox->setCurrentRow(-1, QItemSelectionModel::Clear);
    listBox->viewport()->update();
}

void TNotesPanel::showNote(const QString& name)
{
    // Every row stored under the name is gathered first and finishRead runs even when StartRead
    // fails; only then does a viewer open, one per row, so several rows show one after another.
    if (!fNotes || !fNotes->lr)
        return;
    struct Entry {
        QString filename;
        bool hasBytes = false;
        QByteArray bytes;
    };
    QList<Entry> entries;
    TliteRead* lr = fNotes->lr;
    if (lr->StartRead(QStringLiteral("`name` = ") + TsqlBase::q(name))) {
        while (lr->nextRow()) {
            Entry e;
            e.filename = lr->getnamed(QStringLiteral("filename"))->s();
            if (lr->getnamed(QStringLiteral("type"))->s() != QLatin1String("link")) {
                if (const QByteArray* m = lr->getnamed(QStringLiteral("file"))->mem()) {
                    e.bytes = *m;
                    e.hasBytes = true;
                }
            }
            entries.append(e);
        }
    }
    lr->finishRead();
    for (const Entry& e : entries) {
        TshowImage viewer;
        // An attachment is written under its own name; a link opens its original path.
        viewer.execute(e.hasBytes ? &e.bytes : nullptr, 0, e.hasBytes ? name : e.filename);
    }
}

void TNotesPanel::mouseReleaseEvent(QMouseEvent* event)
{
    TCustomControl::mouseReleaseEvent(event);
    // A left release that ends inside the panel opens the panel's menu.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        panelClick();
}

void TNotesPanel::panelClick()
{
    // A read-only panel offers Export alone, and the check after panelMenu acts on no other choice
    // there.
    QList<TpanelPromptItem> items;
    if (!readonly)
        items << TpanelPromptItem{wd("project", "Add attachment"), 1} << TpanelPromptItem{wd("project", "Add link"), 2}
              << TpanelPromptItem{wd("project", "Clear all"), 3};
    items << TpanelPromptItem{wd("project", "Export"), 4};
    if (!readonly)
        items << TpanelPromptItem{wd("project", "Import"), 5};
    QPointer<TNotesPanel> self(this);
    const int choice = panelMenu(screenRect(this), items);
    if (!self || (readonly && choice != 4))
        return;
    switch (choice) {
    case 1:
    case 2: {
        const QString picked = panelPickFile(255, QStringLiteral("attachments"), false, true);
        if (self)
            addFiles(picked, choice == 2);
        break;
    }
    case 3:
        clearAll();
        break;
    case 4:
        exportStore();
        break;
    case 5:
        // What an import of a notes file should do (replace or merge) is not settled: the
        // choice is taken and nothing more happens.
        if (!panelPickFile(156, QStringLiteral("attachments"), false, false).isEmpty())
            qCInfo(lcWidgets) << "Importing a notes file is not offered";
        break;
    default:
        break;
    }
}

void TNotesPanel::addFiles(const QString& multiName, bool asLink)
{
    if (!fNotes || readonly)
        return;
    // The store is reread into the list and Update runs after each file, so onChangeCount is
    // called once per file added.
    for (const QString& f : splitMultiName(multiName)) {
        if (asLink)
            fNotes->addAsLink(f);
        else
            fNotes->add(f);
        setNotes(fNotes);
        Update();
    }
}

void TNotesPanel::clearAll()
{
    // An empty list returns before the question is asked.
    if (!fNotes || readonly || listBox->count() == 0)
        return;
    // Every attachment goes with its bytes: asked first.
    QPointer<TNotesPanel> self(this);
    if (!panelAreYouSure(screenRect(this), wd("project", "Do you really want to delete all attachments and links")) || !self)
        return;
    fNotes->deleteAll();
    listBox->clear();
    Update();
}

void TNotesPanel::saveEntryAs(const QString& name)
{
    // The picker is offered the original file's type (255 without os); getfname gives the file to
    // copy from, and an empty one is logged and nothing is written.
    const int ftype = os ? os->getFileType(fNotes->getOriginal(name)) : 255;
    QPointer<TNotesPanel> self(this);
    const QString target = panelPickFile(ftype, QStringLiteral("attachments"), true, false);
    if (!self || target.isEmpty())
        return;
    const QString copy = fNotes->getfname(name);
    if (copy.isEmpty()) {
        qCWarning(lcWidgets) << "The attachment" << name << "has no bytes to save";
        return;
    }
    copyOver(copy, target);
}

void TNotesPanel::exportStore()
{
    // Exports the store's whole database file through copyOver, so a failed copy leaves an
    // existing target as it was.
    if (!fNotes || fNotes->database().isEmpty())
        return;
    QPointer<TNotesPanel> self(this);
    const QString target = panelPickFile(156, QStringLiteral("attachments"), true, false);
    if (self && !target.isEmpty())
        copyOver(fNotes->database(), target);
}

void TNotesPanel::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drops carrying URLs are taken, and only by an editable panel with a store.
    if (!readonly && fNotes && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TNotesPanel::dropEvent(QDropEvent* event)
{
    dropFiles(droppedFiles(event->mimeData()));
    event->acceptProposedAction();
}

void TNotesPanel::dropFiles(const QStringList& files)
{
    if (readonly || !fNotes)
        return;
    // dropfile keeps the latest drop; a name is listed only when the store took it as a user key
    // and the list lacks it, so dropping a file twice lists it once.
    dropfile = files;
    for (const QString& f : files) {
        fNotes->add(f);
        const QString name = Tos::ExtractFileName(f);
        // Only what the store took (a folder or a vanished file is not added).
        if (fNotes->userKeys().contains(name) && listBox->findItems(name, Qt::MatchExactly).isEmpty())
            listBox->add(name);
    }
    Update();
}

// ---- the pop-up ----

TpopNotes::TpopNotes() : TNotesPanel(nullptr) {}

bool TpopNotes::execute(const QRect& box)
{
    // The pop-up is uiPx(200) wide and as tall as its entries; onChangeCount is wrapped so that
    // any change of count while it shows is recorded and still reaches the earlier handler, which
    // is put back afterwards.
    asPopUp = true;
    resize(uiPx(200), height());
    setNotes(fnotes);
    resize(width(), NaturalHeight());
    bool changed = false;
    TNotifyEvent before = onChangeCount;
    onChangeCount = [&changed, before](QObject* s) {
        changed = true;
        if (before)
            before(s);
    };
    QPointer<TpopNotes> self(this);
    const bool confirmed = panelDialogue(this, box);
    // Freed while it showed: nothing of it is left to restore.
    if (!self)
        return false;
    onChangeCount = before;
    // Cancelling after, say, deleting an entry still gives true, since the count changed.
    return confirmed || changed;
}

} // namespace widgets
