#include "citylist.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "countries.h"

namespace databuilder {

namespace {

// Protocol-buffer wire format, as far as the list uses it.
class Reader {
public:
    explicit Reader(const QByteArray& data) : m_p(reinterpret_cast<const unsigned char*>(data.constData())), m_end(m_p + data.size()) {}

    bool atEnd() const { return m_p >= m_end; }
    bool failed() const { return m_failed; }
    const unsigned char* pos() const { return m_p; }
    quint64 remaining() const { return quint64(m_end - m_p); }

    quint64 varint()
    {
        quint64 v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_p >= m_end) break;
            const unsigned char b = *m_p++;
            v |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        m_failed = true;
        m_p = m_end;
        return 0;
    }
    qint64 svarint()
    {
        const quint64 v = varint();
        return qint64(v >> 1) ^ -qint64(v & 1);
    }
    QByteArray bytes()
    {
        const quint64 n = varint();
        if (n > quint64(m_end - m_p)) {
            m_failed = true;
            m_p = m_end;
            return {};
        }
        QByteArray b(reinterpret_cast<const char*>(m_p), qsizetype(n));
        m_p += n;
        return b;
    }
    void skip(int wireType)
    {
        switch (wireType) {
        case 0: varint(); break;
        case 1: advance(8); break;
        case 2: bytes(); break;
        case 5: advance(4); break;
        default: m_failed = true; m_p = m_end;
        }
    }
    void advance(qint64 n)
    {
        if (n > m_end - m_p) {
            m_failed = true;
            m_p = m_end;
        } else {
            m_p += n;
        }
    }

private:
    const unsigned char* m_p;
    const unsigned char* m_end;
    bool m_failed = false;
};

bool excluded(const QString& code)
{
    // Parts of cities, historical, abandoned and destroyed places.
    static const QSet<QString> codes = {QStringLiteral("PPLX"), QStringLiteral("PPLH"), QStringLiteral("PPLQ"),
                                        QStringLiteral("PPLW"), QStringLiteral("PPLCH")};
    return codes.contains(code);
}

}  // namespace

std::vector<City> readCities(const QByteArray& pbf, QString* error)
{
    std::vector<City> out;
    Reader r(pbf);
    qint64 lon = 0, lat = 0;  // the positions are stored as differences from the previous city
    while (!r.atEnd()) {
        const quint64 len = r.varint();
        if (r.failed() || len > r.remaining()) {
            if (error) *error = QStringLiteral("the city list is damaged");
            return {};
        }
        const unsigned char* end = r.pos() + len;
        City c;
        while (!r.failed() && r.pos() < end) {
            const quint64 key = r.varint();
            const int tag = int(key >> 3), type = int(key & 7);
            if (tag == 2 && type == 2) c.name = QString::fromUtf8(r.bytes());
            else if (tag == 3 && type == 2) c.country = QString::fromUtf8(r.bytes());
            else if (tag == 7 && type == 2) c.featureCode = QString::fromUtf8(r.bytes());
            else if (tag == 9 && type == 0) c.population = qint64(r.varint());
            else if (tag == 10 && type == 0) lon += r.svarint();
            else if (tag == 11 && type == 0) lat += r.svarint();
            else r.skip(type);
        }
        if (r.failed() || r.pos() != end) {
            if (error) *error = QStringLiteral("the city list is damaged");
            return {};
        }
        c.lon = double(lon) / 1e5;
        c.lat = double(lat) / 1e5;
        out.push_back(std::move(c));
    }
    if (out.empty() && error) *error = QStringLiteral("the city list is empty");
    return out;
}

std::vector<City> majorCities(const std::vector<City>& all, const Countries& countries)
{
    QHash<QString, const City*> largest;  // per country
    for (const City& c : all) {
        if (excluded(c.featureCode) || c.name.isEmpty() || c.country.isEmpty()) continue;
        const City*& l = largest[c.country];
        if (!l || c.population > l->population) l = &c;
    }
    QHash<QString, const City*> chosen;  // per country and name
    for (const City& c : all) {
        if (excluded(c.featureCode) || c.name.isEmpty() || c.country.isEmpty()) continue;
        const bool wanted = c.featureCode == QLatin1String("PPLC") || c.population >= 200000 ||
                            (c.featureCode == QLatin1String("PPLA") && c.population >= 100000) ||
                            largest.value(c.country) == &c;
        if (!wanted) continue;
        const QString key = c.country + QLatin1Char('|') + c.name;
        const City*& slot = chosen[key];
        const bool capital = c.featureCode == QLatin1String("PPLC");
        if (!slot || (capital && slot->featureCode != QLatin1String("PPLC")) ||
            (capital == (slot->featureCode == QLatin1String("PPLC")) && c.population > slot->population))
            slot = &c;
    }
    std::vector<City> out;
    out.reserve(size_t(chosen.size()));
    for (const City* c : chosen) {
        City m = *c;
        m.place = countries.country(m.country).name;
        out.push_back(std::move(m));
    }
    std::sort(out.begin(), out.end(), [](const City& a, const City& b) {
        if (a.place != b.place) return a.place < b.place;
        return a.name < b.name;
    });
    return out;
}

}  // namespace databuilder
