// The file picker's views of the file system: the folder list, the folder tree, the path strip
// and the default-folder link.
#include "i_Edit_filepick.h"
#include "i_Edit_fields.h"
#include "i_Edit_hint.h"
#include "i_base.h"
#include "widgetslog.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardPaths>

namespace widgets {

namespace {

// Folder paths in this file always end in this character, so prefix tests match whole segments.
const QChar slash = QLatin1Char('/');

// Appends "/" only when it is missing: "/home/u" becomes "/home/u/", while "/" and "/home/u/" come
// back unchanged.
QString withSlash(QString dir)
{
    if (!dir.endsWith(slash))
        dir += slash;
    return dir;
}

// Looks the term up in the "general" section through os; without os the term is returned
// unchanged.
QString wdGeneral(const QString& term)
{
    return os ? os->wd(QStringLiteral("general"), term) : term;
}

// Folders before files; then by the column, names without regard to case.
class TlistItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // QTreeWidget sorts descending by asking whether the other item is less than this one. The
    // folder test therefore swaps its answer with the indicator order, so folders come first both
    // ways. Within each group the sort is by the chosen column, with the name breaking ties.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const bool f1 = TshellList::itemIsFolder(this), f2 = TshellList::itemIsFolder(&other);
        const Qt::SortOrder order = treeWidget() ? treeWidget()->header()->sortIndicatorOrder() : Qt::AscendingOrder;
        if (f1 != f2)   // folders stay on top whichever way the list is sorted
            return order == Qt::AscendingOrder ? f1 : f2;
        const int col = treeWidget() ? treeWidget()->sortColumn() : 0;
        // Size and date compare the raw number kept under UserRole + 2 (bytes, milliseconds since
        // the epoch), not the formatted text. Folders carry no size, so they read as 0 and fall
        // through to the name.
        if (col == 1 || col == 3) {
            const qint64 a = data(col, Qt::UserRole + 2).toLongLong(), b = other.data(col, Qt::UserRole + 2).toLongLong();
            if (a != b)
                return a < b;
        } else if (col == 2) {
            const int c = text(2).compare(other.text(2), Qt::CaseInsensitive);
            if (c != 0)
                return c < 0;
        }
        return text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
    }
};

// Column 0 keeps the absolute path (a folder's with a trailing "/") and a folder flag, which
// itemPath and itemIsFolder read back.
constexpr int pathRole = Qt::UserRole;
constexpr int folderRole = Qt::UserRole + 1;

} // namespace

// Anything but a symbolic link passes. A link passes only when its resolved target lies under
// dir's resolved path. For dir /home/u/maps, a link to /home/u/maps/old/x is kept and a link to
// /etc is dropped. The added slash stops /home/u/maps2 counting as inside. A dangling link or an
// unresolvable dir fails.
bool staysInside(const QFileInfo& fi, const QString& dir)
{
    if (!fi.isSymLink())
        return true;
    const QString target = fi.canonicalFilePath();   // empty for a link that leads nowhere
    if (target.isEmpty())
        return false;
    const QString home = QFileInfo(dir).canonicalFilePath();
    if (home.isEmpty())
        return false;
    return target.startsWith(withSlash(home));
}

// ---- TshellList ----

TshellList::TshellList(QWidget* aowner) : QTreeWidget(aowner)
{
    setColumnCount(4);
    setHeaderLabels({wdGeneral(QStringLiteral("Name")), wdGeneral(QStringLiteral("Size")),
                     wdGeneral(QStringLiteral("Type")), wdGeneral(QStringLiteral("Date modified"))});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(true);
    // Starts sorted by name, ascending; TlistItem::operator< keeps folders on top.
    sortByColumn(0, Qt::AscendingOrder);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFont(uiFont());
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int col = 1; col < 4; ++col)   // the name takes what the others leave
        header()->setSectionResizeMode(col, QHeaderView::ResizeToContents);
    // Double-clicking a file does nothing, since enter accepts folders only.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { enter(item); });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (onSelect)
            onSelect(this);
    });
}

