// Caption and panel property records.
#include "i_style.h"
#include "i_style_records.h"

using namespace styleRecords;

// ---- panel ----

TpanelData::TpanelData(Tstyledef* sd) : TpropertyRecord(sd), linedata(std::make_unique<TLineData>(sd)) { clear(); }

void TpanelData::clear()
{
    // backType 1 with white at full tint and opacity. These defaults match the ones listed by
    // properties.
    backType = 1;
    colour = 0xFFFFFF;
    tint = 100;
    opacity = 100;
    vmargin = 0.8;
    hmargin = 1.5;
    shadow = 0;
    // The border record is recreated when it is missing, so border keys always have a target.
    if (!linedata)
        linedata = std::make_unique<TLineData>(fsd);
    linedata->clear();
}

void TpanelData::setProperty(const QString& key, const QString& value)
{
    QString first, rest;
    // "border.colour" sends "colour" to the border line; keys in any other group are dropped.
    if (splitKey(key, first, rest)) {
        if (first == QLatin1String("border"))
            linedata->setProperty(rest, value);
        return;
    }
    if (key == QLatin1String("type"))
        backType = TstyleMan::captionbackCode(value);
    else if (key == QLatin1String("colour"))
        readColour(value, colour, tint);
    else if (key == QLatin1String("opacity"))
        opacity = readWhole(value);
    else if (key == QLatin1String("vmargin"))
        vmargin = readNumber(value);
    else if (key == QLatin1String("hmargin"))
        hmargin = readNumber(value);
    else if (key == QLatin1String("shadow"))
        shadow = readNumber(value);
}

void TpanelData::slideProperty(const QString& key, double value, double percent)
{
    QString first, rest;
    // Only border keys and the colour can slide; other keys are ignored.
    if (splitKey(key, first, rest)) {
        if (first == QLatin1String("border"))
            linedata->slideProperty(rest, value, percent);
    } else if (key == QLatin1String("colour"))
        colour = slideColour(colour, value, percent);
}

void TpanelData::properties(const QString& parent, QStringList& list)
{
    list << keyLine(parent, lit("type"),
                    TstyleMan::captionbackName(1) + lit(" (none, rectangular panel, round cornered panel)"))
         << keyLine(parent, lit("colour"), lit("white")) << keyLine(parent, lit("opacity"), lit("100"))
         << keyLine(parent, lit("vmargin"), lit("0.8")) << keyLine(parent, lit("hmargin"), lit("1.5"))
         << keyLine(parent, lit("shadow"), lit("0"));
    linedata->properties(subParent(parent, "border"), list);
}

// ---- caption ----

TcaptionData::TcaptionData(Tstyledef* sd)
    : TpropertyRecord(sd), font(std::make_unique<TFontData>(sd)), panel(std::make_unique<TpanelData>(sd))
{
    clear();
}

TcaptionData::~TcaptionData() = default;

TFontData& TcaptionData::fontRec()
{
    // Created on demand, so font keys and listing always find a record.
    if (!font)
        font = std::make_unique<TFontData>(fsd);
    return *font;
}

TpanelData& TcaptionData::panelRec()
{
    if (!panel)
        panel = std::make_unique<TpanelData>(fsd);
    return *panel;
}

// A caption symbol starts as no symbol, whatever the symbol default is. Without a style set the
// symbol ignores its keys, so the type is written directly.
static void setNoSymbol(TSymbolData& sym)
{
    // Both the field and the key are set, so the type reads as none whether or not the record
    // heeds keys.
    sym.symbolType = QStringLiteral("none");
    sym.setProperty(QStringLiteral("type"), QStringLiteral("none"));
}

