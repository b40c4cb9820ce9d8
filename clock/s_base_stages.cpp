// The day/night map of the clock state: month images, the three stages, the day masks and their
// cache, the zone hit bitmap and tint, and what is drawn over a copy of the finished map.
#include "s_base.h"
#include "s_base_map.h"
#include "bitmap.h"
#include "bitmapio.h"
#include "bmpcodec.h"
#include "clocklog.h"
#include "i_Font.h"
#include "i_Sun.h"
#include "i_blend.h"
#include "i_sqlite.h"
#include "i_trans.h"
#include "rasterops.h"
#include <QCryptographicHash>
#include <QFileInfo>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

QString mapKey(const QString& key) { return QStringLiteral("`key` = ") + TsqlBase::q(key); }
QString dayKey(int month) { return QString::number(month) + QStringLiteral(" day"); }

// The stored images are bitmap files; anything else the image readers know is taken too. The
// map works on 32-bit pixels from here on.
bool decodeMapImage(const QByteArray& mem, QImage& bm)
{
    QImage img;
    if (mem.isEmpty() || !decodeImage(mem, img)) return false;
    QImage out;
    toRgb32(img, out);
    if (out.isNull()) return false;
    bm = out;
    return true;
}

// dst := src, into dst's own pixels when it has them at this size (the map images are big).
void copyPixels(QImage& dst, const QImage& src)
{
    if (src.isNull()) {
        dst = QImage();
        return;
    }
    if (dst.size() != src.size() || dst.format() != src.format() || dst.bytesPerLine() != src.bytesPerLine() ||
        !dst.isDetached() || dst.constBits() == src.constBits() || dst.colorTable() != src.colorTable()) {
        QImage fresh(src.size(), src.format());
        if (fresh.isNull() || fresh.bytesPerLine() != src.bytesPerLine()) {
            dst = src.copy();
            return;
        }
        adviseLargePages(fresh);
        fresh.setColorTable(src.colorTable());
        fresh.setDotsPerMeterX(src.dotsPerMeterX());
        fresh.setDotsPerMeterY(src.dotsPerMeterY());
        fresh.setOffset(src.offset());
        fresh.setDevicePixelRatio(src.devicePixelRatio());
        std::memcpy(fresh.bits(), src.constBits(), size_t(src.sizeInBytes()));
        dst = fresh;
        return;
    }
    std::memcpy(dst.bits(), src.constBits(), size_t(src.sizeInBytes()));
}

const QString zonesRow = QStringLiteral("zones");
const QString zonesSourceRow = QStringLiteral("zones source");

} // namespace

// ---------------------------------------------------------------- month images

bool TsunBase::loadMapImage(const QString& key, QImage& bm)
{
    // A stored bitmap goes from the database's pages straight into 32-bit pixels, a band of rows
    // at a time: the file is never held whole, nor its pixels twice. Anything else is read whole.
    bool decoded = false;
    const auto decode = [&decoded, &bm](qint64 size, const TliteDB::TblobReadAt& read) {
        uchar magic[2];
        if (size >= 2 && read(0, 2, magic) && magic[0] == 'B' && magic[1] == 'M') {
            decoded = readBmpRgb32(size, read, bm);
            return true;
        }
        if (size <= 0 || size > std::numeric_limits<int>::max())
            return true;   // not decoded: said below
        QByteArray mem(qsizetype(size), Qt::Uninitialized);
        decoded = read(0, size, reinterpret_cast<uchar*>(mem.data())) && decodeMapImage(mem, bm);
        return true;
    };
    if (db && db->valid() && db->readColumnBlob(QStringLiteral("map"), QStringLiteral("blob"), mapKey(key), decode) &&
        !decoded)
        qCInfo(lcClock) << "map image" << key << "could not be read";
    // The image's pages filled the database's page cache; they are not kept between minutes.
    if (db && db->valid()) db->RawExecSQL(QStringLiteral("PRAGMA shrink_memory"));
    return decoded;
}

QImage TsunBase::readDayImage(int k, int* read)
{
    QImage day;
    if (read) *read = 0;
    if (k != fdayBadMonth) {
        if (loadMapImage(dayKey(k), day)) {
            fdayGoodMonth = k;
            if (read) *read = k;
            return day;
        }
        // A month that never could be read is tried once a month rather than once a minute; one
        // read before is tried again the next minute (the database failed, not the image).
        if (k != fdayGoodMonth) fdayBadMonth = k;
    }
    // An unreadable month keeps the last month that could be read.
    if (fdayGoodMonth != 0 && fdayGoodMonth != k && loadMapImage(dayKey(fdayGoodMonth), day)) {
        if (read) *read = fdayGoodMonth;
        return day;
    }
    return QImage();
}

