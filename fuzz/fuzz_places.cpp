// The places file: whatever a file holds, an import keeps only places on the globe, an export
// and a second import give the same places and notes back, and drawing the list centred on a
// home far to the west stays within the pixel arithmetic.
#include "fuzz_support.h"
#include "i_base.h"
#include "i_message.h"
#include "i_sqlite.h"
#include "s_locations.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

class Host : public TlocationsHost {
public:
    TliteIni* ini = nullptr;
    TliteIni* placeSettings() override { return ini; }
    TDateTime placeTimeInZone(const QString& zoneId) override { return zoneId.size() % 2 ? 45000.25 : 45000.75; }
    QString placeZoneAt(double, double) override { return QStringLiteral("UTC"); }
    void placePixel(int width, double maxLat, double lon, double lat, int& xi, int& yi) override
    {
        xi = roundEven(width * (lon + 180) / 360.0);
        yi = roundEven(width * (maxLat - lat) / 360.0);
    }
    void setHomePosition(const QString& place, double, double, const QString&) override { home = place; }
    QString homePlaceName() override { return home; }
    double homeLongitude() override { return -170; }
    int homeZoneOffset() override { return 0; }
    Tobserver* homeObserver() override { return nullptr; }
    bool timesIn24Hours() override { return false; }
    bool symbolFilesEnabled() override { return true; }
    int mapFontPercent() override { return 100; }
    void setMapFontPercent(int) override {}
    QString home;
};

QTemporaryDir* setUp()
{
    QTemporaryDir* dir = fuzzServiceSetUp();
    os->setBasedir(dir->path() + QLatin1Char('/'));
    return dir;
}

bool onGlobe(const Tlocation& l) { return l.lon >= -180 && l.lon <= 180 && l.lat >= -90 && l.lat <= 90; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* dir = setUp();
    if (size > 65536)
        return 0;
    const QString file = dir->filePath(QStringLiteral("places.txt"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    TliteDB db;
    if (!db.open(QStringLiteral(":memory:"), TliteOpen::normal) || !Tlocations::makeTable(&db))
        return 0;
    TliteIni ini(&db, QStringLiteral("ini"));
    ini.writeIni(QStringLiteral("centre on home"), QStringLiteral("yes"));
    ini.writeIni(QStringLiteral("show location date"), size % 2 ? QStringLiteral("yes") : QStringLiteral("no"));
    Host host;
    host.ini = &ini;
    Tlocations loc(&host);
    loc.load(&db);
    loc.loadfromfile(file, size > 0 && (data[0] & 1));
    for (int i = 0; i < loc.count(); ++i)
        if (!onGlobe(*loc.getitem(i)))
            std::abort();   // an import stores places on the globe only

    if (loc.count() > 0) {
        const QString out = dir->filePath(QStringLiteral("out.txt"));
        loc.SaveToFile(out);
        TliteDB other;
        if (!other.open(QStringLiteral(":memory:"), TliteOpen::normal) || !Tlocations::makeTable(&other))
            return 0;
        Tlocations back(&host);
        back.load(&other);
        back.loadfromfile(out, false);
        if (back.count() != loc.count())
            std::abort();   // every exported place comes back
        for (int i = 0; i < loc.count(); ++i)
            if (back.getitem(i)->name != loc.getitem(i)->name || back.getitem(i)->text != loc.getitem(i)->text)
                std::abort();   // names and notes survive the round trip
    }

    // pixels the map page may have set, anywhere an int reaches
    if (loc.count() > 0 && size >= 9) {
        Tlocation& l = *loc.getitem(0);
        l.xi = static_cast<int>(uint32_t(data[1]) << 24 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 8 | data[4]);
        l.yi = static_cast<int>(uint32_t(data[5]) << 24 | uint32_t(data[6]) << 16 | uint32_t(data[7]) << 8 | data[8]);
    }
    loc.add(QStringLiteral("far"), 1e300, -1e300);
    QImage bm(64, 32, QImage::Format_RGB32);
    bm.fill(Qt::darkGreen);
    loc.draw(bm, 80);
    return 0;
}
