// Symbol and text property records.
#include "i_base.h"
#include "i_bitmapread.h"
#include "i_style.h"
#include "i_style_records.h"
#include "styleslog.h"
#include <QDir>
#include <QFileInfo>
#include <exception>

using namespace styleRecords;

// Returns a canonical path only for a relative name whose file exists strictly inside the folder
// once links are resolved: "../x.bmp" landing outside gives the empty string, as does a missing
// file.
QString styleRecords::bitmapFile(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || name.isEmpty() || !QDir::isRelativePath(name))
        return QString();
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(QDir(folder).filePath(name)).canonicalFilePath();   // empty when missing
    if (root.isEmpty() || file.isEmpty() || !file.startsWith(root + QLatin1Char('/')))
        return QString();
    return file;
}

// ---- point symbol ----

TSymbolData::TSymbolData(Tstyledef* sd) : TpropertyRecord(sd)
{
    // ssr comes from the styleSetOf hook, null when it is unset; it must be set before clear,
    // which loads the default symbol through it.
    ssr = styleSetOf ? styleSetOf(sd) : nullptr;
    clear();
}

// Only a successful fetch replaces name and definition; a miss or an exception keeps the previous
// ones, and exceptions are logged, not passed on.
void TSymbolData::loadSymbol(const QString& name)
{
    try {
        QString definition;
        if (ssr->getSymbol(name, definition)) {
            symbName = name;
            symbDefinition = definition;
        }
    } catch (const std::exception& e) {
        qCWarning(lcStyles) << "symbol" << name << "could not be fetched:" << e.what();
    } catch (...) {
        qCWarning(lcStyles) << "symbol" << name << "could not be fetched";
    }
}

// Sources are tried in order: the set's bitmap cache, the bitmap row stored in the set, then a
// file in the bitmap folder, which is stored as a row and cached.
void TSymbolData::loadBitmap(const QString& name)
{
    QImage* found = ssr->cachedBitmap(name);
    if (!found) {
        QByteArray data;
        if (ssr->bitmapRow(name, data)) {
            auto image = std::make_unique<QImage>();
            if (image->loadFromData(data))
                found = ssr->cacheBitmap(name, std::move(image));
            else
                qCWarning(lcStyles) << "the bitmap row" << name << "holds no readable image";
        }
    }
    if (!found) {
        const QString file = bitmapFile(ssr->bitmapFolder(), name);
        if (!file.isEmpty()) {
            TBitmapRead reader;
            auto image = std::make_unique<QImage>();
            QByteArray data;
            if (reader.getAsBMP(*image, file) && reader.saveAs(*image, 3, data)) {
                if (!ssr->addBitmapRow(name, data))
                    qCWarning(lcStyles) << "the bitmap" << name << "could not be stored in the style set";
                // The image is cached even when storing the row failed; the cache owns it and bm
                // only points at it.
                found = ssr->cacheBitmap(name, std::move(image));
            } else
                qCWarning(lcStyles) << "the bitmap file" << file << "could not be read";
        }
    }
    // When no source yields an image, bm keeps its earlier value.
    if (found)
        bm = found;
}

void TSymbolData::clear()
{
    const TstyleMan* sm = ensureStyleMan();
    // The default symbol code gives the starting type, whose definition is fetched when a style
    // set is at hand.
    symbolType = TstyleMan::SymbolName(sm->defSymbolCode);
    if (ssr)
        loadSymbol(symbolType);
    symbolset.clear();
    fontname = lit("Arial");
    ch = lit(" ");
    filename.clear();
    bm = nullptr;   // the cache keeps the bitmap
    colour = 0;
    tint = 100;
    transparent = true;
    size = sm->defSymbolSize;
    rotation = 0;
    spacing = 5.0;
    bold = false;
    italic = false;
}

void TSymbolData::setProperty(const QString& key, const QString& value)
{
    // Without a style set every key is ignored, not just type and filename; unknown keys are
    // ignored too.
    if (!ssr)
        return;
    if (key == QLatin1String("type")) {
        symbolType = value;
        loadSymbol(value);
    } else if (key == QLatin1String("font"))
        fontname = value;
    else if (key == QLatin1String("char"))
        ch = value;
    else if (key == QLatin1String("filename")) {
        filename = value;
        loadBitmap(value);
    } else if (key == QLatin1String("colour"))
        readColour(value, colour, tint);
    else if (key == QLatin1String("transparent"))
        transparent = readBool(value);
    else if (key == QLatin1String("size")) {
        const double d = readNumber(value);
        // A size of zero or below leaves the size unchanged.
        if (d > 0)
            size = d;
    } else if (key == QLatin1String("rotation"))
        rotation = readNumber(value);
    else if (key == QLatin1String("spacing"))
        spacing = readNumber(value);
    else if (key == QLatin1String("bold"))
        bold = readBool(value);
    else if (key == QLatin1String("italic"))
        italic = readBool(value);
}

void TSymbolData::slideProperty(const QString& key, double value, double percent)
{
    // Only size, spacing, rotation and colour can be slid; other keys are ignored.
    if (key == QLatin1String("size"))
        size = slideNumber(size, value, percent);
    else if (key == QLatin1String("spacing"))
        spacing = slideNumber(spacing, value, percent);
    else if (key == QLatin1String("rotation"))
        rotation = slideNumber(rotation, value, percent);
    else if (key == QLatin1String("colour"))
        colour = slideColour(colour, value, percent);
}