void TsunBase::setMonth(int m)
{
    if (m == fmonth) return;
    fmonth = m;
    fdayBadMonth = 0;
    const bool valid = db && db->valid();
    seasons = valid && db->exists(QStringLiteral("map"), mapKey(dayKey(m)));
    // Read now for its width (the masks take the map's from it); the next stage 1 starts from it
    // rather than reading it again.
    const int k = seasons ? m : 4;
    int read = 0;
    QImage day = readDayImage(k, &read);
    if (day.isNull()) return;   // a failure keeps the last map
    fdayBase = day;
    fdayBaseMonth = k;
    fdayBaseRead = read;
    // a map let go is still the map until the next stage 1: the masks wait for it
    if (!fletGo && (daybm.isNull() || daybm.width() != day.width())) daybm = day;
}

// ---------------------------------------------------------------- the stages

void TsunBase::prepareMap1()
{
    // The day and night images are not held between minutes: each map reads its month's image
    // afresh (some milliseconds a minute against the image's megabytes held all the time).
    const int k = seasons ? fmonth : 4;
    if (k != daymemMonth || !daymem) {
        if (!daymem) daymem = new QByteArray;
        daymemMonth = k;
        fclouds = QImage();
        if (wantclouds) readClouds();
    }
    QImage day;
    fmoment = {};
    if (fdayBaseMonth == k && !fdayBase.isNull()) {
        day = fdayBase;
        fmoment.dayRead = fdayBaseRead;
    }
    // the last map and the read-ahead let go first: the stages then draw on the pixels without a copy
    fdayBase = daybm = QImage();
    fletGo = false;
    if (day.isNull()) day = readDayImage(k, &fmoment.dayRead);
    if (!fclouds.isNull() && !day.isNull()) {
        sunmap::applyClouds(day, fclouds);
        fmoment.clouds = fclouds.cacheKey();
    }
    daybm = day;
    preparedStep = 1;
}

void TsunBase::readClouds()
{
    if (!Tos::FileExists(fcloudfile)) return;
    try {
        QImage clouds;
        if (!loadImageFile(fcloudfile, clouds)) {
            qCInfo(lcClock) << "cloud layer" << fcloudfile << "could not be read";
            return;
        }
        if (bitmapBits(clouds) != 24 && bitmapBits(clouds) != 32) convertBitmap(clouds, 24);
        fclouds = sunmap::cloudValues(clouds);
    } catch (...) {
        // bad_alloc from the image buffers: the map goes on without clouds
        qCInfo(lcClock) << "cloud layer not applied: out of memory";
        fclouds = QImage();
    }
}

void TsunBase::prepareMap2()
{
    if (preparedStep != 1) prepareMap1();
    if (!daybm.isNull()) {
        // only the grid's own pixels change: the blend of a pixel with itself keeps it
        if (showLatLong) sunmap::blendGridLines(daybm, Tblend::opacity(LLintensity));
        fmoment.grid = showLatLong;
        fmoment.gridPercent = LLintensity;
        if (TZopacity > 0) {
            if (tzBm.isNull()) buildZoneTint();
            if (!tzBm.isNull()) b->PercentBlend(daybm, tzBm, 0, 0, TZopacity);
            fmoment.tint = true;
        } else {
            tzBm = QImage();   // switched off: a tint switched on again is made afresh
        }
    }
    preparedStep = 2;
}

void TsunBase::prepareMap3()
{
    if (preparedStep != 2) prepareMap2();
    QImage nightbm;   // read for this map only
    if (!daybm.isNull() && loadMapImage(QStringLiteral("night"), nightbm)) {
        const QImage& lit = sunBM();
        const QImage* up = showSunAndMoon ? &moonBM() : nullptr;
        if (up && up->isNull()) up = nullptr;
        const double moonPercent = sun->Phase() * 25 / 100;
        if (!lit.isNull()) {
            layNight(nightbm, lit, up, moonPercent);
            fmoment.night = true;
            fmoment.sunLat2 = fsunLat2;
            fmoment.sunLong = fsunLong;
            fmoment.moonLat2 = fmoonLat2;
            fmoment.moonLong = fmoonLong;
            fmoment.up = up != nullptr;
            fmoment.moonPercent = moonPercent;
        }
    }
    // Nor are the masks held between maps: the shifted ones are made again for the next minute's
    // longitudes anyway, and the day masks come back from the mask cache (a tenth of a
    // millisecond) where there is one.
    fmono = fup = QImage();
    fmonoOf = fupOf = {};
    if (shadowIni) fsunBM = fmoonBM = QImage();
    fmoment.made = daybm.cacheKey();
    preparedStep = 3;
}

