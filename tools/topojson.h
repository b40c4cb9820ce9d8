#pragma once
// The polygons of a TopoJSON object (arcs shared between rings, quantized positions), as plain
// rings of (longitude, latitude) points.
#include <QByteArray>
#include <QString>
#include <vector>

#include "types.h"

namespace databuilder {

// Every ring of every polygon of the named object, outer rings and holes alike.
std::vector<Txyvalues> topoJsonRings(const QByteArray& json, const QString& object, QString* error);

}  // namespace databuilder
