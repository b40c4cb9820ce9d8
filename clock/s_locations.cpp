// The user's places: table, places file, label layout and drawing, symbols.
#include "s_locations.h"

#include "bitmap.h"
#include "clocklog.h"
#include "i_Font.h"
#include "i_Sun.h"
#include "i_base.h"
#include "i_raster.h"
#include "i_sqlite.h"
#include "s_base.h"
#include "s_base_map.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const QString kTable = QStringLiteral("locations");

// A places file holds a few kilobytes; one beyond this is not a places file and is not read.
constexpr qint64 kMaxPlacesFile = 4 * 1024 * 1024;

// Pixels of a place stay this close to the origin: far beyond any map, and far enough from the
// int limits that the label arithmetic around them cannot overflow, whatever position reaches it.
constexpr int kFar = 1 << 28;

// A pixel too far to name (even an infinite or undefined one) is put far off the map.
int nearPixel(double v)
{
    return std::isnan(v) ? kFar : static_cast<int>(std::clamp(std::nearbyint(v), -double(kFar), double(kFar)));
}

int clampPixel(qint64 v) { return static_cast<int>(std::clamp<qint64>(v, -kFar, kFar)); }

// x brought into 0..width by whole widths (a value above width stops at width, as the steps of
// single widths do).
double wrapped(double x, int width)
{
    if (!std::isfinite(x) || width <= 0)
        return x;
    if (x < 0) {
        const double r = std::fmod(x, double(width));
        return r < 0 ? r + width : r;
    }
    if (x > width) {
        const double r = std::fmod(x, double(width));
        return r == 0 ? width : r;
    }
    return x;
}

// What is wrong with a place's position; empty when it is a point on the globe.
QString positionFault(double lon, double lat)
{
    if (!(lon >= -180 && lon <= 180))
        return QStringLiteral("longitude %1 is outside -180..180").arg(lon);
    if (!(lat >= -90 && lat <= 90))
        return QStringLiteral("latitude %1 is outside -90..90").arg(lat);
    return QString();
}

QString readS(TliteIni* ini, const QString& key, const QString& def)
{
    return ini ? ini->readIni(key, def) : def;
}

// Options that are on only when the value is exactly "yes".
bool onlyYes(TliteIni* ini, const QString& key, const QString& def = QStringLiteral("no"))
{
    return readS(ini, key, def) == QLatin1String("yes");
}

int readI(TliteIni* ini, const QString& key, int def) { return ini ? ini->readIniI(key, def) : def; }

bool notRead(TliteDB* db, const char* after)
{
    qCWarning(lcClock).noquote() << "Table \"locations\" of" << db->database() << "could not be read;" << after;
    return false;
}

int hCode(const QString& s)
{
    if (s == QLatin1String("right"))
        return locRight;
    if (s == QLatin1String("centre"))
        return locCentre;
    return locLeft;
}

int vCode(const QString& s)
{
    if (s == QLatin1String("bottom"))
        return locBottom;
    if (s == QLatin1String("centre"))
        return locVCentre;
    return locTop;
}

// Numbers in a places file: written with a point; a comma (files written under a comma locale)
// is read as the decimal separator too, never as a thousands separator. Text that is no number
// gives 0; a number too large for a double comes back infinite, so that its place is refused.
double fileNumber(const QString& value)
{
    QString s = value.trimmed();
    if (!s.contains(QLatin1Char('.')))
        s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = QLocale::c().toDouble(s, &ok);
    return ok || !std::isfinite(d) ? d : 0;
}

// Line breaks of any kind replaced: a value must stay on its line of the places file, and a
// note keeps its breaks there as "|".
QString replaceLineBreaks(const QString& s, const QString& with)
{
    QString r = s;
    r.replace(QLatin1String("\r\n"), with);
    r.replace(QLatin1Char('\r'), with);
    r.replace(QLatin1Char('\n'), with);
    return r;
}

QString oneLine(const QString& s) { return replaceLineBreaks(s, QStringLiteral(" ")); }

// A note in the places file: its line breaks become "|". A "|" of its own is written "\|", and a
// backslash is doubled where a reader would otherwise take it together with what follows. A note
// that holds neither "\|" nor "\\" in the file reads as it always did.
QString noteToFile(const QString& text)
{
    const QString t = replaceLineBreaks(text, QStringLiteral("\n"));
    QString r;
    r.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        const QChar next = i + 1 < t.size() ? t[i + 1] : QChar();
        if (c == QLatin1Char('\n'))
            r += QLatin1Char('|');
        else if (c == QLatin1Char('|'))
            r += QLatin1String("\\|");
        else if (c == QLatin1Char('\\') && (next == QLatin1Char('\\') || next == QLatin1Char('|') || next == QLatin1Char('\n')))
            r += QLatin1String("\\\\");
        else
            r += c;
    }
    return r;
}

QString noteFromFile(const QString& value)
{
    QString r;
    r.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const QChar next = i + 1 < value.size() ? value[i + 1] : QChar();
        if (c == QLatin1Char('\\') && (next == QLatin1Char('\\') || next == QLatin1Char('|'))) {
            r += next;
            ++i;
        } else {
            r += c == QLatin1Char('|') ? QChar(QLatin1Char('\n')) : c;
        }
    }
    return r;
}