void TsunBase::layNight(const QImage& nightbm, const QImage& lit, const QImage* up, double moonPercent)
{
    if (sunmap::darkenNight(daybm, nightbm, lit, up, Tblend::opacity(moonPercent), Tblend::opacity(40))) return;
    // images of different sizes: pass by pass, each clipped to what it covers
    if (up) b->PercentBlend(daybm, nightbm, 0, 0, moonPercent, up, true);
    b->PercentBlend(daybm, nightbm, 0, 0, 40, &lit, true);
    // day keeps the map; night becomes map OR night image, which lays the lights in
    b->MaskBlt(daybm, 0, 0, daybm.width(), daybm.height(), nightbm, 0, 0, lit, 0, 0,
               raster::makeRop4(raster::DSTCOPY, raster::SRCPAINT));
}

const QImage& TsunBase::finished()
{
    if (preparedStep == kMapLetGo) remakeFinished();
    if (preparedStep != 3) prepareMap3();
    return daybm;
}

bool TsunBase::letGoFinished()
{
    if (preparedStep != 3 || TZopacity > 0 || fmoment.tint || daybm.isNull() || daybm.cacheKey() != fmoment.made)
        return false;
    daybm = QImage();   // the masks take their width from the next map
    preparedStep = kMapLetGo;
    fletGo = true;
    return true;
}

void TsunBase::remakeFinished()
{
    // The stages again as they ran, from what they read then rather than from the clock's state
    // now (the sun and moon move at second 33, the month turns, settings change without a new
    // map): the map comes out pixel for pixel as the minute's page was drawn from.
    const TmapMoment m = fmoment;
    preparedStep = 0;
    const auto failed = [this](const char* what) {
        // only when the database or the cloud layer changed under the map: the map of now instead
        qCInfo(lcClock) << "the let-go map could not be made again, so it is made afresh:" << what;
        daybm = QImage();
        prepareMap3();
    };
    QImage day;
    if (m.dayRead == 0 || !loadMapImage(dayKey(m.dayRead), day)) return failed("day image");
    if (m.clouds != 0) {
        if (fclouds.cacheKey() != m.clouds) return failed("cloud layer");
        sunmap::applyClouds(day, fclouds);
    }
    daybm = day;
    if (m.grid) sunmap::blendGridLines(daybm, Tblend::opacity(m.gridPercent));
    if (m.night) {
        QImage nightbm;
        if (!loadMapImage(QStringLiteral("night"), nightbm)) return failed("night image");
        // the masks of then, made through the same calls as the stage made them
        struct Held {
            double sunLat2, sunLong, moonLat2, moonLong;
            QImage sunBM, moonBM, mono, up;
            Tshifted monoOf, upOf;
        };
        const Held held{fsunLat2, fsunLong, fmoonLat2, fmoonLong, fsunBM, fmoonBM, fmono, fup, fmonoOf, fupOf};
        fsunLat2 = m.sunLat2;
        fsunLong = m.sunLong;
        fmoonLat2 = m.moonLat2;
        fmoonLong = m.moonLong;
        if (fsunLat2 != held.sunLat2) fsunBM = QImage();
        if (fmoonLat2 != held.moonLat2) fmoonBM = QImage();
        fmono = fup = QImage();
        fmonoOf = fupOf = {};
        const QImage& lit = sunBM();
        const QImage* up = m.up ? &moonBM() : nullptr;
        if (!lit.isNull()) layNight(nightbm, lit, up, m.moonPercent);
        const bool laid = !lit.isNull() && (!m.up || !up->isNull());
        fsunLat2 = held.sunLat2;
        fsunLong = held.sunLong;
        fmoonLat2 = held.moonLat2;
        fmoonLong = held.moonLong;
        fsunBM = held.sunBM;
        fmoonBM = held.moonBM;
        fmono = held.mono;
        fup = held.up;
        fmonoOf = held.monoOf;
        fupOf = held.upOf;
        if (!laid) return failed("day masks");
    }
    fmoment = m;
    fmoment.made = daybm.cacheKey();
    fletGo = false;
    preparedStep = 3;
}

