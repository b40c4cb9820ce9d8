// File buttons: the click, its menu of entries and recent files, and the picker run.
#include "i_Edit_filebuttons.h"
#include "i_Edit_wait.h"
#include "i_File.h"
#include "i_message.h"
#include "i_sqlite.h"
#include "widgetslog.h"

#include <QFileInfo>
#include <QPointer>

namespace widgets {

namespace {

// Looks the term up in the "general" word table through os; without os the term comes back
// unchanged, so captions still read when no os exists.
QString wdGeneral(const QString& term)
{
    return os ? os->wd(QStringLiteral("general"), term) : term;
}

} // namespace

// The default menu runner is in i_Edit_filedialog.cpp (it needs the pop-up menu).
int runFileMenu(TopenFileButton* sender, const QList<TfileMenuEntry>& entries);

TopenFileButton::TopenFileButton(QWidget* aowner, const QString& agroup, int defaulttype, const TtypeSet& afilter)
    : TQVbutton(aowner), group(agroup), defaultext(defaulttype), filter(afilter)
{
    option = 7;
    // A click goes to click(), which either opens the picker at once or shows the menu first.
    onClick = [this](QObject*) { click(); };
    // The recent-files store is made only when the library settings hold a database and none
    // exists yet.
    if (libraryIni && libraryIni->db && !recent)
        recent = new Trecent(libraryIni->db);
    // click() and browse() reach the menu and the picker only through these two runners, so
    // replacing them changes what a click shows without touching the rest.
    runMenu = runFileMenu;
    runPicker = [](TfilePick* picker, const QString& g) { return picker->open(g); };
}

TopenFileButton::~TopenFileButton() = default;

TsaveFileButton::TsaveFileButton(QWidget* aowner, const QString& agroup, int defaulttype, const TtypeSet& afilter)
    : TopenFileButton(aowner, agroup, defaulttype, afilter)
{
    issave = true;
    option = 8;
}

void TopenFileButton::setFilterstr(const QString& value)
{
    // Each comma-separated name is trimmed and mapped through os to a file-type code (0 without
    // os), and the first one becomes defaultext. Example: "txt, csv" gives filter {code of txt,
    // code of csv} and defaultext the code of txt. An empty value leaves the filter empty and
    // defaultext 0, and then choose() never opens the picker for the Browse entries.
    filter.clear();
    defaultext = 0;
    bool first = true;
    for (const QString& n : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int code = os ? os->getFileType(n.trimmed()) : 0;
        filter.insert(code);
        if (first)
            defaultext = code;
        first = false;
    }
}

bool TopenFileButton::browse()
{
    // The picker copies the button's options. Save buttons always allow new names. TypeMustExist
    // applies only when new names are allowed, and multiselect is off for saving.
    auto* fp = new TfilePick(this);
    fp->AddFileType(defaultext);
    fp->AddFileTypes(filter);
    fp->allowNew = issave || allownew;
    if (fp->allowNew)
        fp->TypeMustExist = TypeMustExist;
    fp->setMultiselect(multiselect && !issave);
    fp->withOverwritePrompt = wantOverwritePrompt;
    if (!defaultfile.isEmpty())
        fp->setFilename(defaultfile);
    // While it shows, the picker belongs to its dialogue: a button freed meanwhile takes it
    // along, which ends the run, and is not touched after it.
    QPointer<TopenFileButton> self(this);
    QPointer<TfilePick> picker(fp);
    // If the button is freed while the picker runs, this deletes the picker too. The guarded
    // pointer is null when the picker is already gone.
    connect(this, &QObject::destroyed, fp, [picker] { delete picker.data(); });
    const bool ok = runPicker ? runPicker(fp, group) : false;
    // The button was freed during the run, so no member may be touched.
    if (!self)
        return false;
    if (ok) {
        multiname = fp->multiname();
        // The count is at least 1, even when the picker reports no short names.
        fcount = std::max<int>(1, int(fp->shortFilenames().size()));
        ffilename = fp->filename();
    }
    // On failure the previous filename, multiname and count stay as they were.
    delete fp;
    return ok;
}

int TopenFileButton::asList(QString& dir, QStringList& list) const
{
    // The first "|"-field is the folder and the rest are names, with empty fields dropped.
    // Example: "/d/|a.txt||b.txt" gives dir "/d/", the list {a.txt, b.txt} and 2. An empty
    // multiname gives dir "" and 0.
    list.clear();
    QStringList parts = multiname.split(QLatin1Char('|'));
    dir = parts.isEmpty() ? QString() : parts.takeFirst();
    for (const QString& p : parts)
        if (!p.isEmpty())
            list << p;
    return int(list.size());
}

void TopenFileButton::addRecent(const QString& value, bool multi)
{
    // Nothing is stored without a store or for an empty value. multi selects the store's
    // multi-file form.
    if (!recent || value.isEmpty())
        return;
    if (multi)
        recent->addMultifile(group, value);
    else
        recent->add(group, value);
}

void TopenFileButton::deliver()
{
    // os->delay may run events that free the button, so the guard is checked again before
    // onResult.
    QPointer<TopenFileButton> self(this);
    if (os)
        os->delay(20);
    if (self && onResult)
        onResult(this);
}

QList<TfileMenuEntry> TopenFileButton::menuEntries()
{
    // Entries come in this order: the caller's customList, Browse (id 1, bold), then the optional
    // multi-save, Clear and live entries, then a separator and the default file, then the group's
    // recent files.
    QList<TfileMenuEntry> m;
    for (int i = 0; i < customList.count(); ++i) {
        TfileMenuEntry e;
        e.caption = customList.strings[i];
        e.id = customList.ids[i];
        // Custom entries with id 3 or 6 carry their caption as data. For id 3, choose() takes that
        // data as the file name.
        if (e.id == 3 || e.id == 6)
            e.data = e.caption;
        m << e;
    }
    TfileMenuEntry b;
    b.caption = wdGeneral(QStringLiteral("Browse"));
    b.id = 1;
    b.bold = true;
    m << b;
    // Offered only when saving, and only when sourcefile joins several names with "|".
    if (issave && sourcefile.contains(QLatin1Char('|')))
        m << TfileMenuEntry{wdGeneral(QStringLiteral("Save as multiple files")), 5};
    if (withclear)
        m << TfileMenuEntry{wdGeneral(QStringLiteral("Clear")), 2};
    if (withlive) {
        TfileMenuEntry l{wdGeneral(issave ? QStringLiteral("Save as live layer") : QStringLiteral("Load from live layer")), 4};
        l.fontcolour = clBlue;
        // Live entries appear even without a live layer, but they are then disabled.
        l.enabled = liveLayerAvailable;
        m << l;
        if (issave && withLiveAppend) {
            TfileMenuEntry a{wdGeneral(QStringLiteral("Add to live layer")), 8};
            a.fontcolour = clBlue;
            a.enabled = liveLayerAvailable;
            m << a;
        }
    }
    bool separated = false;
    // The default file is offered when it exists or, for saving, when it is at least a valid name.
    if (!defaultfile.isEmpty() &&
        (QFileInfo(defaultfile).isFile() || (issave && Tos::ValidFilename(defaultfile, false)))) {
        m << TfileMenuEntry{QStringLiteral("-"), 0};
        TfileMenuEntry d{defaultfile, 3, defaultfile};
        d.fontcolour = 0x00A000;
        m << d;
        separated = true;
    }
    if (recent) {
        const TrecentList& files = recent->getGroup(group);
        for (const QString& f : files.strings) {
            const int code = os ? os->getFileType(f) : 0;
            // A recent file is listed only if its type code is in the filter or the filter holds
            // 255.
            if (filter.count(code) == 0 && filter.count(255) == 0)
                continue;
            if (!QFileInfo(f).isFile())
                continue;
            // The default file is skipped here (compared case-insensitively) because it is already
            // listed above.
            if (!defaultfile.isEmpty() && f.compare(defaultfile, Qt::CaseInsensitive) == 0)
                continue;
            // Only one separator goes before the default and recent files together.
            if (!separated)
                m << TfileMenuEntry{QStringLiteral("-"), 0};
            separated = true;
            // A recent entry shows the bare name and carries the full path as both data and hint.
            // click() counts entries with id 3 and a hint as recent files.
            TfileMenuEntry r{QFileInfo(f).fileName(), 3, f, f};
            r.colour = 0xDCFFFF;
            m << r;
        }
    }
    return m;
}

void TopenFileButton::click()
{
    // Without a menu, the picker opens directly and the whole multiname is stored as a multi-file
    // recent entry.
    if (!withMenu) {
        if (browse()) {
            addRecent(multiname, true);
            deliver();
        }
        return;
    }
    // In cumulative mode, once something has been picked, each further click skips the menu and
    // records only the newly picked single file.
    if (cumulative && !multiname.isEmpty()) {
        if (browse()) {
            addRecent(ffilename, false);
            deliver();
        }
        return;
    }
    if (onPreClick)
        onPreClick(this);
    const QList<TfileMenuEntry> m = menuEntries();
    bool anyRecent = false;
    for (const TfileMenuEntry& e : m)
        if (e.id == 3 && !e.hint.isEmpty())
            anyRecent = true;
    int chosen = -1;
    // Browse is the last entry added before the recent files: with nothing else to offer the
    // picker opens at once.
    if ((!anyRecent && m.size() < 2) || m.size() == 1) {
        // chosen starts at the last entry and is replaced by the index of the entry with id 1.
        // With a single entry, both give index 0.
        chosen = int(m.size()) - 1;
        for (int i = 0; i < m.size(); ++i)
            if (m[i].id == 1)
                chosen = i;
    } else {
        QPointer<TopenFileButton> self(this);
        // A dismissed menu, or no runner at all, gives -1, and that ends in onAbort.
        chosen = runMenu ? runMenu(this, m) : -1;
        if (!self)
            return;
        if (chosen < 0) {
            if (onAbort)
                onAbort(this);
            return;
        }
    }
    if (chosen >= 0 && chosen < m.size())
        choose(m[chosen]);
}

void TopenFileButton::choose(const TfileMenuEntry& entry)
{
    const int id = entry.id;
    if (id < 0)
        return;
    // The hooks and the picker may free the button.
    QPointer<TopenFileButton> self(this);
    // The count is reset, so a cancelled or failed choice reports 0.
    fcount = 0;
    switch (id) {
    case 1:
    case 5:
    case 6: {
        // ffilename is cleared so that onWantFormat can set a name itself. When it does, the
        // picker is skipped.
        ffilename.clear();
        if (onWantFormat)
            onWantFormat(this);
        if (!self || defaultext == 0)
            return;
        bool ok = !ffilename.isEmpty();
        if (!ok)
            ok = browse();
        if (!self)
            return;
        if (ok) {
            if (onPreResult)
                onPreResult(this);
            if (!self)
                return;
            // onPreResult may clear ffilename to refuse the pick, which then ends as an abort.
            if (!ffilename.isEmpty()) {
                addRecent(ffilename, false);
                deliver();
                return;
            }
        }
        ffilename.clear();
        if (onAbort)
            onAbort(this);
        return;
    }
    case 0:
        infoMessage(entry.data);
        return;
    case 2:
        // Special results go into both filename and multiname, so onResult sees the same word in
        // either.
        ffilename = multiname = QStringLiteral("clear");
        deliver();
        return;
    case 3: {
        fcount = 1;
        ffilename = entry.data;
        // The file is split into asList's form. Example: "/d/a.txt" gives the multiname
        // "/d/|a.txt", with the "/" added when the extracted folder lacks it. A name without a
        // folder delivers nothing.
        const QString folder = Tos::ExtractFilePath(ffilename);
        if (!folder.isEmpty()) {
            QString f = folder;
            if (!f.endsWith(QLatin1Char('/')))
                f += QLatin1Char('/');
            multiname = f + QLatin1Char('|') + Tos::ExtractFileName(ffilename);
            if (onPreResult)
                onPreResult(this);
            if (!self)
                return;
            addRecent(ffilename, false);
            deliver();
        }
        return;
    }
    case 4:
        ffilename = multiname = QStringLiteral("live");
        deliver();
        return;
    case 8:
        ffilename = multiname = QStringLiteral("live add");
        deliver();
        return;
    default:
        // Caller ids from 10 to 999 are returned as "$" plus the id, so 12 gives "$12". Any other
        // unknown id does nothing.
        if (id >= 10 && id <= 999) {
            ffilename = multiname = QLatin1Char('$') + QString::number(id);
            deliver();
        }
        return;
    }
}

} // namespace widgets
