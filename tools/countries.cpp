#include "countries.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace databuilder {

namespace {

// Names that read badly in the standard's "name, qualifier" form.
const QHash<QString, QString>& shortNames()
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("BN"), QStringLiteral("Brunei")},
        {QStringLiteral("BQ"), QStringLiteral("Caribbean Netherlands")},
        {QStringLiteral("CC"), QStringLiteral("Cocos Islands")},
        {QStringLiteral("CD"), QStringLiteral("DR Congo")},
        {QStringLiteral("FK"), QStringLiteral("Falkland Islands")},
        {QStringLiteral("FM"), QStringLiteral("Micronesia")},
        {QStringLiteral("MF"), QStringLiteral("Saint Martin")},
        {QStringLiteral("PS"), QStringLiteral("Palestine")},
        {QStringLiteral("RU"), QStringLiteral("Russia")},
        {QStringLiteral("SH"), QStringLiteral("Saint Helena")},
        {QStringLiteral("SX"), QStringLiteral("Sint Maarten")},
        {QStringLiteral("VA"), QStringLiteral("Vatican City")},
        {QStringLiteral("VG"), QStringLiteral("British Virgin Islands")},
        {QStringLiteral("VI"), QStringLiteral("US Virgin Islands")},
    };
    return names;
}

}  // namespace

bool Countries::load(const QString& iso3166Json, const QString& zoneTab, QString* error)
{
    QFile json(iso3166Json);
    if (!json.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read %1").arg(iso3166Json);
        return false;
    }
    const QJsonArray list = QJsonDocument::fromJson(json.readAll()).object().value(QStringLiteral("3166-1")).toArray();
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        Country c;
        c.alpha2 = o.value(QStringLiteral("alpha_2")).toString();
        c.alpha3 = o.value(QStringLiteral("alpha_3")).toString();
        c.name = o.value(QStringLiteral("common_name")).toString();
        if (c.name.isEmpty()) c.name = o.value(QStringLiteral("name")).toString();
        c.name = shortNames().value(c.alpha2, c.name);
        if (c.alpha2.isEmpty()) continue;
        m_countries.insert(c.alpha2, c);
        m_numeric.insert(o.value(QStringLiteral("numeric")).toString(), c.alpha2);
    }
    // Kosovo has a user-assigned code only.
    m_countries.insert(QStringLiteral("XK"), {QStringLiteral("XK"), QStringLiteral("XKX"), QStringLiteral("Kosovo")});
    if (m_countries.size() < 200) {
        if (error) *error = QStringLiteral("no country list in %1").arg(iso3166Json);
        return false;
    }

    QFile tab(zoneTab);
    if (!tab.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error) *error = QStringLiteral("cannot read %1").arg(zoneTab);
        return false;
    }
    QTextStream in(&tab);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1Char('#'))) continue;
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() >= 3) m_zoneCountry.insert(f[2], f[0]);
    }
    if (m_zoneCountry.isEmpty()) {
        if (error) *error = QStringLiteral("no zones in %1").arg(zoneTab);
        return false;
    }
    return true;
}

QString Countries::countryOfZone(const QString& ianaId) const { return m_zoneCountry.value(ianaId); }

Country Countries::country(const QString& alpha2) const
{
    const auto it = m_countries.constFind(alpha2);
    if (it != m_countries.constEnd()) return *it;
    return {alpha2, alpha2, alpha2};
}

}  // namespace databuilder
