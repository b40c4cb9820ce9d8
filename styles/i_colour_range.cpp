// Colour ranges: the band model, its lookups, the ready-made ranges, the definition text and the
// one-range file. Band swatches and legends are in i_colour_legend.cpp.
//
// Stored numbers are always written with a point, whatever the locale, and text items of a band
// are quoted with embedded quotes doubled, so that a definition reads back to the same range.
#include "i_colour_range.h"
#include "i_base.h"
#include "i_gradient.h"
#include "i_sqlite.h"
#include "i_style.h"
#include "i_style_def.h"
#include "i_trans.h"
#include "i_units.h"
#include "styleslog.h"
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const QChar kPoint = QLatin1Char('.');
const QString kCrLf = QStringLiteral("\r\n");

// Both helpers always write a point as the decimal separator. fixed6 is given 6 decimals, num at
// most maxdec.
QString num(double d, int maxdec) { return Tos::DoubleToString(d, maxdec, kPoint); }
QString fixed6(double d) { return Tos::DoubleToStr(d, 6, kPoint); }

// "text" with embedded quotes doubled.
QString quoted(const QString& s)
{
    // For example, a"b becomes "a""b".
    QString r = s;
    r.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

// A text value as written by quoted(): the quotes dropped and doubled quotes made single. A value
// that is not enclosed in quotes (an older definition wrote texts as they are) stays as it is.
QString unquoted(const QString& s)
{
    // For example, "a""b" gives a"b, while a"b, lacking the enclosing quotes, is returned
    // unchanged.
    if (s.size() < 2 || !s.startsWith(QLatin1Char('"')) || !s.endsWith(QLatin1Char('"')))
        return s;
    return s.mid(1, s.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

// The position just past the closing quote of a quoted value that opens at i, or -1 when there
// is none: a lone quote followed, blanks aside, by the end of the text, a line break or a comma
// (the end of a band item).
qsizetype closingQuote(const QString& text, qsizetype i)
{
    const qsizetype n = text.size();
    // A doubled quote is one quote inside the value and is stepped over as a pair.
    for (qsizetype k = i + 1; k < n; ++k) {
        if (text[k] != QLatin1Char('"'))
            continue;
        if (k + 1 < n && text[k + 1] == QLatin1Char('"')) {
            ++k;
            continue;
        }
        qsizetype j = k + 1;
        while (j < n && (text[j] == QLatin1Char(' ') || text[j] == QLatin1Char('\t')))
            ++j;
        if (j == n || text[j] == QLatin1Char('\r') || text[j] == QLatin1Char('\n') || text[j] == QLatin1Char(','))
            return k + 1;
        // A quote followed by anything else means the value is not a quoted one, so it gets no
        // special treatment and ends at the line break.
        return -1;
    }
    return -1;
}

// The lines of a range definition. A value quoted after its "=" may hold line breaks: they belong
// to the value, not to the text's layout. Unquoted texts end at the line break, as they always did.
QStringList rangeLines(const QString& text)
{
    QStringList lines;
    QString line;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // Blank lines are dropped; so are the line breaks themselves.
            if (!line.isEmpty())
                lines << line;
            line.clear();
            ++i;
            continue;
        }
        line += c;
        ++i;
        // Checked at every "=", which includes the items of a band line.
        if (c != QLatin1Char('='))
            continue;
        qsizetype q = i;
        while (q < n && text[q] == QLatin1Char(' '))
            ++q;
        // The spaces after "=" and the whole quoted text, breaks included, are copied into the
        // line. For example, legend title="A<CR><LF>B" stays one line.
        if (q < n && text[q] == QLatin1Char('"')) {
            const qsizetype end = closingQuote(text, q);
            if (end > 0) {
                line += text.mid(i, end - i);
                i = end;
            }
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// Splits a band definition into key/value items at commas; a value that begins with a double
// quote runs to its closing quote (a doubled quote stands for one) and loses its quotes.
std::vector<std::pair<QString, QString>> bandItems(const QString& text)
{
    std::vector<std::pair<QString, QString>> items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype comma = text.indexOf(QLatin1Char(','), i);
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        // For example, "x,mode=use max" skips "x" and reads mode.
        if (eq < 0 || (comma >= 0 && comma < eq)) {   // an item without "=": skipped
            if (comma < 0) break;
            i = comma + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        qsizetype v = eq + 1;
        while (v < n && text[v] == QLatin1Char(' ')) ++v;
        QString value;
        // A doubled quote adds one quote to the value. A value with no closing quote runs to the
        // end of the text.
        if (v < n && text[v] == QLatin1Char('"')) {
            qsizetype k = v + 1;
            while (k < n) {
                if (text[k] == QLatin1Char('"')) {
                    if (k + 1 < n && text[k + 1] == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        k += 2;
                        continue;
                    }
                    break;
                }
                value += text[k++];
            }
            // Anything between the closing quote and the next comma is dropped.
            const qsizetype next = text.indexOf(QLatin1Char(','), k);
            i = next < 0 ? n : next + 1;
        } else {
            const qsizetype end = comma < 0 ? n : comma;
            // An unquoted value ends at the first comma, so it cannot hold one.
            value = text.mid(v, end - v).trimmed();
            i = end + 1;
        }
        items.emplace_back(key, value);
    }
    return items;
}

QString colourItem(TColor colour, int intensity)
{
    // The intensity is appended only when it is not 100. For example, an intensity of 40 gives the
    // colour's name followed by ":40".
    QString s = TstyleMan::colourNameFromRGB(colour);
    if (intensity != 100) s += QLatin1Char(':') + QString::number(intensity);
    return s;
}

TColor faded(TColor c, int intensity) { return Tos::FadeColour(clWhite, c, intensity); }

QString translated(const char* group, const char* term)
{
    const QString t = QString::fromLatin1(term);
    // Without os the English term is used as it stands.
    return os ? os->wd(QString::fromLatin1(group), t) : t;
}

// The label of unmatched values that clear() gives a range.
QString unspecified() { return translated("styles", "Unspecified"); }

QString interfaceFont() { return os ? os->fontname() : QStringLiteral("Arial"); }

Tunits* unitService() { return units; }

// A unit as the name the unit reader takes back to its code (its plural), else as the code itself.
QString longUnit(int code)
{
    // The name is written only when the unit reader maps it back to the same code, so that the
    // text reads back to the same unit. Otherwise the code's number is written.
    if (Tunits* u = unitService()) {
        const QString name = u->LongUnitsName(code);
        if (!name.isEmpty() && u->unitNameToCode(name) == code) return name;
    }
    return QString::number(code);
}

int unitCode(const QString& name)
{
    Tunits* u = unitService();
    // -1000 marks a name the reader does not know. Such a name is then taken as a plain positive
    // number, and anything else gives 0. For example, "3" gives 3, "-2" gives 0.
    int code = u ? u->unitNameToCode(name) : -1000;
    if (code == -1000) {
        bool number = false;
        const int n = name.trimmed().toInt(&number);
        if (number && n > 0) code = n;
    }
    return code == -1000 ? 0 : code;
}

}   // namespace

// ---- Tbandrec ----

QString Tbandrec::definition() const
{
    // Colours are always written. Sizes of 5, min of 0, mode 0 and empty texts are left out.
    QStringList items;
    items << QStringLiteral("mincolour=") + colourItem(minColour, minIntensity);
    if (minsize != 5) items << QStringLiteral("minsize=") + num(minsize, 4);
    items << QStringLiteral("maxcolour=") + colourItem(maxColour, maxIntensity);
    if (maxsize != 5) items << QStringLiteral("maxsize=") + num(maxsize, 4);
    if (mode == 1) items << QStringLiteral("mode=use max");
    if (mode == 2) items << QStringLiteral("mode=use next min");
    // Reading takes a missing style as "default": an empty name is written, quoted, to stay empty.
    if (stylename != QLatin1String("default")) items << QStringLiteral("style=") + quoted(stylename);
    if (min != 0) items << QStringLiteral("min=") + num(min, 6);
    if (!strValue.isEmpty()) items << QStringLiteral("string=") + quoted(strValue);
    if (!caption.isEmpty()) items << QStringLiteral("caption=") + quoted(caption);
    return items.join(QLatin1Char(','));
}

void Tbandrec::setDefinition(const QString& text)
{
    // Only intensities, mode and style are reset. Sizes, colours, min, string and caption keep
    // what the record held when the text lacks them, so a band read into a fresh record takes that
    // record's own values. An unknown mode stays 0.
    minIntensity = maxIntensity = 100;
    mode = 0;
    stylename = QStringLiteral("default");
    for (const auto& [key, value] : bandItems(text)) {
        if (key == u"mincolour") styleRecords::readColour(value, minColour, minIntensity);
        else if (key == u"minsize") minsize = styleRecords::readNumber(value);
        else if (key == u"maxcolour") styleRecords::readColour(value, maxColour, maxIntensity);
        else if (key == u"maxsize") maxsize = styleRecords::readNumber(value);
        else if (key == u"mode") {
            if (value == u"solid") mode = 0;
            else if (value == u"use max") mode = 1;
            else if (value == u"use next min") mode = 2;
        } else if (key == u"style") stylename = value;
        else if (key == u"min") min = styleRecords::readNumber(value);
        else if (key == u"string") strValue = value;
        else if (key == u"caption") caption = value;
    }
}

// ---- TcolourRange: bands ----

TcolourRange::TcolourRange() { clear(); }

TcolourRange::~TcolourRange()
{
    // The manager must not go on drawing with the scratch style once it is gone.
    if (styleMan && sd && styleMan->styleDef() == sd.get()) styleMan->setStyleDef(nullptr);
}

void TcolourRange::clear()
{
    // Restores every field that definition() compares against, which is how definition() can leave
    // out a field that holds its cleared value. The unmatched label is the translated term and
    // both legend fonts are the interface font.
    bands.clear();
    fType = QStringLiteral("colour");
    topvalue = 100;
    snap = 5;
    asStrings = false;
    withcontours = true;
    withseacontour = false;
    contourColour = QStringLiteral("172,113,106");
    contourspacing = 50;
    singlecontour = -9999;
    withedges = hidden = false;
    units = 0;
    slopemin = 3;
    slopemax = 25;
    altPercent = 40;
    slopePercent = 20;
    bearPercent = 20;
    allOtherStr = unspecified();
    defaultcolour = 0;
    defaultintensity = 30;
    defaultstyle = QStringLiteral("default");
    legTitle.clear();
    legUserUnits.clear();
    legWidth = 80;
    legHeight = 80;
    legMargin = 6;
    legColWidth = 30;
    legTitleFont = legFont = interfaceFont();
    legTitleFontColour = legFontColour = QStringLiteral("black");
    Legbackcolour = QStringLiteral("none");
    legTitleBold = legTitleItalic = legTitleUnderline = legBold = legItalic = legUnderline = false;
    legTitleFontSize = 4;
    legFontSize = 3;
    LegTerrain = false;
    LegUnits = 0;
}

int TcolourRange::add()
{
    // New bands shade to the next band's minimum (mode 2) at full intensity. The return is the new
    // band's index.
    auto b = std::make_unique<Tbandrec>();
    b->mode = 2;
    b->minIntensity = b->maxIntensity = 100;
    bands.push_back(std::move(b));
    return count() - 1;
}

void TcolourRange::insert(int index)
{
    // Splits band index in two. The new band keeps the old lower bound and colour. The old band
    // moves up to the midpoint between its bound and the next bound (topvalue for the last), with
    // a colour halfway toward the next band's minimum colour (its own maximum for the last).
    if (index < 0 || index >= count()) return;
    bands.insert(bands.begin() + index, std::make_unique<Tbandrec>());
    Tbandrec& nb = *bands[size_t(index)];
    Tbandrec& old = *bands[size_t(index) + 1];
    // After the insert the old band is at index + 1, and the band that follows it, if any, is at
    // index + 2.
    const bool oldIsLast = index + 1 == count() - 1;
    const TColor target = oldIsLast ? old.maxColour : bands[size_t(index) + 2]->minColour;
    const double u = oldIsLast ? topvalue : bands[size_t(index) + 2]->min;
    nb.mode = old.mode;
    nb.min = old.min;
    // For example, bounds 0 and 100 with insert(0) give a new band at 0 and the old one at 50.
    old.min = (u + old.min) / 2;
    nb.minColour = old.minColour;
    nb.minIntensity = nb.maxIntensity = old.minIntensity;
    old.minColour = Tos::FadeColour(old.minColour, target, 50);
    // A "use max" new band thus ends on the colour the old band now starts with.
    nb.maxColour = old.minColour;
}

void TcolourRange::deleteBand(int index)
{
    // Indexes out of range are ignored, by both delete and swap. Swapping exchanges whole bands,
    // bounds included, so the bounds may end up out of order.
    if (index < 0 || index >= count()) return;
    bands.erase(bands.begin() + index);
}

void TcolourRange::swap(int a, int b)
{
    if (a < 0 || b < 0 || a >= count() || b >= count()) return;
    std::swap(bands[size_t(a)], bands[size_t(b)]);
}

double TcolourRange::min() const { return bands.empty() ? 0 : bands.front()->min; }
// The last band's lower bound, not topvalue; both ends are 0 when there are no bands.
double TcolourRange::max() const { return bands.empty() ? 0 : bands.back()->min; }

// Goes through setDefinition, so the whole range is cleared and holds one band of the new type.
void TcolourRange::setRangeType(const QString& value) { setDefinition(QStringLiteral("type=") + value); }

void TcolourRange::initRange(const TiList& colours, double min, double max, int mode)
{
    clear();
    const size_t n = colours.size();
    for (size_t i = 0; i < n; ++i) {
        Tbandrec& b = *bands[size_t(add())];
        b.minColour = b.maxColour = colours[i];
        b.mode = mode;
        // Bounds are spread evenly from min to max. For example, 3 colours over 0..100 give 0, 50
        // and 100. One colour sits at min, and no colours leaves no bands.
        b.min = n > 1 ? min + (max - min) * double(i) / double(n - 1) : min;
    }
}

namespace {
struct ReadyBand {
    double min;
    TColor colour;
    // -1 means the band ends with its own colour and stays in mode 2. A second colour gives a "use
    // max" band that shades to it.
    TColor maxColour = -1;   // -1: the same as colour, mode 2
};
}   // namespace

static void fillReady(TcolourRange& r, std::initializer_list<ReadyBand> list)
{
    for (const ReadyBand& rb : list) {
        Tbandrec& b = r.getItem(r.add());
        b.min = rb.min;
        b.minColour = rb.colour;
        if (rb.maxColour >= 0) {
            b.maxColour = rb.maxColour;
            b.mode = 1;
        } else {
            b.maxColour = rb.colour;
        }
    }
}

void TcolourRange::TerrainColours(double maxz)
{
    clear();
    // Bounds scale with maxz. For example, maxz 3000 gives -3000, -1000, 0, 1000, 2000 and 3000.
    fillReady(*this, {{-maxz, 0x400000},
                      {-maxz / 3, 0xFF8080, 0xFFF5F0},
                      {0, 0x008000},
                      {maxz / 3, 0x90BCD0},
                      {2 * maxz / 3, 0x409CC0},
                      {maxz, 0xFFD0D8}});
    topvalue = maxz;
}

void TcolourRange::UKterraincolours()
{
    clear();
    // Fixed bounds, with a top value of 1500.
    fillReady(*this, {{-100, 0x400000},
                      {-10, 0xFF8080, 0xFFF5F0},
                      {0, 0x46EBB4},
                      {150, 0x32D264},
                      {300, 0x90BCD0},
                      {450, 0x409CC0},
                      {1000, 0xFFD0D8}});
    topvalue = 1500;
}

void TcolourRange::DataSurface(double minz, double maxz)
{
    clear();
    // Equal bounds would leave the first band with no span, so ±8000 is used instead.
    if (minz == maxz) {
        minz = -8000;
        maxz = 8000;
    }
    // Black to $F42400 across the values: the first band shades to its own maximum ("use max"),
    // and the second, from maxz up, holds that colour, so the range has no step at its top.
    Tbandrec& first = getItem(add());
    first.min = minz;
    first.minColour = 0;
    first.maxColour = 0xF42400;
    first.mode = 1;
    Tbandrec& second = getItem(add());
    second.min = maxz;
    second.minColour = second.maxColour = 0xF42400;
}

// ---- lookups ----

namespace {
// The last band whose lower bound is at most v; -1 when none is.
int bandOf(const std::vector<std::unique_ptr<Tbandrec>>& bands, double v)
{
    for (int i = int(bands.size()) - 1; i >= 0; --i)
        if (bands[size_t(i)]->min <= v) return i;
    return -1;
}

// (v - lo) / (hi - lo) within 0..1; 1 for an empty or reversed interval.
double fraction(double v, double lo, double hi)
{
    if (!(hi > lo)) return 1;
    return std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
}
}   // namespace

TColor TcolourRange::getColour(double value) const
{
    // With no bands every value is white.
    if (bands.empty()) return clWhite;
    auto gray = [this](TColor c) { return grayscale ? TstyleMan::colourToGray(c) : c; };
    // Values at or below the first bound get the first band's minimum colour. Values at or beyond
    // the last band's lower bound get the last band's minimum colour.
    if (value <= bands.front()->min) return gray(bands.front()->minColour);
    if (value >= bands.back()->min) return gray(bands.back()->minColour);
    int i = std::max(0, bandOf(bands, value));
    // A value on a bound that follows a "use max" band takes that band instead. fraction is then
    // 1, so the value gets that band's maximum colour.
    if (value == bands[size_t(i)]->min && i > 0 && bands[size_t(i) - 1]->mode == 1) --i;
    const Tbandrec& b = *bands[size_t(i)];
    const Tbandrec* next = size_t(i) + 1 < bands.size() ? bands[size_t(i) + 1].get() : nullptr;
    const double f = fraction(value, b.min, next ? next->min : topvalue);
    const TColor c0 = Tos::FadeColour(b.minColour, clWhite, 100 - b.minIntensity);
    TColor c1;
    // Point ranges always shade from minimum to maximum, whatever the mode. An unknown mode gives
    // white. Grayscale is applied to the result last.
    if (fType == u"point") {
        c1 = Tos::FadeColour(b.maxColour, clWhite, 100 - b.maxIntensity);
    } else {
        switch (b.mode) {
        case 0: return gray(c0);
        case 1: c1 = Tos::FadeColour(b.maxColour, clWhite, 100 - b.maxIntensity); break;
        case 2:
            c1 = next ? Tos::FadeColour(next->minColour, clWhite, 100 - next->minIntensity) : c0;
            break;
        default: return gray(clWhite);
        }
    }
    // For example, halfway through a band f is 0.5, giving a 50 blend of c0 and c1.
    return gray(Tos::FadeColour(c0, c1, f * 100));
}

double TcolourRange::getSize(double value) const
{
    if (bands.empty()) return 1.0;
    if (value <= bands.front()->min) return bands.front()->minsize;
    // Values at or above topvalue take the last band's maximum size. In between, the size is
    // interpolated inside the band. For example, a band from 0 with sizes 2..6 and the next bound
    // at 10 gives size 4 at value 5.
    if (value >= topvalue) return bands.back()->maxsize;
    const int i = std::max(0, bandOf(bands, value));
    const Tbandrec& b = *bands[size_t(i)];
    const double hi = size_t(i) + 1 < bands.size() ? bands[size_t(i) + 1]->min : topvalue;
    const double f = hi > b.min ? (value - b.min) / (hi - b.min) : 0;
    return b.minsize + (b.maxsize - b.minsize) * f;
}

QString TcolourRange::getStyle(double value) const
{
    if (bands.empty()) return {};
    if (value <= bands.front()->min) return bands.front()->stylename;
    if (value >= topvalue) return bands.back()->stylename;
    // The style of the band whose lower bound the value has reached, with the ends clamped as in
    // getSize.
    return bands[size_t(std::max(0, bandOf(bands, value)))]->stylename;
}

QString TcolourRange::getStrStyle(const QString& value) const
{
    QString s = defaultstyle;
    // When several bands hold the same string, the last of them wins. An unmatched string gets the
    // default style.
    for (const auto& b : bands)
        if (b->strValue == value) s = b->stylename;
    return s;
}

// ---- definition ----

QString TcolourRange::definition() const
{
    QStringList lines;
    auto add = [&lines](const QString& key, const QString& value) { lines << key + QLatin1Char('=') + value; };
    if (fType != u"colour") add(QStringLiteral("type"), fType);
    // A field is left out only when it holds what clear() gives it, so that the text reads back
    // to this same range. A range of strings carries its unmatched colour or style in front.
    if (asStrings) add(QStringLiteral("as strings"), QStringLiteral("yes"));
    // String colour ranges always carry the default colour, since it paints their unmatched
    // values.
    if ((asStrings && fType == u"colour") || defaultcolour != 0 || defaultintensity != 30)
        add(QStringLiteral("default colour"),
            QString::number(defaultcolour) + QLatin1Char(':') + QString::number(defaultintensity));
    if (defaultstyle != u"default") add(QStringLiteral("default style"), quoted(defaultstyle));
    // Numeric ranges always carry their top value.
    if (!asStrings || topvalue != 100) add(QStringLiteral("top value"), fixed6(topvalue));
    // The band's number is written but not read: bands read back in the order of their lines.
    for (int i = 0; i < count(); ++i) add(QStringLiteral("band ") + QString::number(i), bands[size_t(i)]->definition());

    const auto yes = QStringLiteral("yes");
    if (!withcontours) add(QStringLiteral("with contours"), QStringLiteral("no"));
    if (withseacontour) add(QStringLiteral("with sea contour"), yes);
    if (contourspacing != 50) add(QStringLiteral("contour spacing"), fixed6(contourspacing));
    if (contourColour != u"172,113,106") add(QStringLiteral("contour colour"), quoted(contourColour));
    if (singlecontour != -9999) add(QStringLiteral("single contour"), fixed6(singlecontour));
    if (altPercent != 40) add(QStringLiteral("altitude intensity"), QString::number(altPercent));
    if (slopePercent != 20) add(QStringLiteral("slope intensity"), QString::number(slopePercent));
    if (slopemin != 3) add(QStringLiteral("slope min"), QString::number(slopemin));
    if (slopemax != 25) add(QStringLiteral("slope max"), QString::number(slopemax));
    if (bearPercent != 20) add(QStringLiteral("direction of slope intensity"), QString::number(bearPercent));
    if (withedges) add(QStringLiteral("with edges"), yes);
    if (units > 0) add(QStringLiteral("units"), longUnit(units));
    if (hidden) add(QStringLiteral("hidden"), yes);
    if (!legTitle.isEmpty()) add(QStringLiteral("legend title"), quoted(legTitle));
    if (legTitleFontColour != u"black") add(QStringLiteral("legend title font colour"), quoted(legTitleFontColour));
    if (!legUserUnits.isEmpty()) add(QStringLiteral("legend user units"), quoted(legUserUnits));
    if (legWidth != 80) add(QStringLiteral("legend width"), fixed6(legWidth));
    if (legHeight != 80) add(QStringLiteral("legend height"), fixed6(legHeight));
    if (legMargin != 6) add(QStringLiteral("legend margin"), fixed6(legMargin));
    if (legColWidth != 30) add(QStringLiteral("legend column width"), fixed6(legColWidth));
    if (LegTerrain) add(QStringLiteral("legend style"), QStringLiteral("terrain"));
    if (LegUnits > 0) add(QStringLiteral("legend units"), longUnit(LegUnits));
    // The fonts are always written: clear() gives them the interface font, so an empty one (or
    // one of another machine's interface) must be said.
    add(QStringLiteral("legend font"), quoted(legFont));
    if (legFontColour != u"black") add(QStringLiteral("legend font colour"), quoted(legFontColour));
    if (legBold) add(QStringLiteral("legend bold"), yes);
    if (legItalic) add(QStringLiteral("legend italic"), yes);
    if (legUnderline) add(QStringLiteral("legend underline"), yes);
    if (legFontSize != 3) add(QStringLiteral("legend font size"), fixed6(legFontSize));
    add(QStringLiteral("legend title font"), quoted(legTitleFont));
    if (legTitleBold) add(QStringLiteral("legend title bold"), yes);
    if (legTitleItalic) add(QStringLiteral("legend title italic"), yes);
    if (legTitleUnderline) add(QStringLiteral("legend title underline"), yes);
    if (legTitleFontSize != 4) add(QStringLiteral("legend title font size"), fixed6(legTitleFontSize));
    if (Legbackcolour != u"none") add(QStringLiteral("legend back colour"), quoted(Legbackcolour));
    if (allOtherStr != unspecified()) add(QStringLiteral("all others"), quoted(allOtherStr));
    return lines.join(kCrLf);
}

void TcolourRange::setLegendKey(const QString& key, const QString& value)
{
    using styleRecords::readBool;
    using styleRecords::readNumber;
    // key has lost its "legend " prefix. Text values lose their quotes. style only recognises
    // "terrain", and keys that are not known are ignored.
    if (key == u"title") legTitle = unquoted(value);
    else if (key == u"user units") legUserUnits = unquoted(value);
    else if (key == u"title font") legTitleFont = unquoted(value);
    else if (key == u"title font colour") legTitleFontColour = unquoted(value);
    else if (key == u"font") legFont = unquoted(value);
    else if (key == u"font colour") legFontColour = unquoted(value);
    else if (key == u"back colour") Legbackcolour = unquoted(value);
    else if (key == u"width") legWidth = readNumber(value);
    else if (key == u"height") legHeight = readNumber(value);
    else if (key == u"margin") legMargin = readNumber(value);
    else if (key == u"column width") legColWidth = readNumber(value);
    else if (key == u"title font size") legTitleFontSize = readNumber(value);
    else if (key == u"font size") legFontSize = readNumber(value);
    else if (key == u"title bold") legTitleBold = readBool(value);
    else if (key == u"title italic") legTitleItalic = readBool(value);
    else if (key == u"title underline") legTitleUnderline = readBool(value);
    else if (key == u"bold") legBold = readBool(value);
    else if (key == u"italic") legItalic = readBool(value);
    else if (key == u"underline") legUnderline = readBool(value);
    else if (key == u"style") LegTerrain = value == u"terrain";
    else if (key == u"units") LegUnits = unitCode(value);
}

void TcolourRange::setDefinition(const QString& text)
{
    using styleRecords::readBool;
    using styleRecords::readNumber;
    using styleRecords::readWhole;
    clear();
    // Everything is cleared first, so fields missing from the text keep the values clear() gives
    // them.
    for (const QString& line : rangeLines(text)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Any line starting with "band" adds a band. A band line without "=" is skipped.
        if (line.startsWith(QLatin1String("band"))) {
            if (eq >= 0) getItem(add()).setDefinition(line.mid(eq + 1));
            continue;
        }
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Values are trimmed. The type is taken as it stands, and keys that are not known are
        // ignored.
        if (key == u"type") fType = value;
        else if (key == u"top value") topvalue = readNumber(value);
        else if (key == u"as strings") asStrings = value == u"yes";
        else if (key == u"default style") defaultstyle = unquoted(value);
        else if (key == u"default colour") styleRecords::readColour(value, defaultcolour, defaultintensity);
        else if (key == u"with contours") withcontours = readBool(value);
        else if (key == u"with sea contour") withseacontour = readBool(value);
        else if (key == u"with edges") withedges = readBool(value);
        else if (key == u"hidden") hidden = readBool(value);
        else if (key == u"contour colour") contourColour = unquoted(value);
        else if (key == u"all others") allOtherStr = unquoted(value);
        else if (key == u"contour spacing") contourspacing = readNumber(value);
        else if (key == u"single contour") singlecontour = readNumber(value);
        else if (key == u"altitude intensity") altPercent = readWhole(value);
        else if (key == u"slope intensity") slopePercent = readWhole(value);
        else if (key == u"slope min") slopemin = readWhole(value);
        else if (key == u"slope max") slopemax = readWhole(value);
        else if (key == u"direction of slope intensity") bearPercent = readWhole(value);
        else if (key == u"units") units = unitCode(value);
        else if (key.startsWith(QLatin1String("legend"))) setLegendKey(key.mid(7), value);
    }
    // A text without bands still yields one band. Its style is "default", and in a colour range
    // its maximum is white.
    if (bands.empty()) {
        Tbandrec& b = getItem(add());
        b.stylename = QStringLiteral("default");   // as a band read from its text
        if (fType == u"colour") b.maxColour = clWhite;
    }
}

// ---- file of one range ----

bool TcolourRange::saveToFile(const QString& filename)
{
    // Written beside the target and renamed over it, so a failure leaves the old file whole.
    const QString temp = filename + QStringLiteral(".saving");
    // Any temp file left over from an earlier attempt is removed first.
    QFile::remove(temp);
    bool ok = false;
    {
        // db lives only in this scope, so the database is closed before the rename below.
        TliteDB db;
        if (db.open(temp, TliteOpen::normal)) {
            TstyleMan* sm = ensureStyleMan();
            sm->initStylesTable(&db);
            if (db.beginUpdate()) {
                ok = db.ExecSQL(QStringLiteral("INSERT INTO qv_styles (qv_name, qv_type, qv_definition) VALUES "
                                               "('default', 'range', ") +
                                TsqlBase::q(definition()) + QLatin1Char(')'));
                // The insert only counts when the update also ends well.
                ok = db.endUpdate() && ok;
            }
            // The range row is read back before the file is accepted.
            ok = ok && db.exists(QStringLiteral("qv_styles"), QStringLiteral("qv_type = 'range'"));
        }
        db.close();
    }
    if (ok) ok = std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(filename).constData()) == 0;
    // On failure the temp file is removed and the target is left untouched.
    if (!ok) {
        qCWarning(lcStyles) << "saveToFile: the range could not be written to" << filename;
        QFile::remove(temp);
    }
    return ok;
}

bool TcolourRange::loadFromFile(const QString& filename)
{
    // Fails with a warning when the path is not a file, or when the database opened read-only
    // lacks the styles table or a range row.
    if (!QFileInfo(filename).isFile()) {
        qCWarning(lcStyles) << "loadFromFile: no such file" << filename;
        return false;
    }
    TliteDB db;
    if (!db.open(filename, TliteOpen::readOnly) || !db.tableExists(QStringLiteral("qv_styles")) ||
        !db.exists(QStringLiteral("qv_styles"), QStringLiteral("qv_type = 'range'"))) {
        qCWarning(lcStyles) << "loadFromFile: no range in" << filename;
        return false;
    }
    // The range is replaced by the definition read from the range row.
    setDefinition(db.getColumnValue(QStringLiteral("qv_styles"), QStringLiteral("qv_definition"),
                                    QStringLiteral("qv_type = 'range'")));
    return true;
}
