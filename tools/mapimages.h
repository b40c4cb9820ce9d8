#pragma once
// Pictures of the data folder: the day and night maps, the screen-saver preview, the full moon
// and the place symbols.
#include <QImage>
#include <QString>
#include <utility>
#include <vector>

namespace databuilder {

// A plate carree map resampled to width x width/2.
QImage mapImage(const QString& path, int width, QString* error);

// The day map with the night side darkened and lit by the night map, on a 4:3 black picture
// (the shape of a screen-saver preview window).
QImage previewPicture(const QImage& day, const QImage& night, int width);

// A square picture of the full moon on black.
QImage moonPicture(const QString& path, QString* error);

// Small symbols for places: file name and picture; the top-left pixel is the transparent colour.
std::vector<std::pair<QString, QImage>> placeSymbols();

}  // namespace databuilder
