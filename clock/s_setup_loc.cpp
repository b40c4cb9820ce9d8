// The "Locations" page of set-up: building the controls, filling the lists, the actions on the
// places, and the page's own painting (captions, the frame round the selected place's details).
#include "s_setup_loc.h"

#include "clocklog.h"
#include "folders.h"
#include "i_message.h"
#include "i_Edit_check.h"
#include "i_Edit_fields.h"
#include "i_Edit_filebuttons.h"
#include "i_Edit_latlong.h"
#include "i_Edit_prompt.h"
#include "i_Font.h"
#include "i_base.h"
#include "i_sqlite.h"
#include "s_Map.h"
#include "s_base.h"
#include "s_locations.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPolygon>
#include <QSet>
#include <QSignalBlocker>
#include <algorithm>
#include <numeric>

namespace {

const QString kLocations = QStringLiteral("locations");
const QString kCities = QStringLiteral("cities");
const QString kShown = QStringLiteral("  -  ");   // stands for "|" wherever a name is shown
constexpr int kPlacesFileType = 20;              // text files, ".txt"
constexpr TColor kBlue = 0xFF0000;

QString nameIs(const QString& name) { return QStringLiteral("`name` = ") + TsqlBase::q(name); }

// The reader of table "locations", the table made when missing and brought up to every column
// the page writes (an older table takes them all); nullptr when the table could not be made or
// looked at.
std::unique_ptr<TliteRead> placesReader(TliteDB* db)
{
    if (!Tlocations::makeTable(db))
        return nullptr;
    auto rows = std::make_unique<TliteRead>(db, kLocations);
    for (const char* column : {"hjustify", "vjustify", "single line", "symbol", "text"})
        rows->FindOrAddCol(QLatin1String(column), 1);
    return rows;
}

// A place's own row of "locations".
QString rowOf(const Tlocation& place) { return QStringLiteral("ROWID = ") + QString::number(place.rowid); }

// The place part of a zoneList entry (after the first "=").
QString placeOfEntry(const QString& entry)
{
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return eq >= 0 ? entry.mid(eq + 1) : QString();
}

// The user's own order of names: by the locale's rules, without regard to case. The C locale
// has no order of letters (it compares code points, which puts every accented letter after z);
// the common order stands in for it.
QCollator userOrder()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator c(locale);
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

// The selected row of a list; -1 when none.
int selectedRow(const widgets::TListBox* box)
{
    const QListWidgetItem* it = box->currentItem();
    return it && it->isSelected() ? box->row(it) : -1;
}

// The row id an entry of the list carries (all 64 bits: the list box's own ids are 32).
qint64 entryRowId(const widgets::TListBox* box, int row)
{
    const QListWidgetItem* it = box->item(row);
    return it ? it->data(Qt::UserRole).toLongLong() : 0;
}

// The place a row of the list stands for. The list holds the places in list order, each with its
// row id: the row's own index when the place there is the same, else the place of that row id
// (or, for places without rows, the first of the row's name).
int placeIndex(const Tlocations* loc, const widgets::TListBox* box, int row)
{
    if (!loc || row < 0 || row >= box->count())
        return -1;
    const QString name = box->item(row)->text();
    const qint64 id = entryRowId(box, row);
    if (const Tlocation* p = loc->getitem(row); p && p->name == name && p->rowid == id)
        return row;
    for (int i = 0; id != 0 && i < loc->count(); ++i)
        if (loc->getitem(i)->rowid == id)
            return i;
    return id == 0 ? loc->find(name) : -1;
}

} // namespace

// ---- the choices ----

void TchoiceCombo::drawItem(QPainter* canvas, int index, const QRect& box, bool selected)
{
    if (painter)
        painter(canvas, index, box, selected);
    else if (index < 0 || index >= count())
        canvas->fillRect(box, widgets::qcolour(isEnabled() ? clWhite : TColor(0xDCDCDC)));
    else
        widgets::TcomboBox::drawItem(canvas, index, box, selected);
}

// ---- making the page ----

TsetUpLoc::TsetUpLoc(QWidget* aowner)
    : widgets::TCustomControl(aowner)
{
    using namespace widgets;
    askKeep = [](QWidget* control, const QString& text) { return askYesNoCancel(control, text); };
    beep = [] { QApplication::beep(); };
    const auto route = [this](QWidget* control) { return [this, control](QObject*) { changeRule(control); }; };

    cityBox = new TListBox(this);
    locBox = new TListBox(this);
    for (TListBox* box : {cityBox, locBox}) {
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        connect(box, &QListWidget::itemClicked, this, [this, box] { changeRule(box); });
        // the keys move the selection too
        connect(box, &QListWidget::currentRowChanged, this, [this, box] {
            if (box->hasFocus())
                changeRule(box);
        });
    }
    // A click on the empty part of the list (or Ctrl with a click on the place) leaves no place
    // selected: the details then show none, as an edit there would belong to no place.
    connect(locBox, &QListWidget::itemSelectionChanged, this, [this] {
        if (selectedRow(locBox) < 0)
            noSelection();
    });
    locBox->ownerDraw = [this](QPainter* p, int index, const QRect& box, bool selected) {
        drawPlaceRow(p, index, box, selected);
    };

    exportBut = new TsaveFileButton(this, kLocations, kPlacesFileType, TtypeSet{kPlacesFileType});
    exportBut->setCaption(word(QStringLiteral("Export locations")));
    importBut = new TopenFileButton(this, kLocations, kPlacesFileType, TtypeSet{kPlacesFileType});
    importBut->setCaption(word(QStringLiteral("Import locations")));
    for (TopenFileButton* b : {static_cast<TopenFileButton*>(exportBut), importBut}) {
        b->autoSize = false;
        b->onResult = route(b);
    }

    selBut = new Tbutton(this);
    selBut->setCaption(word(QStringLiteral("Select")));
    delBut = new Tbutton(this);
    delBut->setCaption(word(QStringLiteral("Remove")));
    newBut = new Tbutton(this);
    newBut->setCaption(word(QStringLiteral("New")));
    for (Tbutton* b : {selBut, delBut, newBut}) {
        b->autoSize = false;
        b->onClick = route(b);
    }
    selBut->setEnabled(false);
    delBut->setEnabled(false);

    nameEdit = new TeditPlus(this);
    nameEdit->onChange = route(nameEdit);
    longPick = new TPickLatLong(this);
    latPick = new TPickLatLong(this);
    latPick->setNorthSouth(true);
    for (TPickLatLong* pick : {longPick, latPick}) {
        pick->setFormat(201);   // degrees and decimal minutes
        pick->decplaces = 1;
        pick->onResult = route(pick);
    }
    zoneBox = new TchoiceCombo(this);
    vBox = new TcomboBox(this);
    hBox = new TcomboBox(this);
    symbolBox = new TchoiceCombo(this);
    symbolBox->setItemHeight(gp(32));
    symbolBox->painter = [this](QPainter* p, int index, const QRect& box, bool selected) {
        drawSymbolRow(p, index, box, selected);
    };
    for (TcomboBox* box : {zoneBox, vBox, hBox, static_cast<TcomboBox*>(symbolBox)})
        box->onClick = route(box);

    memoBox = new Tmemo(this);
    memoBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoBox->setTabChangesFocus(true);
    connect(memoBox, &QPlainTextEdit::textChanged, this, [this] { changeRule(memoBox); });

    singleBox = new TcheckBox(this);
    singleBox->setCaption(word(QStringLiteral("Display label as single line")));
    homeBox = new TcheckBox(this);
    homeBox->setCaption(word(QStringLiteral("This is your home location")));
    for (TcheckBox* box : {singleBox, homeBox}) {
        box->setAutosize(false);
        box->setColour(os ? os->levelcolour(0.5) : TColor(0xF0F0F0));
        box->onClick = route(box);
    }

    enableDetails(false);
    singleBox->setEnabled(false);
    fillChoices();
    layoutControls();
}

