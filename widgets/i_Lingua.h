#pragma once
// The translation editor: the table "words" (one row per interface term: its group and its
// English text, then one text column per language) in a grid, the language the program uses,
// languages added and deleted, and one language exported to or imported from a language file
// (an SQLite file holding a table "words" with some of these columns).
//
// "group" and "English" are the table's keys: neither (in any letter case) can be a language,
// so neither is ever added, deleted or edited as one. An import runs in one transaction. When
// the file that holds the table cannot be written, or holds no table, the page shows the table
// read-only and says why; a write the file refuses is said each time, and one refused as
// read-only makes the page read-only too.
#include "i_Edit_base.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TliteRead;
class TliteIni;
class Tlingua;

namespace widgets {

class Tgrid;
class TcomboBox;

class TlinguaPage : public TCustomControl {
    Q_OBJECT
public:
    explicit TlinguaPage(QWidget* aowner = nullptr);
    ~TlinguaPage() override;

    // The cursor over "words", not owned; set before Language is first written. It does the
    // column work (languages added and deleted), so that the lookups made through it follow them.
    TliteRead* table() const { return flr; }
    void setTable(TliteRead* value);
    QString Language() const { return flingua; }
    void setLanguage(const QString& value);
    // Whether the table can be changed (false when its file cannot be written).
    bool writable() const { return fwritable; }
    // Why the table cannot be changed; empty when it can.
    QString readOnlyReason() const { return freason; }

    // Whether a name may be a new language: not empty, not a key column, not one shown.
    bool acceptsLanguageName(const QString& name) const;

    // What the buttons and the language box do, callable without a mouse.
    void chooseLanguage(const QString& name);
    void addLanguage();
    void deleteLanguage();
    bool exportTo(const QString& filename);
    bool importFrom(const QString& filename);

    Tgrid* grid = nullptr;
    TcomboBox* linguaBox = nullptr;
    Tbutton* addBut = nullptr;
    Tbutton* delBut = nullptr;
    // The working cursor, whose row-id list holds the grid's rows: the page's own, over table's
    // connection and table, made when Language is written (none before) and freed with the page.
    // Lookups made through table meanwhile leave the page's rows alone.
    TliteRead* lr = nullptr;
    TQVbutton* loadBut = nullptr;     // "Import language"
    TQVbutton* saveBut = nullptr;     // "Export language"
    ThelpButton* help = nullptr;
    TliteIni* ini = nullptr;          // the settings; none: nothing is written
    // The translations the program runs with, not owned: deleting their language reaches them.
    Tlingua* lingua = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLanguage();
    void setupGrid();
    void cellFetch();
    void cellStore();
    // refused: a write was refused as read-only, whatever the file's permissions say.
    void checkWritable(bool refused = false);
    // Runs a write of the page's; a failure is said (see above) and gives false.
    bool save(const std::function<bool()>& write);
    QString tableName() const;
    static bool isKeyColumn(const QString& name);

    TliteRead* flr = nullptr;
    std::unique_ptr<TliteRead> fown;   // what lr points at
    QString flingua;
    bool fwritable = true;
    QString freason;
};

} // namespace widgets
