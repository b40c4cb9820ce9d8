// The file picker panel: types, results, layout and the steps of the shown picker. Running it in
// its pop-up dialogue is in i_Edit_filedialog.cpp.
#include "i_Edit_filepick.h"
#include "i_Edit_fields.h"
#include "i_Edit_hint.h"
#include "i_Edit_lists.h"
#include "i_Edit_slider.h"
#include "i_File.h"
#include "i_base.h"
#include "i_message.h"
#include "folders.h"
#include "i_sqlite.h"
#include "widgetslog.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDir>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

namespace widgets {

// Builds a file picker from a folder tree, a file list, a path bar, a type list and a name field,
// and keeps the folder in fcurrent and the chosen names in fchosen, ffull and fshortNames. Before
// the picker is shown, the setters only store their values in fpending or fcurrent. showStep reads
// those values on showing, moves tree and list to the folder and selects the names. While the
// picker is shown, the list's callbacks run through pathChanged and selectionStep, and finishShow
// keeps the result and clears fshown so the getters read stored values. The group functions
// remember a last folder per group name, in the recent store when libraryIni has a database and
// otherwise in a hash kept for the session.
bool useStandardFileDialogs = false;

// Uses the personal documents folder, or the home folder when that is empty or not a folder. The
// result always ends in a slash, so "/home/u" becomes "/home/u/".
QString pickerStartFolder()
{
    QString d = folders::specialFolder(CSIDL_PERSONAL);
    if (d.isEmpty() || !QFileInfo(d).isDir())
        d = folders::homeDir();
    return d.endsWith(QLatin1Char('/')) ? d : d + QLatin1Char('/');
}

namespace {

const QChar slash = QLatin1Char('/');

// An empty string stays empty, so a missing folder never turns into "/". For example, "C:/data"
// becomes "C:/data/".
QString withSlash(QString dir)
{
    if (!dir.isEmpty() && !dir.endsWith(slash))
        dir += slash;
    return dir;
}

// Looks the term up through os->wd under "general", or returns it unchanged when os is null.
QString wdGeneral(const QString& term)
{
    return os ? os->wd(QStringLiteral("general"), term) : term;
}

// Returns 0 when os is null, and wantItem and typeRows treat 0 as the "all listed types" choice.
int fileCode(const QString& name)
{
    return os ? os->getFileType(name) : 0;
}

// Returns "*" when os is null, and typedName reads "*" as no extension to append.
QString extOf(int code)
{
    return os ? os->getEXT(code) : QStringLiteral("*");
}

// The last folder of each group in this session, for when there is no recent-files store.
QHash<QString, QString>& sessionFolders()
{
    // A function-local static, built on first use and shared by every picker for the life of the
    // process.
    static QHash<QString, QString> folders;
    return folders;
}

// A typed name that holds a folder: as typed when absolute, else under the folder shown.
bool typedWithFolder(const QString& n) { return n.contains(slash); }
// The folder must already end in a slash, because it is joined directly to the name. For example,
// "/d/" with "sub/x.txt" gives "/d/sub/x.txt", and "/e/../f.txt" cleans to "/f.txt".
QString typedPath(const QString& folder, const QString& n)
{
    return QDir::cleanPath(QDir::isAbsolutePath(n) ? n : folder + n);
}

// Holds the name field's change handler off for a scope.
struct Hold {
    bool& flag;
    bool was;
    // Restores the earlier value rather than false, so a Hold nested inside another keeps the
    // handler held until the outer one ends.
    explicit Hold(bool& f) : flag(f), was(f) { flag = true; }
    ~Hold() { flag = was; }
};

} // namespace

TfilePick::TfilePick(QWidget* aowner) : TCustomControl(nullptr)
{
    // Built unparented; the owner only gives the rectangle to show against.
    if (aowner)
        anchorBox = QRect(aowner->mapToGlobal(QPoint(0, 0)), aowner->size());
    sv = new TshellTree(this);
    sv->setStyleSheet(QStringLiteral("QTreeWidget { background: %1; }")
                          .arg(qcolour(os ? os->levelcolour(2) : clWhite).name()));
    sl = new TshellList(this);
    // Each folder entry passes through wantItem, so the type chosen in the type list decides which
    // files the list shows.
    sl->onAddItem = [this](const QFileInfo& fi) { return wantItem(fi); };
    sl->onPathChanging = [this](QObject*) {
        if (fpp)
            fpp->Loading();
    };
    // Every folder change in the list runs through pathChanged, which keeps fcurrent, the path bar
    // and the tree in step.
    sl->onPathChanged = [this](QObject*) { pathChanged(); };
    sl->onSelect = [this](QObject*) { selectionStep(); };
    sl->onHover = [this](QTreeWidgetItem* item) { hover(item); };
    // A selection in the tree moves the list to that folder. A node with no path is ignored.
    sv->onSelect = [this](QObject*) {
        const QString p = sv->path();
        if (!p.isEmpty())
            sl->setFolder(p);
    };
    fpp = new TPathPick(this, this);
    // Made without a parent, so Qt does not own it, and the destructor deletes it.
    ph = new TPopHint(nullptr);
    ph->setOpacity(92);
    ph->withborder = true;
    ph->rightaligned = true;
    flb = new TListBox(this);
    // Rows with a nonzero id get an icon and text indented by 24 px. The id-0 row that typeRows
    // adds ("All the above") gets text only.
    flb->ownerDraw = [this](QPainter* c, int index, const QRect& box, bool selected) {
        c->fillRect(box, selected ? QColor(0xD8, 0xE8, 0xFF) : flb->palette().base().color());
        const int code = flb->getID(index);
        QFont f = uiFont();
        c->setFont(f);
        c->setPen(Qt::black);
        QRect tr = box;
        if (code != 0) {
            if (os)
                os->getIcon(code).paint(c, QRect(box.left() + uiPx(2), box.top() + uiPx(2), uiPx(12), uiPx(12)));
            tr.setLeft(box.left() + uiPx(24));
        } else {
            tr.setLeft(box.left() + uiPx(4));
        }
        c->drawText(tr, Qt::AlignVCenter | Qt::AlignLeft, flb->item(index) ? flb->item(index)->text() : QString());
    };
    connect(flb, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { typeChosen(flb->selId()); });
    fname = new TeditPlus(this);
    fname->withCharPick = false;
    if (fname->inner())
        fname->inner()->installEventFilter(this);   // Enter there confirms the name
    // While holdName is set, changes made by code are ignored, so setText does not rerun
    // typedName. A user edit recomputes fchosen with its extension, and marks the picker changed
    // only when the name is not blank and the picker is shown or in a dialogue.
    fname->onChange = [this](QObject*) {
        if (holdName)
            return;
        fchosen = typedName(fname->text());
        if (fpd || fshown)
            setChanged(!fname->text().trimmed().isEmpty());
    };
    // The keys that move between folders (see eventFilter).
    sv->installEventFilter(this);
    sl->installEventFilter(this);
    flb->installEventFilter(this);
    // The folder tree's and the file list's own focus marks are faint; the type list marks its own.
    overlayFocusFrame(sv);
    overlayFocusFrame(sl);
    fnewBut = new TQVbutton(this);
    fnewBut->option = 13;
    fnewBut->colour = os ? os->levelcolour(3) : clWhite;
    fnewBut->setToolTip(wdGeneral(QStringLiteral("Create a new sub-directory")));
    fnewBut->onClick = [this](QObject*) { askNewFolder(); };
    fnewBut->installEventFilter(this);
    // The timer stops itself on its first tick, so it acts once each time it is started. The
    // rename handler starts it to rebuild the tree root and return to fcurrent 200 ms later.
    timer = new QTimer(this);
    timer->setInterval(200);
    connect(timer, &QTimer::timeout, this, [this] {
        timer->stop();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        sv->refreshRoot();
        moveTree(fcurrent);
        QApplication::restoreOverrideCursor();
    });
    connect(sv, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int) {
        // Only the node put into rename mode renames a folder; other changes are the tree's own.
        if (node != renaming)
            return;
        renaming = nullptr;
        node->setFlags(node->flags() & ~Qt::ItemIsEditable);
        const QString old = TshellTree::nodePath(node);
        // old ends in a slash, so the slash is dropped before its parent is taken: "/a/b/" becomes
        // "/a/b", then "/a", then "/a/".
        const QString parent = withSlash(QFileInfo(old.left(old.size() - 1)).path());
        const QString name = node->text(0);
        // Nothing is renamed for an empty name, a name with a slash, "." or "..", or a name that
        // is left unchanged.
        if (old.isEmpty() || name.isEmpty() || name.contains(slash) || name == QLatin1String(".")
            || name == QLatin1String("..") || parent + name + slash == old)
            return;
        // Only a successful rename points fcurrent at the new name, so that the timer's moveTree
        // lands on it. After a failure the old folder stays current.
        if (QDir().rename(old, parent + name))
            fcurrent = parent + name + slash;
        if (fpd && justdirectory)
            dialogueConfirmEnabled(true);
        timer->start();
    });
    // A rename ended without a change fires no itemChanged: the confirm button comes back here.
    connect(sv->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        if (renaming) {
            renaming->setFlags(renaming->flags() & ~Qt::ItemIsEditable);
            renaming = nullptr;
        }
        if (fpd && justdirectory)
            dialogueConfirmEnabled(true);
    });
    resize(uiPx(600), uiPx(400));
}

