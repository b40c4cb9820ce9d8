#pragma once
// The credit line both programs draw over the map: the product name and, when the "url"
// setting holds an address, " - " and the address.
#include <QString>

class QImage;
class QRect;

// The address the "url" setting holds until the user sets another.
QString defaultSiteUrl();

// Whether a product name is the clock's own: none, or "Quorvel" in any letter case (a session
// started with a switch runs under its program file's name, "quorvel").
bool isClockName(const QString& productName);

// Whether a product name is the default product's in either program: the clock's own name, or
// the name it is shown under, "Tolvern Brivane 7" (the desktop program's default).
bool isDefaultProduct(const QString& productName);

// The product's name as the pages show it: "Tolvern Brivane 7" for the clock's own name
// ("Quorvel", in any case) or none, else the name it runs under.
QString shownProductName(const QString& productName);

// The most of the "url" setting a credit line takes: the setting is free text, and nothing
// longer would fit on any screen.
constexpr int maxCreditAddress = 256;

// The address the "url" setting gives: its first maxCreditAddress characters, without the blanks
// around it. The credit line shows it and the panel opens it.
QString creditAddress(const QString& url);

// The shown product name and, when url holds an address, " - " and the address (its first
// maxCreditAddress characters).
QString creditLine(const QString& productName, const QString& url);
// Draws the line at the bottom right of freeArea (the image's area free of panels, in its own
// pixels), white on a dark outline so it reads on any map; a line wider than the area is cut at
// its end with an ellipsis.
void drawCreditLine(QImage& bm0, const QRect& freeArea, const QString& text);
