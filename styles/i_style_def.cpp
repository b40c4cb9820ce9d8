// The style definition: top-level properties, the five property records fed from key=value lines,
// the change lists and the resolution of own, inherited and modified lines.
#include "i_style_def.h"
#include "i_Font.h"
#include "i_base.h"
#include "i_message.h"
#include "i_style.h"
#include "styleslog.h"
#include <QChar>
#include <QRegularExpression>

using styleRecords::lit;

namespace {

// "key=value": the key is the text before the first "=", the value the rest, both trimmed.
void splitLine(const QString& line, QString& key, QString& value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) {
        key = line.trimmed();
        value.clear();
    } else {
        key = line.left(eq).trimmed();
        value = line.mid(eq + 1).trimmed();
    }
}

void removeKey(QStringList& list, const QString& key)
{
    for (int i = Tos::IndexOfKey(list, key); i >= 0; i = Tos::IndexOfKey(list, key))
        list.removeAt(i);
}

// Stored numbers are written with a point and six decimals whatever the locale.
QString numberValue(const QString& value) { return Tos::DoubleToStr(styleRecords::readNumber(value), QLatin1Char('.')); }

// The names of the styles whose second fill is being resolved on this thread, outermost first.
thread_local QStringList secondFillChain;

// The style unit's shut-down: the style manager goes first (its renderers and records may still
// use fonts), then the font service. Made when the first manager is made, so it runs before the
// foundation's own shut-down, which then finds the font service gone and frees nothing twice.
struct StyleUnitEnd {
    ~StyleUnitEnd()
    {
        freeStyleMan();
        delete fontMan;
        fontMan = nullptr;
    }
};

void ensureStyleUnitEnd() { static StyleUnitEnd unitEnd; }

}   // namespace

Tstyledef::TsecondFillResolver Tstyledef::secondFillResolver = [](Tstyledef* second, Tstylesetrec* ssr,
                                                                  const QString& name) {
    // Only a style the set holds is a second fill; the manager would hand back a default one.
    TstyleMan* sm = ensureStyleMan();
    return sm->styleExists(ssr, 6, name) && sm->getStyle(ssr, name, second, nullptr, 6, false);
};

Tstyledef::Tstyledef() { clear(); }

// The records only; the manager is not made again while the program shuts down.
Tstyledef::~Tstyledef()
{
    // The manager never keeps a style that is gone as its current one.
    if (styleMan) styleMan->styleFreed(this);
    freeRecords();
}

void Tstyledef::freeRecords()
{
    cap.reset();
    Fill.reset();
    Line.reset();
    Symbol.reset();
    Text.reset();
}

TcaptionData& Tstyledef::capRec()
{
    if (!cap) cap = std::make_unique<TcaptionData>(this);
    return *cap;
}

TFillData& Tstyledef::fillRec()
{
    if (!Fill) Fill = std::make_unique<TFillData>(this);
    return *Fill;
}

TFancyLineData& Tstyledef::lineRec()
{
    if (!Line) Line = std::make_unique<TFancyLineData>(this);
    return *Line;
}

TSymbolData& Tstyledef::symbolRec()
{
    if (!Symbol) Symbol = std::make_unique<TSymbolData>(this);
    return *Symbol;
}

TFontData& Tstyledef::textRec()
{
    if (!Text) Text = std::make_unique<TFontData>(this);
    return *Text;
}

void Tstyledef::clear()
{
    const char* step = "a";
    try {
        cap.reset();
        step = "b";
        Fill.reset();
        step = "c";
        Line.reset();
        step = "d";
        Symbol.reset();
        step = "e";
        Text.reset();
        ensureStyleMan();
        ensureStyleUnitEnd();
        obType = 6;
        caption = styleMan->defLegendCaption;
        description.clear();
        name.clear();
        previewscale = 10000;
        sizeOnTheGround = false;
        showInLegend = true;
        priority = 0;
        styleNum = 0;
        resList.clear();
        thisdef.clear();
        basedondef.clear();
        modifiers.clear();
        rectangularPreview = true;
        straightPreview = false;
    } catch (...) {
        infoMessage(QStringLiteral("Tstyledef clear: ") + QLatin1String(step));
    }
}