QString TshellList::itemPath(const QTreeWidgetItem* item)
{
    return item ? item->data(0, pathRole).toString() : QString();
}

bool TshellList::itemIsFolder(const QTreeWidgetItem* item)
{
    return item && item->data(0, folderRole).toBool();
}

QString TshellList::itemName(const QTreeWidgetItem* item)
{
    return item ? item->text(0) : QString();
}

// onPathChanging fires before any check, so it also runs for an invalid or unchanged folder. The
// path is normalised ("/a/b/../c" and "/a/c/" both become "/a/c/"), and asking for the folder
// already shown neither reloads nor fires onPathChanged.
bool TshellList::setFolder(const QString& dir)
{
    if (onPathChanging)
        onPathChanging(this);
    const QFileInfo fi(dir);
    if (dir.isEmpty() || !fi.isDir())
        return false;
    const QString d = withSlash(QDir::cleanPath(fi.absoluteFilePath()));
    if (d == ffolder)
        return true;   // the folder already shown: the request ends here
    ffolder = d;
    load();
    if (onPathChanged)
        onPathChanged(this);
    return true;
}

// Reloads the folder and reselects the previously selected entries by exact name. If the folder
// has gone, the list is emptied but the folder is remembered, so a later refresh can fill it
// again.
void TshellList::refresh()
{
    if (ffolder.isEmpty())
        return;
    if (!QFileInfo(ffolder).isDir()) {
        clear();
        return;
    }
    QStringList keep;
    for (QTreeWidgetItem* i : selectedInOrder())
        keep << itemName(i);
    load();
    for (const QString& n : keep)
        if (QTreeWidgetItem* i = itemNamed(n, Qt::CaseSensitive))
            i->setSelected(true);
}

// Sorting is switched off while items are added so the list is sorted once at the end. Signals are
// blocked only around clear, so emptying the list does not reach onSelect.
void TshellList::load()
{
    const bool sorting = isSortingEnabled();
    setSortingEnabled(false);
    blockSignals(true);
    clear();
    blockSignals(false);
    QDir d(ffolder);
    const QFileInfoList entries =
        d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    const QLocale loc;
    for (const QFileInfo& fi : entries) {
        // Entries whose name starts with "." are skipped even though QDir::Hidden lists them.
        if (fi.fileName().startsWith(QLatin1Char('.')))
            continue;   // hidden by the desktop's convention
        if (!staysInside(fi, ffolder))
            continue;
        // onAddItem, when set, filters entries: returning false leaves the entry out of the list.
        if (onAddItem && !onAddItem(fi))
            continue;
        auto* item = new TlistItem(this);
        const bool isDir = fi.isDir();
        item->setText(0, fi.fileName());
        item->setData(0, pathRole, isDir ? withSlash(fi.absoluteFilePath()) : fi.absoluteFilePath());
        item->setData(0, folderRole, isDir);
        if (!isDir) {
            // The shown size is formatted text; the byte count is kept beside it for the size
            // sort.
            item->setText(1, loc.formattedDataSize(fi.size(), 1, QLocale::DataSizeTraditionalFormat));
            item->setData(1, Qt::UserRole + 2, fi.size());
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
        QString type = isDir ? wdGeneral(QStringLiteral("Folder")) : QString();
        // With os, a known file type gives its description and an unknown one (code 0) the
        // upper-case suffix. Without os a file's type column stays empty and it gets no icon.
        if (!isDir && os) {
            const int code = os->getFileType(fi.fileName());
            type = code != 0 ? os->fileDescription(code) : fi.suffix().toUpper();
            item->setIcon(0, os->getIcon(code));
        }
        item->setText(2, type);
        const QDateTime m = fi.lastModified();
        item->setText(3, loc.toString(m, QLocale::ShortFormat));
        item->setData(3, Qt::UserRole + 2, m.toMSecsSinceEpoch());
    }
    // Restores the earlier sorting state and sorts once by the current column and indicator order.
    setSortingEnabled(sorting);
    if (sorting)
        sortItems(sortColumn(), header()->sortIndicatorOrder());
}

QStringList TshellList::names() const
{
    QStringList r;
    for (int i = 0; i < topLevelItemCount(); ++i)
        r << topLevelItem(i)->text(0);
    return r;
}

// Linear search that returns the first top-level item whose name matches under cs, or null.
QTreeWidgetItem* TshellList::itemNamed(const QString& name, Qt::CaseSensitivity cs) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->text(0).compare(name, cs) == 0)
            return topLevelItem(i);
    return nullptr;
}

