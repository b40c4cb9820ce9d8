#include "i_TimeZones.h"
#include "i_base.h"
#include "i_date.h"
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

TTimeZones* timeZones = nullptr;

namespace {
const QString defaultZone = QStringLiteral("GMT Standard Time");

// The unit's end frees the global.
struct finalizer {
    ~finalizer() { freeAndNil(timeZones); }
} unitEnd;

// One section of the region file: its name and its keys in file order.
struct iniSection {
    QString name;
    std::vector<std::pair<QString, QString>> keys;

    QString value(const QString& key) const
    {
        for (const auto& kv : keys)
            if (kv.first.compare(key, Qt::CaseInsensitive) == 0) return kv.second;
        return QString();
    }
};

// Sections in the order of their first appearance; a repeated section adds to the first one and
// the first of repeated keys counts, as the platform's ini reader has it.
std::vector<iniSection> readIni(const QString& path)
{
    std::vector<iniSection> sections;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return sections;
    const QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        auto decode = QStringDecoder(QStringDecoder::Utf16);
        text = decode(bytes);
    } else {
        text = QString::fromUtf8(bytes);
    }
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    iniSection* current = nullptr;
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            const int close = line.indexOf(u']');
            const QString name = (close > 0 ? line.mid(1, close - 1) : line.mid(1)).trimmed();
            current = nullptr;
            for (auto& s : sections)
                if (s.name.compare(name, Qt::CaseInsensitive) == 0) current = &s;
            if (!current) {
                sections.push_back({name, {}});
                current = &sections.back();
            }
            continue;
        }
        const int eq = line.indexOf(u'=');
        if (!current || eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) value = value.mid(1, value.size() - 2);
        if (current->value(key).isNull()) current->keys.emplace_back(key, value);
    }
    return sections;
}
}

void TTimeZones::LoadMapRegions(const QString& idfile)
{
    timezonecodes.clear();
    zoneEntries.clear();
    zoneNames.clear();
    timezonealias.clear();
    const QStringList* zones = dateMan ? &dateMan->TimeZones() : nullptr;
    for (const iniSection& s : readIni(idfile)) {
        QString windowsName = s.value(QStringLiteral("windows name"));
        if (windowsName.isEmpty()) windowsName = defaultZone;
        int zi = -1;
        if (zones)
            for (int k = 0; k < zones->size() && zi < 0; ++k)
                if (zones->at(k).compare(windowsName, Qt::CaseInsensitive) == 0) zi = k;
        const int index = int(timezonecodes.size());
        timezonecodes.append(s.name);
        zoneEntries.push_back(zi >= 0 ? dateMan->TimeZoneObject(zi) : nullptr);
        // A zone the service does not know is converted as the default zone.
        zoneNames.append(zi >= 0 ? zones->at(zi) : defaultZone);
        const QString place = s.value(QStringLiteral("place"));
        auto at = std::upper_bound(timezonealias.begin(), timezonealias.end(), place,
                                   [](const QString& p, const std::pair<QString, int>& e) {
                                       return p.compare(e.first, Qt::CaseInsensitive) < 0;
                                   });
        timezonealias.insert(at, {place, index});
    }
}

int TTimeZones::regionIndex(const QString& id) const
{
    for (int k = 0; k < timezonecodes.size(); ++k)
        if (timezonecodes.at(k).compare(id, Qt::CaseInsensitive) == 0) return k;
    return -1;
}

TDateTime TTimeZones::localtimeFromID(const QString& id, const SYSTEMTIME& sys) const
{
    int k = regionIndex(id);
    if (k < 0) k = regionIndex(QStringLiteral("UNK"));
    const QString zone = k >= 0 ? zoneNames.at(k) : defaultZone;
    return dateMan->localtimeFromName(zone, sys);
}

QString TTimeZones::AliasFromID(const QString& id) const
{
    const int k = regionIndex(id);
    if (k < 0) return QString();
    for (const auto& e : timezonealias)
        if (e.second == k) return e.first;
    return QString();
}
