// The fill property record of polygon styles.
#include "i_message.h"
#include "i_style.h"
#include "i_style_records.h"
#include "styleslog.h"
#include <exception>

using namespace styleRecords;

// All starting values come from clear(), so a new record and a cleared one begin alike. The
// default opacity and colour are read from the style manager.
TFillData::TFillData(Tstyledef* sd) : TpropertyRecord(sd) { clear(); }

// Frees what the fill owns without resetting the other fields: clearing reads the style manager,
// which may already be gone when a style is freed at shut-down.
TFillData::~TFillData() = default;

// Resets every field to its default and drops the owned hatch, symbol and tile records. A failure
// is logged and reported with the step it reached, and is never passed on to the caller.
void TFillData::clear()
{
    // The step is 'a' while the style manager is read and the first fields are set, 'b' for the
    // dot and edge numbers, and 'c' while the owned records are freed. It names the step a failure
    // stopped in.
    char step = 'a';
    try {
        // The style manager is read before any field changes, so a failure here leaves the record
        // untouched and is reported as step 'a'.
        const TstyleMan* sm = ensureStyleMan();
        filltype = 1;
        opacity = sm->defOpacity;
        colour = sm->defaultColour;
        tint = 100;
        step = 'b';
        randomness = 0;
        dotsize = 0.3;
        dotcolour = 0;
        dottint = 100;
        dotsizerandomness = 0;
        dotspacing = 1.0;
        dotspacerandomness = 0;
        // This is the same default edge colour that properties() lists as "green".
        edgecolour = 0x00FF00;
        edgetint = 100;
        edgewidth = 0;
        edgeopacity = 10;
        edgegraded = hassecondhatch = hassecondsymbol = symbolsspillout = false;
        secondfill.clear();
        step = 'c';
        secondSD.reset();   // the second style must be resolved again
        // Dropped hatches and symbols come back only when a key of their group is set or slid, or
        // when the fill type needs a symbol.
        hatch.reset();
        hatch2.reset();
        symbol.reset();
        symbol2.reset();
        tile.reset();
    } catch (const std::exception& e) {
        // The exception stops here. The record may then be only partly reset: fields after the
        // failing step keep their old values.
        qCWarning(lcStyles) << "clearing a fill failed at step" << step << e.what();
        infoMessage(QStringLiteral("Tfilldata destroy: ") + QLatin1Char(step));
    } catch (...) {
        qCWarning(lcStyles) << "clearing a fill failed at step" << step;
        infoMessage(QStringLiteral("Tfilldata destroy: ") + QLatin1Char(step));
    }
}

// Maps a group name, matched exactly, to the slot that owns that hatch. Any other name gives
// nullptr, so the caller can try the symbol groups next.
std::unique_ptr<TLineData>* TFillData::hatchOf(const QString& group)
{
    if (group == QLatin1String("hatch"))
        return &hatch;
    if (group == QLatin1String("hatch2"))
        return &hatch2;
    return nullptr;
}

std::unique_ptr<TSymbolData>* TFillData::symbolOf(const QString& group)
{
    if (group == QLatin1String("symbol"))
        return &symbol;
    if (group == QLatin1String("symbol2"))
        return &symbol2;
    return nullptr;
}

void TFillData::setProperty(const QString& key, const QString& value)
{
    QString first, rest;
    // A key that splitKey divides goes to the sub-record its first part names. A first part that
    // names no hatch or symbol group is ignored.
    if (splitKey(key, first, rest)) {
        if (auto* h = hatchOf(first)) {
            // A hatch is made the first time any of its keys is set, so setting one hatch key
            // brings the whole hatch into being with defaults.
            if (!*h)
                *h = std::make_unique<TLineData>(fsd);   // a solid stroke
            (*h)->setProperty(rest, value);
        } else if (auto* s = symbolOf(first)) {
            if (!*s)
                *s = std::make_unique<TSymbolData>(fsd);
            (*s)->setProperty(rest, value);
        }
        // Returning here keeps a group key from ever matching the plain keys below, even when its
        // group is unknown.
        return;
    }
    // Keys that match nothing in this chain are ignored without a message.
    if (key == QLatin1String("type")) {
        filltype = TstyleMan::FillCode(value);
        if (filltype == 9 && !symbol)   // a fill of symbols needs its symbol
            symbol = std::make_unique<TSymbolData>(fsd);
    } else if (key == QLatin1String("colour"))
        readColour(value, colour, tint);
    else if (key == QLatin1String("opacity"))
        opacity = readWhole(value);
    else if (key == QLatin1String("randomness"))
        randomness = readNumber(value);
    else if (key == QLatin1String("dot size"))
        dotsize = readNumber(value);
    else if (key == QLatin1String("dot colour"))
        readColour(value, dotcolour, dottint);
    else if (key == QLatin1String("dot size randomness"))
        dotsizerandomness = readNumber(value);
    else if (key == QLatin1String("dot spacing"))
        dotspacing = readNumber(value);
    else if (key == QLatin1String("dot space randomness"))
        dotspacerandomness = readNumber(value);
    else if (key == QLatin1String("edge colour"))
        readColour(value, edgecolour, edgetint);
    else if (key == QLatin1String("edge tint"))
        edgetint = readWhole(value);
    else if (key == QLatin1String("edge width"))
        edgewidth = readNumber(value);
    else if (key == QLatin1String("edge opacity"))
        edgeopacity = readWhole(value);
    else if (key == QLatin1String("edge graded"))
        edgegraded = readBool(value);
    else if (key == QLatin1String("has second hatch"))
        hassecondhatch = readBool(value);
    else if (key == QLatin1String("has second symbol"))
        hassecondsymbol = readBool(value);
    else if (key == QLatin1String("symbols spill out"))
        symbolsspillout = readBool(value);
    else if (key == QLatin1String("second fill"))
        secondfill = value;
}