QStringList noteLines(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

// One section of a places file: its keys in file order (the first of a repeated key counts).
struct Section {
    int number = 0;   // in file order, from 1
    double lon = 0, lat = 0;
    QList<QPair<QString, QString>> values;
    QString value(const QString& key, const QString& def) const
    {
        for (const auto& kv : values)
            if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
                return kv.second;
        return def;
    }
};

std::vector<Section> readPlacesText(const QString& text)
{
    std::vector<Section> sections;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        QString line = raw;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = Tos::Trim(line);
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            sections.emplace_back();
            sections.back().number = static_cast<int>(sections.size());
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || sections.empty())
            continue;
        const QString key = Tos::Trim(line.left(eq));
        if (!key.isEmpty())
            sections.back().values.append({key, Tos::Trim(line.mid(eq + 1))});
    }
    return sections;
}

// Hours and minutes of a time, as the time texts show them (to the millisecond, then cut).
void timeParts(TDateTime t, int& hour, int& minute)
{
    const double f = std::abs(t - std::floor(t));
    long long ms = std::llround(f * 86400000.0);
    ms = std::clamp(ms, 0LL, 86399999LL);
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
}

QString timeText(TDateTime t, bool use24)
{
    int h = 0, m = 0;
    timeParts(t, h, m);
    const QString mm = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    if (use24)
        return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(mm);
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    return QStringLiteral("%1:%2 %3").arg(h12).arg(mm, h < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

// "ddd, mmm d, yyyy" in the user's language.
QString dateText(TDateTime t)
{
    const QDate d = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(t)));
    if (!d.isValid())
        return QString();
    const QLocale loc;
    return loc.dayName(d.dayOfWeek(), QLocale::ShortFormat) + QStringLiteral(", ")
        + loc.monthName(d.month(), QLocale::ShortFormat) + QLatin1Char(' ') + QString::number(d.day())
        + QStringLiteral(", ") + QString::number(d.year());
}

bool loadSymbolImage(const QString& path, QImage& img)
{
    if (!Tos::FileExists(path))
        return false;
    if (!rasterMan)
        rasterMan = new TrasterMan();
    return rasterMan->loadBitmap(img, path) && !img.isNull();
}

QColor qcol(TColor c) { return QColor::fromRgb(toQRgb(c)); }

void setBold(QPainter* canvas, bool bold)
{
    QFont f = canvas->font();
    if (f.bold() != bold) {
        f.setBold(bold);
        canvas->setFont(f);
    }
}

// The clock state as the places see it.
class TsunBaseLink : public TlocationsHost {
public:
    explicit TsunBaseLink(TsunBase* state) : s(state) {}
    TliteIni* placeSettings() override { return s->ini; }
    TDateTime placeTimeInZone(const QString& zoneId) override { return s->LocalTime(zoneId); }
    QString placeZoneAt(double lon, double lat) override { return s->zoneAt(lon, lat); }
    void placePixel(int width, double maxLat, double lon, double lat, int& xi, int& yi) override
    {
        sunmap::mapPixel(width, maxLat, lon, lat, xi, yi);
    }
    void setHomePosition(const QString& place, double lon, double lat, const QString& zoneId) override
    {
        s->homePlace = place;
        s->setHomeTZid(zoneId);
        s->setHomeLong(lon);
        s->setHomeLat(lat);
    }
    QString homePlaceName() override { return s->homePlace; }
    double homeLongitude() override { return s->homeLong(); }
    int homeZoneOffset() override { return s->homeTZdiff(); }
    Tobserver* homeObserver() override { return s->ob; }
    bool timesIn24Hours() override { return s->use24; }
    bool symbolFilesEnabled() override { return s->symbolsEnabled; }
    int mapFontPercent() override { return s->mapFontPercent; }
    void setMapFontPercent(int percent) override { s->mapFontPercent = percent; }

private:
    TsunBase* s;
};

}  // namespace

// ---- Tlocation ----

QString Tlocation::shownName() const
{
    const qsizetype bar = name.indexOf(QLatin1Char('|'));
    return bar >= 0 ? name.mid(bar + 1) : name;
}

// ---- Tlocations: the list ----

Tlocations::Tlocations(TlocationsHost* host) : fhost(host)
{
    TliteIni* ini = fhost ? fhost->placeSettings() : nullptr;
    amColour = readI(ini, QStringLiteral("am colour"), clWhite);
    pmColour = readI(ini, QStringLiteral("pm colour"), RGB(255, 255, 220));
    labelDotColour = readI(ini, QStringLiteral("location dot colour"), clRed);
    labelringcolour = readI(ini, QStringLiteral("location ring colour"), clBlack);
    withBack = onlyYes(ini, QStringLiteral("with label back"), QStringLiteral("yes"));
}

Tlocations::Tlocations(std::unique_ptr<TlocationsHost> host) : Tlocations(host.get())
{
    fownHost = std::move(host);
}

Tlocations::Tlocations(TsunBase* state)
    : Tlocations(state ? std::make_unique<TsunBaseLink>(state) : std::unique_ptr<TsunBaseLink>())
{
}

Tlocations::~Tlocations() { clear(); }

int Tlocations::add(const QString& name, double lon, double lat)
{
    auto loc = std::make_unique<Tlocation>();
    loc->name = name;
    loc->lon = lon;
    loc->lat = lat;
    a.push_back(std::move(loc));
    return count() - 1;
}

int Tlocations::find(const QString& name) const
{
    for (int i = 0; i < count(); ++i)
        if (a[i]->name == name)
            return i;
    return -1;
}

void Tlocations::Delete(const QString& name)
{
    const int i = find(name);
    if (i >= 0)
        a.erase(a.begin() + i);
}

void Tlocations::clear() { a.clear(); }

Tlocation* Tlocations::getitem(int index) const
{
    return index >= 0 && index < count() ? a[index].get() : nullptr;
}

int Tlocations::hit(double lon, double lat, double snap) const
{
    for (int i = 0; i < count(); ++i)
        if (std::abs(a[i]->lon - lon) <= snap && std::abs(a[i]->lat - lat) <= snap)
            return i;
    return -1;
}

