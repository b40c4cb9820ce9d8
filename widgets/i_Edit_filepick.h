#pragma once
// The toolkit's own file dialog: a panel shown in a pop-up dialog that joins a folder tree, a
// list of the current folder's files and sub-folders, a strip of clickable path links, a link to
// the default data folder, a list of file types, a file-name field and a new-folder button. It
// opens files (one or several), saves (an existing file or a typed new name) or chooses a folder,
// and remembers the last folder of each named group of files in the recent-files store.
//
// Paths are POSIX paths; folder names carry a trailing "/". The views never follow a symbolic
// link out of the folder being shown: a link whose target lies outside that folder (or nowhere)
// is neither listed nor entered, so the user only reaches folders by opening them.
#include "i_Edit_base.h"
#include "i_base.h"
#include "types.h"

#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <functional>
#include <set>
#include <vector>

class QTimer;
class QTreeWidgetItem;

namespace widgets {

class TListBox;
class TeditPlus;
class TPopHint;
class TVsplit;
class TpopDialogue;
class TfilePick;

// Set of file-type codes 0..255.
using TtypeSet = std::set<int>;

// Whether the entry `fi` of folder `dir` may be shown and entered: anything that is not a link,
// and links whose target lies inside `dir` (a link out, or one that leads nowhere, may not).
bool staysInside(const QFileInfo& fi, const QString& dir);

// The folder list: the files and sub-folders of one folder in report view (name, size, type,
// date), folders first, sorted by the column whose header was clicked. Every folder request is
// reported through onPathChanging before anything happens (also for the folder already shown,
// which then ends the request) and through onPathChanged once the new folder is listed.
class TshellList : public QTreeWidget {
    Q_OBJECT
public:
    explicit TshellList(QWidget* aowner);

    // The folder shown, with a trailing "/"; empty before the first.
    QString folder() const { return ffolder; }
    // Lists an existing folder; false (nothing changed) for one that does not exist.
    bool setFolder(const QString& dir);
    // Lists the current folder again, keeping the selected names selected.
    void refresh();
    // The entry under an item: its full path, and whether it is listed as a folder.
    static QString itemPath(const QTreeWidgetItem* item);
    static bool itemIsFolder(const QTreeWidgetItem* item);
    static QString itemName(const QTreeWidgetItem* item);
    // The listed names in the order shown.
    QStringList names() const;
    QTreeWidgetItem* itemNamed(const QString& name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    // The selected items in list order.
    QList<QTreeWidgetItem*> selectedInOrder() const;
    bool multiselect() const;
    void setMultiselect(bool on);
    // Opens a listed folder (a double click does the same).
    bool enter(QTreeWidgetItem* item);

    // Asked for each entry before it is listed (links out are already left out); false hides it.
    std::function<bool(const QFileInfo& fi)> onAddItem;
    TNotifyEvent onPathChanging, onPathChanged, onSelect;
    std::function<void(QTreeWidgetItem* item)> onHover;   // nullptr: the mouse left every item

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void load();
    QString ffolder;
};

// The folder tree: the home folder, the documents folder and the file system's root, each opened
// folder listing its sub-folders (never through a link out of it).
class TshellTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TshellTree(QWidget* aowner);

    // The selected folder with a trailing "/"; empty when none.
    QString path() const;
    // Opens the nodes down to an existing folder and selects it; false when it does not exist.
    bool setPath(const QString& dir);
    // Reads the tree again from its roots, keeping the selected folder when it still exists.
    void refreshRoot();
    static QString nodePath(const QTreeWidgetItem* node);
    // The node of a folder among the opened ones, after opening the nodes down to it.
    QTreeWidgetItem* nodeFor(const QString& dir);
    void fill(QTreeWidgetItem* node);   // lists the node's sub-folders (once)
    // Commits a folder name still being edited.
    void commitEdit();

    TNotifyEvent onSelect;

private:
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& caption, const QString& dir);
    bool settingPath = false;
};

// One link of the path strip.
struct TpathLink {
    int index = 0;     // 1-based position in the shortened text of the "/" before this segment; 0: the root
    QString name;      // the segment; empty inside the elided part
    QString fullname;  // the folder the link leads to; empty for an inactive link
    int x = 0;
    QRect box;         // where the segment was drawn
};

// The strip of path links above the file list: each folder of the path is a link to it, the
// deepest excepted.
class TPathPick : public TCustomControl {
    Q_OBJECT
public:
    TPathPick(QWidget* aowner, TfilePick* picker);

    QString path() const { return fpath; }
    void setPath(const QString& p);
    // The links, deepest folder first, the root last.
    const std::vector<TpathLink>& links() const { return flinks; }
    QString shortened() const { return fshort; }
    int hit() const { return fhit; }
    // The link under a point (never the deepest folder); -1 when none.
    int hitAt(const QPoint& p) const;
    void Loading();

    TfilePick* filePick = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void draw();
    QImage bm;
    QString fpath, fshort;
    std::vector<TpathLink> flinks;
    int fhit = -1;
    bool loading = false;
};

// The link to the default data folder above the tree.
class TgotoDefault : public TCustomControl {
    Q_OBJECT
public:
    TgotoDefault(QWidget* aowner, TfilePick* picker);

    QString path() const { return fpath; }
    void setPath(const QString& value);   // stored with a trailing "/"
    // The default data folder (derived from the documents folder while the service has none).
    static QString target();
    // Blue while the folder shown differs from the default one.
    bool active() const;