void TcaptionData::clear()
{
    location = 1;
    lineJustify = 50;
    rotation = 0;
    labeloffsetX = 0;
    labelOffsetY = 0;
    // The point offset defaults to the negated style manager offset.
    pointLabelOffsetY = -ensureStyleMan()->defPointLabelOffset;
    arrowx = 0;
    arrowy = 0;
    tipsize = 3.5;
    arrowType = 0;
    arrowPath = 5;
    if (font)
        font->clear();
    if (panel)
        panel->clear();
    // clear resets an existing symbol to none but never creates one.
    if (symbol) {
        symbol->clear();
        setNoSymbol(*symbol);
    }
}

void TcaptionData::setProperty(const QString& key, const QString& value)
{
    QString k = key, first, rest;
    if (splitKey(key, first, rest)) {
        if (first == QLatin1String("panel")) {
            panelRec().setProperty(rest, value);
            return;
        }
        if (first == QLatin1String("symbol")) {
            // The symbol is made on its first key and starts as none, so a key other than type
            // leaves the type at none.
            if (!symbol) {
                symbol = std::make_unique<TSymbolData>(fsd);
                setNoSymbol(*symbol);
            }
            symbol->setProperty(rest, value);
            return;
        }
        k = rest;   // "font.height" and the like: the group word is dropped
    }
    if (k == QLatin1String("line justify"))
        lineJustify = readNumber(value);
    else if (k == QLatin1String("location"))
        location = TstyleMan::lineJustifyCode(value);
    else if (k == QLatin1String("offset x"))
        labeloffsetX = readNumber(value);
    else if (k == QLatin1String("offset y")) {
        labelOffsetY = readNumber(value);
        // For point objects (type 1), offset y also moves the point offset, keeping the two equal.
        if (objectTypeOf && objectTypeOf(fsd) == 1)
            pointLabelOffsetY = labelOffsetY;
    } else if (k == QLatin1String("point offset y"))
        pointLabelOffsetY = readNumber(value);
    else if (k == QLatin1String("arrow x"))
        arrowx = readNumber(value);
    else if (k == QLatin1String("arrow y"))
        arrowy = readNumber(value);
    else if (k == QLatin1String("tip size"))
        tipsize = readNumber(value);
    else if (k == QLatin1String("rotation"))
        rotation = readNumber(value);
    else if (k == QLatin1String("arrow"))
        arrowType = TstyleMan::arrowCode(value);
    else if (k == QLatin1String("arrow path"))
        arrowPath = TstyleMan::arrowPathCode(value);
    else
        fontRec().setProperty(k, value);
}

void TcaptionData::slideProperty(const QString& key, double value, double percent)
{
    QString first, rest;
    // Panel keys slide the panel; every other group and every ungrouped key slides the font.
    if (splitKey(key, first, rest)) {
        if (first == QLatin1String("panel"))
            panelRec().slideProperty(rest, value, percent);
        else
            fontRec().slideProperty(rest, value, percent);
        return;
    }
    fontRec().slideProperty(key, value, percent);
}

void TcaptionData::properties(const QString& parent, QStringList& list)
{
    list << keyLine(parent, lit("line justify"), lit("50"))
         << keyLine(parent, lit("location"),
                    TstyleMan::lineJustifyName(1) +
                        lit(" (no label, horizontal label, label centred on line, label above, label below)"));
    // These four keys default to 0.
    for (const char* k : {"offset x", "offset y", "arrow x", "arrow y"})
        list << keyLine(parent, lit(k), lit("0"));
    list << keyLine(parent, lit("tip size"), lit("3.5")) << keyLine(parent, lit("rotation"), lit("0"))
         << keyLine(parent, lit("arrow"),
                    TstyleMan::arrowName(0) + lit(" (none, bubble, simple, sharp arrow, blob, ring)"))
         << keyLine(parent, lit("arrow path"),
                    TstyleMan::arrowPathName(5) + lit(" (straight line, curved line, orthogonal line)"));
    fontRec().properties(parent, list);
    panelRec().properties(subParent(parent, "panel"), list);
    // Listed from a fresh record: listing must not give the caption a symbol.
    TSymbolData().properties(subParent(parent, "symbol"), list);
}