QString Tlocations::zoneOf(const Tlocation& loc) const
{
    if (!loc.zone.isEmpty() || !fhost)
        return loc.zone;
    return fhost->placeZoneAt(loc.lon, loc.lat);
}

// ---- home ----

void Tlocations::resetHome()
{
    if (!fhost)
        return;
    fhost->setHomePosition(QString(), 0, 51, QStringLiteral("GBR"));
    if (Tobserver* ob = fhost->homeObserver())
        ob->setTimeZone(fhost->homeZoneOffset() / 60.0);
}

QString Tlocations::home()
{
    if (!fhost)
        return QString();
    const QString h = fhost->homePlaceName();
    if (find(h) >= 0)
        return h;
    resetHome();
    return QString();
}

bool Tlocations::isHome(int index) const
{
    if (!fhost || index < 0 || index >= count())
        return false;
    const QString h = fhost->homePlaceName();
    return !h.isEmpty() && find(h) == index;
}

void Tlocations::setHome(const QString& name)
{
    if (!fhost)
        return;
    const int i = find(name);
    if (i < 0) {
        resetHome();
        return;
    }
    const Tlocation& loc = *a[i];
    fhost->setHomePosition(loc.name, loc.lon, loc.lat, zoneOf(loc));
    if (Tobserver* ob = fhost->homeObserver())
        ob->setTimeZone(fhost->homeZoneOffset() / 60.0);
}

// ---- table ----

bool Tlocations::makeTable(TliteDB* db)
{
    if (!db || !db->valid())
        return false;
    // A look the database did not answer (another program holding the file) is no missing
    // table: nothing is made.
    bool answered = false;
    if (db->tableExists(kTable, answered))
        return true;
    if (!answered)
        return notRead(db, "nothing is made");
    // The other program may make it after that look: looked at again under the write lock.
    liteDetail::TownTrans trans(db);
    if (db->tableExists(kTable, answered))
        return true;
    if (!answered)
        return notRead(db, "nothing is made");
    db->startTable(kTable);
    db->addField(QStringLiteral("name"), 1);
    db->addField(QStringLiteral("zone"), 1);
    db->addField(QStringLiteral("long"), 6);
    db->addField(QStringLiteral("lat"), 6);
    db->addField(QStringLiteral("hjustify"), 1);
    db->addField(QStringLiteral("vjustify"), 1);
    db->addField(QStringLiteral("single line"), 1);
    db->addField(QStringLiteral("url"), 1);
    db->addField(QStringLiteral("symbol"), 1);
    db->addField(QStringLiteral("text"), 1);
    const bool made = db->finishTable() >= 0;
    return trans.commit() && made && db->tableExists(kTable);
}

bool Tlocations::load(TliteDB* db)
{
    fdb = db;
    // The places are read into a list of their own: one that could not be read in full
    // (another program holding the file) leaves the list and the home as they were.
    std::vector<std::unique_ptr<Tlocation>> was;
    was.swap(a);
    const auto keep = [&] {
        a.swap(was);
        return notRead(db, "the places are left as they were");
    };
    bool answered = true;
    if (db && db->valid() && db->tableExists(kTable, answered)) {
        TliteRead lr(db, kTable);
        lr.FindOrAddCol(QStringLiteral("symbol"), 1);
        lr.FindOrAddCol(QStringLiteral("text"), 1);
        // each place keeps its row: rows may share a name, and some rows are left out below
        lr.setWithrowid(true);
        if (lr.StartRead()) {
            int row = 0;
            while (lr.nextRow()) {
                ++row;
                const QString name = lr.getnamed(QStringLiteral("name"))->s();
                const double lon = lr.getnamed(QStringLiteral("long"))->d(), lat = lr.getnamed(QStringLiteral("lat"))->d();
                const QString fault = positionFault(lon, lat);
                if (!fault.isEmpty()) {
                    // the row stays in the table, where the user can mend it
                    qCWarning(lcClock).noquote()
                        << QStringLiteral("Table \"locations\", row %1 (\"%2\"): %3; the place is left out.")
                               .arg(QString::number(row), name, fault);
                    continue;
                }
                Tlocation& loc = *a[add(name, lon, lat)];
                loc.rowid = lr.rowid();
                loc.zone = lr.getnamed(QStringLiteral("zone"))->s();
                loc.hjustify = hCode(lr.getnamed(QStringLiteral("hjustify"))->s());
                loc.vjustify = vCode(lr.getnamed(QStringLiteral("vjustify"))->s());
                loc.singleline = lr.getnamed(QStringLiteral("single line"))->s() == QLatin1String("yes");
                loc.symbolname = lr.getnamed(QStringLiteral("symbol"))->s();
                loc.text = lr.getnamed(QStringLiteral("text"))->s();
                loc.stored = rowValues(lr);
            }
            lr.finishRead();
        }
        if (!lr.validRead)
            return keep();
    }
    if (!answered)
        return keep();
    TliteIni* ini = fhost ? fhost->placeSettings() : nullptr;
    showdate = onlyYes(ini, QStringLiteral("show location date"));
    centreAligned = onlyYes(ini, QStringLiteral("centre align labels"));
    if (fhost)
        fhost->setMapFontPercent(clampMapFontPercent(readI(ini, QStringLiteral("map font percent"), 100)));
    homeStored = readS(ini, QStringLiteral("home"), QString());
    setHome(homeStored);
    return true;
}