// Keys are routed to hatches and symbols as setProperty routes them. Sliding a group key also
// creates the missing sub-record.
void TFillData::slideProperty(const QString& key, double value, double percent)
{
    QString first, rest;
    if (splitKey(key, first, rest)) {
        if (auto* h = hatchOf(first)) {
            if (!*h)
                *h = std::make_unique<TLineData>(fsd);
            (*h)->slideProperty(rest, value, percent);
        } else if (auto* s = symbolOf(first)) {
            if (!*s)
                *s = std::make_unique<TSymbolData>(fsd);
            (*s)->slideProperty(rest, value, percent);
        }
        return;
    }
    // The number fields share one slideNumber call through this pointer. Opacity and the tints are
    // whole numbers and are not slid. Colours go through slideColour, and an unknown key changes
    // nothing.
    double* number = nullptr;
    if (key == QLatin1String("randomness"))
        number = &randomness;
    else if (key == QLatin1String("dot size"))
        number = &dotsize;
    else if (key == QLatin1String("dot size randomness"))
        number = &dotsizerandomness;
    else if (key == QLatin1String("dot space randomness"))
        number = &dotspacerandomness;
    else if (key == QLatin1String("dot spacing"))
        number = &dotspacing;
    else if (key == QLatin1String("edge width"))
        number = &edgewidth;
    if (number)
        *number = slideNumber(*number, value, percent);
    else if (key == QLatin1String("colour"))
        colour = slideColour(colour, value, percent);
    else if (key == QLatin1String("dot colour"))
        dotcolour = slideColour(dotcolour, value, percent);
    else if (key == QLatin1String("edge colour"))
        edgecolour = slideColour(edgecolour, value, percent);
}

// Appends one line per key, each with its default and, where there is a fixed set, the choices,
// all under the parent prefix.
void TFillData::properties(const QString& parent, QStringList& list)
{
    // The listed opacity is the style manager's current default, the same value clear() sets.
    const TstyleMan* sm = ensureStyleMan();
    const QString no = lit("no (yes, no)");
    list << keyLine(parent, lit("type"),
                    TstyleMan::FillName(1) +
                        lit(" (empty, solid, left hatch, right hatch, diamond hatch, vertical hatch, horizontal hatch, "
                            "cross hatch, offset horizontal hatch, symbols, dots)"))
         << keyLine(parent, lit("opacity"), QString::number(sm->defOpacity))
         << keyLine(parent, lit("colour"), lit("light yellow")) << keyLine(parent, lit("randomness"), lit("0"))
         << keyLine(parent, lit("dot colour"), lit("black")) << keyLine(parent, lit("dot size"), lit("0.3"))
         << keyLine(parent, lit("dot size randomness"), lit("0"))
         << keyLine(parent, lit("dot space randomness"), lit("0")) << keyLine(parent, lit("dot spacing"), lit("1"))
         << keyLine(parent, lit("edge width"), lit("0")) << keyLine(parent, lit("edge colour"), lit("green"))
         << keyLine(parent, lit("edge tint"), lit("100")) << keyLine(parent, lit("edge opacity"), lit("10"))
         << keyLine(parent, lit("edge graded"), no) << keyLine(parent, lit("has second hatch"), no)
         << keyLine(parent, lit("has second symbol"), no) << keyLine(parent, lit("symbols spill out"), no)
         << keyLine(parent, lit("second fill"), QString());
    // Listed from fresh records: listing must not give the fill hatches or symbols.
    TLineData line(fsd);
    // One fresh line record lists both hatch groups, and only the parent prefix differs. The
    // fill's own hatches are left untouched.
    line.properties(subParent(parent, "hatch"), list);
    line.properties(subParent(parent, "hatch2"), list);
    // Unlike the symbols that setProperty creates, this listing record is built without the style
    // definition.
    TSymbolData sym;
    sym.properties(subParent(parent, "symbol"), list);
    sym.properties(subParent(parent, "symbol2"), list);
}