TsetUpLoc::~TsetUpLoc()
{
    // cursors go before their connections
    lr.reset();
    cities.reset();
    cityDB.reset();
    floc.reset();
}

QString TsetUpLoc::word(const QString& term) const
{
    return os ? os->wd(QStringLiteral("brivane"), term) : term;
}

int TsetUpLoc::gp(int pixels) const { return os ? os->gp(pixels) : pixels; }

QString TsetUpLoc::shownName(const QString& name)
{
    QString s = name;
    return s.replace(QLatin1Char('|'), kShown);
}

QString TsetUpLoc::zoneIdOf(int index) const
{
    if (index < 0 || index >= zoneList.size())
        return QString();
    const QString& e = zoneList.at(index);
    return e.left(e.indexOf(QLatin1Char('=')));
}

TliteDB* TsetUpLoc::placesDb() const
{
    return placesDbFor(fdb);
}

TliteDB* TsetUpLoc::placesDbFor(TliteDB* handed)
{
    if (sunBase && sunBase->userDB)
        return sunBase->userDB;
    return handed;
}

std::unique_ptr<TliteRead> TsetUpLoc::loadPlaces(Tlocations* places, TliteDB* db, bool* read)
{
    if (read)
        *read = true;
    if (!places)
        return nullptr;
    if (db && db->valid()) {
        // Read before the table is made: a table that could not be read (another program holding
        // the file) is no missing one, and leaves the places as they were.
        if (!places->load(db)) {
            if (read)
                *read = false;
            return nullptr;
        }
        if (std::unique_ptr<TliteRead> rows = placesReader(db))
            return rows;
    } else {
        places->load(nullptr);
    }
    qCWarning(lcClock) << "places page: no user database to keep the places in";
    return nullptr;
}

bool TsetUpLoc::symbolsShown() const
{
    return sunBase ? sunBase->symbolsEnabled : Tos::DirectoryExists(Tlocations::symbolFolder());
}

// ---- the lists ----

void TsetUpLoc::setDb(TliteDB* value)
{
    fdb = value;
    const bool wasSupressed = supress;
    supress = true;

    // the cities: their own database when the installation has one, else the handed one
    lr.reset();
    cities.reset();
    cityDB.reset();
    const QString cityFile = os ? os->resourcedir + QStringLiteral("cities.db") : QString();
    if (!cityFile.isEmpty() && Tos::FileExists(cityFile)) {
        cityDB = std::make_unique<TliteDB>();
        if (cityDB->open(cityFile, TliteOpen::readOnly) && cityDB->tableExists(kCities))
            cities = std::make_unique<TliteRead>(cityDB.get(), kCities);
    }
    if (!cities && fdb && fdb->valid() && fdb->tableExists(kCities))
        cities = std::make_unique<TliteRead>(fdb, kCities);
    fillCities();

    // the places: the map page's own list, or one of this page's
    Tlocations* mapPlaces = fmap ? fmap->locations : nullptr;
    loc = nullptr;
    floc.reset();
    if (mapPlaces) {
        loc = mapPlaces;
    } else {
        floc = std::make_unique<Tlocations>(sunBase);
        loc = floc.get();
    }
    lr = loadPlaces(loc, placesDb());
    fillPlaces();
    fillZones();
    fillChoices();
    fillSymbols();
    noSelection();
    supress = wasSupressed;
    layoutControls();
    update();
}

void TsetUpLoc::fillCities()
{
    const QSignalBlocker quiet(cityBox);
    cityBox->clear();
    selBut->setEnabled(false);
    if (!cities)
        return;
    QStringList entries;
    if (cities->StartRead(QString(), QStringLiteral("`place`"))) {
        while (cities->nextRow())
            entries << cities->getnamed(QStringLiteral("place"))->s() + kShown + cities->getnamed(QStringLiteral("name"))->s();
    }
    const QCollator order = userOrder();
    std::stable_sort(entries.begin(), entries.end(), [&order](const QString& a, const QString& b) { return order(a, b); });
    for (const QString& e : entries)
        cityBox->add(e);
}