// Returned in list order, not in the order the user selected them.
QList<QTreeWidgetItem*> TshellList::selectedInOrder() const
{
    QList<QTreeWidgetItem*> r;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            r << topLevelItem(i);
    return r;
}

bool TshellList::multiselect() const
{
    return selectionMode() == QAbstractItemView::ExtendedSelection;
}

void TshellList::setMultiselect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// The item's path is checked again because the folder may have changed since load. The name under
// the current folder must still pass the link rule and the path must still be a directory.
bool TshellList::enter(QTreeWidgetItem* item)
{
    if (!itemIsFolder(item))
        return false;
    const QFileInfo fi(itemPath(item));
    if (!staysInside(QFileInfo(ffolder + itemName(item)), ffolder) || !fi.isDir())
        return false;   // the listing may be older than the file system
    return setFolder(fi.absoluteFilePath());
}

// Reports the item under the pointer, or null over empty space; leaveEvent reports null as well.
void TshellList::mouseMoveEvent(QMouseEvent* e)
{
    QTreeWidget::mouseMoveEvent(e);
    if (onHover)
        onHover(itemAt(e->position().toPoint()));
}

void TshellList::leaveEvent(QEvent* e)
{
    QTreeWidget::leaveEvent(e);
    if (onHover)
        onHover(nullptr);
}

// ---- TshellTree ----

namespace {
constexpr int nodeRole = Qt::UserRole;
constexpr int filledRole = Qt::UserRole + 1;

// Stops at the first subfolder that fill would show (no leading ".", passes staysInside). This
// sets the expand arrow without filling the node.
bool hasSubfolders(const QString& dir)
{
    QDir d(dir);
    const QFileInfoList subs = d.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& fi : subs)
        if (!fi.fileName().startsWith(QLatin1Char('.')) && staysInside(fi, dir))
            return true;
    return false;
}
} // namespace

TshellTree::TshellTree(QWidget* aowner) : QTreeWidget(aowner)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setFont(uiFont());
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Children are listed only when a node is first expanded.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { fill(node); });
    // settingPath is true while the tree changes its own selection, so only user choices reach
    // onSelect.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!settingPath && onSelect)
            onSelect(this);
    });
    refreshRoot();
}

// A new node starts unfilled; its arrow comes from hasSubfolders and its children from fill on
// expansion.
QTreeWidgetItem* TshellTree::addNode(QTreeWidgetItem* parent, const QString& caption, const QString& dir)
{
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    node->setText(0, caption);
    node->setData(0, nodeRole, withSlash(dir));
    node->setData(0, filledRole, false);
    if (hasSubfolders(dir))
        node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    else
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    return node;
}

// Rebuilds the roots: Home, then My Documents when it exists and differs from home, then "/". The
// former selection is reselected if it is still a folder. settingPath hides the selection change
// from clearing.
void TshellTree::refreshRoot()
{
    const QString keep = path();
    settingPath = true;
    clear();
    const QString home = QDir::homePath();
    addNode(nullptr, wdGeneral(QStringLiteral("Home")), home);
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QFileInfo(docs).isDir() && QDir::cleanPath(docs) != QDir::cleanPath(home))
        addNode(nullptr, wdGeneral(QStringLiteral("My Documents")), docs);
    addNode(nullptr, wdGeneral(QStringLiteral("File system")), QStringLiteral("/"));
    settingPath = false;
    if (!keep.isEmpty() && QFileInfo(keep).isDir())
        setPath(keep);
}

