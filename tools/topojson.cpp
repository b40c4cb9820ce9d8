#include "topojson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace databuilder {

std::vector<TopoShape> topoJsonShapes(const QByteArray& json, const QString& object, QString* error)
{
    QJsonParseError pe;
    const QJsonObject topo = QJsonDocument::fromJson(json, &pe).object();
    const QJsonObject obj = topo.value(QStringLiteral("objects")).toObject().value(object).toObject();
    if (pe.error != QJsonParseError::NoError || obj.isEmpty()) {
        if (error) *error = QStringLiteral("no object %1 in the TopoJSON data: %2").arg(object, pe.errorString());
        return {};
    }
    const QJsonObject transform = topo.value(QStringLiteral("transform")).toObject();
    const QJsonArray scale = transform.value(QStringLiteral("scale")).toArray();
    const QJsonArray translate = transform.value(QStringLiteral("translate")).toArray();
    const bool quantized = scale.size() == 2 && translate.size() == 2;

    // Arcs with absolute positions.
    std::vector<Txyvalues> arcs;
    for (const QJsonValue& a : topo.value(QStringLiteral("arcs")).toArray()) {
        Txyvalues pts;
        double x = 0, y = 0;
        for (const QJsonValue& p : a.toArray()) {
            const QJsonArray xy = p.toArray();
            if (xy.size() < 2) continue;
            if (quantized) {
                x += xy[0].toDouble();
                y += xy[1].toDouble();
                pts.push_back({x * scale[0].toDouble() + translate[0].toDouble(), y * scale[1].toDouble() + translate[1].toDouble()});
            } else {
                pts.push_back({xy[0].toDouble(), xy[1].toDouble()});
            }
        }
        arcs.push_back(std::move(pts));
    }

    std::vector<TopoShape> shapes;
    auto addRing = [&](const QJsonArray& arcRefs, std::vector<Txyvalues>& rings) {
        Txyvalues ring;
        for (const QJsonValue& r : arcRefs) {
            const int i = r.toInt();
            const size_t k = size_t(i < 0 ? ~i : i);
            if (k >= arcs.size()) continue;
            Txyvalues pts = arcs[k];
            if (i < 0) std::reverse(pts.begin(), pts.end());
            ring.insert(ring.end(), pts.begin() + (ring.empty() || pts.empty() ? 0 : 1), pts.end());
        }
        if (ring.size() >= 3) rings.push_back(std::move(ring));
    };
    QJsonArray geometries = obj.value(QStringLiteral("geometries")).toArray();
    if (geometries.isEmpty()) geometries.append(obj);
    for (const QJsonValue& gv : geometries) {
        const QJsonObject g = gv.toObject();
        const QString type = g.value(QStringLiteral("type")).toString();
        const QJsonArray a = g.value(QStringLiteral("arcs")).toArray();
        TopoShape shape;
        shape.id = g.value(QStringLiteral("id")).toVariant().toString();
        if (type == QLatin1String("Polygon")) {
            for (const QJsonValue& ring : a) addRing(ring.toArray(), shape.rings);
        } else if (type == QLatin1String("MultiPolygon")) {
            for (const QJsonValue& poly : a)
                for (const QJsonValue& ring : poly.toArray()) addRing(ring.toArray(), shape.rings);
        }
        if (!shape.rings.empty()) shapes.push_back(std::move(shape));
    }
    if (shapes.empty() && error) *error = QStringLiteral("object %1 holds no polygons").arg(object);
    return shapes;
}

}  // namespace databuilder