QStringList Tlocations::rowValues(TliteRead& lr)
{
    QStringList values;
    for (const char* column : {"name", "zone", "hjustify", "vjustify", "single line", "symbol", "text"})
        values << lr.getnamed(QLatin1String(column))->s();
    // the positions exactly: a text of fewer digits would miss a change in the last ones
    for (const char* column : {"long", "lat"})
        values << QString::number(lr.getnamed(QLatin1String(column))->d(), 'g', 17);
    return values;
}

bool Tlocations::readRow(TliteRead& lr, qint64 rowid, QStringList& values, bool* answered)
{
    values.clear();
    if (answered)
        *answered = true;
    if (rowid <= 0 || !lr.db)
        return false;
    std::lock_guard<std::recursive_mutex> lock(lr.db->mutex());
    lr.db->lastGetNext = sqlMISUSE;   // a read that never reached its step stays unanswered
    if (!lr.getRow(QStringLiteral("ROWID = ") + QString::number(rowid), false)) {
        if (answered)
            *answered = (lr.db->lastGetNext & 0xff) == sqlDONE;
        return false;
    }
    values = rowValues(lr);
    lr.clearvalues();
    return true;
}

// ---- places file ----

bool Tlocations::loadfromfile(const QString& inifile, bool keepExisting, QStringList* zones)
{
    bool tooLarge = false;
    const QString text = Tos::ReadTextFile(inifile, kMaxPlacesFile, tooLarge);
    if (tooLarge) {
        qCWarning(lcClock).noquote() << QStringLiteral("Places file %1 is larger than %2 MB; nothing is imported.")
                                            .arg(inifile, QString::number(kMaxPlacesFile >> 20));
        return true;
    }
    // Places off the globe are refused one by one; a file with none left changes nothing.
    std::vector<Section> sections;
    for (Section& s : readPlacesText(text)) {
        s.lon = fileNumber(s.value(QStringLiteral("long"), QStringLiteral("0")));
        s.lat = fileNumber(s.value(QStringLiteral("lat"), QStringLiteral("0")));
        const QString fault = positionFault(s.lon, s.lat);
        if (fault.isEmpty()) {
            sections.push_back(std::move(s));
            continue;
        }
        qCWarning(lcClock).noquote() << QStringLiteral("Places file %1, section %2 (\"%3\"): %4; it is not imported.")
                                            .arg(inifile, QString::number(s.number),
                                                 s.value(QStringLiteral("name"), QString()), fault);
    }
    if (sections.empty() || !fdb || !fdb->valid())
        return true;
    if (!makeTable(fdb))
        return false;
    TliteRead lr(fdb, kTable);
    lr.FindOrAddCol(QStringLiteral("symbol"), 1);
    lr.FindOrAddCol(QStringLiteral("text"), 1);

    // Replacing the places is one transaction: a failed import leaves the old ones.
    const bool own = !fdb->inTransaction();
    if (own && !fdb->beginUpdate())
        return false;

    // A kept place is the list's: its rows are the ones the list shows, so a row it leaves out
    // (off the globe) is neither overwritten nor shown beside it. And only a row that still
    // holds what the list read there is the place's: another window may have changed or removed
    // it (a removed row's id going to the next row added); the file's place is then a new row.
    // Checked in the transaction, before any row of this import is written.
    std::vector<QStringList> known(sections.size());
    if (keepExisting)
        for (size_t i = 0; i < sections.size(); ++i) {
            const QString name = sections[i].value(QStringLiteral("name"), QString());
            for (const auto& place : a) {
                QStringList now;
                if (place->name == name && place->rowid > 0 && readRow(lr, place->rowid, now) && now == place->stored)
                    known[i] << QString::number(place->rowid);
            }
        }

    bool written = keepExisting || lr.deleteAll();
    for (size_t i = 0; written && i < sections.size(); ++i) {
        const Section& s = sections[i];
        const QString name = s.value(QStringLiteral("name"), QString());
        lr.clearvalues();
        lr.getnamed(QStringLiteral("long"))->setD(s.lon);
        lr.getnamed(QStringLiteral("lat"))->setD(s.lat);
        lr.getnamed(QStringLiteral("symbol"))->setS(s.value(QStringLiteral("symbol"), QString()));
        lr.getnamed(QStringLiteral("text"))->setS(noteFromFile(s.value(QStringLiteral("text"), QString())));
        lr.getnamed(QStringLiteral("single line"))->setS(s.value(QStringLiteral("single line"), QStringLiteral("no")));
        lr.getnamed(QStringLiteral("vjustify"))->setS(s.value(QStringLiteral("vjustify"), QStringLiteral("top")));
        lr.getnamed(QStringLiteral("hjustify"))->setS(s.value(QStringLiteral("hjustify"), QStringLiteral("left")));
        const QString zone = s.value(QStringLiteral("zone"), QStringLiteral("GBR"));
        lr.getnamed(QStringLiteral("zone"))->setS(zone);
        if (zones && !zones->contains(zone))
            *zones << zone;
        if (!known[i].isEmpty()) {
            written = lr.updateRows(QStringLiteral("ROWID IN (") + known[i].join(QStringLiteral(", ")) + QLatin1Char(')')) >= 0;
        } else {
            lr.getnamed(QStringLiteral("name"))->setS(name);
            written = lr.insertRow() > 0;
        }
    }
    if (own) {
        if (written)
            written = fdb->endUpdate();
        else
            fdb->rollbackUpdate();
    }
    load(fdb);
    return written;
}

