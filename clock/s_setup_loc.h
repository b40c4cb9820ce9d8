#pragma once
// The "Locations" page of set-up: the major cities, the user's places, the selected place's
// details, and import and export of the places file. Every change goes at once to the list of
// places and to table "locations" of the user database.
#include "i_Edit_base.h"
#include "i_Edit_lists.h"

#include <QStringList>
#include <functional>
#include <memory>

class TsunMap;
class TliteDB;
class TliteIni;
class TliteRead;
class Tlocations;
class Tlocation;
namespace widgets {
class TeditPlus;
class Tmemo;
class TcheckBox;
class TPickLatLong;
class TopenFileButton;
class TsaveFileButton;
}

// A choice whose face is blank while nothing is chosen (the toolkit's combo would show the text
// last picked), and whose rows a painter may draw instead (the symbols).
class TchoiceCombo : public widgets::TcomboBox {
public:
    using widgets::TcomboBox::TcomboBox;
    widgets::TitemPainter painter;   // (canvas, row or -1 for the face without a choice, box, selected)

protected:
    void drawItem(QPainter* canvas, int index, const QRect& box, bool selected) override;
};

class TsetUpLoc : public widgets::TCustomControl {
    Q_OBJECT
public:
    explicit TsetUpLoc(QWidget* aowner);
    ~TsetUpLoc() override;

    TsunMap* fmap = nullptr;   // the map page; nullptr in the configuration window; set before db
    TliteDB* db() const { return fdb; }
    // Opens the cities, takes the list of places (the map page's, or one of its own), loads it
    // from the user database and fills the lists.
    void setDb(TliteDB* value);
    Tlocations* loc = nullptr;   // the list worked on

    // The one handler of every control's change or click: acts on the control that fired.
    void changeRule(QObject* sender);
    // The page's actions, as their buttons run them.
    void selectCity();          // "Select": the chosen city becomes a place
    void newPlace();            // "New"
    void removePlace();         // "Remove"
    void selectPlace();         // a place chosen in the list: the details show it
    void saveSelected();        // a detail changed: the place and its row take it
    void homeClicked();         // the home box
    // The places file. Import asks whether to keep the existing places (cancel: nothing), and
    // names once the zones the clock does not know (their places show UTC). Export says so in a
    // message when the file could not be written.
    void importFrom(const QString& file);
    bool exportTo(const QString& file);
    // Where an export goes: a path as given when absolute, a relative one in the user's
    // documents folder (the home folder without one), never the working folder.
    static QString exportPath(const QString& file);
    // Fills the list of places when it is not yet (it waits while the page has not been shown).
    void listPlaces();

    // The name shown for a place: "|" as "  -  ".
    static QString shownName(const QString& name);
    // The zone id of a zoneList entry; empty outside the list.
    QString zoneIdOf(int index) const;
    // The database the places are read from and written to (the user database).
    TliteDB* placesDb() const;
    // The same for a page handed `handed`: the user database, else the handed one.
    static TliteDB* placesDbFor(TliteDB* handed);
    // Loads `places` from `db`, its table made when missing and brought up to every column the
    // page writes; the reader of the table, or nullptr (and a warning) without a usable database.
    // A table that could not be read (another program holding the file) leaves the places as
    // they were: nullptr, and `read`, when given, false.
    static std::unique_ptr<TliteRead> loadPlaces(Tlocations* places, TliteDB* db, bool* read = nullptr);

    // The yes/no/cancel question of an import (the toolkit's prompt beside the control).
    std::function<int(QWidget* control, const QString& text)> askKeep;
    // The beep of a city chosen twice.
    std::function<void()> beep;