void TsetUpLoc::fillPlaces()
{
    {
        const QSignalBlocker quiet(locBox);
        locBox->clear();
    }
    // A long list is not filled while the page is hidden (at start): only once it is in use.
    const bool inUse = placesListed || isVisible();
    placesListed = false;
    if (inUse)
        listPlaces();
}

void TsetUpLoc::listPlaces()
{
    if (placesListed)
        return;
    placesListed = true;
    const QSignalBlocker quiet(locBox);
    locBox->clear();
    if (!loc)
        return;
    locBox->setUpdatesEnabled(false);
    for (int i = 0; i < loc->count(); ++i) {
        const Tlocation* p = loc->getitem(i);
        addEntry(p->name, p->rowid);
    }
    locBox->setUpdatesEnabled(true);
}

void TsetUpLoc::addEntry(const QString& name, qint64 rowid)
{
    const int row = locBox->add(name);
    locBox->item(row)->setData(Qt::UserRole, QVariant::fromValue(rowid));
}

void TsetUpLoc::showEvent(QShowEvent* event)
{
    widgets::TCustomControl::showEvent(event);
    listPlaces();
}

void TsetUpLoc::fillZones()
{
    const QSignalBlocker quiet(zoneBox);
    zoneList.clear();
    zoneBox->clear();
    // the same zones the clock takes its offsets from, so that every id offered has one
    TliteDB* zdb = nullptr;
    QString table = QStringLiteral("zones");
    if (sunBase && sunBase->zones) {
        zdb = sunBase->zones->db;
        table = sunBase->zones->name();
    } else if (fdb && fdb->valid() && fdb->tableExists(table)) {
        zdb = fdb;
    }
    if (zdb && zdb->valid()) {
        TliteRead zr(zdb, table);
        QSet<QString> seen;
        if (zr.StartRead()) {
            while (zr.nextRow()) {
                const QString place = zr.getnamed(QStringLiteral("place"))->s();
                if (place.isEmpty() || seen.contains(place))
                    continue;
                seen.insert(place);
                zoneList << zr.getnamed(QStringLiteral("name"))->s() + QLatin1Char('=') + place;
            }
        }
    }
    zoneList << QStringLiteral("UTC=Zulu time - UTC/GMT");
    std::vector<int> order(zoneList.size());
    std::iota(order.begin(), order.end(), 0);
    const QCollator byName = userOrder();
    std::stable_sort(order.begin(), order.end(), [this, &byName](int a, int b) {
        return byName(placeOfEntry(zoneList.at(a)), placeOfEntry(zoneList.at(b)));
    });
    for (int i : order)
        zoneBox->add(placeOfEntry(zoneList.at(i)), i);
}

void TsetUpLoc::fillChoices()
{
    hBox->clear();
    hBox->add(word(QStringLiteral("Left")), locLeft);
    hBox->add(word(QStringLiteral("Centre")), locCentre);
    hBox->add(word(QStringLiteral("Right")), locRight);
    vBox->clear();
    vBox->add(word(QStringLiteral("Top")), locTop);
    vBox->add(word(QStringLiteral("Centre")), locVCentre);
    vBox->add(word(QStringLiteral("Bottom")), locBottom);
}

void TsetUpLoc::fillSymbols()
{
    symbolBox->clear();
    int id = 0;
    symbolBox->add(QStringLiteral("none"), id++);
    QStringList files;
    if (Tos::ShortFileList(Tlocations::symbolFolder(), QStringLiteral("*"), files)) {
        for (const QString& f : files)
            if (Tlocations::safeSymbolFile(f))
                symbolBox->add(QStringLiteral("file ") + f, id++);
    }
    const char* shapes[] = {"star", "triangle", "square", "diamond"};
    const char* colours[] = {"red ", "yellow ", "blue ", "green ", "gray "};
    for (const char* shape : shapes)
        for (const char* colour : colours)
            symbolBox->add(QLatin1String(colour) + QLatin1String(shape), id++);
}

// ---- the one handler ----

void TsetUpLoc::changeRule(QObject* sender)
{
    // the details filled from code change nothing (and need no list)
    if (!supress)
        listPlaces();
    if (sender == cityBox) {
        selBut->setEnabled(!cityBox->result().isEmpty());
    } else if (sender == selBut) {
        selectCity();
    } else if (sender == newBut) {
        newPlace();
    } else if (sender == delBut) {
        removePlace();
    } else if (sender == locBox) {
        selectPlace();
    } else if (sender == homeBox) {
        homeClicked();
    } else if (sender == importBut) {
        importFrom(importBut->filename());
    } else if (sender == exportBut) {
        exportTo(exportBut->filename());
    } else if (sender == singleBox) {
        if (!supress)
            memoBox->setEnabled(!singleBox->checked());
        saveSelected();
    } else if (sender == nameEdit) {
        // The field reports being entered, and each key let go, as well: only a label that is not
        // the place's is an edit.
        const int i = placeIndex(loc, locBox, selectedRow(locBox));
        if (i < 0 || nameEdit->text() != loc->getitem(i)->shownName())
            saveSelected();
    } else {
        // either picker, the zone, a justification, the symbol or the text
        saveSelected();
    }
}

// ---- the actions ----

// One write of the page, on the drawing thread. Another program may hold the database: the
// write waits only a moment for it (less than the storage layer's own wait), and a failing
// statement is noted and logged here rather than shown with its SQL; the page then says so
// once, in its own words. The connection's waits and its error handler are set back afterwards.
class TsetUpLoc::Write {
public:
    explicit Write(TliteDB* db) : fdb(db)
    {
        if (!fdb)
            return;
        fdb->mutex().lock();
        oldTimeout = fdb->busyTimeout();
        oldTries = fdb->busyTries();
        fdb->setBusyWait(kWaitMs, 1);
        oldError = std::move(fdb->onError);
        fdb->onError = [this](TliteDB* d) {
            const bool open = d->db() && sqlBase;
            const int code = open ? sqlBase->SQLite3_ErrCode(d->db()) & 0xff : sqlOK;
            const QString text = open ? QString::fromUtf8(sqlBase->SQLite3_ErrMsg(d->db())) : QString();
            if (!failed) {
                failed = true;
                this->code = code;
                // a lock (or a refusal without a reason, as of a second transaction) is the
                // other program's; any other failure is named
                if (code != sqlBUSY && code != sqlLOCKED && code != sqlOK)
                    reason = text;
            }
            qCWarning(lcClock).noquote() << "places page: a write failed:" << text << "in" << d->errorStr;
        };
    }
    ~Write() { release(); }
    Write(const Write&) = delete;
    Write& operator=(const Write&) = delete;

