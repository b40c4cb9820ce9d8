#include "windowskeys.h"

#include <QDateTime>
#include <QHash>
#include <QFile>
#include <QTimeZone>
#include <algorithm>

#include "zones.h"

namespace databuilder {

WindowsKeys::WindowsKeys(int year, const QString& tzdataLinks)
{
    QFile zi(tzdataLinks);
    if (zi.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!zi.atEnd()) {
            const QList<QByteArray> f = zi.readLine().trimmed().split(' ');
            if (f.size() == 3 && f[0] == "L") m_aliases[f[1]] << f[2];
        }
    }

    m_from = QDateTime(QDate(year, 1, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    m_to = QDateTime(QDate(year + 2, 1, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    for (const TwindowsZone& z : windowsZones()) m_allKeys << z.key;
}

QString WindowsKeys::standardKey(const QByteArray& ianaId) const
{
    QByteArray key = QTimeZone::ianaIdToWindowsId(ianaId);
    for (const QByteArray& alias : m_aliases.value(ianaId)) {
        if (!key.isEmpty()) break;
        key = QTimeZone::ianaIdToWindowsId(alias);
    }
    return QString::fromLatin1(key);
}

QByteArray WindowsKeys::zoneOfKey(const QString& key)
{
    static const QHash<QString, QByteArray> zones = [] {
        QHash<QString, QByteArray> h;
        for (const TwindowsZone& z : windowsZones()) h.insert(z.key, z.ianaId);
        return h;
    }();
    return zones.value(key);
}

const WindowsKeys::Rules& WindowsKeys::rules(const QByteArray& ianaId)
{
    auto it = m_rules.find(ianaId);
    if (it != m_rules.end()) return *it;
    Rules r;
    const QTimeZone tz(ianaId);
    if (!ianaId.isEmpty() && tz.isValid()) {
        const QDateTime from = QDateTime::fromSecsSinceEpoch(m_from, QTimeZone::utc());
        const QDateTime to = QDateTime::fromSecsSinceEpoch(m_to, QTimeZone::utc());
        r.emplace_back(0, tz.offsetFromUtc(from));
        for (const QTimeZone::OffsetData& t : tz.transitions(from, to)) {
            if (t.offsetFromUtc != r.back().second)
                r.emplace_back(t.atUtc.toSecsSinceEpoch(), t.offsetFromUtc);
        }
    }
    return *m_rules.insert(ianaId, r);
}

bool WindowsKeys::sameRules(const QByteArray& a, const QByteArray& b)
{
    // Both are cached first: filling in one may grow the hash and move the other's entry.
    rules(a);
    const Rules& rb = rules(b);
    const Rules& ra = rules(a);
    return !ra.empty() && ra == rb;
}

QString WindowsKeys::keyFor(const QByteArray& ianaId, QLocale::Territory territory)
{
    const QString standard = standardKey(ianaId);
    if (!standard.isEmpty() && sameRules(ianaId, zoneOfKey(standard))) return standard;

    QString other;
    for (const QString& key : m_allKeys) {
        if (!sameRules(ianaId, zoneOfKey(key))) continue;
        if (territory != QLocale::AnyTerritory && !QTimeZone::windowsIdToIanaIds(key.toLatin1(), territory).isEmpty())
            return key;
        if (other.isEmpty()) other = key;
    }
    if (!other.isEmpty())
        m_notes << QStringLiteral("%1: %2 instead of %3").arg(QString::fromLatin1(ianaId), other,
                                                             standard.isEmpty() ? QStringLiteral("none") : standard);
    else
        m_notes << QStringLiteral("%1: no Windows zone keeps its rules").arg(QString::fromLatin1(ianaId));
    return other;
}

}  // namespace databuilder