    bool supress = false;   // the details are being filled from a selection: their events save nothing
    std::unique_ptr<TliteDB> cityDB;       // "cities.db" when it exists
    std::unique_ptr<Tlocations> floc;      // the page's own places when there is no map page
    std::unique_ptr<TliteRead> cities;     // table "cities"
    std::unique_ptr<TliteRead> lr;         // table "locations" of the user database
    widgets::TListBox* cityBox = nullptr;  // "Major cities": place + "  -  " + name
    widgets::TListBox* locBox = nullptr;   // "Selected locations": the places' names
    widgets::TsaveFileButton* exportBut = nullptr;
    widgets::TopenFileButton* importBut = nullptr;
    widgets::Tbutton* selBut = nullptr;
    widgets::Tbutton* delBut = nullptr;
    widgets::Tbutton* newBut = nullptr;
    widgets::TeditPlus* nameEdit = nullptr;   // the label part of the name; a name without one whole
    widgets::TPickLatLong* longPick = nullptr;
    widgets::TPickLatLong* latPick = nullptr;
    widgets::TcomboBox* zoneBox = nullptr;    // zone places, each with its zoneList index as id
    widgets::TcomboBox* vBox = nullptr;
    widgets::TcomboBox* hBox = nullptr;
    TchoiceCombo* symbolBox = nullptr;
    widgets::Tmemo* memoBox = nullptr;
    widgets::TcheckBox* singleBox = nullptr;
    widgets::TcheckBox* homeBox = nullptr;
    QStringList zoneList;                     // zone id + "=" + zone place

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public:
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void layoutControls();
    int detailsHeight() const;
    void fillCities();
    void fillPlaces();
    void fillZones();
    void fillChoices();
    void fillSymbols();
    void enableDetails(bool on);
    void noSelection();
    // Adds the place's row: its id and values in rowid and stored (0 and none without a user
    // database); false, said in a message, when the row could not be written.
    bool addPlaceRow(const QString& name, const QString& zone, double lon, double lat, qint64& rowid,
                     QStringList& stored);
    void placeChosen(const QString& name, double lon, double lat, const QString& zone, qint64 rowid,
                     const QStringList& stored);
    // One write of the page: a short wait for another program's lock, failures noted.
    class Write;
    // Whether the place's row still holds what this list last read or wrote there; false when
    // another window changed or removed it (placesChangedElsewhere then tells the user), and
    // when it could not be read (the write has then failed).
    bool rowStillHolds(const Tlocation& place, Write& w);
    void placesChangedElsewhere(Write& w);
    // The home setting written in the transaction open on its database, only while it holds what
    // this list last read or wrote there (or the home this window shows); false, with nothing
    // written, when another window changed it (homeChangedElsewhere then tells the user).
    bool writeHome(TliteIni* settings, const QString& home);
    // The same as a write of its own; false when the setting was not saved (said, the list read
    // again).
    bool saveHome(TliteIni* settings, const QString& home);
    void homeChangedElsewhere(Write& w);
    // A change of the places without the table's reader (the table could not be read when the
    // page was filled): the table is read again first, with the places when `withList` (a place
    // added joins the places as the table holds them; an edit or a removal works on the place
    // shown, its row checked as it is written). True, refused, said and the list read again,
    // when the table still cannot be read (another program holds the file); false without a
    // user database (the places are then the run's), with the reader, or once it is made.
    bool refusedUnread(bool withList);
    // A write that failed: the list read again, then one message (a file that takes no writes:
    // its connection's).
    void notSaved(Write& w);
    // An empty message: none shown. A list that could not be read again stays as it was.
    void readAgain(const QString& message, Write& w);
    // The clock's pages move to the home as it now is (when set-up is left).
    void homeFollows();
    void addEntry(const QString& name, qint64 rowid);
    void redrawMap();
    bool symbolsShown() const;
    QString word(const QString& term) const;
    int gp(int pixels) const;
    void drawPlaceRow(QPainter* canvas, int index, const QRect& box, bool selected);
    void drawSymbolRow(QPainter* canvas, int index, const QRect& box, bool selected);

    TliteDB* fdb = nullptr;
    bool placesListed = false;
};
