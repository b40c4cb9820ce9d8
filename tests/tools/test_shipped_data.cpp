// The data folder the set-up builds: every database with its tables, rows and blob formats, the
// local time the zone regions give at cities, and the sky catalogue against a star atlas.
#include <gtest/gtest.h>

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTimeZone>
#include <QVariant>
#include <QtEndian>
#include <cmath>
#include <map>

#include "bmpcodec.h"
#include "i_sqlite.h"
#include "types.h"
#include "zones.h"

namespace {

const QString kData = QStringLiteral(TOLVERN_BINARY_DIR "/data/");

using Row = std::vector<QVariant>;

// One database read the way the clock reads it: a connection of the storage layer and table
// cursors.
class Db {
public:
    explicit Db(const QString& file)
    {
        m_db.onError = [](TliteDB* db) { ADD_FAILURE() << db->errorStr.toStdString(); };
        m_ok = m_db.open(file, TliteOpen::readOnly);
    }
    bool ok() const { return m_ok; }

    // The named columns of the matching rows in stored order (the row id first when asked):
    // whole numbers, doubles, texts, blobs, or null.
    std::vector<Row> rows(const QString& table, const QStringList& columns, const QString& where = QString(),
                          bool withRowid = false)
    {
        std::vector<Row> out;
        TliteRead lr(&m_db, table);
        lr.setWithrowid(withRowid);
        if (!lr.StartRead(where)) return out;
        while (lr.nextRow()) {
            Row r;
            if (withRowid) r.emplace_back(qint64(lr.rowid()));
            for (const QString& name : columns) {
                TLiteColumn* c = lr.getnamed(name);
                if (c->null()) {
                    r.emplace_back(QVariant());
                    continue;
                }
                switch (TsqlBase::genericType(c->ftType)) {
                case 3: r.emplace_back(qint64(c->i())); break;
                case 6: r.emplace_back(c->d()); break;
                case 15: r.emplace_back(c->mem() ? *c->mem() : QByteArray()); break;
                default: r.emplace_back(c->s());
                }
            }
            out.push_back(std::move(r));
        }
        return out;
    }
    // Column names (as text, so that a failure names them) and type codes, in table order.
    std::vector<std::pair<std::string, int>> columns(const QString& table)
    {
        const QStringList names = m_db.columnNames(table);
        const std::vector<int> types = m_db.columnTypes();
        std::vector<std::pair<std::string, int>> out;
        for (int i = 0; i < names.size() && i < int(types.size()); ++i)
            out.emplace_back(names[i].toStdString(), types[size_t(i)]);
        return out;
    }
    int count(const QString& table) { return m_db.GetRowCount(table, QString()); }

private:
    TliteDB m_db;
    bool m_ok = false;
};

// A stored line or polygon, read by the storage layer's decoder.
bool decodeXY(const QVariant& v, TpolyXyValues& xy)
{
    xy.clear();
    const QByteArray b = v.toByteArray();
    return TsqlBase::MemToXY(&b, xy);
}

struct Bitmap {
    int width = 0, height = 0, bits = 0;
};
// A Windows bitmap file as the clock reads it: its size and bits per pixel, all 0 when the
// platform's reader refuses it.
Bitmap bitmapOf(const QByteArray& b)
{
    Bitmap bm;
    QImage img;
    if (b.size() < 30 || !readBmp(b, img)) return bm;
    bm.width = img.width();
    bm.height = img.height();
    bm.bits = qFromLittleEndian<quint16>(b.constData() + 28);
    return bm;
}

bool inside(const TpolyXyValues& rings, double x, double y)
{
    bool in = false;
    for (const Txyvalues& r : rings)
        for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
            if ((r[i].y > y) != (r[j].y > y) && x < (r[j].x - r[i].x) * (y - r[i].y) / (r[j].y - r[i].y) + r[i].x) in = !in;
    return in;
}

// Offsets from UTC in minutes in mid-January and mid-July of this year.
std::pair<int, int> offsets(const QTimeZone& tz)
{
    const int year = QDate::currentDate().year();
    const QDateTime jan(QDate(year, 1, 15), QTime(12, 0), QTimeZone::utc());
    const QDateTime jul(QDate(year, 7, 15), QTime(12, 0), QTimeZone::utc());
    return {tz.offsetFromUtc(jan) / 60, tz.offsetFromUtc(jul) / 60};
}

// The zone the clock's date service uses for a Windows zone key (invalid for an unknown key).
QTimeZone zoneOfKey(const QString& key)
{
    for (const TwindowsZone& z : windowsZones())
        if (z.key == key) return QTimeZone(z.ianaId);
    return QTimeZone();
}

constexpr double kRad = M_PI / 180.0;

// Ecliptic coordinates of J2000 equatorial ones, with the J2000 obliquity: the atlas' values,
// worked out apart from the builder's own conversion.
void atlasEcliptic(double ra, double dec, double& lon, double& lat)
{
    const double e = 23.4392911 * kRad;
    ra *= kRad;
    dec *= kRad;
    lon = std::atan2(std::sin(ra) * std::cos(e) + std::tan(dec) * std::sin(e), std::cos(ra)) / kRad;
    if (lon < 0) lon += 360;
    lat = std::asin(std::sin(dec) * std::cos(e) - std::cos(dec) * std::sin(e) * std::sin(ra)) / kRad;
}

// Right ascension and declination of a stored point (360 - ecliptic longitude, latitude).
void equatorialOfStored(const xyrec& p, double& ra, double& dec)
{
    const double e = 23.4392911 * kRad;
    const double lon = (360.0 - p.x) * kRad, lat = p.y * kRad;
    ra = std::atan2(std::sin(lon) * std::cos(e) - std::tan(lat) * std::sin(e), std::cos(lon)) / kRad;
    if (ra < 0) ra += 360;
    dec = std::asin(std::sin(lat) * std::cos(e) + std::cos(lat) * std::sin(e) * std::sin(lon)) / kRad;
}

double separation(double ra1, double dec1, double ra2, double dec2)
{
    const double c = std::sin(dec1 * kRad) * std::sin(dec2 * kRad) +
                     std::cos(dec1 * kRad) * std::cos(dec2 * kRad) * std::cos((ra1 - ra2) * kRad);
    return std::acos(std::clamp(c, -1.0, 1.0)) / kRad;
}

struct AtlasStar {
    const char* name;
    double ra, dec, mag;  // J2000 degrees, visual magnitude
};
const AtlasStar kBetelgeuse{"Betelgeuse", 88.79294, 7.40706, 0.45};
const AtlasStar kRigel{"Rigel", 78.63447, -8.20164, 0.13};
const AtlasStar kBellatrix{"Bellatrix", 81.28276, 6.34970, 1.64};
const AtlasStar kSirius{"Sirius", 101.28715, -16.71612, -1.46};
const AtlasStar kAldebaran{"Aldebaran", 68.98016, 16.50930, 0.87};
const AtlasStar kRegulus{"Regulus", 152.09296, 11.96721, 1.40};
const AtlasStar kPolaris{"Polaris", 37.95456, 89.26411, 1.98};
const AtlasStar kAcrux{"Acrux", 186.64956, -63.09909, 0.77};

class ShippedData : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(kData + QStringLiteral("Brivane75-1920.db")))
            GTEST_SKIP() << "no shipped data in " << kData.toStdString() << " (./setup.sh builds it)";
    }
};

}  // namespace