QString TshellTree::nodePath(const QTreeWidgetItem* node)
{
    return node ? node->data(0, nodeRole).toString() : QString();
}

// The filled flag is set before listing, so expanding again never adds the children twice.
// Subfolders come in case-insensitive name order.
void TshellTree::fill(QTreeWidgetItem* node)
{
    if (!node || node->data(0, filledRole).toBool())
        return;
    node->setData(0, filledRole, true);
    const QString dir = nodePath(node);
    QDir d(dir);
    QFileInfoList subs = d.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& fi : subs)
        if (!fi.fileName().startsWith(QLatin1Char('.')) && staysInside(fi, dir))
            addNode(node, fi.fileName(), fi.absoluteFilePath());
}

// If an in-place editor of this tree has focus, its text is committed and the editor closed;
// otherwise nothing happens.
void TshellTree::commitEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget* ed = QApplication::focusWidget();
    if (ed && isAncestorOf(ed)) {
        commitData(ed);
        closeEditor(ed, QAbstractItemDelegate::NoHint);
    }
}

QString TshellTree::path() const
{
    const QList<QTreeWidgetItem*> sel = selectedItems();
    return sel.isEmpty() ? QString() : nodePath(sel.first());
}

// Example roots: "/home/u/", "/home/u/Documents/" and "/". "/home/u/Documents/maps" starts with
// all three; the longest, Documents, wins, leaving the segment "maps" to walk down.
QTreeWidgetItem* TshellTree::nodeFor(const QString& dir)
{
    const QString want = withSlash(QDir::cleanPath(QFileInfo(dir).absoluteFilePath()));
    // The root whose folder is the longest start of the wanted one.
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QString p = nodePath(topLevelItem(i));
        if (want.startsWith(p) && (!node || p.size() > nodePath(node).size()))
            node = topLevelItem(i);
    }
    if (!node)
        return nullptr;
    // Down the rest of the path, one folder at a time, each one opened as the user would.
    const QStringList rest = want.mid(nodePath(node).size()).split(slash, Qt::SkipEmptyParts);
    for (const QString& seg : rest) {
        fill(node);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount(); ++i)
            if (node->child(i)->text(0) == seg)
                next = node->child(i);
        if (!next) {
            // A folder the listing does not offer (hidden, or reached through a link the caller
            // named): it gets a node of its own so the tree can show where the list is.
            next = addNode(node, seg, nodePath(node) + seg);
        }
        node = next;
    }
    return node;
}

// Returns false for a path that is not an existing folder. Ancestors are expanded so the node can
// be seen, and settingPath keeps the selection from reaching onSelect.
bool TshellTree::setPath(const QString& dir)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return false;
    QTreeWidgetItem* node = nodeFor(dir);
    if (!node)
        return false;
    settingPath = true;
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        p->setExpanded(true);
    setCurrentItem(node);
    node->setSelected(true);
    scrollToItem(node);
    settingPath = false;
    return true;
}

// ---- TPathPick ----

TPathPick::TPathPick(QWidget* aowner, TfilePick* picker) : TCustomControl(aowner), filePick(picker)
{
    setMouseTracking(true);
}