void Tstyledef::storeChange(QStringList& list, const QString& key, const QString& value)
{
    const TstyleMan* sm = ensureStyleMan();
    QString v = value;
    QString d = sm->defProp(obType, key, basedondef);
    if (TstyleMan::PropertyType(key) == 6) {
        v = numberValue(v);
        // An inherited number may be written another way ("0.5"); it is the same value.
        bool isNumber = false;
        d.trimmed().toDouble(&isNumber);
        if (isNumber)
            d = numberValue(d);
    }
    removeKey(list, key);
    if (v != d)
        list.append(key + QLatin1Char('=') + v);
}

void Tstyledef::setProperty(const QString& key, const QString& value)
{
    if (key == QLatin1String("preview"))
        return;
    if (storeValues)
        storeChange(thisdef, key, value);
    if (storeModifiedValues)
        storeChange(modifiers, key, value);
    if (onChanged) {
        modifiedKey = key;
        onChanged(this);
    }
    if (key == QLatin1String("based on"))
        return;

    QString prefix, rest;
    if (!styleRecords::splitKey(key, prefix, rest)) {
        if (key == QLatin1String("type")) {
            obType = TstyleMan::ObjectCode(value);
            if (obType == 1)
                symbolRec();
        } else if (key == QLatin1String("caption")) {
            caption = value;
        } else if (key == QLatin1String("description")) {
            QString d = value;
            d.replace(QLatin1Char('|'), QChar(13));
            description = d;
        } else if (key == QLatin1String("size on ground")) {
            sizeOnTheGround = styleRecords::readBool(value);
        } else if (key == QLatin1String("show in legend")) {
            showInLegend = styleRecords::readBool(value);
        } else if (key == QLatin1String("priority")) {
            priority = styleRecords::readWhole(value);
        } else if (key == QLatin1String("style number")) {
            bool ok = false;
            const double d = value.trimmed().toDouble(&ok);
            if (ok)
                styleNum = d;
        } else if (key == QLatin1String("preview scale")) {
            previewscale = styleRecords::readNumber(value);
        } else if (key == QLatin1String("rectangular preview")) {
            rectangularPreview = straightPreview = styleRecords::readBool(value);
        } else if (key == QLatin1String("straight preview")) {
            straightPreview = styleRecords::readBool(value);
        }
        return;
    }
    if (prefix == QLatin1String("fill")) {
        fillRec().setProperty(rest, value);
        if (rest == QLatin1String("second fill"))
            resolveSecondFill();
    } else if (prefix == QLatin1String("line")) {
        lineRec().setProperty(rest, value);
    } else if (prefix == QLatin1String("symbol")) {
        symbolRec().setProperty(rest, value);
    } else if (prefix == QLatin1String("caption")) {
        capRec().setProperty(rest, value);
    } else if (prefix == QLatin1String("text")) {
        textRec().setProperty(rest, value);
    }
}

// A second fill naming its own style, or a chain of second fills that comes back to a style on
// it, would resolve for ever: such a second fill is dropped, as is one that nests too deep.
void Tstyledef::resolveSecondFill()
{
    TFillData& f = fillRec();
    const QString target = f.secondfill.trimmed();
    if (target.isEmpty()) {
        f.secondSD.reset();
        return;
    }
    const bool loops = target.compare(name, Qt::CaseInsensitive) == 0 ||
                       secondFillChain.contains(target, Qt::CaseInsensitive);
    if (loops || secondFillChain.size() >= 2 * maxSecondFillDepth) {
        qCWarning(lcStyles).noquote() << QStringLiteral("second fill \"%1\" of style \"%2\" %3; it is not drawn")
                                             .arg(target, name, loops ? QStringLiteral("leads back to itself")
                                                                      : QStringLiteral("nests too deep"));
        f.secondSD.reset();
        return;
    }
    if (!f.secondSD)
        f.secondSD = std::make_shared<Tstyledef>();
    // The chain holds this style and its second fill while that one resolves (and maybe nests).
    const qsizetype depth = secondFillChain.size();
    secondFillChain << name << target;
    bool found = false;
    try {
        found = secondFillResolver && secondFillResolver(f.secondSD.get(), ssr, target);
    } catch (...) {
        secondFillChain.resize(depth);
        throw;
    }
    secondFillChain.resize(depth);
    // The record may have been cleared meanwhile; look again.
    if (!found && Fill)
        Fill->secondSD.reset();
}