TEST_F(ShippedData, MapDatabaseHasEveryTable)
{
    Db db(kData + QStringLiteral("Brivane75-1920.db"));
    ASSERT_TRUE(db.ok());
    // Type codes: 1 text, 3 integer, 6 double, 15 blob, 67 lines and polygons (POLYXYBLOB).
    using Cols = std::vector<std::pair<std::string, int>>;
    const std::map<QString, Cols> tables = {
        {QStringLiteral("map"), {{"key", 1}, {"blob", 15}}},
        {QStringLiteral("ini"), {{"key", 1}, {"value", 1}, {"blob", 15}}},
        {QStringLiteral("zones"), {{"name", 1}, {"zone", 1}, {"place", 1}, {"xy", 67}}},
        {QStringLiteral("cities"), {{"place", 1}, {"name", 1}, {"long", 6}, {"lat", 6}, {"zone", 1}}},
        {QStringLiteral("words"), {{"group", 1}, {"English", 1}}},
        {QStringLiteral("stars"), {{"ra", 3}, {"d", 3}, {"mag", 3}}},
        {QStringLiteral("constellations"), {{"name", 1}, {"data", 67}, {"x", 6}, {"y", 6}}},
        {QStringLiteral("constellation boundaries"), {{"data", 67}}},
    };
    for (const auto& [table, cols] : tables) {
        Cols found = db.columns(table);
        // A rebuild keeps the language columns an older version's user added here, for the
        // programs to carry over into the user's words file.
        if (table == QLatin1String("words"))
            while (found.size() > cols.size() && found.back().second == 1) found.pop_back();
        EXPECT_EQ(found, cols) << table.toStdString();
    }

    EXPECT_GT(db.count(QStringLiteral("zones")), 200);
    EXPECT_GT(db.count(QStringLiteral("cities")), 1500);
    EXPECT_EQ(db.count(QStringLiteral("constellation boundaries")), 89);

    // One day image (April's: no seasons) and the night image, both 24-bit 1920 x 960.
    std::map<QString, QByteArray> map;
    for (const Row& r : db.rows(QStringLiteral("map"), {"key", "blob"})) map[r[0].toString()] = r[1].toByteArray();
    // Beside them only the zone map the clock caches here at run time.
    for (const auto& [key, blob] : map)
        EXPECT_TRUE(key == "4 day" || key == "night" || key == "zones" || key == "zones source") << key.toStdString();
    for (const QString& key : {QStringLiteral("4 day"), QStringLiteral("night")}) {
        const Bitmap bm = bitmapOf(map[key]);
        EXPECT_EQ(bm.bits, 24) << key.toStdString();
        EXPECT_EQ(bm.width, 1920) << key.toStdString();
        EXPECT_EQ(bm.height, 960) << key.toStdString();
    }
    // The star field (galactic, twice as wide as high) and a square moon.
    std::map<QString, Row> ini;
    for (const Row& r : db.rows(QStringLiteral("ini"), {"key", "value", "blob"})) ini[r[0].toString()] = r;
    ASSERT_TRUE(ini.count(QStringLiteral("night sky")));
    ASSERT_TRUE(ini.count(QStringLiteral("moon")));
    const Bitmap sky = bitmapOf(ini[QStringLiteral("night sky")][2].toByteArray());
    EXPECT_EQ(sky.bits, 24);
    EXPECT_EQ(sky.width, 1920);
    EXPECT_EQ(sky.height, 960);
    const Bitmap moon = bitmapOf(ini[QStringLiteral("moon")][2].toByteArray());
    EXPECT_EQ(moon.bits, 24);
    EXPECT_GE(moon.width, 128);
    EXPECT_EQ(moon.width, moon.height);
    // Seeded settings are text values without blobs.
    for (const auto& [key, r] : ini) {
        if (r[2].isNull()) {
            EXPECT_FALSE(r[1].toString().isEmpty()) << key.toStdString();
        }
    }
}