// A trailing "/" is dropped except for "/" itself. The path is then shortened to the width minus a
// 4 px margin, using a painter on a 1×1 image for the font's metrics.
void TPathPick::setPath(const QString& p)
{
    fhit = -1;
    loading = false;
    fpath = p;
    QString full = p;
    if (full.size() > 1 && full.endsWith(slash))
        full.chop(1);
    {
        QImage probe(1, 1, QImage::Format_RGB32);
        QPainter c(&probe);
        c.setFont(uiFont());
        fshort = Tos::shortenedFilename(&c, std::max(0, width() - uiPx(4)), full);
    }
    flinks.clear();
    // Walk the shortened text from its end; each "/" closes a segment. The shortened text and the
    // full path are aligned at their ends, so a segment that differs lies in the elided part.
    const QStringList fparts = full.split(slash);
    QString seg;
    int k = int(fparts.size()) - 1;   // the full path's segment aligned with the one collected
    // Unshortened "/home/u/maps" gives fparts ["", "home", "u", "maps"]. Walking back, "maps"
    // meets the "/" at 7 (index 8, fullname "/home/u/maps/"), then "u" gives "/home/u/" and "home"
    // gives "/home/". flinks thus runs from the last segment to the root.
    for (int i = int(fshort.size()) - 1; i >= 0; --i) {
        if (fshort[i] != slash) {
            seg.prepend(fshort[i]);
            continue;
        }
        TpathLink l;
        l.index = i + 1;
        // A segment that does not match its aligned full part gets no name or fullname; it is
        // drawn as a grey "..." and cannot be clicked.
        if (k >= 0 && k < fparts.size() && fparts[k] == seg && !seg.isEmpty()) {
            l.name = seg;
            l.fullname = withSlash(QStringList(fparts.mid(0, k + 1)).join(slash));
        }
        flinks.push_back(l);
        seg.clear();
        --k;
    }
    // The first segment: the root of the file system (empty before the leading "/").
    TpathLink root;
    root.index = 0;
    // A path without a leading "/" leaves its first segment here: it is shown by name but gets no
    // fullname and is not a link.
    root.name = seg.isEmpty() ? QString(slash) : seg;
    root.fullname = seg.isEmpty() ? QString(slash) : QString();
    flinks.push_back(root);
    draw();
}

// Replaces the links with a "Loading..." note until the next setPath.
void TPathPick::Loading()
{
    flinks.clear();
    fhit = -1;
    loading = true;
    draw();
}

// Starts at 1, so flinks[0], the current folder itself, is never a hit.
int TPathPick::hitAt(const QPoint& p) const
{
    for (size_t i = 1; i < flinks.size(); ++i)
        if (flinks[i].box.contains(p))
            return int(i);
    return -1;
}

// Paints into bm, which paintEvent copies. The links are drawn from the back of flinks (the root)
// forwards, so the path reads left to right.
void TPathPick::draw()
{
    if (width() <= 0 || height() <= 0)
        return;
    bm = QImage(size(), QImage::Format_RGB32);
    QPainter c(&bm);
    c.fillRect(bm.rect(), qcolour(os ? os->levelcolour(1) : clWhite));
    QFont f = uiFont();
    c.setFont(f);
    if (loading) {
        c.setPen(qcolour(0x000080));   // maroon
        c.drawText(QRect(uiPx(4), uiPx(1), width(), height()), Qt::AlignLeft | Qt::AlignTop,
                   wdGeneral(QStringLiteral("Loading")) + QStringLiteral("..."));
        update();
        return;
    }
    int x = uiPx(4);
    const QFontMetrics fm0(f);
    for (int i = int(flinks.size()) - 1; i >= 0; --i) {
        TpathLink& l = flinks[i];
        // Before each segment but the first, and not twice after the root's own "/".
        if (l.index > 0 && !(i == int(flinks.size()) - 2 && flinks.back().name == QString(slash))) {
            c.setFont(f);
            c.setPen(qcolour(0x800000));   // navy
            c.drawText(QRect(x, 0, fm0.horizontalAdvance(slash), height()), Qt::AlignVCenter, QString(slash));
            x += fm0.horizontalAdvance(slash);
        }
        const QString text = l.name.isEmpty() ? QStringLiteral("...") : l.name;
        QFont lf = f;
        // Only the hovered link that has a target is underlined.
        lf.setUnderline(!l.fullname.isEmpty() && i == fhit);
        c.setFont(lf);
        const int w = QFontMetrics(lf).horizontalAdvance(text);
        l.x = x;
        l.box = QRect(x, 0, w, height());
        c.setPen(qcolour(l.fullname.isEmpty() ? clSilver : clBlue));
        c.drawText(l.box, Qt::AlignVCenter | Qt::AlignLeft, text);
        x = l.box.right() + 1;
    }
    update();
}

