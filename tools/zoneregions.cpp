#include "zoneregions.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTimeZone>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <limits>

#include "countries.h"
#include "rastertrace.h"
#include "spherefill.h"
#include "windowskeys.h"

namespace databuilder {

namespace {

// Boundaries are smoothed by at most one grid cell, which takes the stairs out of slanting ones.
constexpr double kTolerance = 1.0;
// A place that falls into the sea looks this many cells around it for land.
constexpr int kCoastReach = 3;

enum class Kind { Sea, Antarctica, Land };

struct ZoneInfo {
    Kind kind = Kind::Land;
    int seaHours = 0;
    QString country;
    QString key;
    qint64 cells = 0;
};

// Hours east of Greenwich of a nautical zone ("Etc/GMT+5" is five hours west), or false.
bool nauticalHours(const QString& id, int* hours)
{
    static const QStringList zero = {QStringLiteral("Etc/GMT"), QStringLiteral("Etc/UTC"), QStringLiteral("Etc/UCT"),
                                     QStringLiteral("Etc/Zulu"), QStringLiteral("Etc/Greenwich")};
    if (zero.contains(id)) {
        *hours = 0;
        return true;
    }
    static const QRegularExpression re(QStringLiteral("^Etc/GMT([+-])(\\d{1,2})$"));
    const QRegularExpressionMatch m = re.match(id);
    if (!m.hasMatch()) return false;
    const int n = m.captured(2).toInt();
    *hours = m.captured(1) == QLatin1String("+") ? -n : n;
    return true;
}

QString cityOfZone(const QString& ianaId) { return ianaId.section(QLatin1Char('/'), -1).replace(QLatin1Char('_'), QLatin1Char(' ')); }

QString signedHours(int h)
{
    if (h == 0) return QString();
    return (h > 0 ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(std::abs(h));
}


// The group of every cell. The look-up is coarse: its borders stray from the true ones by a
// few tenths of a degree and it gives land zones whole blocks of the sea beside them. So the
// countries' outlines decide what is land and where borders run: a land cell whose zone belongs
// to another country takes the zone of the nearest cell of its own country that the look-up
// got right; water within kCoast cells of land (about the territorial sea) and lakes and seas
// cut off from the open sea take the zone of the nearest land; the rest of the sea takes the
// nautical zone of its longitude; land south of 60 degrees is Antarctica.
std::vector<int> assignCells(const ZoneGrid& grid, const std::vector<ZoneInfo>& info, const std::vector<int>& zoneGroup,
                             int antarctica, const std::vector<LandShape>& land)
{
    constexpr int kCoast = 3;
    const int cols = grid.cols, rows = grid.rows;
    const size_t n = size_t(cols) * rows;
    auto neighbours = [&](size_t i, auto&& visit) {
        const int x = int(i % size_t(cols)), y = int(i / size_t(cols));
        visit(size_t(y) * cols + (x + 1) % cols);
        visit(size_t(y) * cols + (x + cols - 1) % cols);
        if (y > 0) visit(i - size_t(cols));
        if (y + 1 < rows) visit(i + size_t(cols));
    };

    // Land, and the country of each land cell (-1 unknown).
    std::vector<std::vector<Txyvalues>> shapes;
    QHash<QString, int> countryIndex;
    std::vector<int> shapeCountry;
    for (const LandShape& l : land) {
        shapes.push_back(l.rings);
        int c = -1;
        if (!l.country.isEmpty()) c = *countryIndex.insert(l.country, countryIndex.value(l.country, int(countryIndex.size())));
        shapeCountry.push_back(c);
    }
    const std::vector<int> label = labelSphere(shapes, cols, rows);
    std::vector<char> water(n);
    std::vector<int> country(n, -1);
    for (size_t i = 0; i < n; ++i) {
        water[i] = label[i] < 0;
        if (label[i] >= 0) country[i] = shapeCountry[size_t(label[i])];
    }
    std::vector<int> zoneCountry(info.size(), -1);
    for (size_t k = 0; k < info.size(); ++k)
        if (info[k].kind != Kind::Sea) zoneCountry[k] = countryIndex.value(info[k].country, -2);

    // Zones of land cells, moved to their country's side of the border.
    std::vector<int> zone(n, -1);
    std::vector<size_t> queue;
    queue.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (!water[i] && country[i] >= 0 && zoneCountry[grid.cells[i]] == country[i]) {
            zone[i] = grid.cells[i];
            queue.push_back(i);
        }
    for (size_t head = 0; head < queue.size(); ++head) {
        const size_t i = queue[head];
        neighbours(i, [&](size_t j) {
            if (zone[j] >= 0 || water[j] || country[j] != country[i]) return;
            zone[j] = zone[i];
            queue.push_back(j);
        });
    }
    for (size_t i = 0; i < n; ++i)
        if (zone[i] < 0) zone[i] = grid.cells[i];
    auto nautical = [&](size_t i) { return info[size_t(zone[i])].kind == Kind::Sea; };

    // Distance to the nearest land with a zone of its own, and that zone.
    const size_t antarcticRows = size_t(std::ceil(150.0 / 180.0 * rows));
    auto landGroup = [&](size_t i) { return i / size_t(cols) >= antarcticRows ? antarctica : zoneGroup[size_t(zone[i])]; };
    std::vector<int> nearest(n, -1), dist(n, std::numeric_limits<int>::max());
    queue.clear();
    for (size_t i = 0; i < n; ++i)
        if (!water[i] && (!nautical(i) || i / size_t(cols) >= antarcticRows)) {
            nearest[i] = landGroup(i);
            dist[i] = 0;
            queue.push_back(i);
        }
    for (size_t head = 0; head < queue.size(); ++head) {
        const size_t i = queue[head];
        neighbours(i, [&](size_t j) {
            if (dist[j] != std::numeric_limits<int>::max()) return;
            dist[j] = dist[i] + 1;
            nearest[j] = nearest[i];
            queue.push_back(j);
        });
    }

    // The open sea: reached from the look-up's own sea through water clear of the coast.
    std::vector<char> open(n, 0);
    queue.clear();
    for (size_t i = 0; i < n; ++i)
        if (nautical(i) && water[i]) {
            open[i] = 1;
            queue.push_back(i);
        }
    for (size_t head = 0; head < queue.size(); ++head) {
        neighbours(queue[head], [&](size_t j) {
            if (open[j] || !water[j] || dist[j] < kCoast - 1) return;
            open[j] = 1;
            queue.push_back(j);
        });
    }

    std::vector<int> out(n);
    for (size_t i = 0; i < n; ++i) {
        const int x = int(i % size_t(cols));
        const double lon = -180.0 + (x + 0.5) * 360.0 / cols;
        const int sea = std::clamp(int(std::lround(lon / 15.0)), -12, 12) + 12;
        if (!water[i])
            out[i] = nautical(i) && i / size_t(cols) < antarcticRows ? sea : landGroup(i);
        else if (open[i] && dist[i] >= kCoast)
            out[i] = sea;
        else if (nearest[i] >= 0)
            out[i] = nearest[i];
        else
            out[i] = nautical(i) ? sea : zoneGroup[size_t(zone[i])];
    }
    return out;
}

}  // namespace

bool ZoneGrid::load(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    const QByteArray header = f.readLine();
    const QJsonObject o = QJsonDocument::fromJson(header).object();
    cols = o.value(QStringLiteral("cols")).toInt();
    rows = o.value(QStringLiteral("rows")).toInt();
    zones.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("zones")).toArray()) zones << v.toString();
    const qint64 n = qint64(cols) * rows;
    const QByteArray body = f.readAll();
    if (cols <= 0 || rows <= 0 || zones.isEmpty() || body.size() != n * 2) {
        if (error) *error = QStringLiteral("%1 is no zone grid").arg(path);
        return false;
    }
    cells.resize(size_t(n));
    for (qint64 i = 0; i < n; ++i) {
        cells[size_t(i)] = qFromLittleEndian<quint16>(body.constData() + 2 * i);
        if (cells[size_t(i)] >= zones.size()) {
            if (error) *error = QStringLiteral("%1 names a zone it does not list").arg(path);
            return false;
        }
    }
    return true;
}