TEST_F(ShippedData, ZoneAndCityDatabasesMatchTheMapDatabase)
{
    Db map(kData + QStringLiteral("Brivane75-1920.db"));
    Db zones(kData + QStringLiteral("timezones.db"));
    Db cities(kData + QStringLiteral("cities.db"));
    ASSERT_TRUE(zones.ok());
    ASSERT_TRUE(cities.ok());
    EXPECT_EQ(zones.columns(QStringLiteral("zones")), map.columns(QStringLiteral("zones")));
    EXPECT_EQ(cities.columns(QStringLiteral("cities")), map.columns(QStringLiteral("cities")));
    // The same rows under the same row ids: the zone hit bitmap cached in the map database
    // colours the zones by row id, whichever database they were read from.
    const QStringList z = {"name", "zone", "place", "xy"};
    EXPECT_TRUE(zones.rows(QStringLiteral("zones"), z, QString(), true) == map.rows(QStringLiteral("zones"), z, QString(), true));
    const QStringList c = {"place", "name", "long", "lat", "zone"};
    EXPECT_TRUE(cities.rows(QStringLiteral("cities"), c, QString(), true) == map.rows(QStringLiteral("cities"), c, QString(), true));
}

TEST_F(ShippedData, ZoneRegionsAreWholeAndNamed)
{
    Db db(kData + QStringLiteral("timezones.db"));
    std::map<QString, QString> keyOf, idOfPlace;
    int rows = 0;
    for (const Row& r : db.rows(QStringLiteral("zones"), {"name", "zone", "place", "xy"})) {
        ++rows;
        const QString id = r[0].toString(), key = r[1].toString(), place = r[2].toString();
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(id.isEmpty());
        EXPECT_FALSE(place.isEmpty());
        EXPECT_NE(id, QStringLiteral("UTC"));  // the clock adds that id itself
        // One id, one set of rules; one place text, one id.
        auto [k, fresh] = keyOf.emplace(id, key);
        EXPECT_EQ(k->second, key);
        auto [p, freshPlace] = idOfPlace.emplace(place, id);
        EXPECT_EQ(p->second, id);
        EXPECT_TRUE(zoneOfKey(key).isValid()) << key.toStdString();

        TpolyXyValues xy;
        ASSERT_TRUE(decodeXY(r[3], xy));
        ASSERT_FALSE(xy.empty());
        for (const Txyvalues& part : xy) {
            EXPECT_GE(part.size(), 3u);
            for (const xyrec& pt : part) {
                EXPECT_TRUE(pt.x >= -180 && pt.x <= 180 && pt.y >= -90 && pt.y <= 90);
            }
        }
    }
    EXPECT_GT(rows, 200);
    EXPECT_EQ(keyOf[QStringLiteral("GBR")], QStringLiteral("GMT Standard Time"));
    EXPECT_TRUE(keyOf.count(QStringLiteral("ANT")));
}