void Tstyledef::setProperties(const QStringList& values)
{
    QString key, value;
    for (const QString& line : values) {
        splitLine(line, key, value);
        setProperty(key, value);
    }
}

void Tstyledef::setProperties(const QString& text) { setProperties(text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))); }

void Tstyledef::revert(const QString& key)
{
    if (storeValues)
        removeKey(thisdef, key);
    if (storeModifiedValues)
        removeKey(modifiers, key);
}

void Tstyledef::slideProperty(const QString& key, double value, double percent)
{
    QString prefix, rest;
    if (!styleRecords::splitKey(key, prefix, rest))
        return;
    if (prefix == QLatin1String("fill"))
        fillRec().slideProperty(rest, value, percent);
    else if (prefix == QLatin1String("line"))
        lineRec().slideProperty(rest, value, percent);
    else if (prefix == QLatin1String("symbol"))
        symbolRec().slideProperty(rest, value, percent);
    else if (prefix == QLatin1String("caption"))
        capRec().slideProperty(rest, value, percent);
    else if (prefix == QLatin1String("text"))
        textRec().slideProperty(rest, value, percent);
}

void Tstyledef::properties(QStringList& list)
{
    const QString yesNo = lit(" (yes, no)");
    list << lit("type=polygon (polygon, line, point, text)")
         << lit("caption=") + ensureStyleMan()->defLegendCaption << lit("description=")
         << lit("size on ground=no") + yesNo << lit("show in legend=yes") + yesNo << lit("priority=0")
         << lit("style number=0") << lit("preview scale=10000") << lit("rectangular preview=yes") + yesNo
         << lit("straight preview=no") + yesNo;
    fillRec().properties(lit("fill"), list);
    lineRec().properties(lit("line"), list);
    symbolRec().properties(lit("symbol"), list);
    capRec().properties(lit("caption"), list);
    textRec().properties(lit("text"), list);
}

const QStringList& Tstyledef::resolvedList()
{
    resList.clear();
    resList << lit("type=") + TstyleMan::ObjectName(obType);
    resList << modifiers;
    QString key, value;
    for (const QStringList* layer : {&thisdef, &basedondef})
        for (const QString& line : *layer) {
            splitLine(line, key, value);
            if (Tos::IndexOfKey(resList, key) < 0)
                resList << line;
        }
    return resList;
}

void Tstyledef::refresh()
{
    // Applying the lines is no change of the user's: the handler is put aside until the end.
    struct KeepHandler {
        Tstyledef* sd;
        std::function<void(Tstyledef*)> kept;
        ~KeepHandler() { sd->onChanged = std::move(kept); }
    } keep{this, std::move(onChanged)};
    onChanged = nullptr;

    if (!ssr) {
        infoMessage(lit("Tstyledef.refresh needs styles"));
        return;
    }
    QString step = lit("a");
    QString key, value;
    qsizetype lineNo = 0;
    const bool keepStore = storeValues, keepModified = storeModifiedValues;
    try {
        freeRecords();
        step = lit("b");
        caption = ensureStyleMan()->defLegendCaption;
        step = lit("c");
        description.clear();
        previewscale = 10000;
        // As clear() leaves them: a key the lines no longer hold must not keep its old value.
        sizeOnTheGround = false;
        showInLegend = true;
        priority = 0;
        rectangularPreview = true;
        straightPreview = false;
        step = lit("d");
        storeValues = false;
        step = lit("e");
        storeModifiedValues = false;
        step = lit("f");
        const QStringList lines = resolvedList();
        step = lit("i");   // the line is named only when one fails
        for (lineNo = 0; lineNo < lines.size(); ++lineNo) {
            splitLine(lines.at(lineNo), key, value);
            setProperty(key, value);
        }
        step = lit("h");
    } catch (...) {
        if (step == QLatin1String("i"))
            step = lit("i %1 %2 %3").arg(lineNo).arg(key, value);
        beep();
        showStatus(lit("styledef refresh: ") + step);
        qCWarning(lcStyles).noquote() << QStringLiteral("style \"%1\": refresh stopped at %2").arg(name, step);
    }
    // Restored also after an error, so later changes of the user's are still recorded.
    storeValues = keepStore;
    storeModifiedValues = keepModified;
}