    // The connection as it was, before the page shows anything (a message runs the event loop,
    // where the clock's own writes must wait and report as usual).
    void release()
    {
        if (!fdb)
            return;
        fdb->onError = std::move(oldError);
        fdb->setBusyWait(oldTimeout, oldTries);
        fdb->mutex().unlock();
        fdb = nullptr;
    }

    TliteDB* db() const { return fdb; }

    // Ends the page's own transaction: commits what was done, or rolls it all back when a step
    // failed; whether the writes are in the database.
    bool end(bool own, bool done)
    {
        done = done && !failed;
        if (own && fdb) {
            if (done)
                done = fdb->endUpdate();
            else
                fdb->rollbackUpdate();
        }
        return done && !failed;
    }

    bool failed = false;
    int code = sqlOK;  // SQLite's result code of the first failure
    QString reason;   // SQLite's words for a failure that is no lock; empty for a lock

private:
    static constexpr int kWaitMs = 500;
    TliteDB* fdb;
    int oldTimeout = 0, oldTries = 0;
    std::function<void(TliteDB*)> oldError;
};

bool TsetUpLoc::addPlaceRow(const QString& name, const QString& zone, double lon, double lat, qint64& rowid,
                            QStringList& stored)
{
    rowid = 0;
    stored.clear();
    if (refusedUnread(true))
        return false;
    if (!lr || !lr->db)
        return true;
    TliteDB* d = lr->db;
    Write w(d);
    const bool own = !d->inTransaction();
    if (!own || d->beginUpdate()) {
        lr->clearvalues();
        lr->getnamed(QStringLiteral("name"))->setS(name);
        lr->getnamed(QStringLiteral("zone"))->setS(zone);
        lr->getnamed(QStringLiteral("long"))->setD(lon);
        lr->getnamed(QStringLiteral("lat"))->setD(lat);
        lr->getnamed(QStringLiteral("hjustify"))->setS(Tlocations::hText(locLeft));
        lr->getnamed(QStringLiteral("vjustify"))->setS(Tlocations::vText(locTop));
        lr->getnamed(QStringLiteral("single line"))->setS(QStringLiteral("no"));
        // the id of the row this insert made: none when it failed, never another place's
        rowid = lr->insertRow();
        if (rowid > 0 && !Tlocations::readRow(*lr, rowid, stored))
            rowid = 0;
        // a commit that failed took the row along
        if (!w.end(own, rowid > 0))
            rowid = 0;
    }
    if (rowid > 0 && !w.failed)
        return true;
    rowid = 0;
    stored.clear();
    notSaved(w);
    return false;
}

void TsetUpLoc::placeChosen(const QString& name, double lon, double lat, const QString& zone, qint64 rowid,
                            const QStringList& stored)
{
    {
        const QSignalBlocker quiet(locBox);
        addEntry(name, rowid);
        const int row = locBox->count() - 1;
        locBox->setCurrentRow(row);
        locBox->item(row)->setSelected(true);
        locBox->scrollIntoView();
    }
    if (loc) {
        Tlocation* p = loc->getitem(loc->add(name, lon, lat));
        p->zone = zone;
        p->rowid = rowid;
        p->stored = stored;
    }
    selectPlace();
}

bool TsetUpLoc::rowStillHolds(const Tlocation& place, Write& w)
{
    QStringList now;
    bool answered = true;
    if (Tlocations::readRow(*lr, place.rowid, now, &answered) && now == place.stored)
        return true;
    // a row another program kept from being read is no row changed elsewhere
    if (!answered) {
        w.failed = true;
        w.code = lr->db->lastGetNext & 0xff;
        qCWarning(lcClock).noquote() << "places page: row" << place.rowid << "of" << place.name << "could not be read";
        return false;
    }
    qCInfo(lcClock).noquote() << "places page: row" << place.rowid << "of" << place.name
                              << "was changed or removed in another window";
    return false;
}

void TsetUpLoc::placesChangedElsewhere(Write& w)
{
    readAgain(word(QStringLiteral("This place was changed or removed in another window; the locations are read again")), w);
}

bool TsetUpLoc::writeHome(TliteIni* settings, const QString& home)
{
    const QString now = settings->readIni(QStringLiteral("home"), QString());
    // the home this window shows is no other window's to lose (the map page sets it too)
    if (now != loc->homeStored && !(sunBase && now == sunBase->homePlace)) {
        qCInfo(lcClock).noquote() << "places page: the home setting" << now << "was changed in another window";
        return false;
    }
    // a write that does not reach the database is the write guard's to say: it reads the list,
    // and the setting, again
    if (settings->writeIni(QStringLiteral("home"), home, false))
        loc->homeStored = home;
    return true;
}

bool TsetUpLoc::saveHome(TliteIni* settings, const QString& home)
{
    TliteDB* d = settings ? settings->db : nullptr;
    if (!d)
        return true;
    Write w(d);
    const bool own = !d->inTransaction();
    if (own && !d->beginUpdate()) {
        notSaved(w);
        return false;
    }
    const bool holds = writeHome(settings, home);
    if (!w.end(own, true)) {
        notSaved(w);
        return false;
    }
    if (!holds) {
        homeChangedElsewhere(w);
        return false;
    }
    return true;
}

void TsetUpLoc::homeChangedElsewhere(Write& w)
{
    readAgain(word(QStringLiteral("The home location was changed in another window; the locations are read again")), w);
}

