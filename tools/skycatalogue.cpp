#include "skycatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

#include "skyframes.h"
#include "spherefill.h"

namespace databuilder {

namespace {

constexpr double kRad = M_PI / 180.0;

double wrap180(double deg)
{
    double v = std::fmod(deg + 180.0, 360.0);
    if (v < 0) v += 360.0;
    return v - 180.0;
}

QJsonArray features(const QByteArray& geojson, const char* what, QString* error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(geojson, &pe);
    const QJsonArray list = doc.object().value(QStringLiteral("features")).toArray();
    if (pe.error != QJsonParseError::NoError || list.isEmpty()) {
        if (error) *error = QStringLiteral("no %1 in the sky catalogue: %2").arg(QLatin1String(what), pe.errorString());
    }
    return list;
}

double number(const QJsonValue& v, double fallback)
{
    if (v.isDouble()) return v.toDouble();
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? d : fallback;
}

Txyvalues lineOf(const QJsonArray& coords)
{
    Txyvalues out;
    for (const QJsonValue& p : coords) {
        const QJsonArray a = p.toArray();
        if (a.size() >= 2) out.push_back(mirroredEcliptic(a[0].toDouble(), a[1].toDouble()));
    }
    return out;
}

// Edges of the boundaries run along hour circles and parallels: divided into steps of at most
// one degree in right ascension and declination, they keep that shape wherever they are drawn.
Txyvalues boundaryOf(const QJsonArray& ring)
{
    std::vector<xyrec> eq;
    for (const QJsonValue& p : ring) {
        const QJsonArray a = p.toArray();
        if (a.size() >= 2) eq.push_back({a[0].toDouble(), a[1].toDouble()});
    }
    if (eq.size() < 2) return {};
    if (eq.front().x != eq.back().x || eq.front().y != eq.back().y) eq.push_back(eq.front());
    Txyvalues out;
    for (size_t i = 0; i + 1 < eq.size(); ++i) {
        const xyrec a = eq[i], b = eq[i + 1];
        const double dra = wrap180(b.x - a.x), ddec = b.y - a.y;
        const int steps = std::max(1, int(std::ceil(std::max(std::fabs(dra), std::fabs(ddec)))));
        for (int s = 0; s < steps; ++s) {
            const double t = double(s) / steps;
            out.push_back(mirroredEcliptic(a.x + dra * t, a.y + ddec * t));
        }
    }
    out.push_back(mirroredEcliptic(eq.back().x, eq.back().y));
    return out;
}

// Box blur along rows (wrapping) and columns, three times: close to a Gaussian.
void blur(std::vector<float>& img, int w, int h, int radius)
{
    std::vector<float> tmp(img.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            const float* in = &img[size_t(y) * w];
            float* out = &tmp[size_t(y) * w];
            double sum = 0;
            for (int k = -radius; k <= radius; ++k) sum += in[(k + w) % w];
            for (int x = 0; x < w; ++x) {
                out[x] = float(sum / (2 * radius + 1));
                sum += in[(x + radius + 1) % w] - in[(x - radius + w) % w];
            }
        }
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            auto at = [&](int y) { return tmp[size_t(std::clamp(y, 0, h - 1)) * w + x]; };
            for (int k = -radius; k <= radius; ++k) sum += at(k);
            for (int y = 0; y < h; ++y) {
                img[size_t(y) * w + x] = float(sum / (2 * radius + 1));
                sum += at(y + radius + 1) - at(y - radius);
            }
        }
    }
}

void starColour(double bv, double rgb[3])
{
    struct Stop {
        double bv, r, g, b;
    };
    static const Stop stops[] = {{-0.3, 170, 190, 255}, {0.1, 250, 250, 255}, {0.6, 255, 240, 215}, {1.7, 255, 200, 145}};
    if (bv <= stops[0].bv) {
        rgb[0] = stops[0].r, rgb[1] = stops[0].g, rgb[2] = stops[0].b;
        return;
    }
    for (int i = 1; i < 4; ++i) {
        if (bv <= stops[i].bv || i == 3) {
            const double t = std::clamp((bv - stops[i - 1].bv) / (stops[i].bv - stops[i - 1].bv), 0.0, 1.0);
            rgb[0] = stops[i - 1].r + (stops[i].r - stops[i - 1].r) * t;
            rgb[1] = stops[i - 1].g + (stops[i].g - stops[i - 1].g) * t;
            rgb[2] = stops[i - 1].b + (stops[i].b - stops[i - 1].b) * t;
            return;
        }
    }
}

}  // namespace