bool Tlocations::SaveToFile(const QString& inifile)
{
    if (a.empty())
        return true;
    QStringList out;
    for (int i = 0; i < count(); ++i) {
        const Tlocation& loc = *a[i];
        out << QStringLiteral("[location %1]").arg(i + 1);
        out << QStringLiteral("name=") + oneLine(loc.name);
        out << QStringLiteral("zone=") + oneLine(loc.zone);
        out << QStringLiteral("long=") + Tos::DoubleToStr(loc.lon, 4, QLatin1Char('.'));
        out << QStringLiteral("lat=") + Tos::DoubleToStr(loc.lat, 4, QLatin1Char('.'));
        if (!loc.symbolname.isEmpty())
            out << QStringLiteral("symbol=") + oneLine(loc.symbolname);
        if (!loc.text.isEmpty())
            out << QStringLiteral("text=") + noteToFile(loc.text);
        if (loc.singleline)
            out << QStringLiteral("single line=yes");
        if (loc.vjustify == locVCentre || loc.vjustify == locBottom)
            out << QStringLiteral("vjustify=") + vText(loc.vjustify);
        if (loc.hjustify == locRight || loc.hjustify == locCentre)
            out << QStringLiteral("hjustify=") + hText(loc.hjustify);
        out << QString();
    }
    if (Tos::WriteTextFile(inifile, out.join(QLatin1Char('\n')) + QLatin1Char('\n')))
        return true;
    qCWarning(lcClock).noquote() << QStringLiteral("Places file %1 could not be written.").arg(inifile);
    return false;
}

// ---- drawing ----

void Tlocations::draw(QImage& bm, double maxlat)
{
    if (bm.isNull())
        return;
    QPainter p(&bm);
    draw(&p, maxlat);
}

// What one drawing works out once for all its places: the local time of each zone, the time and
// date texts of each time, and the widths of the lines many labels share.
struct Tlocations::Measure {
    QPainter* canvas = nullptr;
    bool use24 = false;
    QHash<QString, TDateTime> zoneTimes;
    QHash<double, QString> times, dates;
    QHash<QString, int> widths;   // in the regular weight

    const QString& time(TDateTime t)
    {
        auto it = times.find(t);
        return it != times.end() ? *it : *times.insert(t, timeText(t, use24));
    }
    const QString& date(TDateTime t)
    {
        auto it = dates.find(t);
        return it != dates.end() ? *it : *dates.insert(t, dateText(t));
    }
    int width(const QString& line)
    {
        auto it = widths.find(line);
        return it != widths.end() ? *it : *widths.insert(line, canvasTextWidth(canvas, line));
    }
};

namespace {

// Cells of 8 x 8 pixels of the part of the map that can show, marked where labels drawn later
// cover them whole: what lies only on marked cells would be painted over.
class Cover {
public:
    explicit Cover(const QRect& view) : v(view), cols((view.width() + 7) / 8), rows((view.height() + 7) / 8)
    {
        cells.assign(size_t(cols) * size_t(rows), 0);
    }
    // Every cell the rectangle meets is covered (a rectangle off the view shows nothing either).
    bool hides(const QRect& r) const
    {
        const QRect c = r.intersected(v);
        if (c.isEmpty())
            return true;
        const int x0 = (c.left() - v.left()) >> 3, x1 = (c.right() - v.left()) >> 3;
        const int y0 = (c.top() - v.top()) >> 3, y1 = (c.bottom() - v.top()) >> 3;
        for (int y = y0; y <= y1; ++y) {
            const uint8_t* row = cells.data() + size_t(y) * size_t(cols);
            for (int x = x0; x <= x1; ++x)
                if (!row[x])
                    return false;
        }
        return true;
    }
    // Marks the cells (as far as they lie in the view) that the opaque rectangle covers whole.
    void add(const QRect& r)
    {
        const QRect c = r.intersected(v);
        if (c.isEmpty())
            return;
        const int x0 = (c.left() - v.left() + 7) >> 3, y0 = (c.top() - v.top() + 7) >> 3;
        for (int y = y0; y < rows && cellEnd(v.top(), y, v.bottom()) <= c.bottom(); ++y) {
            uint8_t* row = cells.data() + size_t(y) * size_t(cols);
            for (int x = x0; x < cols && cellEnd(v.left(), x, v.right()) <= c.right(); ++x)
                row[x] = 1;
        }
    }
    // Only a view of sane size gets cells.
    static bool fits(const QRect& view) { return !view.isEmpty() && qint64(view.width()) * view.height() <= 64LL << 20; }

private:
    static int cellEnd(int origin, int cell, int last) { return std::min(origin + cell * 8 + 7, last); }
    QRect v;
    int cols, rows;
    std::vector<uint8_t> cells;
};

// Where a label may put ink: its box and pointer, the frame's pen, and text running a little past
// the box (a shadow, a glyph's overhang, the last line of a centred label).
QRect labelExtent(const Tlocation& loc, int dx, int L)
{
    QRect r = loc.box;
    for (const QPoint& pt : loc.p)
        r |= QRect(pt, QSize(1, 1));
    return r.translated(dx, 0).adjusted(-4, -4, 4, 4 + L);
}

}  // namespace