bool TsetUpLoc::refusedUnread(bool withList)
{
    TliteDB* d = lr ? nullptr : placesDb();
    if (d && d->held()) {
        // Another program held the file when the run began, which holds no places of it: the
        // change is refused. The write tried opens the file once it is free, and the program then
        // starts again to take it up (and says so); else the refusal is said here.
        Write w(d);
        if (d->beginUpdate())
            w.end(true, true);
        if (w.failed || d->valid())
            notSaved(w);
        return true;
    }
    if (!d || !d->valid())
        return false;
    // The table is read again first: a change made once the other program has let go is stored.
    Write w(d);
    std::unique_ptr<TliteRead> rows = withList ? loadPlaces(loc, d) : placesReader(d);
    if (!rows) {
        notSaved(w);
        return true;
    }
    lr = std::move(rows);
    w.release();
    if (withList) {
        fillPlaces();
        homeFollows();
        redrawMap();
    }
    return false;
}

void TsetUpLoc::notSaved(Write& w)
{
    const QString reason = w.reason;
    const int code = w.code;
    TliteDB* d = w.db();
    readAgain(QString(), w);
    // A file that takes no writes (read-only, a full disk) is said by its connection, as for the
    // settings: in plain words.
    if (d && d->sayUnsaved(code))
        return;
    errorMessage(reason.isEmpty()
                     ? word(QStringLiteral("The locations could not be saved: another program is using them; try again"))
                     : word(QStringLiteral("The locations could not be saved")) + QStringLiteral(": ") + reason);
}

void TsetUpLoc::readAgain(const QString& message, Write& w)
{
    // the list as the database holds it, and the home as the settings name it (a table that
    // could not be read leaves them, and its reader, as they were)
    bool read = true;
    std::unique_ptr<TliteRead> rows = loadPlaces(loc, placesDb(), &read);
    if (read)
        lr = std::move(rows);
    fillPlaces();
    noSelection();
    homeFollows();
    redrawMap();
    w.release();
    if (!message.isEmpty())
        errorMessage(message);
}

void TsetUpLoc::homeFollows()
{
    // as after the home box: the main window moves its pages to the home as it now is
    if (sunBase)
        sunBase->locationChanged = true;
    locBox->viewport()->update();
    symbolBox->update();
}

void TsetUpLoc::selectCity()
{
    listPlaces();
    const QString t = cityBox->result();
    if (t.isEmpty())
        return;
    QString n = t;
    n.replace(kShown, QStringLiteral("|"), Qt::CaseInsensitive);
    if (!locBox->findItems(n, Qt::MatchExactly).isEmpty()) {
        if (beep)
            beep();
        return;
    }
    const qsizetype at = t.indexOf(kShown, 0, Qt::CaseInsensitive);
    const QString p = at >= 0 ? t.left(at) : t;
    const QString c = at >= 0 ? t.mid(at + kShown.size()) : QString();
    double lon = 0, lat = 0;
    QString zone;
    if (cities && cities->StartRead(QStringLiteral("`place` = ") + TsqlBase::q(p) + QStringLiteral(" AND ") + nameIs(c), QString())) {
        while (cities->nextRow()) {
            lon = cities->getnamed(QStringLiteral("long"))->d();
            lat = cities->getnamed(QStringLiteral("lat"))->d();
            zone = cities->getnamed(QStringLiteral("zone"))->s();
        }
    }
    qint64 id = 0;
    QStringList stored;
    if (!addPlaceRow(n, zone, lon, lat, id, stored))
        return;
    placeChosen(n, lon, lat, zone, id, stored);
    redrawMap();
}

void TsetUpLoc::newPlace()
{
    listPlaces();
    const int gbr = Tos::IndexOfKey(zoneList, QStringLiteral("GBR"));
    const QString n = (gbr >= 0 ? placeOfEntry(zoneList.at(gbr)) : QString()) + QLatin1Char('|') + word(QStringLiteral("New"));
    qint64 id = 0;
    QStringList stored;
    if (!addPlaceRow(n, QStringLiteral("GBR"), 0, 0, id, stored))
        return;
    placeChosen(n, 0, 0, QStringLiteral("GBR"), id, stored);
    // the name typed next is the new place's
    if (nameEdit->edit) {
        nameEdit->edit->setFocus(Qt::OtherFocusReason);
        nameEdit->edit->selectAll();
    }
}

void TsetUpLoc::removePlace()
{
    listPlaces();
    const int row = selectedRow(locBox);
    if (row < 0 || refusedUnread(false))
        return;
    const int i = placeIndex(loc, locBox, row);
    // The home goes with its place when no other place has its name (a home that names no
    // place is no home): its setting is cleared with the row, in one transaction.
    const bool wasHome = i >= 0 && loc->isHome(i);
    const bool lastOfHome = wasHome && std::count_if(loc->a.begin(), loc->a.end(), [&](const auto& p) {
                                           return p->name == loc->getitem(i)->name;
                                       }) == 1;
    TliteIni* settings = sunBase ? sunBase->ini : nullptr;
    if (i >= 0 && lr && lr->db && loc->getitem(i)->rowid > 0) {
        // only this place's own row goes: another place may carry the same name, and a row
        // another window changed (or removed, its id then given to a new place) is not this one
        TliteDB* d = lr->db;
        Write w(d);
        const bool own = !d->inTransaction();
        if (own && !d->beginUpdate()) {
            notSaved(w);
            return;
        }
        const bool holds = rowStillHolds(*loc->getitem(i), w);
        bool done = !w.failed && (!holds || lr->Delete(rowOf(*loc->getitem(i))));
        bool homeHolds = true;
        if (done && holds && lastOfHome && settings)
            homeHolds = writeHome(settings, QString());
        if (!w.end(own, done)) {
            notSaved(w);
            return;
        }
        if (!holds) {
            placesChangedElsewhere(w);
            return;
        }
        // the place is gone; the home another window chose stays
        if (!homeHolds) {
            homeChangedElsewhere(w);
            return;
        }
    } else if (lastOfHome && !saveHome(settings, QString())) {
        return;
    }
    {
        const QSignalBlocker quiet(locBox);
        delete locBox->takeItem(row);
    }
    // Remove goes grey with no place chosen: its focus goes back to the list, before Qt hands it
    // to whatever comes next (the cities)
    if (delBut->hasFocus())
        locBox->setFocus(widgets::showsFocusFrame(delBut) ? Qt::OtherFocusReason : Qt::MouseFocusReason);
    noSelection();
    if (i >= 0)
        loc->a.erase(loc->a.begin() + i);
    if (wasHome) {
        // the clock's home moves as when the home box moves it: to the next place of its name,
        // or, with none left, to no home
        loc->setHome(loc->home());
        homeFollows();
    }
    redrawMap();
}

