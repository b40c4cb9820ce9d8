#pragma once
// The Windows time-zone key for an IANA zone. The clock turns a key back into one IANA zone (the
// date service's), so a key is only good when that zone keeps the same rules as the zone it
// stands for; the standard table is tried first, then any key whose zone keeps the same rules.
#include <QByteArray>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace databuilder {

class WindowsKeys {
public:
    // Rules are compared over the two years from 1 January of `year`. tzdataLinks: the
    // compiled tzdata source ("tzdata.zi"), whose links give the older names the table may use.
    explicit WindowsKeys(int year, const QString& tzdataLinks = QStringLiteral("/usr/share/zoneinfo/tzdata.zi"));

    // The key for a zone; empty when no key keeps its rules. `territory` prefers keys that the
    // table lists for that country.
    QString keyFor(const QByteArray& ianaId, QLocale::Territory territory = QLocale::AnyTerritory);

    // The zone the clock's date service uses for a key.
    static QByteArray zoneOfKey(const QString& key);

    bool sameRules(const QByteArray& a, const QByteArray& b);

    QStringList notes() const { return m_notes; }

private:
    QString standardKey(const QByteArray& ianaId) const;
    using Rules = std::vector<std::pair<qint64, int>>;
    const Rules& rules(const QByteArray& ianaId);

    qint64 m_from = 0, m_to = 0;
    QHash<QByteArray, Rules> m_rules;
    QHash<QByteArray, QList<QByteArray>> m_aliases;  // zone -> its other names
    QStringList m_allKeys;
    QStringList m_notes;
};

}  // namespace databuilder