TEST_F(ShippedData, CitiesAreMajorAndInTheirZones)
{
    Db db(kData + QStringLiteral("cities.db"));
    Db zones(kData + QStringLiteral("timezones.db"));
    QSet<QString> ids;
    for (const Row& r : zones.rows(QStringLiteral("zones"), {"name"})) ids.insert(r[0].toString());
    QSet<QString> seen;
    for (const Row& r : db.rows(QStringLiteral("cities"), {"place", "name", "long", "lat", "zone"})) {
        const QString key = r[0].toString() + QLatin1Char('|') + r[1].toString();
        EXPECT_FALSE(seen.contains(key)) << key.toStdString();
        seen.insert(key);
        EXPECT_FALSE(r[0].toString().contains(QLatin1Char('|')));
        EXPECT_FALSE(r[1].toString().contains(QLatin1Char('|')));
        EXPECT_TRUE(std::fabs(r[2].toDouble()) <= 180 && std::fabs(r[3].toDouble()) <= 90);
        EXPECT_TRUE(ids.contains(r[4].toString())) << key.toStdString() << " in " << r[4].toString().toStdString();
    }
    EXPECT_GT(seen.size(), 1500);
    EXPECT_LT(seen.size(), 5000);
    for (const char* capital : {"United Kingdom|London", "France|Paris", "Japan|Tokyo", "Kenya|Nairobi", "Peru|Lima",
                                "Australia|Canberra", "Iceland|Reykjavík", "Samoa|Apia"})
        EXPECT_TRUE(seen.contains(QString::fromUtf8(capital))) << capital;
}