void TPathPick::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A changed size means bm is stale, so it is redrawn before copying.
    if (bm.size() != size())
        draw();
    p.drawImage(0, 0, bm);
}

// Re-runs setPath so the path is shortened again for the new width.
void TPathPick::resizeEvent(QResizeEvent*)
{
    if (loading)
        draw();
    else
        setPath(fpath);
}

void TPathPick::mouseMoveEvent(QMouseEvent* e)
{
    const int h = hitAt(e->position().toPoint());
    // Hand cursor and tooltip (the full folder) appear only over a segment with a target; the
    // strip is redrawn only when the hovered segment changes.
    const bool over = h >= 0 && !flinks[size_t(h)].fullname.isEmpty();
    setHandpoint(over);
    setToolTip(over ? flinks[size_t(h)].fullname : QString());
    if (h != fhit) {
        fhit = h;
        draw();
    }
}

void TPathPick::leaveEvent(QEvent*)
{
    if (fhit != -1) {
        fhit = -1;
        draw();
    }
}

void TPathPick::mouseReleaseEvent(QMouseEvent* e)
{
    const int h = hitAt(e->position().toPoint());
    // Clicks off a link, on a grey segment, or without a picker are ignored; otherwise the picker
    // moves to that folder.
    if (h < 0 || flinks[size_t(h)].fullname.isEmpty() || !filePick)
        return;
    filePick->setPath(flinks[size_t(h)].fullname);
}

// ---- TgotoDefault ----

TgotoDefault::TgotoDefault(QWidget* aowner, TfilePick* picker) : TCustomControl(aowner), fp(picker)
{
    setHandpoint(true);
    setToolTip(target());
}

// Prefers os->defaultDataDir; otherwise "My Maps" under the documents folder. The result is empty
// when the documents folder is unknown.
QString TgotoDefault::target()
{
    if (os && !os->defaultDataDir.isEmpty())
        return os->defaultDataDir;
    // The service derives it on first need; here only read, never made.
    const QString docs = Tos::LocationOf(CSIDL_PERSONAL);
    if (docs.isEmpty())
        return QString();
    return withSlash(docs) + wdGeneral(QStringLiteral("My Maps")) + slash;
}

// The trailing "/" lets the path compare equal to target(), which also ends in "/".
void TgotoDefault::setPath(const QString& value)
{
    fpath = value.isEmpty() ? QString() : withSlash(value);
    update();
}

// Active only when the target exists as a folder and is not the one already shown.
bool TgotoDefault::active() const
{
    const QString t = target();
    return !t.isEmpty() && QFileInfo(t).isDir() && fpath != t;
}

void TgotoDefault::paintEvent(QPaintEvent*)
{
    QPainter c(this);
    c.fillRect(rect(), qcolour(os ? os->levelcolour(1) : clWhite));
    QFont f = uiFont();
    f.setUnderline(true);
    c.setFont(f);
    // Blue when the link would lead somewhere, grey otherwise.
    c.setPen(qcolour(active() ? clBlue : clSilver));
    c.drawText(QRect(uiPx(4), 0, width() - uiPx(4), height()), Qt::AlignVCenter | Qt::AlignLeft,
               wdGeneral(QStringLiteral("Go to default data directory")));
}

void TgotoDefault::mouseReleaseEvent(QMouseEvent*)
{
    const QString t = target();
    // Never to an empty or missing folder.
    if (!fp || t.isEmpty() || !QFileInfo(t).isDir())
        return;
    // Moves the picker only when its view exists and shows another folder.
    if (fp->sv && withSlash(fp->sv->path()) != t)
        fp->setPath(t);
}

} // namespace widgets