void TsetUpLoc::selectPlace()
{
    listPlaces();
    const int row = selectedRow(locBox);
    const int i = placeIndex(loc, locBox, row);
    if (i < 0)
        return;
    const bool wasSupressed = supress;
    supress = true;
    enableDetails(true);
    singleBox->setEnabled(!loc->showdate);
    const Tlocation& p = *loc->getitem(i);
    const qsizetype bar = p.name.indexOf(QLatin1Char('|'));
    nameEdit->setText(bar >= 0 ? p.name.mid(bar + 1) : p.name);
    longPick->setAngle(p.lon);
    latPick->setAngle(p.lat);
    hBox->setSelId(p.hjustify);
    vBox->setSelId(p.vjustify);
    singleBox->setChecked(p.singleline);
    homeBox->setChecked(p.name == loc->home());
    // A zone the list does not hold shows no choice: a later save then keeps the place's own
    // zone rather than the one shown for the place selected before.
    const int zi = Tos::IndexOfKey(zoneList, p.zone);
    if (zi >= 0)
        zoneBox->setSelId(zi);
    else
        zoneBox->setCurrentIndex(-1);
    // A symbol name that is no entry shows "none" and stays stored until an entry is chosen.
    symbolBox->setCurrentIndex(p.symbolname.isEmpty() ? -1 : symbolBox->findText(p.symbolname, Qt::MatchExactly));
    memoBox->setEnabled(!p.singleline);
    memoBox->setPlainText(p.text);
    supress = wasSupressed;
    update();
}

void TsetUpLoc::saveSelected()
{
    if (supress || !loc)
        return;
    listPlaces();
    const int row = selectedRow(locBox);
    const int i = placeIndex(loc, locBox, row);
    if (i < 0 || refusedUnread(false))
        return;
    Tlocation& p = *loc->getitem(i);
    const QString old = locBox->item(row)->text();
    // the home is named by its place: a renamed home keeps being the home
    const bool wasHome = loc->isHome(i);
    TliteIni* settings = sunBase ? sunBase->ini : nullptr;

    // The row is written only while it holds what this list last read or wrote there.
    TliteDB* d = lr && lr->db && p.rowid > 0 ? lr->db : nullptr;
    Write w(d);
    const bool own = d && !d->inTransaction();
    if (own && !d->beginUpdate()) {
        notSaved(w);
        return;
    }
    if (d && !rowStillHolds(p, w)) {
        // nothing was written: nothing to commit
        w.end(own, false);
        if (w.failed)
            notSaved(w);
        else
            placesChangedElsewhere(w);
        return;
    }

    const int zi = zoneBox->selId();
    QString placePart;
    if (zi >= 0) {
        placePart = zoneBox->text();
        p.zone = zoneIdOf(zi);
    } else if (const qsizetype bar = old.indexOf(QLatin1Char('|')); bar >= 0) {
        placePart = old.left(bar);
    }
    // a name without a place part shows whole, and stays as it is until the user changes it
    if (old.contains(QLatin1Char('|')) || nameEdit->text() != old)
        p.name = placePart + QLatin1Char('|') + nameEdit->text();
    p.lon = longPick->angle();
    p.lat = latPick->angle();
    if (hBox->selId() >= 0)
        p.hjustify = hBox->selId();
    if (vBox->selId() >= 0)
        p.vjustify = vBox->selId();
    p.singleline = singleBox->checked();
    const bool symbolChosen = symbolBox->currentIndex() >= 0;
    if (symbolChosen)
        p.symbolname = symbolBox->text();
    p.text = memoBox->toPlainText();
    const bool renameHome = wasHome && settings && p.name != old;

    if (d) {
        lr->clearvalues();
        lr->getnamed(QStringLiteral("name"))->setS(p.name);
        lr->getnamed(QStringLiteral("zone"))->setS(p.zone);
        lr->getnamed(QStringLiteral("long"))->setD(p.lon);
        lr->getnamed(QStringLiteral("lat"))->setD(p.lat);
        lr->getnamed(QStringLiteral("hjustify"))->setS(Tlocations::hText(p.hjustify));
        lr->getnamed(QStringLiteral("vjustify"))->setS(Tlocations::vText(p.vjustify));
        lr->getnamed(QStringLiteral("single line"))->setS(p.singleline ? QStringLiteral("yes") : QStringLiteral("no"));
        if (symbolChosen)
            lr->getnamed(QStringLiteral("symbol"))->setS(p.symbolname);
        lr->getnamed(QStringLiteral("text"))->setS(p.text);
        // the one row checked above, and what it holds now, as the next check compares it
        bool done = lr->updateRows(rowOf(p)) == 1 && Tlocations::readRow(*lr, p.rowid, p.stored);
        // a renamed home's setting goes with its row
        bool homeHolds = true;
        if (done && renameHome)
            homeHolds = writeHome(settings, p.name);
        if (!w.end(own, done)) {
            // the place and its row as the database holds them
            notSaved(w);
            return;
        }
        if (!homeHolds) {
            homeChangedElsewhere(w);
            return;
        }
    } else if (renameHome && !saveHome(settings, p.name)) {
        return;
    }
    locBox->item(row)->setText(p.name);
    if (wasHome) {
        loc->setHome(p.name);
        if (sunBase)
            sunBase->locationChanged = true;
    }
}

void TsetUpLoc::homeClicked()
{
    if (supress || !loc)
        return;
    const int i = placeIndex(loc, locBox, selectedRow(locBox));
    // the setting first: the clock's home moves only once it is saved
    const QString home = i >= 0 && homeBox->checked() ? loc->getitem(i)->name : QString();
    if (sunBase && !saveHome(sunBase->ini, home))
        return;
    loc->setHome(home);
    homeFollows();
}