    TfilePick* fp = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString fpath;
};

class TfilePick : public TCustomControl {
    Q_OBJECT
public:
    explicit TfilePick(QWidget* aowner = nullptr);
    ~TfilePick() override;

    TshellTree* sv = nullptr;
    TshellList* sl = nullptr;

    bool allowNew = false;
    bool justdirectory = false;
    bool fixedDirectory = false;
    bool wantDefault = true;
    bool wantHints = true;
    bool withOverwritePrompt = true;
    QString caption;
    QString original;
    TtypeSet TypeMustExist;
    QString fileHint;
    QRect anchorBox;          // screen rectangle to show against; empty: from the cursor
    QImage jp1;               // a picture an onWantHint handler may set
    TNotifyEvent onFileType, onSelect, onWantHint;

    // ---- types ----
    void AddFileType(int value);
    void AddFileTypes(const TtypeSet& value);
    void AddFileTypes(const QString& names);
    const TiList& fileTypes() const { return ftypes; }
    int defaultType() const { return fcurrentType; }
    void setDefaultType(int value);
    // Whether the list shows an entry (the add-item filter).
    bool wantItem(const QFileInfo& fi) const;
    // The type list's rows: descriptions with their codes, in the order shown.
    TidStrings typeRows();

    // ---- results ----
    QString path();
    void setPath(const QString& value);
    QString filename();
    void setFilename(const QString& value);
    QStringList filenames();
    QStringList shortFilenames();
    void setFilenames(const QStringList& value);
    void setShortFilenames(const QStringList& value);
    QString multiname();
    void setMultiname(const QString& value);
    bool multiselect() const;
    void setMultiselect(bool on);
    QImage previewbm() const { return QImage(); }
    void setPreviewDescription(const QString&) {}

    // ---- running ----
    bool open();
    bool save();
    bool ChooseDirectory();
    bool open(const QString& groupname);
    bool save(const QString& groupname);
    bool ChooseDirectory(const QString& groupname);
    bool shown() const { return fshown; }
    // The dialogue's caption for the mode when `caption` is empty.
    QString modeCaption() const;

    // ---- steps of the shown picker (run by the dialogue; public for the tests) ----
    // The dialogue's onShow: applies a pending name or the start folder.
    void showStep();
    // After the dialogue closed: reads the results when confirmed, and leaves the shown state.
    void finishShow(bool confirmed);
    // Completes a typed name with the current type's extension and selects the equal item.
    QString typedName(const QString& typed);
    // The overwrite question; true when the confirmation may go through.
    bool overwriteCheck();
    // Makes the named folder (without a name "New directory", or with a number when taken) in
    // the current folder; its name, empty when it could not be made.
    QString newFolder(const QString& name = QString());
    // The new-folder button's work: asks for the name (the free one offered), then makes it.
    void askNewFolder();
    static QString freeFolderName(const QString& dir);
    void selectionStep();
    void typeChosen(int code);
    // The dialogue's changed flag as the picker last set it.
    bool changed() const { return fchanged; }
    TListBox* typeList() const { return flb; }
    TeditPlus* nameField() const { return fname; }
    TPathPick* pathStrip() const { return fpp; }
    TgotoDefault* defaultLink() const { return fgd; }
    TQVbutton* newFolderButton() const { return fnewBut; }
    TpopDialogue* dialogue() const { return fpd; }
    void layout();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void pathChanged();
    // The list and the tree move to the folder above the one shown (none above the root).
    void parentFolder();
    // Enter on a typed name: the name completed, then confirmed.
    void confirmTypedName();
    void fillTypeList();
    void refreshResults();
    void selectNames(const QStringList& names);
    void hover(QTreeWidgetItem* item);
    void setChanged(bool on);
    void moveTree(const QString& dir);
    QString getgroupdir(const QString& groupname);
    void setgroupdir(const QString& groupname, const QString& value);
    int labelWidth(const QString& text) const;
    // The dialogue while shown (i_Edit_filedialog.cpp).
    void dialogueChanged(bool on);
    void closeDialogue(int result);
    void dialogueConfirmEnabled(bool on);
    void dialogueHints(const QString& folder);
    void confirmDialogue();   // as its confirm button does

    TiList ftypes;
    int fcurrentType = 0;
    TpopDialogue* fpd = nullptr;
    QStringList ffull, fshortNames;
    TVsplit* split = nullptr;
    TPathPick* fpp = nullptr;
    TgotoDefault* fgd = nullptr;
    TListBox* flb = nullptr;
    TeditPlus* fname = nullptr;
    TQVbutton* fnewBut = nullptr;
    TPopHint* ph = nullptr;
    QTimer* timer = nullptr;
    QTreeWidgetItem* lastHinted = nullptr;
    QTreeWidgetItem* renaming = nullptr;   // the folder node in rename mode
    bool pathset = false;
    bool fshown = false;
    bool fchanged = false;
    bool holdName = false;    // the name field's change handler is held off
    bool typesFilled = false;
    int treeWidth = -1;
    int B = 0;
    QString fcurrent;         // the current folder
    QString fchosen;          // the typed or chosen file name
    QString fpending;         // a full name set before showing
    QString fstart;           // the start folder
};

// The toolkit-wide switch for the platform's own open and save dialogs; off, and set by nothing.
extern bool useStandardFileDialogs;

// Where a picker starts without a folder of its own: the user's documents folder (the home folder
// without one), never the working folder, which is wherever the program was started.
QString pickerStartFolder();

} // namespace widgets