void Tlocations::draw(QPainter* canvas, double maxlat)
{
    if (!canvas || !canvas->isActive() || !canvas->device() || !fhost || !os || !fontMan)
        return;
    try {
        QPaintDevice* device = canvas->device();
        const int width = device->width();
        if (width <= 0)
            return;
        const bool centring = onlyYes(fhost->placeSettings(), QStringLiteral("centre on home"));
        if (fhost->mapFontPercent() == 0)
            fhost->setMapFontPercent(100);
        const int fsize = std::max(1, os->fontsize(fhost->mapFontPercent() / 10.0));
        canvas->setFont(makeFont(os->fontname(), fsize));
        canvas->setBackgroundMode(Qt::TransparentMode);
        const int L = clampPixel(roundEven(fsize * 1.4 * os->fontDPI() / 96.0));
        const double c = 360.0 / width;

        // the layouts measured with another font or on another kind of device are measured again
        const QString fontKey = canvas->font().key() + QLatin1Char('|') + QString::number(device->logicalDpiX())
            + QLatin1Char('|') + QString::number(device->logicalDpiY());
        if (fontKey != flastFont) {
            flastFont = fontKey;
            ++ffontStamp;
        }
        Measure m;
        m.canvas = canvas;
        m.use24 = fhost->timesIn24Hours();

        // a place without a finite position has no pixel
        const auto placed = [](const Tlocation& loc) { return std::isfinite(loc.lon) && std::isfinite(loc.lat); };
        const auto labelled = [](const Tlocation& loc) { return !loc.name.contains(QLatin1String("|(")); };
        for (auto& lp : a) {
            Tlocation& loc = *lp;
            if (!placed(loc))
                continue;
            if (loc.xi == 0 && loc.yi == 0) {
                double x = std::nearbyint((loc.lon + 180) / c);
                if (centring)
                    x = wrapped(x - std::nearbyint(fhost->homeLongitude() / c), width);
                loc.xi = nearPixel(x);
                loc.yi = nearPixel(std::nearbyint((maxlat - loc.lat) / c));
            }
            loc.p[0] = loc.p[3] = QPoint(clampPixel(loc.xi), clampPixel(loc.yi));
            const QString zone = zoneOf(loc);
            auto known = m.zoneTimes.find(zone);
            const TDateTime t = known != m.zoneTimes.end() ? *known : *m.zoneTimes.insert(zone, fhost->placeTimeInZone(zone));
            if (labelled(loc))
                layout(canvas, loc, t, L, m);
        }

        // What can show: the canvas's part of the map, within its clip.
        const QTransform toMap = canvas->combinedTransform().inverted();
        QRectF viewF = toMap.mapRect(QRectF(0, 0, device->width(), device->height()));
        if (canvas->hasClipping())
            viewF = viewF.intersected(canvas->clipBoundingRect());
        const QRect view = viewF.toAlignedRect();
        // Labels with a back are opaque: where pixels are the map's own, what a later label covers
        // whole needs no drawing.
        std::unique_ptr<Cover> cover;
        if (withBack && canvas->combinedTransform().type() <= QTransform::TxTranslate
            && canvas->compositionMode() == QPainter::CompositionMode_SourceOver && Cover::fits(view))
            cover = std::make_unique<Cover>(view);
        const auto hidden = [&](const QRect& r) { return cover ? cover->hides(r) : !r.intersects(view); };
        const int shift = std::min(width, kFar);
        // a label near the date line appears at the other edge as well
        const auto copyShift = [shift](const Tlocation& loc) { return loc.lon > 150 ? -shift : loc.lon < -150 ? shift : 0; };
        const int symbolHalf = std::max(12, int(std::ceil(fontSize(canvas) * 1.5)) + 3);

        // From the top down: what each place's label (and its copy) and symbol show.
        enum : uint8_t { showLabel = 1, showCopy = 2, showSymbol = 4 };
        std::vector<uint8_t> shows(a.size(), 0);
        for (size_t k = a.size(); k-- > 0;) {
            const Tlocation& loc = *a[k];
            if (!placed(loc))
                continue;
            const QPoint at = loc.p[0];
            if (!hidden(QRect(at.x() - symbolHalf, at.y() - symbolHalf, 2 * symbolHalf + 1, 2 * symbolHalf + 1)))
                shows[k] |= showSymbol;
            if (!labelled(loc))
                continue;
            // the copy (when there is one) is drawn after the label itself
            const int dx = copyShift(loc), copies[2] = {dx, 0};
            for (int j = dx ? 0 : 1; j < 2; ++j) {
                const int d = copies[j];
                if (!hidden(labelExtent(loc, d, L)))
                    shows[k] |= d ? showCopy : showLabel;
                if (cover)
                    cover->add(loc.box.translated(d, 0).adjusted(2, 2, -2, -2));
            }
        }

        const QString homeName = fhost->homePlaceName();
        const bool symbols = fhost->symbolFilesEnabled();
        for (size_t k = 0; k < a.size(); ++k) {
            Tlocation& loc = *a[k];
            if (!placed(loc))
                continue;
            if (shows[k] & showLabel)
                drawLabel(canvas, loc, 0, L);
            if (shows[k] & showCopy)
                drawLabel(canvas, loc, copyShift(loc), L);
            int x = 0, y = 0;
            fhost->placePixel(width, 90, loc.lon, loc.lat, x, y);
            loc.box = QRect(clampPixel(x) - 3, clampPixel(y) - 3, 6, 6);
            if (!(shows[k] & showSymbol))
                continue;
            const bool isHome = !homeName.isEmpty() && loc.name == homeName;
            const QString& sym = loc.symbolname;
            const QPoint at = loc.p[0];
            // a symbol that cannot be drawn leaves the place its dot
            if (!(symbols && !sym.isEmpty() && sym != QLatin1String("none")
                  && drawnSymbol(canvas, at.x(), at.y(), sym)))
                drawDot(canvas, at.x(), at.y(), isHome);
        }
    } catch (...) {
        // An allocation for a label's texts or paths, or the clock state asked for a time, may
        // throw; the map is still worth showing without the rest of its places.
        qCInfo(lcClock) << "Drawing the places stopped on an error";
    }
    canvas->setBrush(Qt::white);
}