TfilePick::~TfilePick()
{
    // Only the parentless hint is deleted here; the widgets made with this as parent go with the
    // control.
    delete ph;
    ph = nullptr;
}

// ---- types ----

void TfilePick::AddFileType(int value)
{
    // A code already added is skipped. fcurrentType is reset to the first code on every call, so
    // after several adds the first type added is current.
    if (std::find(ftypes.begin(), ftypes.end(), value) == ftypes.end())
        ftypes.push_back(value);
    fcurrentType = ftypes.front();
}

void TfilePick::AddFileTypes(const TtypeSet& value)
{
    // Codes outside 0 to 255 are dropped silently.
    for (int c : value)
        if (c >= 0 && c <= 255)
            AddFileType(c);
}

void TfilePick::AddFileTypes(const QString& names)
{
    // Takes a comma-separated list such as "txt, csv". Empty parts are skipped, and each name is
    // trimmed before fileCode maps it.
    for (const QString& n : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
        AddFileType(fileCode(n.trimmed()));
}

void TfilePick::setDefaultType(int value)
{
    fcurrentType = value;
    // The list refreshes only once it is visible or has a folder, so setting the type before
    // showing does not fill a list with no folder.
    if (sl->isVisible() || !sl->folder().isEmpty())
        sl->refresh();
}

// The checks run in this order: folders, then the open filters, then the shared code 9, then one
// exact type, and last any listed type. For example, with ftypes {9, 28}, a code-9 file passes
// under 0, 9 or 28, but not under 5.
bool TfilePick::wantItem(const QFileInfo& fi) const
{
    const int code = fileCode(fi.fileName());
    // Folders always; a zip archive is judged like a file whatever the file system says.
    if (fi.isDir() && code != 25)
        return true;
    // No types at all, or current type 255, lets every file through.
    if (ftypes.empty() || fcurrentType == 255)
        return true;
    auto listed = [this](int c) { return std::find(ftypes.begin(), ftypes.end(), c) != ftypes.end(); };
    // The files of code 9 share their extension with the Land-Line type 28.
    if (code == 9) {
        if (fcurrentType == 9 || fcurrentType == 28)
            return true;
        return fcurrentType == 0 && (listed(9) || listed(28));
    }
    if (fcurrentType != 0)
        return code == fcurrentType;
    return listed(code);
}

TidStrings TfilePick::typeRows()
{
    TidStrings rows;
    if (ftypes.empty())
        return rows;
    // own marks types whose extension starts with "qv", in any case.
    struct Row {
        QString text;
        int code;
        bool own;
    };
    std::vector<Row> all;
    for (int c : ftypes) {
        const QString d = os ? os->fileDescription(c) : QString::number(c);
        all.push_back({d, c, extOf(c).startsWith(QLatin1String("qv"), Qt::CaseInsensitive)});
    }
    // The makers' own types first, each part in alphabetical order.
    std::stable_sort(all.begin(), all.end(), [](const Row& a, const Row& b) {
        if (a.own != b.own)
            return a.own;
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    for (const Row& r : all)
        Tos::addListID(rows, r.text, r.code);
    // The id-0 row lets the list show files of every listed type (see wantItem). It is left out in
    // save mode and when 255 is already one of the types.
    if (!allowNew && std::find(ftypes.begin(), ftypes.end(), 255) == ftypes.end())
        Tos::addListID(rows, wdGeneral(QStringLiteral("All the above")), 0);
    return rows;
}

void TfilePick::fillTypeList()
{
    flb->clear();
    // Set even when there are no types, so that layout does not call this again on every pass.
    typesFilled = true;
    if (ftypes.empty())
        return;
    const TidStrings rows = typeRows();
    int sel = -1;
    for (int i = 0; i < rows.count(); ++i) {
        flb->add(rows.strings[i], rows.ids[i]);
        if (rows.ids[i] == fcurrentType)
            sel = i;
    }
    // Row 0 is selected when fcurrentType matches no row.
    if (sel < 0)
        sel = 0;
    flb->setCurrentRow(sel);
    // The list is as tall as its rows, but never taller than 100 px scaled.
    flb->setFixedHeight(std::min(flb->NaturalHeight(), uiPx(100)));
}

void TfilePick::typeChosen(int code)
{
    fcurrentType = code;
    sl->refresh();
    // Types in TypeMustExist disable the name field, so only existing files can be picked for
    // them.
    fname->setEnabled(TypeMustExist.count(code) == 0);
    if (onFileType)
        onFileType(this);
    // Runs after the refresh, so the name field and the results follow the files the new filter
    // leaves.
    selectionStep();
}

// ---- results ----

QString TfilePick::path()
{
    // When shown, this reads the tree's path, falling back to the list's folder if the tree has
    // none. When hidden, it returns the stored fcurrent.
    QString p = fshown ? sv->path() : fcurrent;
    if (fshown && p.isEmpty())
        p = sl->folder();
    p = withSlash(p);
    // The result is written back into fcurrent, so every call records the folder shown. An empty
    // path stays empty.
    fcurrent = p;
    return p;
}

void TfilePick::moveTree(const QString& dir)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The tree moves first, then the list, and then the tree's current node is scrolled into view.
    sv->setPath(dir);
    sl->setFolder(dir);
    sv->scrollToItem(sv->currentItem());
    QApplication::restoreOverrideCursor();
}

void TfilePick::setPath(const QString& value)
{
    // Empty values and values that are not folders are ignored and leave fcurrent as it was.
    if (value.isEmpty() || !QFileInfo(value).isDir())
        return;
    // Made absolute, cleaned and slash-ended: "/a/b/../c" becomes "/a/c/". When hidden, this is
    // only stored for showStep.
    fcurrent = withSlash(QDir::cleanPath(QFileInfo(value).absoluteFilePath()));
    if (fshown) {
        pathset = true;
        moveTree(fcurrent);
    }
}

QString TfilePick::filename()
{
    // In save mode the result is the typed name. A name with a folder in it is resolved by
    // typedPath against the folder shown, and a plain name is joined to that folder.
    if (fshown && allowNew) {
        const QString n = typedName(fname->text());
        if (n.isEmpty())
            return QString();
        return typedWithFolder(n) ? typedPath(path(), n) : path() + n;
    }
    if (fshown) {
        const QList<QTreeWidgetItem*> sel = sl->selectedInOrder();
        // In open mode, only the first selected row counts, and a folder row gives no file name.
        if (sel.isEmpty() || TshellList::itemIsFolder(sel.first()))
            return QString();
        fchosen = TshellList::itemName(sel.first());
        return TshellList::itemPath(sel.first());
    }
    // When hidden, the result comes from what finishShow kept: the first short name if there is
    // one, else fchosen.
    if (!fshortNames.isEmpty())
        return path() + fshortNames.first();
    if (!fchosen.isEmpty())
        return path() + fchosen;
    return QString();
}

void TfilePick::selectNames(const QStringList& names)
{
    sl->clearSelection();
    // Names with no row are skipped. Each row found is made current without changing the
    // selection, so the last one found ends up current.
    for (const QString& n : names)
        if (QTreeWidgetItem* i = sl->itemNamed(n)) {
            i->setSelected(true);
            sl->setCurrentItem(i, 0, QItemSelectionModel::NoUpdate);
        }
}

void TfilePick::setFilename(const QString& value)
{
    // Always stored, so that a picker shown later preselects it in showStep.
    fpending = value;
    if (!fshown)
        return;
    const QFileInfo fi(value);
    setPath(fi.path());
    fchosen = fi.fileName();
    selectNames({fchosen});
    selectionStep();
}

QStringList TfilePick::filenames()
{
    if (allowNew) {
        const QString f = filename();
        // Save mode gives at most one name. Otherwise the results are reread from the selection
        // while shown, or taken as finishShow left them.
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    if (fshown)
        refreshResults();
    return ffull;
}

QStringList TfilePick::shortFilenames()
{
    if (allowNew) {
        const QString f = filename();
        return f.isEmpty() ? QStringList() : QStringList{QFileInfo(f).fileName()};
    }
    if (fshown)
        refreshResults();
    return fshortNames;
}

void TfilePick::setFilenames(const QStringList& value)
{
    // Multiselect is turned on even for an empty list.
    setMultiselect(true);
    if (value.isEmpty())
        return;
    // The folder comes from the first entry only. When shown, an entry is selected only if its
    // full path matches a row in that folder.
    const QString dir = QFileInfo(value.first()).path();
    QStringList names;
    for (const QString& f : value)
        names << QFileInfo(f).fileName();
    if (fshown) {
        setPath(dir);
        sl->clearSelection();
        for (const QString& f : value)
            for (int i = 0; i < sl->topLevelItemCount(); ++i)
                if (TshellList::itemPath(sl->topLevelItem(i)) == f)
                    sl->topLevelItem(i)->setSelected(true);
    } else {
        fcurrent = withSlash(dir);
        // Stored as "folder/|name|name", for example "/d/|a.txt|b.txt". Because it contains '|',
        // showStep hands it to setMultiname.
        fpending = withSlash(dir) + QLatin1Char('|') + names.join(QLatin1Char('|'));
    }
}

void TfilePick::setShortFilenames(const QStringList& value)
{
    setMultiselect(true);
    if (fshown)
        selectNames(value);
    else
        fpending = path() + QLatin1Char('|') + value.join(QLatin1Char('|'));
}

QString TfilePick::multiname()
{
    const QStringList names = shortFilenames();
    if (names.isEmpty())
        return QString();
    // For example, "/d/|a.txt|b.txt". The result is empty when no name is chosen.
    return path() + QLatin1Char('|') + names.join(QLatin1Char('|'));
}

void TfilePick::setMultiname(const QString& value)
{
    if (!fshown) {
        fpending = value;
        return;
    }
    QStringList parts = value.split(QLatin1Char('|'));
    // The first part is the folder and the rest are names. A single name leaves the multiselect
    // setting as it is.
    const QString dir = parts.takeFirst();
    setPath(dir);
    if (parts.size() >= 2)
        setMultiselect(true);
    // Kept before any selection is made, so names with no row in the folder still stay in
    // fshortNames.
    fshortNames = parts;
    selectNames(parts);
}

bool TfilePick::multiselect() const
{
    return sl->multiselect();
}

void TfilePick::setMultiselect(bool on)
{
    sl->setMultiselect(on);
}

void TfilePick::refreshResults()
{
    ffull.clear();
    fshortNames.clear();
    // Both lists are rebuilt in selection order and stay index-aligned. Folder rows are skipped,
    // except those that fileCode gives 25.
    for (QTreeWidgetItem* i : sl->selectedInOrder()) {
        if (TshellList::itemIsFolder(i) && fileCode(TshellList::itemName(i)) != 25)
            continue;
        ffull << TshellList::itemPath(i);
        fshortNames << TshellList::itemName(i);
    }
}

// ---- the shown picker ----

QString TfilePick::modeCaption() const
{
    // An explicit caption wins. After that, directory mode comes before save mode, and multiselect
    // matters only in plain open mode.
    if (!caption.isEmpty())
        return caption;
    if (justdirectory && allowNew)
        return wdGeneral(QStringLiteral("Choose directory or name a new one"));
    if (justdirectory)
        return wdGeneral(QStringLiteral("Choose directory"));
    if (allowNew)
        return wdGeneral(QStringLiteral("Choose file or name a new one"));
    if (multiselect())
        return wdGeneral(QStringLiteral("Choose file or files"));
    return wdGeneral(QStringLiteral("Choose file"));
}

void TfilePick::showStep()
{
    // fshown is set first, so that path(), setPath and selectNames act on the widgets rather than
    // on stored values.
    fshown = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The first show lays out the panel and fills the type list.
    if (!typesFilled)
        layout();
    // A pending value with no '|' is one file. Its folder replaces fcurrent only when that folder
    // exists.
    if (!fpending.isEmpty() && !fpending.contains(QLatin1Char('|'))) {
        const QFileInfo fi(fpending);
        if (QFileInfo(fi.path()).isDir())
            fcurrent = withSlash(fi.path());
        pathset = true;
        moveTree(fcurrent);
        fchosen = fi.fileName();
        if (QTreeWidgetItem* i = sl->itemNamed(fchosen)) {
            selectNames({fchosen});
            // Takes the text of the found row as the list shows it.
            fchosen = i->text(0);
        }
        {
            // Set under Hold, so that the name is not run through typedName again.
            Hold h(holdName);
            fname->setText(fchosen);
        }
        setChanged(!fchosen.isEmpty());
    } else if (!fpending.isEmpty()) {
        pathset = true;
        setMultiname(fpending);
        {
            Hold h(holdName);
            fname->setText(fshortNames.isEmpty() ? QString() : fshortNames.first());
        }
        setChanged(!fshortNames.isEmpty());
    } else if (!fcurrent.isEmpty() || !fstart.isEmpty()) {
        if (!fstart.isEmpty())
            fcurrent = fstart;
        pathset = true;
        moveTree(fcurrent);
    }
    QApplication::restoreOverrideCursor();
}

void TfilePick::finishShow(bool confirmed)
{
    QString typedFolder;
    // Results are taken only on confirm and outside directory mode. Save mode then replaces them
    // with the single typed name.
    if (confirmed && !justdirectory) {
        const QString full = filename();
        fchosen = QFileInfo(full).fileName();
        refreshResults();
        if (allowNew && !fchosen.isEmpty()) {
            ffull = QStringList{full};
            fshortNames = QStringList{fchosen};
            typedFolder = withSlash(QFileInfo(full).path());
        }
    }
    // Runs before typedFolder is applied, because this path() call rewrites fcurrent from the
    // tree.
    if (confirmed)
        path();
    // a new name typed with a folder goes to that folder, which is then the one last used
    if (!typedFolder.isEmpty())
        fcurrent = typedFolder;
    // From here on, the getters read the stored results instead of the widgets.
    fshown = false;
    ph->hide();
}

QString TfilePick::typedName(const QString& typed)
{
    QString n = typed.trimmed();
    if (n.isEmpty())
        return n;
    const QString ext = extOf(fcurrentType);
    // No extension is added for types 0 and 255 or for an extension of "*". With extension "txt",
    // "notes" and "notes." both become "notes.txt", and "NOTES.TXT" stays as typed.
    if (ext != QLatin1String("*") && fcurrentType != 0 && fcurrentType != 255) {
        if (n.endsWith(QLatin1Char('.')))
            n += ext;
        else if (!n.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive))
            n += QLatin1Char('.') + ext;
    }
    if (fshown) {
        // Signals are blocked so that selecting the matching row does not run selectionStep and
        // overwrite the field. When no row matches, the selection is simply cleared.
        sl->blockSignals(true);
        sl->clearSelection();
        if (QTreeWidgetItem* i = sl->itemNamed(n)) {
            i->setSelected(true);
            n = i->text(0);
        }
        sl->blockSignals(false);
    }
    fchosen = n;
    return n;
}

bool TfilePick::overwriteCheck()
{
    // Returns true, meaning go ahead, when the prompt is off, when no name is given or it is not
    // an existing file, or when it equals original ignoring case.
    if (!withOverwritePrompt)
        return true;
    const QString f = filename();
    if (f.isEmpty() || !QFileInfo(f).isFile())
        return true;
    if (!original.isEmpty() && original.compare(f, Qt::CaseInsensitive) == 0)
        return true;
    return askYesNo(QLatin1Char('"') + f + QStringLiteral("\" ") + wdGeneral(QStringLiteral("exists")) +
                    QStringLiteral(".\r") + wdGeneral(QStringLiteral("Do you really want to overwrite it")));
}

QString TfilePick::freeFolderName(const QString& dir)
{
    const QString base = wdGeneral(QStringLiteral("New directory"));
    const QString d = withSlash(dir);
    QString name = base;
    // Tries "New directory", then "New directory 1", "New directory 2" and so on, and returns the
    // first name that does not exist yet.
    for (int n = 1; QFileInfo::exists(d + name); ++n)
        name = base + QLatin1Char(' ') + QString::number(n);
    return name;
}

QString TfilePick::newFolder(const QString& wanted)
{
    const QString dir = path();
    const QString name = wanted.isEmpty() ? freeFolderName(dir) : wanted;
    // If the folder cannot be made, the failure is logged and an empty string is returned, with
    // nothing else changed.
    if (!Tos::MakeDirectory(dir + name)) {
        qCWarning(lcWidgets).noquote() << "The folder" << dir + name << "could not be made";
        return QString();
    }
    if (QTreeWidgetItem* node = sv->currentItem()) {
        // The current node's children are dropped, its UserRole+1 value is cleared and it is
        // refilled, so the new folder shows in the tree.
        node->takeChildren();
        node->setData(0, Qt::UserRole + 1, false);
        sv->fill(node);
        node->setExpanded(true);
    }
    if (justdirectory) {
        // In directory mode the new folder becomes current and opens for renaming. renaming lets
        // the itemChanged handler accept the edit, and confirming stays disabled until the edit
        // ends.
        setPath(dir + name);
        if (QTreeWidgetItem* node = sv->currentItem()) {
            node->setFlags(node->flags() | Qt::ItemIsEditable);
            renaming = node;
            if (fpd)
                dialogueConfirmEnabled(false);
            sv->editItem(node);
        }
    } else {
        sl->refresh();
        // Matching is case-sensitive, so only the folder just made is selected.
        if (QTreeWidgetItem* i = sl->itemNamed(name, Qt::CaseSensitive)) {
            sl->clearSelection();
            i->setSelected(true);
            sl->setFocus();
        }
    }
    return name;
}

void TfilePick::selectionStep()
{
    {
        Hold h(holdName);
        const QList<QTreeWidgetItem*> sel = sl->selectedInOrder();
        QTreeWidgetItem* i = sel.isEmpty() ? nullptr : sel.first();
        // A folder row that fileCode gives 25 counts as a file here, as it does in refreshResults.
        const bool isFile = i && (!TshellList::itemIsFolder(i) || fileCode(TshellList::itemName(i)) == 25);
        // With no file selected the field is cleared, but fchosen keeps its last value.
        fname->setText(isFile ? TshellList::itemName(i) : QString());
        if (isFile)
            fchosen = TshellList::itemName(i);
    }
    if (onSelect)
        onSelect(this);
    // Directory mode skips this step, because layout already marks that mode as changed.
    if (!justdirectory && (fpd || fshown)) {
        setChanged(!fname->text().isEmpty());
        refreshResults();
    }
}

void TfilePick::pathChanged()
{
    fcurrent = sl->folder();
    fpp->setPath(fcurrent);
    // pathset is set once showStep or setPath has placed the picker. Before that, a folder change
    // only makes sure the list is visible outside directory mode.
    if (pathset) {
        if (fgd)
            fgd->setPath(fcurrent);
        Hold h(holdName);
        if (justdirectory && fpd)
            dialogueHints(fcurrent);
        if (!justdirectory)
            refreshResults();
    } else if (!justdirectory) {
        sl->show();
    }
    // The tree is set only when its path differs, so tree and list do not set each other again for
    // the same folder.
    if (sv->path() != fcurrent)
        sv->setPath(fcurrent);
    // The rows have been rebuilt, so the remembered hover row is dropped and the next hover shows
    // a hint.
    lastHinted = nullptr;
}

void TfilePick::parentFolder()
{
    const QString here = sl->folder();
    // here ends in a slash, so "/a/b/" plus ".." cleans to "/a/b/../" and then "/a/". At a root
    // the result equals here, and the method stops.
    const QString up = withSlash(QDir::cleanPath(here + QStringLiteral("..")));
    if (here.isEmpty() || up == here || !sl->setFolder(up))
        return;
    // The folder come from is the current row, in view, so Enter goes back into it; it is not
    // selected, which would clear a typed name.
    if (QTreeWidgetItem* from = sl->itemNamed(QFileInfo(here.chopped(1)).fileName(), Qt::CaseSensitive)) {
        sl->setCurrentItem(from, 0, QItemSelectionModel::NoUpdate);
        sl->scrollToItem(from);
    }
}

void TfilePick::hover(QTreeWidgetItem* item)
{
    if (!wantHints)
        return;
    // A folder row or no row hides the hint.
    if (!item || TshellList::itemIsFolder(item)) {
        ph->hide();
        lastHinted = nullptr;
        return;
    }
    if (item == lastHinted)
        return;
    lastHinted = item;
    fileHint = TshellList::itemPath(item);
    const QString before = fileHint;
    jp1 = QImage();
    if (onWantHint)
        onWantHint(this);
    // fileHint is set to the path and jp1 is cleared before onWantHint runs. The hint shows only
    // when the handler changes the text or supplies an image, so with no handler no hint appears.
    if (fileHint != before || !jp1.isNull()) {
        const QRect r = sl->visualItemRect(item);
        // The hint is placed at the viewport's left edge, level with the top of the row.
        const QPoint at = sl->viewport()->mapToGlobal(QPoint(0, r.top()));
        ph->show(at.x(), at.y(), fileHint, jp1.isNull() ? nullptr : &jp1);
    }
}

void TfilePick::setChanged(bool on)
{
    fchanged = on;
    // The dialogue is told only when one is attached through fpd.
    if (fpd)
        dialogueChanged(on);
}

int TfilePick::labelWidth(const QString& text) const
{
    // The width of the looked-up label, used to place fields just after their painted labels.
    return QFontMetrics(uiFont()).horizontalAdvance(wdGeneral(text));
}

void TfilePick::layout()
{
    const int W = width(), H = height();
    // The control has no width before it is first sized, so nothing is placed yet.
    if (W <= 0)
        return;
    if (!typesFilled) {
        fillTypeList();
        if (!split) {
            split = new TVsplit(this);
            split->onDragged = [this](QObject*) {
                // The tree is never narrower than 150 px scaled.
                treeWidth = std::max(uiPx(150), split->x() + split->dx());
                layout();
                sl->refresh();
            };
        }
        if (wantDefault && !fgd)
            fgd = new TgotoDefault(this, this);
    }
    if (treeWidth < 0)
        treeWidth = roundEven(W * 0.4);
    const int L = fixedDirectory ? 0 : treeWidth, S = uiPx(4), P = uiPx(18);
    // B is the bottom strip that holds the name row, and it exists only in save mode.
    B = allowNew ? uiPx(28) : 0;
    if (allowNew) {
        const int tw = labelWidth(QStringLiteral("File name"));
        fname->setGeometry(L + tw + uiPx(10), H - B + uiPx(4), W - L - tw - uiPx(10) - uiPx(4), uiPx(20));
        fnewBut->setGeometry(W - uiPx(24), uiPx(1), uiPx(20), uiPx(20));
        fnewBut->show();
    } else {
        fnewBut->hide();
    }
    fname->setVisible(allowNew);
    int treeTop = 0;
    if (wantDefault && fgd) {
        fgd->setGeometry(0, 0, L, uiPx(24));
        fgd->show();
        treeTop = uiPx(24);
    }
    sv->setGeometry(0, treeTop, L, H - B - treeTop);
    split->setGeometry(L, 0, S, H - B);
    const int listW = W - L - uiPx(4) - 4;
    // With one type or none there is no type list, and the path bar and file list start 24 px
    // down. Otherwise they sit below the type list.
    if (ftypes.size() < 2) {
        flb->hide();
        fpp->setGeometry(L + S, uiPx(24), listW, P);
        sl->setGeometry(L + S, uiPx(24) + P, listW, H - B - uiPx(24) - P);
    } else {
        const int tw = labelWidth(QStringLiteral("Files of type"));
        const int lw = W - L - tw - uiPx(10) - uiPx(2) - (allowNew ? uiPx(24) : 0);
        flb->setGeometry(L + tw + uiPx(10), uiPx(1), lw, flb->height());
        flb->show();
        const int y = flb->height() + uiPx(4);
        fpp->setGeometry(L + S, y, listW, P);
        sl->setGeometry(L + S, y + P, listW, H - B - y - P);
    }
    fpp->show();
    sl->show();
    sv->show();
    split->show();
    if (fixedDirectory) {
        sv->hide();
        fpp->hide();
        split->hide();
        if (fgd)
            fgd->hide();
        // A fixed folder hides the tree side, so the list takes the full width.
        sl->setGeometry(0, sl->y(), W, sl->height());
    }
    if (justdirectory) {
        sl->hide();
        fpp->hide();
        split->hide();
        flb->hide();
        fname->hide();
        const int top = allowNew ? uiPx(28) : 0;
        if (fgd)
            fgd->hide();
        sv->setGeometry(0, top, W, H - top);
        // In directory mode the folder shown is itself the result, so the picker counts as changed
        // at once.
        setChanged(true);
    }
    update();
}

void TfilePick::resizeEvent(QResizeEvent*)
{
    layout();
}

void TfilePick::paintEvent(QPaintEvent*)
{
    QPainter c(this);
    c.fillRect(rect(), qcolour(os ? os->levelcolour(1) : clWhite));
    c.setFont(uiFont());
    c.setPen(Qt::black);
    // In directory mode, the only label is "New directory", placed to the left of the new-folder
    // button.
    if (justdirectory) {
        if (allowNew)
            c.drawText(QRect(0, uiPx(1), width() - uiPx(28), uiPx(20)), Qt::AlignRight | Qt::AlignVCenter,
                       wdGeneral(QStringLiteral("New directory")));
        return;
    }
    const int L = fixedDirectory ? 0 : treeWidth;
    if (flb->isVisible()) {
        c.drawText(QRect(L + uiPx(6), flb->y(), flb->x() - L - uiPx(8), uiPx(16)), Qt::AlignLeft | Qt::AlignVCenter,
                   wdGeneral(QStringLiteral("Files of type")));
    } else {
        // One type, or none (every file listed: "Any file").
        QString t = wdGeneral(QStringLiteral("Files of type"));
        if (os)
            t += QStringLiteral(": ") + os->fileDescription(fcurrentType);
        c.drawText(QRect(sl->x() + uiPx(4), 0, width() - sl->x(), uiPx(16)), Qt::AlignLeft | Qt::AlignVCenter, t);
    }
    if (fname->isVisible())
        c.drawText(QRect(L + uiPx(6), fname->y(), fname->x() - L, fname->height()), Qt::AlignLeft | Qt::AlignVCenter,
                   wdGeneral(QStringLiteral("File name")));
}

bool TfilePick::eventFilter(QObject* watched, QEvent* e)
{
    const bool inName = fname && watched == fname->inner();
    if (e->type() == QEvent::KeyPress &&
        (watched == sv || watched == sl || watched == flb || watched == fnewBut || inName)) {
        const auto* ke = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
        // Alt+Up, and Backspace where it edits no text: the folder above.
        if ((ke->key() == Qt::Key_Up && mods == Qt::AltModifier) ||
            (ke->key() == Qt::Key_Backspace && mods == Qt::NoModifier && !inName)) {
            parentFolder();
            return true;
        }
        // Enter acts on the current row, selected or not: a folder opens, as a double click does;
        // a file becomes the selection and goes on to the dialogue, which takes it. A typed name
        // is never replaced by a row the user did not select: Enter confirms that name instead.
        if (watched == sl && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && mods == Qt::NoModifier &&
            sl->currentItem()) {
            QTreeWidgetItem* item = sl->currentItem();
            if (TshellList::itemIsFolder(item)) {
                sl->enter(item);
                return true;
            }
            if (!item->isSelected()) {
                if (allowNew && !fname->text().trimmed().isEmpty()) {
                    confirmTypedName();
                    return true;
                }
                // After this the event is not consumed; it goes on to the base filter and the list
                // with the file now selected.
                sl->clearSelection();
                item->setSelected(true);
            }
        }
    }
    if (fname && watched == fname->inner() && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // Enter in the name field confirms the typed name and is consumed.
            confirmTypedName();
            return true;
        }
    }
    return TCustomControl::eventFilter(watched, e);
}

void TfilePick::confirmTypedName()
{
    // The name as typed now (its change may still be pending), then confirmed as the confirm
    // button would (with the overwrite question).
    if (!holdName) {
        fchosen = typedName(fname->text());
        setChanged(!fname->text().trimmed().isEmpty());
    }
    // With a blank name fchanged is false, so Enter confirms nothing.
    if (fchanged)
        confirmDialogue();
}

void TfilePick::mouseReleaseEvent(QMouseEvent* e)
{
    // A click on the picker's bare surface cancels.
    if (childAt(e->position().toPoint()) == nullptr && fpd)
        closeDialogue(2);
}

// ---- groups ----

QString TfilePick::getgroupdir(const QString& groupname)
{
    // The recent store is made once, on first use, and kept. Its value is returned unchecked, and
    // open() checks that it is a folder.
    if (libraryIni && libraryIni->db) {
        if (!recent)
            recent = new Trecent(libraryIni->db);
        return recent->getrecent(groupname);
    }
    const QString last = sessionFolders().value(groupname);
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : pickerStartFolder();
}

void TfilePick::setgroupdir(const QString& groupname, const QString& value)
{
    // The session hash is always updated, with a trailing slash, and the store is updated as well
    // when one exists.
    sessionFolders().insert(groupname, withSlash(value));
    if (libraryIni && libraryIni->db) {
        if (!recent)
            recent = new Trecent(libraryIni->db);
        recent->setRecent(groupname, value);
    }
}

bool TfilePick::open(const QString& groupname)
{
    QString d = getgroupdir(groupname);
    if (d.isEmpty() || !QFileInfo(d).isDir())
        d = pickerStartFolder();
    // Both are set, so showStep starts in this folder.
    fstart = withSlash(d);
    fcurrent = fstart;
    const bool ok = open();
    // The folder kept at confirm is saved for the group. In save mode, a typed subfolder such as
    // "sub/x.txt" makes "/d/sub/" the folder saved.
    if (ok)
        setgroupdir(groupname, path());
    return ok;
}

bool TfilePick::save(const QString& groupname)
{
    // The flag stays set on this picker, so a later open() is also in save mode.
    allowNew = true;
    return open(groupname);
}

bool TfilePick::ChooseDirectory(const QString& groupname)
{
    // Directory mode has no go-to-default bar. Both flags stay set for later calls.
    justdirectory = true;
    wantDefault = false;
    return open(groupname);
}

bool TfilePick::save()
{
    // As save(groupname), but no folder is remembered.
    allowNew = true;
    return open();
}

bool TfilePick::ChooseDirectory()
{
    // As ChooseDirectory(groupname), but no folder is remembered.
    justdirectory = true;
    wantDefault = false;
    return open();
}

} // namespace widgets