xyrec mirroredEcliptic(double raDeg, double decDeg)
{
    double lon = 0, lat = 0;
    eclipticOf(raDeg, decDeg, lon, lat);
    return {360.0 - lon, lat};
}

std::vector<Star> readStars(const QByteArray& geojson, double maxMag, QString* error)
{
    std::vector<Star> out;
    for (const QJsonValue& f : features(geojson, "stars", error)) {
        const QJsonObject o = f.toObject();
        const QJsonObject props = o.value(QStringLiteral("properties")).toObject();
        const QJsonArray c = o.value(QStringLiteral("geometry")).toObject().value(QStringLiteral("coordinates")).toArray();
        if (c.size() < 2 || !props.contains(QStringLiteral("mag"))) continue;
        Star s;
        s.ra = c[0].toDouble();
        if (s.ra < 0) s.ra += 360.0;
        s.dec = c[1].toDouble();
        s.mag = number(props.value(QStringLiteral("mag")), 99);
        s.bv = number(props.value(QStringLiteral("bv")), 0.6);
        if (s.mag <= maxMag) out.push_back(s);
    }
    std::stable_sort(out.begin(), out.end(), [](const Star& a, const Star& b) { return a.mag < b.mag; });
    if (out.empty() && error && error->isEmpty()) *error = QStringLiteral("no stars in the catalogue");
    return out;
}

std::vector<StarRow> starRows(const std::vector<Star>& stars)
{
    std::vector<StarRow> out;
    out.reserve(stars.size());
    for (const Star& s : stars) {
        double lon = 0, lat = 0;
        eclipticOf(s.ra, s.dec, lon, lat);
        StarRow r;
        r.ra = int(std::lround(lon * 100.0) % 36000);
        r.d = int(std::lround(lat * 100.0));
        r.mag = int(std::lround(s.mag * 100.0));
        out.push_back(r);
    }
    return out;
}