void Tlocations::layout(QPainter* canvas, Tlocation& loc, TDateTime t, int L, Measure& m)
{
    const QString shown = loc.shownName();
    loc.colour = t - std::floor(t) < 0.5 ? amColour : pmColour;
    const QString& time = m.time(t);

    // the name (in bold) and the note are measured once for as long as they and the font stay
    Tlocation::Laid& kept = loc.laid;
    if (kept.fontStamp != ffontStamp || kept.name != loc.name || kept.text != loc.text
        || kept.single != loc.singleline || kept.dated != showdate) {
        kept = Tlocation::Laid();
        kept.fontStamp = ffontStamp;
        kept.name = loc.name;
        kept.text = loc.text;
        kept.single = loc.singleline;
        kept.dated = showdate;
        if (!loc.text.isEmpty())
            kept.note = noteLines(loc.text);
        if (!loc.singleline || showdate) {
            setBold(canvas, true);
            kept.fixedWidth = canvasTextWidth(canvas, shown);
            setBold(canvas, false);
            for (const QString& line : kept.note)
                kept.fixedWidth = std::max(kept.fixedWidth, m.width(line));
        }
    }

    loc.list.clear();
    int W = kept.fixedWidth;
    if (!loc.singleline || showdate) {
        loc.list << shown;
        if (showdate) {
            const QString& date = m.date(t);
            if (!loc.text.isEmpty()) {
                loc.list << date + QStringLiteral("  ") + time;
                W = std::max(W, m.width(loc.list.last()));
            } else {
                loc.list << date << time;
                W = std::max({W, m.width(date), m.width(time)});
            }
        } else {
            loc.list << time;
            W = std::max(W, m.width(time));
        }
        loc.list << kept.note;
    } else {
        const QString line = shown + QStringLiteral("  ") + time;
        if (line != kept.singleLine) {
            setBold(canvas, true);
            kept.singleWidth = canvasTextWidth(canvas, line);
            setBold(canvas, false);
            kept.singleLine = line;
        }
        loc.list << line;
        W = kept.singleWidth;
    }
    W = clampPixel(qint64(W) + (withBack ? 6 : 0));

    // within kFar of the origin, so that no sum below overflows
    const int xi = loc.p[0].x(), yi = loc.p[0].y(), half = L / 2;
    int left = xi;
    switch (loc.hjustify) {
    case locRight: left = xi - W; break;
    case locCentre: left = xi - W / 2; break;
    default: break;
    }
    if (loc.vjustify == locVCentre) {
        if (loc.hjustify == locLeft)
            left += half;
        else if (loc.hjustify == locRight)
            left -= half;
    }
    const int right = left + W;
    const int nL = clampPixel(qint64(loc.list.size()) * L);   // the lines' height

    // the pointer's middle points on a horizontal edge at height y
    const auto onEdge = [&](int y) {
        switch (loc.hjustify) {
        case locRight:
            loc.p[1] = QPoint(xi - half, y);
            loc.p[2] = QPoint(xi, y);
            break;
        case locCentre:
            loc.p[1] = QPoint(xi - half, y);
            loc.p[2] = QPoint(xi + half, y);
            break;
        default:
            loc.p[1] = QPoint(xi, y);
            loc.p[2] = QPoint(xi + half, y);
            break;
        }
    };

    int top = 0, bottom = 0;
    switch (loc.vjustify) {
    case locVCentre: {
        top = withBack ? yi - (nL + 4) / 2 : yi - nL / 2;
        bottom = yi + (nL + 4) / 2;
        const int m = (top + bottom) / 2;
        switch (loc.hjustify) {
        case locRight:
            loc.p[1] = QPoint(right, m + half);
            loc.p[2] = QPoint(right, m - half);
            break;
        case locCentre:
            loc.p[1] = QPoint(left, m + half);
            loc.p[2] = QPoint(right, m - half);
            break;
        default:
            loc.p[1] = QPoint(left, m + half);
            loc.p[2] = QPoint(left, m - half);
            break;
        }
        break;
    }
    case locBottom:
        top = withBack ? yi + L : yi + 8;
        bottom = top + nL + 4;
        onEdge(top);
        break;
    default:
        top = yi - nL - 4 - (withBack ? L : 0);
        bottom = yi - L;
        onEdge(bottom);
        break;
    }
    loc.box = QRect(left, top, right - left, bottom - top);
}

void Tlocations::drawLabel(QPainter* canvas, Tlocation& loc, int dx, int L)
{
    const QRect b = loc.box.translated(dx, 0);
    const int left = b.x(), right = b.x() + b.width(), middle = (left + right) / 2;
    canvas->setBrush(qcol(loc.colour));
    canvas->setPen(qcol(clGray));
    int x = left, align = TA_LEFT, y = b.y();
    if (withBack) {
        // the outline of box and pointer together is kept while they stay where they are
        Tlocation::Laid& kept = loc.laid;
        if (kept.outline.isEmpty() || kept.outlineBox != loc.box || kept.outlineP != loc.p) {
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            path.addRect(QRectF(loc.box.x(), loc.box.y(), std::max(0, loc.box.width() - 1),
                                std::max(0, loc.box.height() - 1)));
            path.addPolygon(QPolygonF(QPolygon(QList<QPoint>(loc.p.begin(), loc.p.end()))));
            kept.outline = path.simplified();
            kept.outlineBox = loc.box;
            kept.outlineP = loc.p;
        }
        canvas->setPen(QPen(Qt::black, 1));
        canvas->drawPath(dx ? kept.outline.translated(dx, 0) : kept.outline);
        canvas->setPen(Qt::black);
        y += 4;
        if (centreAligned) {
            x = middle;
            align = TA_CENTER;
        } else {
            x = left + 3;
        }
    } else {
        canvas->setPen(Qt::white);
        if (centreAligned || loc.hjustify == locCentre) {
            x = middle;
            align = TA_CENTER;
        } else if (loc.hjustify == locRight) {
            x = right;
            align = TA_RIGHT;
        }
    }
    TfontMan::align(canvas, align);
    // lines that far down are off any map
    for (int i = 0; i < loc.list.size() && y <= kFar; ++i) {
        setBold(canvas, i == 0);
        if (withBack)
            fontMan->TopTextOut(canvas, x, y, loc.list[i]);
        else
            fontMan->ShadowTopTextOut(canvas, x, y, loc.list[i]);
        y += L;
    }
    setBold(canvas, false);
    TfontMan::align(canvas, TA_LEFT);
}