bool ZoneRegions::build(const ZoneGrid& grid, const Countries& countries, const std::vector<LandShape>& land,
                        int year, QString* error)
{
    m_cols = grid.cols;
    m_rows = grid.rows;
    m_regions.clear();
    m_notes.clear();

    // What each looked-up zone is.
    WindowsKeys keys(year);
    std::vector<ZoneInfo> info(size_t(grid.zones.size()));
    for (quint16 c : grid.cells) ++info[c].cells;
    for (int k = 0; k < grid.zones.size(); ++k) {
        const QString& id = grid.zones[k];
        ZoneInfo& z = info[size_t(k)];
        if (nauticalHours(id, &z.seaHours)) {
            z.kind = Kind::Sea;
            continue;
        }
        z.country = countries.countryOfZone(id);
        if (z.country.isEmpty()) {
            const QLocale::Territory t = QTimeZone(id.toLatin1()).territory();
            if (t != QLocale::AnyTerritory) z.country = QLocale::territoryToCode(t);
        }
        if (z.country.isEmpty()) m_notes << QStringLiteral("%1: no country").arg(id);
        if (z.country == QLatin1String("AQ")) {
            z.kind = Kind::Antarctica;
            continue;
        }
        z.key = keys.keyFor(id.toLatin1(), QLocale::codeToTerritory(z.country));
        if (z.key.isEmpty()) z.key = QString::fromLatin1(QTimeZone::ianaIdToWindowsId(id.toLatin1()));
        if (z.key.isEmpty()) z.key = QStringLiteral("UTC");
    }
    // Within a country, keys that keep the same rules are one region under the key of most land.
    QMap<QString, QMap<QString, qint64>> countryKeys;  // country -> key -> cells
    for (const ZoneInfo& z : info)
        if (z.kind == Kind::Land && z.cells > 0) countryKeys[z.country][z.key] += z.cells;
    QHash<QString, QString> keyAlias;  // country + key -> key used
    for (auto c = countryKeys.constBegin(); c != countryKeys.constEnd(); ++c) {
        QList<QString> ks = c->keys();
        std::stable_sort(ks.begin(), ks.end(), [&](const QString& a, const QString& b) { return c->value(a) > c->value(b); });
        for (int i = 0; i < ks.size(); ++i) {
            QString use = ks[i];
            for (int j = 0; j < i; ++j)
                if (keys.sameRules(WindowsKeys::zoneOfKey(ks[i]), WindowsKeys::zoneOfKey(ks[j]))) {
                    use = keyAlias.value(c.key() + ks[j], ks[j]);
                    break;
                }
            keyAlias.insert(c.key() + ks[i], use);
        }
    }

    // One group per sea offset, Antarctica, and country and key.
    struct Group {
        ZoneRegion region;
        int sortClass = 0;
        int seaHours = 0;
        QString country, key;
        QMap<QString, qint64> members;  // IANA zone -> cells
    };
    std::vector<Group> groups;
    for (int h = -12; h <= 12; ++h) {
        Group g;
        g.seaHours = h;
        const QByteArray etc = h == 0 ? QByteArray("Etc/UTC")
                                      : "Etc/GMT" + QByteArray(h > 0 ? "-" : "+") + QByteArray::number(std::abs(h));
        g.key = keys.keyFor(etc);
        groups.push_back(g);
    }
    const int antarctica = int(groups.size());
    {
        Group g;
        g.sortClass = 1;
        groups.push_back(g);
    }
    QHash<QString, int> groupOf;
    std::vector<int> zoneGroup(info.size(), -1);
    for (size_t k = 0; k < info.size(); ++k) {
        const ZoneInfo& z = info[k];
        if (z.cells == 0 || z.kind == Kind::Sea) continue;
        if (z.kind == Kind::Antarctica) {
            zoneGroup[k] = antarctica;
            continue;
        }
        const QString key = keyAlias.value(z.country + z.key, z.key);
        const QString gk = z.country + QLatin1Char('|') + key;
        auto it = groupOf.find(gk);
        if (it == groupOf.end()) {
            Group g;
            g.sortClass = 2;
            g.country = z.country;
            g.key = key;
            groups.push_back(g);
            it = groupOf.insert(gk, int(groups.size()) - 1);
        }
        zoneGroup[k] = *it;
        groups[size_t(*it)].members[grid.zones[int(k)]] += z.cells;
    }
    m_notes << keys.notes();

    const std::vector<int> cellGroup = assignCells(grid, info, zoneGroup, antarctica, land);

    // Names.
    QHash<QString, int> keysOfCountry;
    for (const Group& g : groups)
        if (g.sortClass == 2) ++keysOfCountry[g.country];
    for (Group& g : groups) {
        ZoneRegion& r = g.region;
        if (g.sortClass == 0) {
            r.name = QStringLiteral("SEA") + signedHours(g.seaHours);
            r.zone = g.key.isEmpty() ? QStringLiteral("UTC") : g.key;
            r.place = QStringLiteral("Sea (UTC%1)").arg(signedHours(g.seaHours));
            r.sea = true;
        } else if (g.sortClass == 1) {
            r.name = QStringLiteral("ANT");
            r.zone = QStringLiteral("UTC");
            r.place = QStringLiteral("Antarctica");
        } else {
            const Country c = countries.country(g.country);
            r.country = g.country;
            r.zone = g.key;
            if (keysOfCountry.value(g.country) <= 1) {
                r.name = c.alpha3;
                r.place = c.name;
            } else {
                QString main = QString::fromLatin1(QTimeZone::windowsIdToDefaultIanaId(
                    g.key.toLatin1(), QLocale::codeToTerritory(g.country)));
                if (!g.members.contains(main)) {
                    qint64 most = -1;
                    for (auto m = g.members.constBegin(); m != g.members.constEnd(); ++m)
                        if (m.value() > most) {
                            most = m.value();
                            main = m.key();
                        }
                }
                const QString city = cityOfZone(main);
                r.name = c.alpha3 + QLatin1Char('-') + QString(city).replace(QLatin1Char(' '), QLatin1Char('_'));
                r.place = QStringLiteral("%1 (%2)").arg(c.name, city);
            }
        }
    }

    // Table order: sea by offset, Antarctica, land by id.
    std::vector<int> order(groups.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const Group& ga = groups[size_t(a)];
        const Group& gb = groups[size_t(b)];
        if (ga.sortClass != gb.sortClass) return ga.sortClass < gb.sortClass;
        if (ga.sortClass == 0) return ga.seaHours < gb.seaHours;
        return ga.region.name < gb.region.name;
    });
    std::vector<int> rank(groups.size());
    for (size_t i = 0; i < order.size(); ++i) rank[size_t(order[i])] = int(i);

    m_cells.assign(grid.cells.size(), -1);
    for (size_t i = 0; i < cellGroup.size(); ++i) m_cells[i] = rank[size_t(cellGroup[i])];

    std::vector<TpolyXyValues> rings = traceRegions(m_cells, m_cols, m_rows, int(groups.size()), kTolerance);
    for (size_t i = 0; i < order.size(); ++i) {
        ZoneRegion r = groups[size_t(order[i])].region;
        for (Txyvalues& ring : rings[i]) {
            for (xyrec& p : ring) {
                p.x = std::round((-180.0 + p.x * 360.0 / m_cols) * 1e6) / 1e6;
                p.y = std::round((90.0 - p.y * 180.0 / m_rows) * 1e6) / 1e6;
            }
            r.xy.push_back(std::move(ring));
        }
        if (r.xy.empty()) m_notes << QStringLiteral("%1: too small to keep").arg(r.name);
        m_regions.push_back(std::move(r));
    }
    if (m_regions.empty()) {
        if (error) *error = QStringLiteral("no zone regions");
        return false;
    }
    return true;
}