void TsetUpLoc::importFrom(const QString& file)
{
    if (!loc || file.isEmpty())
        return;
    // Only Yes or No goes on: Cancel, or the question dismissed, leaves the places as they are.
    QPointer<TsetUpLoc> self(this);
    const int answer = askKeep ? askKeep(importBut, word(QStringLiteral("Keep existing locations"))) : widgets::idCancel;
    if (!self || (answer != widgets::idYes && answer != widgets::idNo))
        return;
    QStringList zones;
    {
        Write w(loc->fdb);
        if (!loc->loadfromfile(file, answer == widgets::idYes, &zones) || w.failed) {
            notSaved(w);
            return;
        }
    }
    fillPlaces();
    noSelection();
    // the home's place may have come, gone or moved
    homeFollows();
    // A zone the clock has no offset for (the file may come from a newer data set) is kept as it
    // is, and its places show UTC's time; an empty one is the zone map's.
    zones.removeIf([this](const QString& zone) {
        return zone.isEmpty()
               || (sunBase ? sunBase->tzdiff.strings.contains(zone, Qt::CaseInsensitive)
                           : Tos::IndexOfKey(zoneList, zone) >= 0);
    });
    if (!zones.isEmpty())
        infoMessage(word(QStringLiteral("Unknown time zones")) + QStringLiteral(": ") + zones.join(QStringLiteral(", "))
                    + QStringLiteral(". ") + word(QStringLiteral("Those places show UTC until a zone is chosen for them.")));
}

QString TsetUpLoc::exportPath(const QString& file)
{
    if (file.isEmpty() || QDir::isAbsolutePath(file))
        return file;
    QString docs = folders::specialFolder(CSIDL_PERSONAL);
    if (docs.isEmpty() || !QFileInfo(docs).isDir())
        docs = folders::homeDir();
    return QDir::cleanPath(QDir(docs).filePath(file));
}

bool TsetUpLoc::exportTo(const QString& file)
{
    if (!loc || file.isEmpty())
        return false;
    const QString target = exportPath(file);
    if (loc->SaveToFile(target))
        return true;
    errorMessage(word(QStringLiteral("The locations could not be written to")) + QStringLiteral(" \"") + target
                 + QLatin1Char('"'));
    return false;
}

void TsetUpLoc::redrawMap()
{
    if (fmap)
        fmap->Redraw();
}

void TsetUpLoc::enableDetails(bool on)
{
    delBut->setEnabled(on);
    nameEdit->setEnabled(on);
    longPick->setEnabled(on);
    latPick->setEnabled(on);
    zoneBox->setEnabled(on);
    hBox->setEnabled(on);
    vBox->setEnabled(on);
    symbolBox->setEnabled(on);
    homeBox->setEnabled(on);
    memoBox->setEnabled(on);
}

void TsetUpLoc::noSelection()
{
    {
        const QSignalBlocker quiet(locBox);
        locBox->clearSelection();
        locBox->setCurrentRow(-1);
    }
    // the details show no place (the one removed, or the one of a list read again)
    const bool wasSupressed = supress;
    supress = true;
    nameEdit->setText(QString());
    longPick->setAngle(0);
    latPick->setAngle(0);
    zoneBox->setCurrentIndex(-1);
    hBox->setCurrentIndex(-1);
    vBox->setCurrentIndex(-1);
    symbolBox->setCurrentIndex(-1);
    singleBox->setChecked(false);
    homeBox->setChecked(false);
    memoBox->setPlainText(QString());
    supress = wasSupressed;
    enableDetails(false);
    singleBox->setEnabled(false);
    update();
}

// ---- layout and painting ----

void TsetUpLoc::resizeEvent(QResizeEvent* event)
{
    widgets::TCustomControl::resizeEvent(event);
    layoutControls();
}

// The room below "Selected locations" that the details of a place take, and the list's top.
int TsetUpLoc::detailsHeight() const { return symbolsShown() ? gp(320) + gp(65) : gp(280); }

QSize TsetUpLoc::minimumSizeHint() const
{
    // The widest row: the lists, the buttons between them and the file buttons beside the details.
    const int b = gp(200);
    const int x0 = gp(4) + b + gp(64);
    const int fw = std::max(importBut->captionWidth(), exportBut->captionWidth());
    // "Selected locations" keeps a few rows, so that a place just added shows.
    return QSize(x0 + b + gp(8) + fw + gp(4), detailsHeight() + gp(80));
}

void TsetUpLoc::layoutControls()
{
    const int a = gp(80), b = gp(200);
    // A window smaller than the page scrolls it (the set-up's holder); laid out smaller the list
    // would vanish and the details fall off the page.
    const int H = std::max(height(), minimumSizeHint().height());
    cityBox->setGeometry(gp(4), gp(16), b, std::max(0, H - gp(20)));
    const int bx = cityBox->x() + b + gp(4);
    selBut->setGeometry(bx, gp(16), gp(56), gp(20));
    delBut->setGeometry(bx, gp(40), gp(56), gp(20));
    newBut->setGeometry(bx, gp(64), gp(56), gp(20));

    const bool symbols = symbolsShown();
    const int x0 = cityBox->x() + b + gp(64);
    locBox->setGeometry(x0, gp(16), b, H - detailsHeight());
    const int L = locBox->y() + locBox->height();
    const int w = locBox->width();
    nameEdit->setGeometry(x0, L + gp(20), w, gp(20));
    longPick->setbounds(x0 + a, L + gp(47), b - a, gp(20));
    latPick->setbounds(x0 + a, L + gp(71), b - a, gp(20));
    zoneBox->setGeometry(x0, L + gp(108), w, gp(20));
    hBox->setGeometry(x0 + a, L + gp(148), w - a, gp(20));
    vBox->setGeometry(x0 + a, L + gp(172), w - a, gp(20));
    singleBox->setGeometry(x0, L + gp(196), b, gp(20));
    homeBox->setGeometry(x0, L + gp(220), b, gp(20));
    symbolBox->setGeometry(x0 + a, L + gp(260), b - a, gp(40));
    const int memoTop = symbolBox->y() + gp(56);
    memoBox->setGeometry(x0, memoTop, b, std::max(0, H - gp(8) - memoTop));
    symbolBox->setVisible(symbols);
    memoBox->setVisible(symbols);

    const int fw = std::max(importBut->captionWidth(), exportBut->captionWidth());
    importBut->setGeometry(x0 + b + gp(8), H - gp(48), fw, gp(20));
    exportBut->setGeometry(x0 + b + gp(8), H - gp(48) + gp(24), fw, gp(20));
    update();
}

