#pragma once
// The credit line both programs draw over the map: the product name and, when the "url"
// setting holds an address, " - " and the address.
#include <QString>

class QImage;
class QRect;

// The address the "url" setting holds until the user sets another.
QString defaultSiteUrl();

QString creditLine(const QString& productName, const QString& url);
// Draws the line at the bottom right of freeArea (the image's area free of panels, in its own
// pixels), white on a dark outline so it reads on any map.
void drawCreditLine(QImage& bm0, const QRect& freeArea, const QString& text);
