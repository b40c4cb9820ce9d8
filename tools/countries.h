#pragma once
// Country codes and names (ISO 3166, from the iso-codes package) and the country of each
// time zone (tzdata's zone.tab).
#include <QHash>
#include <QString>

namespace databuilder {

struct Country {
    QString alpha2;
    QString alpha3;
    QString name;
};

class Countries {
public:
    bool load(const QString& iso3166Json, const QString& zoneTab, QString* error);

    // The two-letter code of the country a zone belongs to; empty when zone.tab does not know it.
    QString countryOfZone(const QString& ianaId) const;
    // Codes and a short English name; unknown codes keep the two-letter code as their name.
    Country country(const QString& alpha2) const;
    // The two-letter code of a numeric code ("826" is "GB"); empty when unknown.
    QString alpha2OfNumeric(const QString& numeric) const { return m_numeric.value(numeric); }

private:
    QHash<QString, Country> m_countries;
    QHash<QString, QString> m_zoneCountry;
    QHash<QString, QString> m_numeric;
};

}  // namespace databuilder