void TsunBase::releaseFinished()
{
    // The month image read ahead for the next map, in place of the finished one.
    const int k = seasons ? fmonth : 4;
    int read = 0;
    QImage day = readDayImage(k, &read);
    if (day.isNull()) return;
    fdayBase = day;
    fdayBaseMonth = k;
    fdayBaseRead = read;
    daybm = fdayBase;   // shares the month image's pixels; stage 1 takes them
    preparedStep = 0;
}

bool TsunBase::releaseMap()
{
    if (preparedStep == kMapLetGo) {
        preparedStep = kMapReleased;
        fletGo = false;
        return true;
    }
    if (preparedStep != 3 || TZopacity > 0) return false;
    daybm = QImage();   // the masks take their width from the next map
    preparedStep = kMapReleased;
    return true;
}

// ---------------------------------------------------------------- day masks

void TsunBase::setSunLat(double v)
{
    fsunLat = v;
    const double r = roundEven(2 * v) / 2.0;
    if (r != fsunLat2) {
        fsunLat2 = r;
        terminatorMask(fsunBM, r);
    }
}

void TsunBase::setMoonLat(double v)
{
    fmoonLat = v;
    const double r = roundEven(2 * v) / 2.0;
    if (r != fmoonLat2) {
        fmoonLat2 = r;
        terminatorMask(fmoonBM, r);
    }
}

QString TsunBase::maskKey(int width, double d) const
{
    // The same text in every locale, and masks of other map widths kept apart.
    return QString::number(width) + QLatin1Char(' ') + Tos::DoubleToStr(d, 1, QLatin1Char('.'));
}

void TsunBase::terminatorMask(QImage& mask, double d)
{
    const int w = daybm.width();
    if (w < 2) {   // no map yet: built when there is one
        mask = QImage();
        return;
    }
    const QString key = maskKey(w, d);
    QByteArray mem;
    if (shadowIni && shadowIni->readIniBlob(key, mem)) {
        QImage cached;
        if (readBmp(mem, cached) && cached.format() == QImage::Format_Mono && cached.width() == w &&
            cached.height() == w / 2) {
            mask = cached;
            return;
        }
    }
    i_Sun::Tortho ortho;
    ortho.setReflongitude(0);
    ortho.setReflatitude(d);
    mask = sunmap::dayMask(w, d, [&ortho](double bearing, double& lon, double& lat) {
        ortho.OrthoPerimeter(lon, lat, bearing);
    });
    if (shadowIni && !mask.isNull()) keepMask(key, mask);
}

// The masks are a cache made again at need: a write the user's data refuse (a read-only or full
// folder) is logged, never shown, and not tried again until the folder takes writes where it
// did not.
void TsunBase::keepMask(const QString& key, const QImage& mask)
{
    TliteDB* d = shadowIni->db;
    const auto folderWritable = [d] {
        const QFileInfo file(d->database());
        return file.isWritable() && QFileInfo(file.absolutePath()).isWritable();
    };
    if (fmaskRefused && (fmaskFolderWritable || !folderWritable())) return;
    std::lock_guard<std::recursive_mutex> lock(d->mutex());
    QString reason;
    auto shown = std::exchange(d->onError, [&reason](TliteDB* sender) {
        if (reason.isEmpty() && sender->db())
            reason = QString::fromUtf8(sqlBase->SQLite3_ErrMsg(sender->db()));
    });
    const QByteArray file = writeBmp(mask);
    const bool kept = shadowIni->writeIniBlob(key, &file);
    d->onError = std::move(shown);
    fmaskRefused = !kept;
    if (kept) return;
    fmaskFolderWritable = folderWritable();
    qCWarning(lcClock).noquote() << "The day and night masks are not kept in" << d->database() << "(" + reason + "):"
                                 << "they are made as they are needed";
}

void TsunBase::ensureMask(QImage& mask, double lat2)
{
    // A mask made before the map was loaded, or for another map width, is made again.
    if (lat2 != -100 && !daybm.isNull() && mask.width() != daybm.width()) terminatorMask(mask, lat2);
}

