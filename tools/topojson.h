#pragma once
// The polygons of a TopoJSON object (arcs shared between rings, quantized positions), as plain
// rings of (longitude, latitude) points.
#include <QByteArray>
#include <QString>
#include <vector>

#include "types.h"

namespace databuilder {

struct TopoShape {
    QString id;                    // the geometry's "id"
    std::vector<Txyvalues> rings;  // outer rings and holes alike
};

// The polygons of each geometry of the named object.
std::vector<TopoShape> topoJsonShapes(const QByteArray& json, const QString& object, QString* error);

}  // namespace databuilder