void TSymbolData::properties(const QString& parent, QStringList& list)
{
    const TstyleMan* sm = ensureStyleMan();
    QString type = TstyleMan::SymbolName(sm->defSymbolCode) + lit(" ({custom symbol name}");
    // Only codes whose name maps back to the same code are listed, so unnamed codes and second
    // names for one code are left out; the default comes first, then "{custom symbol name}" and
    // the list in parentheses.
    for (int code = 0; code <= 200; ++code) {
        const QString name = TstyleMan::SymbolName(code);
        if (!name.isEmpty() && TstyleMan::SymbolCode(name) == code)
            type += lit(", ") + name;
    }
    type += QLatin1Char(')');
    const QString yesNo = lit(" (yes, no)");
    // Each line holds a key with its default and, in parentheses, the choices.
    list << keyLine(parent, lit("type"), type) << keyLine(parent, lit("size"), numberText(sm->defSymbolSize))
         << keyLine(parent, lit("spacing"), lit("5")) << keyLine(parent, lit("rotation"), lit("0"))
         << keyLine(parent, lit("colour"), lit("black")) << keyLine(parent, lit("font"), QString())
         << keyLine(parent, lit("transparent"), lit("yes") + yesNo) << keyLine(parent, lit("bold"), lit("no") + yesNo)
         << keyLine(parent, lit("italic"), lit("no") + yesNo);
}

// ---- text settings ----

void TFontData::clear()
{
    const TstyleMan* sm = ensureStyleMan();
    // Defaults come from the style manager: its font name and size, black at full tint and
    // opacity, justification code 0.
    font = sm->defFontName;
    bold = italic = outline = underline = false;
    colour = 0;
    tint = 100;
    opacity = 100;
    outlinecolour = 0;
    outlinetint = 100;
    outlinewidth = 3.0;
    height = sm->defFontSize;
    hJustify = 0;
    vjustify = 0;
    percentSize = 100;
}

void TFontData::assign(const TFontData& fd)
{
    font = fd.font;
    bold = fd.bold;
    italic = fd.italic;
    outline = fd.outline;
    underline = fd.underline;
    colour = fd.colour;
    tint = fd.tint;
    opacity = fd.opacity;
    outlinecolour = fd.outlinecolour;
    outlinetint = fd.outlinetint;
    outlinewidth = fd.outlinewidth;
    height = fd.height;
    hJustify = fd.hJustify;
    vjustify = fd.vjustify;
    percentSize = fd.percentSize;
}

// Opacity and percent size are whole numbers, the two justifications go through JustifyCode, and
// unknown keys are ignored.
void TFontData::setProperty(const QString& key, const QString& value)
{
    if (key == QLatin1String("font"))
        font = value;
    else if (key == QLatin1String("bold"))
        bold = readBool(value);
    else if (key == QLatin1String("italic"))
        italic = readBool(value);
    else if (key == QLatin1String("outline"))
        outline = readBool(value);
    else if (key == QLatin1String("underline"))
        underline = readBool(value);
    else if (key == QLatin1String("colour"))
        readColour(value, colour, tint);
    else if (key == QLatin1String("opacity"))
        opacity = readWhole(value);
    else if (key == QLatin1String("outline colour"))
        readColour(value, outlinecolour, outlinetint);
    else if (key == QLatin1String("outline width"))
        outlinewidth = readNumber(value);
    else if (key == QLatin1String("height"))
        height = readNumber(value);
    else if (key == QLatin1String("hjustify"))
        hJustify = TstyleMan::JustifyCode(value);
    else if (key == QLatin1String("vjustify"))
        vjustify = TstyleMan::JustifyCode(value);
    else if (key == QLatin1String("percent size"))
        percentSize = readWhole(value);
}

void TFontData::slideProperty(const QString& key, double value, double percent)
{
    // Only the height, the outline width and the two colours can be slid.
    if (key == QLatin1String("height"))
        height = slideNumber(height, value, percent);
    else if (key == QLatin1String("outline width"))
        outlinewidth = slideNumber(outlinewidth, value, percent);
    else if (key == QLatin1String("colour"))
        colour = slideColour(colour, value, percent);
    else if (key == QLatin1String("outline colour"))
        outlinecolour = slideColour(outlinecolour, value, percent);
}

void TFontData::properties(const QString& parent, QStringList& list)
{
    const TstyleMan* sm = ensureStyleMan();
    const QString no = lit("no (yes, no)");
    // Each line shows the default a new setting has, and choices in parentheses for the fixed
    // ones.
    list << keyLine(parent, lit("font"), sm->defFontName) << keyLine(parent, lit("bold"), no)
         << keyLine(parent, lit("italic"), no) << keyLine(parent, lit("outline"), no)
         << keyLine(parent, lit("underline"), no) << keyLine(parent, lit("colour"), lit("black"))
         << keyLine(parent, lit("opacity"), lit("100")) << keyLine(parent, lit("outline colour"), lit("black"))
         << keyLine(parent, lit("outline width"), lit("3"))
         << keyLine(parent, lit("height"), numberText(sm->defFontSize))
         << keyLine(parent, lit("hjustify"), lit("centre (left, centre, right)"))
         << keyLine(parent, lit("vjustify"), lit("centre (top, centre, bottom)"))
         << keyLine(parent, lit("percent size"), lit("100"));
}