// The shifted masks are made again only when a mask or its shift changed (or someone drew on them).
const QImage& TsunBase::sunBM()
{
    ensureMask(fsunBM, fsunLat2);
    if (fsunBM.isNull()) {
        fmono = QImage();
        return fmono;
    }
    Tshifted of{fsunBM.cacheKey(), 0, sunmap::maskShift(fsunBM.width(), fsunLong), -1, fmono.cacheKey()};
    if (!(of == fmonoOf)) {
        sunmap::shiftMask(fmono, fsunBM, of.shift, false);
        of.made = fmono.cacheKey();
        fmonoOf = of;
    }
    return fmono;
}

const QImage& TsunBase::moonBM()
{
    const QImage& lit = sunBM();
    ensureMask(fmoonBM, fmoonLat2);
    if (lit.isNull()) {
        fup = QImage();
        return fup;
    }
    const bool moon = fmoonBM.size() == lit.size();
    Tshifted of{lit.cacheKey(), moon ? fmoonBM.cacheKey() : 0, 0, moon ? sunmap::maskShift(fmoonBM.width(), fmoonLong) : -1,
                fup.cacheKey()};
    if (!(of == fupOf)) {
        copyPixels(fup, lit);
        if (moon) sunmap::shiftMask(fup, fmoonBM, of.moonShift, true);
        of.made = fup.cacheKey();
        fupOf = of;
    }
    return fup;
}

// ---------------------------------------------------------------- zone hit bitmap and tint

QByteArray TsunBase::zonesSignature()
{
    // Which table the bitmap came from and everything of it that decides a pixel: ids and outlines.
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(tzDb ? QByteArrayLiteral("timezones.db") : QByteArrayLiteral("map database"));
    if (zones && zones->StartRead()) {
        while (zones->nextRow()) {
            const int id = zones->rowid();
            h.addData(QByteArrayView(reinterpret_cast<const char*>(&id), sizeof id));
            if (const QByteArray* xy = zones->getnamed(QStringLiteral("xy"))->mem()) h.addData(*xy);
            h.addData(QByteArrayLiteral("|"));
        }
    }
    return h.result().toHex();
}

const QImage& TsunBase::hitBitmap()
{
    if (!fhitbmMade) buildZoneHitmap();
    return hitbm;
}

void TsunBase::buildZoneHitmap()
{
    fhitbmMade = true;
    const bool haveMap = db && db->valid() && db->tableExists(QStringLiteral("map"));
    const QByteArray signature = zonesSignature();
    if (!refreshZones && haveMap) {
        QByteArray stored, bmp;
        if (db->getColumnBlob(QStringLiteral("map"), QStringLiteral("blob"), mapKey(zonesSourceRow), stored) &&
            stored == signature &&
            db->getColumnBlob(QStringLiteral("map"), QStringLiteral("blob"), mapKey(zonesRow), bmp)) {
            QImage cached;
            if (readBmp(bmp, cached) && cached.size() == QSize(720, 360) && bitmapBits(cached) == 24) {
                hitbm = cached;
                return;
            }
        }
    }

    hitbm = newBitmap(720, 360, 24);
    fillBitmap(hitbm, clBlack);
    if (zones && zones->StartRead()) {
        TpolyXyValues xy;
        while (zones->nextRow()) {
            xy.clear();
            zones->getnamed(QStringLiteral("xy"))->getXY(xy);
            // later rows paint over earlier ones where zones overlap
            sunmap::fillOutline(hitbm, xy, 0.5, TColor(zones->rowid() + 1));
        }
    }
    refreshZones = false;

    // Kept for the next run where the map database may be written; otherwise made each run.
    if (!haveMap || !fmapWritable) return;
    const QByteArray file = writeBmp(hitbm);
    if (!db->beginUpdate()) return;
    for (const auto& [key, value] : {std::pair<QString, const QByteArray*>(zonesRow, &file),
                                     std::pair<QString, const QByteArray*>(zonesSourceRow, &signature)}) {
        if (db->exists(QStringLiteral("map"), mapKey(key))) {
            db->setColumnBlob(QStringLiteral("map"), QStringLiteral("blob"), mapKey(key), value);
        } else {
            maps->clearvalues();
            maps->getnamed(QStringLiteral("key"))->setS(key);
            maps->getnamed(QStringLiteral("blob"))->setMem(value);
            maps->insertNew();
        }
    }
    if (!db->endUpdate())
        qCInfo(lcClock) << "The zone bitmap was not kept in the map database: its commit was refused";
}