std::vector<ConstellationRow> constellationRows(const QByteArray& names, const QByteArray& lines, QString* error)
{
    std::vector<ConstellationRow> out;
    for (const QJsonValue& f : features(lines, "constellation lines", error)) {
        ConstellationRow r;
        const QJsonArray parts = f.toObject().value(QStringLiteral("geometry")).toObject().value(QStringLiteral("coordinates")).toArray();
        for (const QJsonValue& part : parts) {
            Txyvalues line = lineOf(part.toArray());
            if (line.size() >= 2) r.data.push_back(std::move(line));
        }
        if (!r.data.empty()) out.push_back(std::move(r));
    }
    for (const QJsonValue& f : features(names, "constellation names", error)) {
        const QJsonObject o = f.toObject();
        const QJsonArray c = o.value(QStringLiteral("geometry")).toObject().value(QStringLiteral("coordinates")).toArray();
        ConstellationRow r;
        r.name = o.value(QStringLiteral("properties")).toObject().value(QStringLiteral("name")).toString();
        if (r.name.isEmpty() || c.size() < 2) continue;
        const xyrec p = mirroredEcliptic(c[0].toDouble(), c[1].toDouble());
        r.x = p.x;
        r.y = p.y;
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<TpolyXyValues> boundaryRows(const QByteArray& bounds, QString* error)
{
    std::vector<TpolyXyValues> out;
    for (const QJsonValue& f : features(bounds, "constellation boundaries", error)) {
        const QJsonObject g = f.toObject().value(QStringLiteral("geometry")).toObject();
        QJsonArray polygons = g.value(QStringLiteral("coordinates")).toArray();
        if (g.value(QStringLiteral("type")).toString() == QLatin1String("Polygon")) polygons = QJsonArray{polygons};
        TpolyXyValues row;
        for (const QJsonValue& poly : polygons)
            for (const QJsonValue& ring : poly.toArray()) {
                Txyvalues line = boundaryOf(ring.toArray());
                if (line.size() >= 2) row.push_back(std::move(line));
            }
        if (!row.empty()) out.push_back(std::move(row));
    }
    return out;
}

QImage starField(const std::vector<Star>& stars, const QByteArray& milkyWay, int width, QString* error)
{
    const int w = width, h = width / 2;
    std::vector<float> red(size_t(w) * h, 0.0f), green(red.size(), 0.0f), blue(red.size(), 0.0f);

    // The Milky Way: its outlines nest from the faint edge (first) to the bright core (last).
    const int ec = 1440, er = 720;
    std::vector<float> glow(size_t(ec) * er, 0.0f);
    const QJsonArray levels = features(milkyWay, "Milky Way", error);
    if (levels.isEmpty()) return {};
    const float weights[] = {14.0f, 12.0f, 12.0f, 12.0f, 12.0f};
    int level = 0;
    for (const QJsonValue& f : levels) {
        std::vector<Txyvalues> rings;
        const QJsonObject g = f.toObject().value(QStringLiteral("geometry")).toObject();
        QJsonArray polygons = g.value(QStringLiteral("coordinates")).toArray();
        if (g.value(QStringLiteral("type")).toString() == QLatin1String("Polygon")) polygons = QJsonArray{polygons};
        for (const QJsonValue& poly : polygons)
            for (const QJsonValue& ring : poly.toArray()) {
                Txyvalues pts;
                for (const QJsonValue& p : ring.toArray()) {
                    const QJsonArray a = p.toArray();
                    if (a.size() >= 2) pts.push_back({a[0].toDouble(), a[1].toDouble()});
                }
                if (pts.size() >= 3) rings.push_back(std::move(pts));
            }
        const std::vector<char> cover = coverSphere(rings, ec, er);
        const float wgt = weights[std::min(level, 4)];
        for (size_t i = 0; i < glow.size(); ++i)
            if (cover[i]) glow[i] += wgt;
        ++level;
    }
    blur(glow, ec, er, 2);

    for (int y = 0; y < h; ++y) {
        const double b = 90.0 - (y + 0.5) * 360.0 / w;
        for (int x = 0; x < w; ++x) {
            const double l = -180.0 + (x + 0.5) * 360.0 / w;
            double ra = 0, dec = 0;
            equatorialOfGalactic(l, b, ra, dec);
            // Bilinear sample of the equatorial glow, right ascension -180..180 as stored.
            const double fx = (wrap180(ra) + 180.0) * ec / 360.0 - 0.5;
            const double fy = std::clamp((90.0 - dec) * er / 180.0 - 0.5, 0.0, er - 1.0);
            const int x0 = int(std::floor(fx)), y0 = int(fy);
            const double tx = fx - x0, ty = fy - y0;
            auto at = [&](int cx, int cy) {
                return glow[size_t(std::min(cy, er - 1)) * ec + size_t((cx % ec + ec) % ec)];
            };
            const double v = (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) +
                             (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
            const size_t i = size_t(y) * w + x;
            red[i] = float(v * 0.8);
            green[i] = float(v * 0.85);
            blue[i] = float(v);
        }
    }

    // Stars as small soft dots, widened towards the poles so that they come out round on the sky.
    for (const Star& s : stars) {
        double l = 0, b = 0;
        galacticOf(s.ra, s.dec, l, b);
        const double cx = (l + 180.0) * w / 360.0, cy = (90.0 - b) * w / 360.0;
        const double peak = 255.0 * std::min(1.0, std::pow(10.0, -0.2 * (s.mag - 0.5)));
        const double sigma = 0.45 + 0.22 * std::max(0.0, 4.0 - s.mag);
        const double stretch = std::min(12.0, 1.0 / std::max(std::cos(b * kRad), 0.05));
        double rgb[3];
        starColour(s.bv, rgb);
        const int ry = int(std::ceil(3 * sigma)), rx = int(std::ceil(3 * sigma * stretch));
        for (int dy = -ry; dy <= ry; ++dy) {
            const int py = int(std::floor(cy)) + dy;
            if (py < 0 || py >= h) continue;
            for (int dx = -rx; dx <= rx; ++dx) {
                const int px = int(std::floor(cx)) + dx;
                const double ux = (px + 0.5 - cx) / stretch, uy = py + 0.5 - cy;
                const double k = peak * std::exp(-(ux * ux + uy * uy) / (2 * sigma * sigma)) / 255.0;
                if (k < 0.002) continue;
                const size_t i = size_t(py) * w + size_t((px % w + w) % w);
                red[i] += float(k * rgb[0]);
                green[i] += float(k * rgb[1]);
                blue[i] += float(k * rgb[2]);
            }
        }
    }

    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            line[x] = qRgb(std::min(255, int(std::lround(red[i]))), std::min(255, int(std::lround(green[i]))),
                           std::min(255, int(std::lround(blue[i]))));
        }
    }
    return img;
}

}  // namespace databuilder