TEST_F(ShippedData, ZoneAtACityGivesItsLocalTime)
{
    Db db(kData + QStringLiteral("Brivane75-1920.db"));
    struct Zone {
        QString name, key;
        TpolyXyValues xy;
    };
    std::map<qint64, Zone> zones;  // by row id
    for (const Row& r : db.rows(QStringLiteral("zones"), {"name", "zone", "xy"}, QString(), true)) {
        Zone z{r[1].toString(), r[2].toString(), {}};
        ASSERT_TRUE(decodeXY(r[3], z.xy));
        zones[r[0].toLongLong()] = std::move(z);
    }

    // The clock's zone hit bitmap: 720 x 360, half a degree a pixel, each zone filled with its
    // row id + 1 in table order, black outside all zones.
    QImage hit(720, 360, QImage::Format_RGB32);
    hit.fill(Qt::black);
    {
        QPainter p(&hit);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        for (const auto& [rowid, z] : zones) {
            QPainterPath path;
            path.setFillRule(Qt::OddEvenFill);
            for (const Txyvalues& part : z.xy) {
                QPolygonF poly;
                for (const xyrec& pt : part) poly << QPointF((pt.x + 180) * 2, (90 - pt.y) * 2);
                path.addPolygon(poly);
                path.closeSubpath();
            }
            const TColor c = TColor(rowid + 1);
            p.fillPath(path, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    }
    int uncovered = 0;
    for (int y = 0; y < hit.height(); ++y)
        for (int x = 0; x < hit.width(); ++x)
            if ((hit.pixel(x, y) & 0xFFFFFF) == 0) ++uncovered;
    EXPECT_LT(uncovered, 20) << "pixels in no zone";

    auto hitAt = [&](double lon, double lat) -> const Zone* {
        const int x = std::clamp(roundEven(720 * (lon + 180) / 360), 0, 719);
        const int y = std::clamp(roundEven(360 * (90 - lat) / 180), 0, 359);
        const QRgb c = hit.pixel(x, y);
        const qint64 rowid = qint64(RGB(qRed(c), qGreen(c), qBlue(c))) - 1;
        auto it = zones.find(rowid);
        return it == zones.end() ? nullptr : &it->second;
    };
    auto regionAt = [&](double lon, double lat) -> const Zone* {
        const Zone* found = nullptr;  // later rows lie over earlier ones
        for (const auto& [rowid, z] : zones)
            if (inside(z.xy, lon, lat)) found = &z;
        return found;
    };
    auto byId = [&](const QString& id) -> const Zone* {
        for (const auto& [rowid, z] : zones)
            if (z.name == id) return &z;
        return nullptr;
    };

    struct Case {
        const char* place;
        const char* city;
        const char* tz;
    } cases[] = {
        {"Nigeria", "Lagos", "Africa/Lagos"},                  // coast, no daylight saving, +1
        {"France", "Paris", "Europe/Paris"},                   // the same band with daylight saving
        {"United States", "Phoenix", "America/Phoenix"},      // mountain time without daylight saving
        {"United States", "Denver", "America/Denver"},         // and with it
        {"Australia", "Brisbane", "Australia/Brisbane"},       // +10 all year
        {"Australia", "Sydney", "Australia/Sydney"},           // +11 in the southern summer
        {"Iceland", "Reykjavík", "Atlantic/Reykjavik"},        // GMT all year, on a bay
        {"United Kingdom", "London", "Europe/London"},         // GMT and BST
        {"India", "Kolkata", "Asia/Kolkata"},                  // half hour
        {"Nepal", "Kathmandu", "Asia/Kathmandu"},              // quarter hour
        {"Chile", "Santiago", "America/Santiago"},             // southern daylight saving
        {"United States", "Honolulu", "Pacific/Honolulu"},     // island
        {"Iran", "Tehran", "Asia/Tehran"},                     // half hour, no daylight saving
        {"Australia", "Adelaide", "Australia/Adelaide"},       // half hour with daylight saving
        {"Spain", "Las Palmas de Gran Canaria", "Atlantic/Canary"},  // a country's islands off its time
        {"Mexico", "Tijuana", "America/Tijuana"},              // on a border
        {"New Zealand", "Auckland", "Pacific/Auckland"},       // by the date line
        {"Samoa", "Apia", "Pacific/Apia"},                     // over the date line from its neighbours
        {"Russia", "Moscow", "Europe/Moscow"},
        {"Brazil", "São Paulo", "America/Sao_Paulo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.city);
        const auto rows = db.rows(QStringLiteral("cities"), {"long", "lat", "zone"},
                                  QStringLiteral("`place` = %1 AND `name` = %2")
                                      .arg(TsqlBase::q(QString::fromUtf8(c.place)), TsqlBase::q(QString::fromUtf8(c.city))));
        ASSERT_EQ(rows.size(), 1u);
        const double lon = rows[0][0].toDouble(), lat = rows[0][1].toDouble();
        const auto truth = offsets(QTimeZone(c.tz));

        const Zone* region = regionAt(lon, lat);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(offsets(zoneOfKey(region->key)), truth) << region->name.toStdString() << " " << region->key.toStdString();

        const Zone* hitZone = hitAt(lon, lat);
        ASSERT_NE(hitZone, nullptr);
        EXPECT_EQ(offsets(zoneOfKey(hitZone->key)), truth) << "hit bitmap: " << hitZone->name.toStdString();

        const Zone* stored = byId(rows[0][2].toString());
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(offsets(zoneOfKey(stored->key)), truth) << "city's zone: " << stored->name.toStdString();
    }
}

TEST_F(ShippedData, StarsAreTheNakedEyeStarsWhereTheAtlasHasThem)
{
    Db db(kData + QStringLiteral("Brivane75-1920.db"));
    const std::vector<Row> stars = db.rows(QStringLiteral("stars"), {"ra", "d", "mag"});
    int upTo6 = 0;
    qint64 brightest = 9999;
    for (const Row& s : stars) {
        brightest = std::min(brightest, s[2].toLongLong());
        ASSERT_TRUE(s[0].toLongLong() >= 0 && s[0].toLongLong() < 36000);
        ASSERT_TRUE(std::abs(s[1].toLongLong()) <= 9000);
        if (s[2].toLongLong() <= 600) ++upTo6;
    }
    EXPECT_GT(upTo6, 4500);  // about 5000 stars reach magnitude 6

    for (const AtlasStar& a : {kSirius, kBetelgeuse, kRigel, kRegulus, kPolaris, kAcrux}) {
        SCOPED_TRACE(a.name);
        double lon = 0, lat = 0;
        atlasEcliptic(a.ra, a.dec, lon, lat);
        const Row* best = nullptr;
        double bestD = 1e9;
        for (const Row& s : stars) {
            double dl = std::fabs(s[0].toLongLong() / 100.0 - lon);
            dl = std::min(dl, 360 - dl) * std::cos(lat * kRad);
            const double d = std::hypot(dl, s[1].toLongLong() / 100.0 - lat);
            if (d < bestD) {
                bestD = d;
                best = &s;
            }
        }
        ASSERT_NE(best, nullptr);
        EXPECT_LT(bestD, 0.02);
        EXPECT_NEAR((*best)[2].toLongLong() / 100.0, a.mag, 0.3);
    }
    // Sirius is the brightest.
    EXPECT_NEAR(brightest / 100.0, kSirius.mag, 0.1);
}

TEST_F(ShippedData, OrionsFigureAndBoundaryLieWhereTheAtlasHasThem)
{
    Db db(kData + QStringLiteral("Brivane75-1920.db"));
    auto touches = [](const TpolyXyValues& xy, const AtlasStar& s) {
        for (const Txyvalues& part : xy)
            for (const xyrec& p : part) {
                double ra = 0, dec = 0;
                equatorialOfStored(p, ra, dec);
                if (separation(ra, dec, s.ra, s.dec) < 0.05) return true;
            }
        return false;
    };
    // On the sphere: the crossings of the hour circle from the star up to the north pole, odd
    // inside; an outline that goes round the north pole holds the pole, which flips the count.
    auto holds = [](const TpolyXyValues& xy, const AtlasStar& s) {
        bool in = false;
        for (const Txyvalues& part : xy) {
            std::vector<xyrec> eq;
            double winding = 0, decSum = 0;
            for (const xyrec& p : part) {
                double ra = 0, dec = 0;
                equatorialOfStored(p, ra, dec);
                eq.push_back({ra, dec});
                decSum += dec;
            }
            for (size_t i = 0; i < eq.size(); ++i) {
                const xyrec& a = eq[i];
                const xyrec& b = eq[(i + 1) % eq.size()];
                const double d = std::remainder(b.x - a.x, 360.0);
                winding += d;
                const double u = std::remainder(s.ra - a.x, 360.0);
                if (d != 0 && ((d > 0 && u >= 0 && u < d) || (d < 0 && u <= 0 && u > d)) && a.y + (b.y - a.y) * u / d > s.dec)
                    in = !in;
            }
            if (std::fabs(winding) > 180 && decSum > 0) in = !in;
        }
        return in;
    };

    // The figure: one row of lines runs through Betelgeuse, Rigel and Bellatrix.
    int figures = 0, orionFigures = 0;
    QString orionName;
    xyrec orionLabel;
    for (const Row& r : db.rows(QStringLiteral("constellations"), {"name", "data", "x", "y"})) {
        if (r[0].toString().isEmpty()) {
            ++figures;
            TpolyXyValues xy;
            ASSERT_TRUE(decodeXY(r[1], xy));
            if (touches(xy, kBetelgeuse)) {
                ++orionFigures;
                EXPECT_TRUE(touches(xy, kRigel));
                EXPECT_TRUE(touches(xy, kBellatrix));
                EXPECT_FALSE(touches(xy, kSirius));
            }
        } else if (r[0].toString() == QLatin1String("Orion")) {
            orionName = r[0].toString();
            orionLabel = {r[2].toDouble(), r[3].toDouble()};
        }
    }
    EXPECT_EQ(figures, 89);
    EXPECT_EQ(orionFigures, 1);
    ASSERT_FALSE(orionName.isEmpty());

    // The boundary: exactly one outline holds Betelgeuse; it holds Rigel, Bellatrix and the
    // name's position too, but neither Sirius nor Aldebaran, which have outlines of their own.
    int holding = 0;
    for (const Row& r : db.rows(QStringLiteral("constellation boundaries"), {"data"})) {
        TpolyXyValues xy;
        ASSERT_TRUE(decodeXY(r[0], xy));
        if (!holds(xy, kBetelgeuse)) continue;
        ++holding;
        EXPECT_TRUE(holds(xy, kRigel));
        EXPECT_TRUE(holds(xy, kBellatrix));
        EXPECT_FALSE(holds(xy, kSirius));
        EXPECT_FALSE(holds(xy, kAldebaran));
        double ra = 0, dec = 0;
        equatorialOfStored(orionLabel, ra, dec);
        EXPECT_TRUE(holds(xy, AtlasStar{"label", ra, dec, 0}));
    }
    EXPECT_EQ(holding, 1);
}

TEST_F(ShippedData, PreviewAndSymbolsAreBitmaps)
{
    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const Bitmap preview = bitmapOf(read(kData + QStringLiteral("preview.bmp")));
    EXPECT_EQ(preview.bits, 24);
    EXPECT_EQ(preview.width * 3, preview.height * 4);
    for (const char* name : {"pin.bmp", "house.bmp", "flag.bmp", "city.bmp"}) {
        const Bitmap bm = bitmapOf(read(kData + QStringLiteral("symbols/") + QLatin1String(name)));
        EXPECT_EQ(bm.bits, 24) << name;
        EXPECT_GT(bm.width, 0) << name;
    }
}