void TsunBase::buildZoneTint()
{
    if (daybm.isNull() && fletGo) {
        // a tint switched on since the map was let go: made from that map, as when it was kept
        const int step = preparedStep;
        remakeFinished();
        if (step != kMapLetGo) preparedStep = step;
    }
    const int w = daybm.width();
    if (w <= 0) return;
    copyPixels(tzBm, daybm);
    const double mp = 360.0 / w;
    try {
        if (!zones || !zones->StartRead()) return;
        TpolyXyValues xy;
        while (zones->nextRow()) {
            const QString name = zones->getnamed(QStringLiteral("name"))->s();
            if (name == QLatin1String("ANT")) continue;
            bool found = false;
            const int off = offsetOf(name, found);
            if (!found) continue;
            xy.clear();
            zones->getnamed(QStringLiteral("xy"))->getXY(xy);
            sunmap::fillOutline(tzBm, xy, mp, sunmap::zoneTintColour(off / 60.0 + 1 + 24));
        }
    } catch (...) {
        // bad_alloc from the outline buffers: the zones filled so far stay, the map goes on
        qCInfo(lcClock) << "zone tint left unfinished: out of memory";
    }
}

// ---------------------------------------------------------------- drawn over a copy of the map

void TsunBase::getxy(const QImage& bm, double maxLat, int& xi, int& yi, double lon, double lat)
{
    sunmap::mapPixel(bm.width(), maxLat, lon, lat, xi, yi);
}

void TsunBase::drawMark(QImage& bm, double maxLat, double lon, double lat, TColor colour, const QString& word)
{
    if (bm.isNull()) return;
    int xi = 0, yi = 0;
    getxy(bm, maxLat, xi, yi, lon, lat);
    QPainter canvas(&bm);
    canvas.setPen(QColor(Qt::black));
    canvas.setBrush(QColor(toQRgb(colour)));
    // 11 points, larger with the map's magnification (the page sets it by its width while it
    // draws), so the words grow with a large map like the place labels
    canvas.setFont(makeFont(os->fontname(), std::max(11, os->fontsize(11.0))));
    canvas.setBackgroundMode(Qt::TransparentMode);
    setTextAlign(&canvas, TA_CENTER | TA_TOP);
    const QString text = os->wd(QStringLiteral("brivane"), word);
    const int w = bm.width();
    for (int x : {xi - w, xi, xi + w}) {
        canvas.setPen(QColor(Qt::black));
        canvas.drawEllipse(QRect(x - 4, yi - 4, 8, 8));
        canvas.setPen(QColor(toQRgb(colour)));
        fontMan->TopTextOut(&canvas, x, yi + 8, text);
    }
}

void TsunBase::drawSun(QImage& bm, double maxLat)
{
    drawMark(bm, maxLat, fsunLong, fsunLat, clYellow, QStringLiteral("Sun"));
}

void TsunBase::drawMoon(QImage& bm, double maxLat)
{
    drawMark(bm, maxLat, fmoonLong, fmoonLat, clWhite, QStringLiteral("Moon"));
}

namespace {

// A point at angle a (radians, clockwise from up) and distance d from the origin.
QPointF dial(double a, double d) { return QPointF(d * std::sin(a), -d * std::cos(a)); }

} // namespace

void TsunBase::drawMiniFace(int p)
{
    miniface = newBitmap(4 * p, 4 * p, 32);
    fillBitmap(miniface, Tos::FadeColour(miniclockcolour, clBlack, 25));
    QPainter canvas(&miniface);
    canvas.setBrush(QColor(toQRgb(miniclockcolour)));
    trans->move(&canvas, 2 * p, 2 * p, 0);
    canvas.setPen(QColor(toQRgb(Tos::FadeColour(miniclockcolour, clWhite, 50))));
    const double inner = (4 * p + roundEven(1.6 * p)) / 3.0;
    for (int i = 0; i < 60; ++i) {
        const double a = i * 6 * M_PI / 180;
        canvas.drawLine(dial(a, inner), dial(a, 2 * p + 10));
    }
    canvas.setPen(QColor(toQRgb(Tos::FadeColour(miniclockcolour, clWhite, 70))));
    for (int i = 0; i < 12; ++i) {
        const double a = i * 30 * M_PI / 180;
        canvas.drawLine(dial(a, roundEven(1.6 * p)), dial(a, 2 * p));
    }
    canvas.setPen(QColor(toQRgb(Tos::FadeColour(miniclockcolour, clWhite, 30))));
    const int r = roundEven(1.6 * p);
    canvas.drawEllipse(QRect(-r, -r, 2 * r, 2 * r));
    trans->clear();
}