// ---- symbols ----

QString Tlocations::hText(int code)
{
    return code == locRight ? QStringLiteral("right") : code == locCentre ? QStringLiteral("centre") : QStringLiteral("left");
}

QString Tlocations::vText(int code)
{
    return code == locBottom ? QStringLiteral("bottom") : code == locVCentre ? QStringLiteral("centre") : QStringLiteral("top");
}

QString Tlocations::symbolFolder()
{
    return os ? os->basedir() + QStringLiteral("data/symbols/") : QString();
}

bool Tlocations::safeSymbolFile(const QString& file)
{
    if (file.isEmpty() || file.contains(QLatin1String("..")) || file.contains(QLatin1Char('/'))
        || file.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : file)
        if (c.unicode() < 32)
            return false;
    return true;
}

void Tlocations::drawSymbol(QPainter* canvas, int x, int y, const QString& name)
{
    if (!canvas)
        return;
    x = clampPixel(x);
    y = clampPixel(y);
    if (name == QLatin1String("none") || name == QLatin1String("home"))
        drawDot(canvas, x, y, name == QLatin1String("home"));
    else if (!drawnSymbol(canvas, x, y, name))
        drawDot(canvas, x, y, false);
}

bool Tlocations::drawnSymbol(QPainter* canvas, int x, int y, const QString& name)
{
    canvas->setPen(Qt::black);
    bool drawn = true;
    if (name.startsWith(QLatin1String("file ")))
        drawn = drawFileSymbol(canvas, x, y, name.mid(5));
    return drawShape(canvas, x, y, name) || drawn;
}

void Tlocations::drawDot(QPainter* canvas, int x, int y, bool isHome)
{
    const int r = isHome ? (withBack ? 5 : 10) : (withBack ? 3 : 6);
    canvas->setBrush(qcol(labelDotColour));
    canvas->setPen(qcol(labelringcolour));
    Tos::Ellipse(canvas, x - r, y - r, x + r, y + r);
    if (isHome) {
        const int k = withBack ? 3 : 6;
        canvas->setBrush(qcol(clYellow));
        Tos::Ellipse(canvas, x - k, y - k, x + k, y + k);
    }
}

bool Tlocations::drawFileSymbol(QPainter* canvas, int x, int y, const QString& file)
{
    if (!safeSymbolFile(file))
        return false;
    QImage img;
    if (!loadSymbolImage(symbolFolder() + file, img))
        return false;
    const int s = roundEven(fontSize(canvas) * 1.5);
    if (s <= 0)
        return false;
    // the picture sits on a square of its own corner colour, which then turns transparent
    const QRgb corner = img.pixel(0, 0) | 0xFF000000u;
    QImage square(2 * s, 2 * s, QImage::Format_RGB32);
    square.fill(corner);
    {
        QPainter p(&square);
        p.setBrush(QColor::fromRgb(corner));
        p.setPen(Qt::NoPen);
        Tos::BitmapToBox(&p, img, QRect(0, 0, 2 * s, 2 * s));
    }
    const QRgb clear = square.pixel(0, 0);
    QImage symbol = square.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < symbol.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(symbol.scanLine(row));
        for (int col = 0; col < symbol.width(); ++col)
            if (line[col] == clear)
                line[col] = 0;
    }
    canvas->drawImage(x - s, y - s, symbol);
    return true;
}

bool Tlocations::drawShape(QPainter* canvas, int x, int y, const QString& name)
{
    static const char* const shapes[] = {" star", " triangle", " square", " diamond"};
    int kind = -1;
    qsizetype at = -1;
    for (int k = 0; k < 4 && kind < 0; ++k) {
        at = name.indexOf(QLatin1String(shapes[k]));
        if (at >= 0)
            kind = k;
    }
    if (kind < 0)
        return false;
    const QString word = name.left(at).trimmed();
    TColor colour = clWhite;
    if (word == QLatin1String("red"))
        colour = clRed;
    else if (word == QLatin1String("yellow"))
        colour = clYellow;
    else if (word == QLatin1String("blue"))
        colour = clBlue;
    else if (word == QLatin1String("green"))
        colour = clLime;
    else if (word == QLatin1String("gray"))
        colour = RGB(220, 220, 220);

    const double fs = fontSize(canvas);
    const int n = kind == 0 ? 10 : kind == 1 ? 3 : 4;
    const double s = kind == 0 ? fs * 3 : fs * 2.5;
    const double turn = kind == 2 ? 45 : 0;
    const double d = s / 2;
    QPolygon pts;
    for (int i = 0; i <= n; ++i) {
        const double a = (i * 360.0 / n + turn) * std::numbers::pi / 180;
        const double r = kind == 0 && i % 2 == 1 ? d * 0.4 : d;
        pts << QPoint(roundEven(x + r * std::sin(a)), roundEven(y - r * std::cos(a)));
    }
    canvas->setBrush(qcol(colour));
    canvas->setPen(Qt::black);
    canvas->drawPolygon(pts, Qt::WindingFill);
    return true;
}
