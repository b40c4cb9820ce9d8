#pragma once
// File buttons: a toolkit button that lets the user pick a file for a named group of files.
// A click opens the file picker at once, or first a menu of "Browse", the caller's own entries,
// a default file and the group's recent files; the outcome arrives through onResult as a file
// name, a "|"-separated multi-name, "clear", "live", "live add" or "$" followed by an entry's id.
#include "i_Edit_base.h"
#include "i_Edit_filepick.h"
#include "i_base.h"

#include <QString>
#include <QStringList>

namespace widgets {

// One menu entry the click offers.
struct TfileMenuEntry {
    QString caption;
    int id = 0;
    QString data;
    QString hint;
    TColor fontcolour = clBlack;
    TColor colour = clNone;   // clNone: the menu's own
    bool bold = false;
    bool enabled = true;
};

class TopenFileButton : public TQVbutton {
    Q_OBJECT
public:
    TopenFileButton(QWidget* aowner, const QString& group, int defaulttype, const TtypeSet& filter);
    ~TopenFileButton() override;

    QString group;
    int defaultext = 0;
    TtypeSet filter;
    bool issave = false;
    bool allownew = false;
    bool withMenu = true;
    bool withlive = false, withLiveAppend = false, withclear = false;
    bool wantOverwritePrompt = true;
    bool multiselect = false;
    bool cumulative = false;
    QString sourcefile;
    QString defaultfile;
    TidStrings customList;
    TtypeSet TypeMustExist;

    QString filename() const { return ffilename; }
    void setFilename(const QString& value) { ffilename = value; }
    QString multiname;
    int count() const { return fcount; }
    // Sets filter and defaultext from "name,ext,..." (each through the file-type table).
    void setFilterstr(const QString& value);

    TNotifyEvent onResult, onWantFormat, onPreResult, onPreClick, onAbort;

    // Runs the picker; true when a file was chosen.
    bool browse();
    // Splits multiname: dir gets the folder, list the names; their count.
    int asList(QString& dir, QStringList& list) const;
    // The entries a click offers, in order (what the menu would show).
    QList<TfileMenuEntry> menuEntries();
    // What a click does: the menu (when it has to show) and the chosen entry's handling.
    void click();
    // Handles a chosen entry (id 0 or more).
    void choose(const TfileMenuEntry& entry);

    // The menu's runner; by default the toolkit's pop-up menu. Returns the chosen entry's index,
    // -1 when dismissed. Tests replace it.
    std::function<int(TopenFileButton* sender, const QList<TfileMenuEntry>& entries)> runMenu;
    // The picker's runner (after its options are set); by default its open (group). Tests
    // replace it.
    std::function<bool(TfilePick* picker, const QString& group)> runPicker;

private:
    void deliver();
    void addRecent(const QString& value, bool multi);
    QString ffilename;
    int fcount = 0;
};

class TsaveFileButton : public TopenFileButton {
    Q_OBJECT
public:
    TsaveFileButton(QWidget* aowner, const QString& group, int defaulttype, const TtypeSet& filter);
};

} // namespace widgets