void TsunBase::drawMiniHands(double x, int p)
{
    if (x > 12) x -= 12;
    QPainter canvas(&miniclock);
    struct Hand { double angle, length; int fade; };
    const Hand hands[] = {{(x - std::trunc(x)) * 2 * M_PI, 0.9 * 0.8 * 2 * p, 35},
                          {x * 30 * M_PI / 180, 0.7 * 0.8 * 2 * p, 80}};
    for (const Hand& h : hands) {
        const QColor colour(toQRgb(Tos::FadeColour(miniclockcolour, clWhite, h.fade)));
        canvas.setPen(colour);
        canvas.setBrush(colour);
        trans->move(&canvas, 2 * p, 2 * p, h.angle);
        const QPointF shape[] = {QPointF(0, h.length / 4), QPointF(2, 0), QPointF(0, -h.length), QPointF(-2, 0)};
        canvas.drawPolygon(shape, 4);
        canvas.drawEllipse(QRectF(-4, -4, 8, 8));
        trans->clear();
    }
}

void TsunBase::doclocks(QImage& bm, int h)
{
    if (!ini || ini->readIni(QStringLiteral("with mini clocks"), QStringLiteral("no")) != QLatin1String("yes")) return;
    const int w = bm.width();
    if (w <= 0) return;
    // Made again when the window went to a screen of the other shape.
    if (fminiP <= 0 || miniface.isNull() || fminiWide != isWide) {
        fminiWide = isWide;
        fminiP = isWide ? w / 50 : w / 36;
        if (fminiP <= 0) return;
        const int p = fminiP;
        drawMiniFace(p);
        miniclock = newBitmap(4 * p, 4 * p, 32);
        minimini = newBitmap(2 * p, 2 * p, 32);
        for (QImage& mini : fminis) mini = QImage();
        // the round mask: a black disc filling the square, white corners
        minimono = newMono(2 * p, 2 * p, true);
        for (int y = 0; y < 2 * p; ++y) {
            uchar* row = minimono.scanLine(y);
            for (int x = 0; x < 2 * p; ++x) {
                const double dx = x + 0.5 - p, dy = y + 0.5 - p;
                if (dx * dx + dy * dy <= double(p) * p) setMonoBit(row, x, false);
            }
        }
    }
    const int p = fminiP;
    const int y0 = h - roundEven(1.4 * p);
    const double hours = (fgmtDt - std::floor(fgmtDt)) * 24;
    // a clock is drawn again only when its hands move
    for (int i = -3; i <= 3; ++i) {
        QImage& mini = fminis[i + 3];
        if (mini.isNull() || fminiHours[i + 3] != hours + 4 * i || fminiColour != miniclockcolour) {
            copyPixels(miniclock, miniface);
            drawMiniHands(hours + 4 * i, p);
            raster::stretchBlt(minimini, 0, 0, 2 * p, 2 * p, miniclock, 0, 0, 4 * p, 4 * p, raster::SRCCOPY,
                               raster::StretchMode::halftone);
            copyPixels(mini, minimini);
            fminiHours[i + 3] = hours + 4 * i;
        }
    }
    fminiColour = miniclockcolour;
    for (int i = -3; i <= 3; ++i) {
        const int x = roundEven(w / 2.0 + i * w / 6.0);
        const QImage& mini = fminis[i + 3];
        b->MaskDraw(bm, QRect(x - p, y0 - p, 2 * p, 2 * p), mini, minimono);
    }
    QPainter canvas(&bm);
    canvas.setFont(makeFont(os->fontname(), os->fontsize(8)));
    canvas.setBackgroundMode(Qt::TransparentMode);
    const TColor colour = (justMap || !isWide) ? clBlack : Tos::FadeColour(clWhite, RGB(0, 0, 128), 30);
    canvas.setPen(QColor(toQRgb(colour)));
    setTextAlign(&canvas, TA_CENTER | TA_TOP);
    canvasTextOut(&canvas, roundEven(w / 2.0), h - 17, QStringLiteral("GMT - UTC"));
}