QString ZoneRegions::regionAt(double lon, double lat, const QString& country) const
{
    if (m_cells.empty()) return QString();
    const int cx = std::clamp(int(std::floor((lon + 180.0) / 360.0 * m_cols)), 0, m_cols - 1);
    const int cy = std::clamp(int(std::floor((90.0 - lat) / 180.0 * m_rows)), 0, m_rows - 1);
    auto land = [&](int r) { return r >= 0 && !m_regions[size_t(r)].xy.empty() && !m_regions[size_t(r)].sea; };
    auto ours = [&](int r) { return land(r) && !country.isEmpty() && m_regions[size_t(r)].country == country; };
    auto nearest = [&](auto&& wanted) {
        int best = -1, bestD = 1 << 30;
        for (int dy = -kCoastReach; dy <= kCoastReach; ++dy)
            for (int dx = -kCoastReach; dx <= kCoastReach; ++dx) {
                const int x = (cx + dx + m_cols) % m_cols, y = cy + dy;
                if (y < 0 || y >= m_rows) continue;
                const int r = m_cells[size_t(y) * m_cols + x];
                const int d = dx * dx + dy * dy;
                if (wanted(r) && d < bestD) {
                    bestD = d;
                    best = r;
                }
            }
        return best;
    };
    const int here = m_cells[size_t(cy) * m_cols + cx];
    int r = ours(here) ? here : nearest(ours);
    if (r < 0) r = land(here) ? here : nearest(land);
    if (r < 0) r = here;
    return r >= 0 && !m_regions[size_t(r)].xy.empty() ? m_regions[size_t(r)].name : QString();
}

}  // namespace databuilder