void TsetUpLoc::drawPlaceRow(QPainter* canvas, int index, const QRect& box, bool selected)
{
    const QListWidgetItem* it = locBox->item(index);
    if (!it)
        return;
    // the home place as the clock holds it (reading the list's home would reset a lost one)
    const bool isHome = !selected && sunBase && !sunBase->homePlace.isEmpty() && it->text() == sunBase->homePlace;
    QColor back = Qt::white, ink = Qt::black;
    if (selected) {
        back = locBox->palette().color(QPalette::Highlight);
        ink = locBox->palette().color(QPalette::HighlightedText);
    } else if (isHome) {
        back = widgets::qcolour(os ? os->levelcolour(2) : clWhite);
        ink = widgets::qcolour(kBlue);
    }
    canvas->fillRect(box, back);
    canvas->setPen(ink);
    canvas->setFont(locBox->font());
    canvas->drawText(box.adjusted(gp(2), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, shownName(it->text()));
}

void TsetUpLoc::drawSymbolRow(QPainter* canvas, int index, const QRect& box, bool selected)
{
    QColor back = Qt::white;
    if (!symbolBox->isEnabled())
        back = widgets::qcolour(clSilver);
    else if (selected)
        back = widgets::qcolour(os ? os->levelcolour(1) : TColor(0xF0E0D0));
    canvas->fillRect(box, back);
    if (!loc)
        return;
    const int percent = sunBase ? sunBase->mapFontPercent : 100;
    canvas->setFont(makeFont(os ? os->fontname() : QString(), os ? os->fontsize(percent / 10.0) : 10));
    // row 0 (and the face without a choice) is the plain dot, the home's while the box says home
    const QString name = index <= 0 ? (homeBox->checked() ? QStringLiteral("home") : QStringLiteral("none"))
                                    : symbolBox->itemText(index);
    const int x = box.x() + box.width() / 2, y = box.y() + box.height() / 2;
    if (name != QLatin1String("none") && name != QLatin1String("home")) {
        loc->drawSymbol(canvas, x, y, name);
        return;
    }
    // The dots are drawn to the map's few pixels: in the box they grow as the interface does.
    const double k = std::max(1.0, gp(100) / 100.0);
    canvas->save();
    canvas->setRenderHint(QPainter::Antialiasing);
    canvas->translate(x, y);
    canvas->scale(k, k);
    loc->drawSymbol(canvas, 0, 0, name);
    canvas->restore();
}

void TsetUpLoc::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), widgets::qcolour(os ? os->levelcolour(1.5) : TColor(0xF0F0F0)));

    // the frame round the selected place's details, and its line to the selected row
    const QRect list = locBox->geometry();
    const int L = list.y() + list.height();
    const QRect frame(QPoint(list.left() - gp(6), L + gp(4)), QPoint(list.right() + gp(6), height() - gp(4)));
    p.fillRect(frame, widgets::qcolour(os ? os->levelcolour(0.5) : TColor(0xF8F8F8)));
    p.setBrush(Qt::NoBrush);
    const int row = selectedRow(locBox);
    if (row < 0) {
        p.setPen(Tos::dottedpen(0xC0C0C0));
        p.drawRect(frame);
    } else {
        QPen pen(widgets::qcolour(kBlue));
        pen.setWidth(2);
        p.setPen(pen);
        p.drawRect(frame);
        const QRect r = locBox->visualItemRect(locBox->item(row));
        const int rowMid = std::clamp(locBox->viewport()->mapTo(this, r.center()).y(), list.top(),
                                      std::max(list.top(), list.bottom()));
        const int x1 = list.right() + 1, x2 = x1 + gp(16), frameMid = (frame.top() + frame.bottom()) / 2;
        p.drawPolyline(QPolygon({QPoint(x1, rowMid), QPoint(x2, rowMid), QPoint(x2, frameMid), QPoint(frame.right(), frameMid)}));
    }

    p.setPen(Qt::black);
    p.setFont(makeFont(os ? os->fontname() : QString(), os ? os->fontsize() : 8));
    const int lineH = p.fontMetrics().height();
    const auto above = [&](const QString& term, const QWidget* c, int x) {
        p.drawText(QRect(x, c->y() - lineH - gp(1), width() - x, lineH), Qt::AlignLeft | Qt::AlignBottom, word(term));
    };
    const auto leftOf = [&](const QString& term, const QWidget* c) {
        p.drawText(QRect(list.left(), c->y(), c->x() - list.left(), c->height()), Qt::AlignLeft | Qt::AlignVCenter, word(term));
    };
    above(QStringLiteral("Major cities"), cityBox, cityBox->x());
    above(QStringLiteral("Selected locations"), locBox, list.left());
    above(QStringLiteral("Location name"), nameEdit, list.left());
    leftOf(QStringLiteral("Longitude"), longPick);
    leftOf(QStringLiteral("Latitude"), latPick);
    above(QStringLiteral("Time zone"), zoneBox, list.left());
    above(QStringLiteral("Label justification"), hBox, list.left());
    leftOf(QStringLiteral("Horizontal"), hBox);
    leftOf(QStringLiteral("Vertical"), vBox);
    if (symbolsShown()) {
        above(QStringLiteral("Location symbol"), symbolBox, list.left());
        above(QStringLiteral("Extra text"), memoBox, list.left());
    }
}
