// User symbols: elements, their definition text in both directions, and their geometry.
//
// Stored numbers are written and read with a point whatever the locale, so that a symbol saved
// in one locale reads the same in another (the vertex list separates vertices by commas, so a
// comma decimal could not be told apart).
#include "i_symbol.h"
#include "i_base.h"
#include "i_style.h"
#include "i_style_records.h"
#include "i_symbol_rows.h"
#include "styleslog.h"
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <numbers>

using styleRecords::numberText;
using styleRecords::readColour;
using styleRecords::readNumber;
using styleRecords::readWhole;

namespace {

constexpr double kPi = std::numbers::pi;
// Degrees per radian: a rotation is kept in radians and multiplied by this when written, so pi/2
// is written as 90, and a read "rotation" is divided by it.
constexpr double kDeg = 180.0 / kPi;
// More elements than any drawing needs; a larger count in stored text is taken as damage.
constexpr int kMaxElements = 10000;

struct Kind {
    int code;
    const char* name;
};
// The only kind codes known to the text form; 2 and 5 are absent, so an element holding either
// gets an empty type name and writes no kind keys.
constexpr Kind kKinds[] = {{0, "line"},      {1, "polygon"}, {3, "text"},   {4, "circle"},
                           {6, "rectangle"}, {7, "ellipse"}, {8, "symbol"}, {9, "image"}};

// Unknown codes give an empty string, so definition() then writes "type=" with nothing after it.
QString kindName(int code)
{
    for (const Kind& k : kKinds)
        if (k.code == code)
            return QLatin1String(k.name);
    return QString();
}

// Returns unknown for a name outside the table; setProperty passes the current kind, so an
// unrecognised type name leaves the element's kind as it was.
int kindCode(const QString& name, int unknown)
{
    for (const Kind& k : kKinds)
        if (name == QLatin1String(k.name))
            return k.code;
    return unknown;
}

// The keys each kind reads, besides "type", "rotation" and "repeats".
bool kindReads(int kind, const QString& key)
{
    static const QStringList line{"line width", "fixed line colour", "line colour", "xy"};
    static const QStringList polygon{"line width",  "line colour",       "fill colour",      "transparent",
                                     "fixed line colour", "fixed fill colour", "xy"};
    static const QStringList text{"font height",      "font",        "text",   "bold",   "italic", "underline",
                                  "outline",          "outline width", "colour", "width", "height", "cx",
                                  "cy",               "fixed font colour", "fixed line colour", "fixed fill colour"};
    static const QStringList circle{"line width", "line colour",      "fill colour",      "transparent", "radius",
                                    "cx",         "cy",               "fixed line colour", "fixed fill colour"};
    static const QStringList box{"line width", "line colour", "fill colour",       "transparent colour", "halftones",
                                 "transparent", "width",      "height",            "cx",                 "cy",
                                 "fixed line colour", "fixed fill colour", "bitmap file"};
    static const QStringList ellipse{"line width", "line colour", "fill colour", "transparent", "width",
                                     "height",     "cx",          "cy",          "fixed line colour",
                                     "fixed fill colour"};
    static const QStringList symbol{"cx", "cy", "multiply", "symbol", "colour"};
    // Rectangle (6) and image (9) share one list, so "halftones", "transparent colour" and "bitmap
    // file" are accepted on a rectangle too. Kinds outside the table accept no keys at all.
    switch (kind) {
    case 0: return line.contains(key);
    case 1: return polygon.contains(key);
    case 3: return text.contains(key);
    case 4: return circle.contains(key);
    case 6:
    case 9: return box.contains(key);
    case 7: return ellipse.contains(key);
    case 8: return symbol.contains(key);
    default: return false;
    }
}

// The colour a given colour shows at its tint: faded from white.
TColor effective(TColor given, int tint) { return Tos::FadeColour(clWhite, given, tint); }

// "x y" vertices separated by commas; a vertex without two numbers is skipped.
Txyvalues readVertices(const QString& value)
{
    // Example: "1 2,3,4.5 6" gives (1,2) and (4.5,6); the lone "3" is skipped. Commas split
    // vertices and spaces split coordinates, which is why readNumber must not take a comma
    // decimal.
    Txyvalues xy;
    for (const QString& item : value.split(QLatin1Char(','))) {
        const QStringList parts = item.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() >= 2)
            xy.push_back({readNumber(parts.at(0)), readNumber(parts.at(1))});
    }
    return xy;
}

QString writeVertices(const Txyvalues& xy)
{
    QStringList items;
    items.reserve(qsizetype(xy.size()));
    // Two decimals with a point, so 1.005 and 1.0 may come back differently; readVertices reads
    // this exact shape back.
    for (const xyrec& p : xy)
        items << Tos::DoubleToStr(p.x, 2, QLatin1Char('.')) + QLatin1Char(' ') + Tos::DoubleToStr(p.y, 2, QLatin1Char('.'));
    return items.join(QLatin1Char(','));
}

QString yesNo(bool b) { return Tos::BoolAsStr(b); }
// Anything but exactly "no" reads as true, so "yes", "No" and an empty value all set the flag.
bool notNo(const QString& value) { return value != QLatin1String("no"); }

}   // namespace

// ---- element ----

void Telement::clear()
{
    // These values match the defaults definition() leaves out (Arial, line width 10, font height
    // 100, 200 by 200, outline width 5, repeats 1), so a cleared element writes little besides its
    // type.
    symbolName.clear();
    bm = nullptr;
    obType = -1;
    fontname = QStringLiteral("Arial");
    bitmapfile.clear();
    multiply = 1;
    size = 10;
    fontsize = 100;
    width = 200;
    height = 200;
    HalfTones = true;
    linecolour = fillcolour = fontcolour = symbolcolour = transparentColour = -1;
    outlinewidth = 5;
    linec = fillc = fontc = symbolc = tranc = -1;
    linet = fillt = fontt = symbolt = trant = 100;
    repeats = 1;
    xy.clear();
}

void Telement::assign(const Telement& e)
{
    // Copies the drawing fields but not parent, index, tag or changed, so a copy keeps its own
    // place in its own symbol; bm is the same unowned pointer, not a copied image.
    if (&e == this)
        return;
    width = e.width;
    height = e.height;
    linecolour = e.linecolour;
    fillcolour = e.fillcolour;
    fontcolour = e.fontcolour;
    symbolcolour = e.symbolcolour;
    transparentColour = e.transparentColour;
    linec = e.linec;
    fillc = e.fillc;
    fontc = e.fontc;
    symbolc = e.symbolc;
    tranc = e.tranc;
    linet = e.linet;
    fillt = e.fillt;
    fontt = e.fontt;
    symbolt = e.symbolt;
    trant = e.trant;
    obType = e.obType;
    text = e.text;
    size = e.size;
    fontsize = e.fontsize;
    fontname = e.fontname;
    bold = e.bold;
    italic = e.italic;
    outline = e.outline;
    outlinewidth = e.outlinewidth;
    underline = e.underline;
    transparent = e.transparent;
    HalfTones = e.HalfTones;
    frotation = e.frotation;
    rwidth = e.rwidth;
    rheight = e.rheight;
    repeats = e.repeats;
    symbolName = e.symbolName;
    cx = e.cx;
    cy = e.cy;
    xy = e.xy;
    bitmapfile = e.bitmapfile;
    bm = e.bm;
}

void Telement::setRotation(double radians)
{
    if (!std::isfinite(radians))
        radians = 0;
    // fmod keeps the sign of its input, so a negative angle is lifted by one full turn into [0,
    // 2pi).
    double r = std::fmod(radians, 2 * kPi);
    if (r < 0)
        r += 2 * kPi;
    if (r >= 2 * kPi)   // a tiny negative angle rounds up to a full turn
        r = 0;
    // Within one degree of a right angle the value snaps to it exactly: 89.4 degrees becomes pi/2.
    // 359.5 degrees is not snapped, because 360 is not among the targets.
    const double degrees = r * kDeg;
    for (const double right : {0.0, 90.0, 180.0, 270.0})
        if (std::abs(degrees - right) < 1) {
            r = right / kDeg;
            break;
        }
    frotation = r;
}

void Telement::rotate(double a)
{
    // Lines and polygons turn their vertices instead of storing an angle. The first getboundingbox
    // refreshes cx, cy, width and height from the vertices, so the centre below is the middle of
    // the current vertex box.
    if (obType == 0 || obType == 1) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        getboundingbox(x1, y1, x2, y2);   // the box of the vertices as they are now
        const double mx = cx + width / 2, my = cy + height / 2;
        for (xyrec& p : xy) {
            const double dx = p.x - mx, dy = p.y - my;
            const double d = std::hypot(dx, dy);
            // The bearing is measured from the y axis (atan2 of dx over dy), which is why sin
            // gives x and cos gives y. With a = pi/2, a vertex 1 to the right of the middle moves
            // to 1 below it; the distance d is kept.
            const double bearing = std::atan2(dx, dy);
            p.x = mx + d * std::sin(bearing + a);
            p.y = my + d * std::cos(bearing + a);
        }
        getboundingbox(x1, y1, x2, y2);
    } else if (obType != 4) {
        // Every other kind except circles adds to its stored angle, which setRotation then
        // normalises and snaps.
        setRotation(frotation + a);
    }
}

void Telement::getboundingbox(double& x1, double& y1, double& x2, double& y2)
{
    switch (obType) {
    case 0:
    case 1: {
        // With no vertices the outputs and the stored box are left untouched.
        if (xy.empty())
            return;
        x1 = x2 = xy.front().x;
        y1 = y2 = xy.front().y;
        for (const xyrec& p : xy) {
            x1 = std::min(x1, p.x);
            x2 = std::max(x2, p.x);
            y1 = std::min(y1, p.y);
            y2 = std::max(y2, p.y);
        }
        // Beyond returning the box, this updates width, height and cx, cy; for these kinds cx, cy
        // become the lower-left corner rather than the centre used by the box kinds.
        width = x2 - x1;
        height = y2 - y1;
        cx = x1;
        cy = y1;
        return;
    }
    case 3:   // cx is the middle, cy the bottom of the text
        x1 = cx - width / 2;
        x2 = cx + width / 2;
        y1 = cy;
        y2 = cy + height;
        return;
    case 4:
        x1 = cx - width / 2;
        x2 = cx + width / 2;
        // A circle's width is its diameter, so both axes use width; height plays no part.
        y1 = cy - width / 2;
        y2 = cy + width / 2;
        return;
    case 6:
    case 7:
    case 8:
    case 9:
        x1 = cx - width / 2;
        x2 = cx + width / 2;
        y1 = cy - height / 2;
        y2 = cy + height / 2;
        return;
    default: return;
    }
}

void Telement::setboundingbox(double x1, double y1, double x2, double y2, double fixedx, double fixedy)
{
    // The box kinds take unsigned extents, so corners given in either order give the same size.
    const double w = std::abs(x2 - x1), h = std::abs(y2 - y1);
    switch (obType) {
    case 0:
    case 1: {
        double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
        getboundingbox(bx1, by1, bx2, by2);
        // Signed ratio of new to old extent, so an inverted box mirrors the vertices. Example: old
        // width 100, x1=0, x2=50, fixedx=0 gives sx 0.5 and moves a vertex at 80 to 40. A zero old
        // width or a zero new extent gives 0, and that axis is then left unscaled.
        const double sx = width != 0 ? (x2 - x1) / width : 0;
        const double sy = height != 0 ? (y2 - y1) / height : 0;
        for (xyrec& p : xy) {
            if (sx != 0)
                p.x = fixedx + sx * (p.x - fixedx);
            if (sy != 0)
                p.y = fixedy + sy * (p.y - fixedy);
        }
        getboundingbox(bx1, by1, bx2, by2);
        return;
    }
    case 3:
        width = w;
        fontsize = h;
        // The box height becomes the font size, and the stored height is then derived from it
        // through roundEven.
        height = roundEven(fontsize);
        cx = (x1 + x2) / 2;
        cy = std::min(y1, y2);   // the bottom, as the box is read
        changed = true;
        setCorners();
        return;
    // A circle keeps its larger side as diameter, so a 40 by 60 box gives width 60.
    case 4: width = std::max(w, h); break;
    case 6:
    case 7:
    case 9:
        width = w;
        height = h;
        break;
    case 8:
        width = height = std::max(w, h);
        // A symbol is drawn in a 200-wide frame, so its scale is the box width over 200: a box 400
        // wide gives size 2. "multiply" reverses this with width = size * 200.
        size = width / 200;
        break;
    default: return;
    }
    cx = (x1 + x2) / 2;
    cy = (y1 + y2) / 2;
    setCorners();
}

void Telement::setCorners()
{
    // Text corners run from its bottom-left to its top-right because cy is the bottom; the other
    // box kinds go from centre minus half to centre plus half. Lines, polygons, circles and
    // symbols keep their xy as it is.
    if (obType == 3)
        xy = {{cx - width / 2, cy}, {cx + width / 2, cy + height}};
    else if (obType == 6 || obType == 7 || obType == 9)
        xy = {{cx - width / 2, cy - height / 2}, {cx + width / 2, cy + height / 2}};
}

void Telement::setProperty(const QString& key, const QString& value)
{
    if (key == QLatin1String("type")) {
        // Changing to a symbol gives it scale 1 and a 200 by 200 frame; setting the type to symbol
        // again keeps its scale.
        const int kind = kindCode(value, obType);
        // A symbol element's size is its scale, 1 when it names none: a cleared element's line
        // width would draw the symbol ten times too large.
        if (kind == 8 && obType != 8) {
            size = 1;
            width = height = 200;
        }
        obType = kind;
    } else if (key == QLatin1String("rotation")) {
        // Stored text holds degrees, kept here in radians; unlike setRotation, no normalising or
        // snapping is done.
        frotation = readNumber(value) / kDeg;
    } else if (key == QLatin1String("repeats")) {
        repeats = readWhole(value);
    } else if (kindReads(obType, key)) {
        if (key == QLatin1String("line width"))
            size = readNumber(value);
        else if (key == QLatin1String("line colour")) {
            readColour(value, linec, linet);
            linecolour = effective(linec, linet);
        } else if (key == QLatin1String("fill colour")) {
            readColour(value, fillc, fillt);
            fillcolour = effective(fillc, fillt);
        } else if (key == QLatin1String("colour")) {
            // A single "colour" key serves two kinds: the font colour for text, and the symbol
            // colour for others (only symbol elements read it).
            if (obType == 3) {
                readColour(value, fontc, fontt);
                fontcolour = effective(fontc, fontt);
            } else {
                readColour(value, symbolc, symbolt);
                symbolcolour = effective(symbolc, symbolt);
            }
        } else if (key == QLatin1String("transparent colour")) {
            readColour(value, tranc, trant);
            transparentColour = effective(tranc, trant);
        } else if (key == QLatin1String("fixed line colour")) {
            // A false value clears only the shown colour, keeping the given colour and tint; a
            // later "line colour" key sets it again. definition() never writes these keys.
            if (!Tos::StrAsBool(value))
                linecolour = -1;
        } else if (key == QLatin1String("fixed fill colour")) {
            if (!Tos::StrAsBool(value))
                fillcolour = -1;
        } else if (key == QLatin1String("fixed font colour")) {
            if (!Tos::StrAsBool(value))
                fontcolour = -1;
        } else if (key == QLatin1String("transparent"))
            transparent = notNo(value);
        else if (key == QLatin1String("bold"))
            bold = notNo(value);
        else if (key == QLatin1String("italic"))
            italic = notNo(value);
        else if (key == QLatin1String("underline"))
            underline = notNo(value);
        else if (key == QLatin1String("outline"))
            outline = notNo(value);
        else if (key == QLatin1String("halftones"))
            HalfTones = notNo(value);
        else if (key == QLatin1String("xy"))
            xy = readVertices(value);
        else if (key == QLatin1String("font height"))
            fontsize = readNumber(value);
        else if (key == QLatin1String("font"))
            fontname = value;
        else if (key == QLatin1String("text")) {
            // One leading and one trailing quote are removed, undoing the quotes definition() adds
            // so that leading or trailing spaces survive.
            QString t = value;
            if (t.startsWith(QLatin1Char('"')))
                t.remove(0, 1);
            if (t.endsWith(QLatin1Char('"')))
                t.chop(1);
            text = t;
        } else if (key == QLatin1String("outline width"))
            outlinewidth = readWhole(value);
        else if (key == QLatin1String("width"))
            width = readNumber(value);
        else if (key == QLatin1String("height"))
            height = readNumber(value);
        else if (key == QLatin1String("cx"))
            cx = readNumber(value);
        else if (key == QLatin1String("cy"))
            cy = readNumber(value);
        else if (key == QLatin1String("radius"))
            width = 2 * readNumber(value);
        else if (key == QLatin1String("multiply")) {
            // Reads the symbol scale and resizes the frame to match: multiply 1.5 gives width and
            // height 300.
            size = readNumber(value);
            width = height = size * 200;
        } else if (key == QLatin1String("symbol"))
            symbolName = value;
        else if (key == QLatin1String("bitmap file"))
            bitmapfile = value;
    }
    // Runs after every key, so text height never stays below the absolute font size, and the box
    // corners follow each change of size or centre.
    if (obType == 3) {
        if (std::abs(fontsize) > height)
            height = roundEven(std::abs(fontsize));
        setCorners();
        changed = true;
    } else if (obType == 6 || obType == 7 || obType == 9) {
        setCorners();
    }
}

QString Telement::definition() const
{
    // Index-based, so index must match the element's position; Tsymbol::definition sets it before
    // calling this.
    const QString prefix = QStringLiteral("element.") + QString::number(index) + QLatin1Char('.');
    QStringList out;
    auto put = [&](const char* key, const QString& value) { out << prefix + QLatin1String(key) + QLatin1Char('=') + value; };
    auto putNumber = [&](const char* key, double value, double def) {
        // Compares formatted text rather than doubles, so a value that differs from its default
        // only beyond the written precision is left out as a default.
        const QString v = numberText(value);
        if (v != numberText(def))
            put(key, v);
    };
    auto putBool = [&](const char* key, bool value, bool def) {
        if (value != def)
            put(key, yesNo(value));
    };
    auto putText = [&](const char* key, const QString& value, const QString& def) {
        if (value != def)
            put(key, value);
    };
    auto putColour = [&](const char* key, TColor given, int tint) {
        // Given colour and tint are written as "colour:tint"; -1 means none given and writes
        // nothing.
        if (given != -1)
            put(key, QString::number(given) + QLatin1Char(':') + QString::number(tint));
    };

    put("type", kindName(obType));
    switch (obType) {
    case 0:
    case 1:
        putNumber("line width", size, 10);
        putColour("line colour", linec, linet);
        if (obType == 1)
            putColour("fill colour", fillc, fillt);
        if (!xy.empty())
            put("xy", writeVertices(xy));
        break;
    case 3:
        putText("font", fontname, QStringLiteral("Arial"));
        if (!text.isEmpty())
            put("text", QLatin1Char('"') + text + QLatin1Char('"'));   // quotes keep its edges
        putNumber("font height", fontsize, 100);
        putColour("colour", fontc, fontt);
        putNumber("cx", cx, 0);
        putNumber("cy", cy, 0);
        putNumber("width", width, 200);
        putNumber("height", height, 200);
        putBool("bold", bold, false);
        putBool("italic", italic, false);
        putBool("underline", underline, false);
        putBool("outline", outline, false);
        if (outlinewidth != 5)
            put("outline width", QString::number(outlinewidth));
        break;
    case 4:
    case 6:
    case 7:
    case 9:
        putNumber("line width", size, 10);
        putColour("line colour", linec, linet);
        putColour("fill colour", fillc, fillt);
        putBool("transparent", transparent, false);
        putNumber("cx", cx, 0);
        putNumber("cy", cy, 0);
        // A circle writes radius as well as width; on reading, both set width, so they agree.
        if (obType == 4)
            putNumber("radius", width / 2, 100);
        putNumber("width", width, 200);
        putNumber("height", height, 200);
        if (obType == 9) {
            putColour("transparent colour", tranc, trant);
            // Against the reader's starting value: an image without halftones must say so.
            putBool("halftones", HalfTones, true);
            putText("bitmap file", bitmapfile, QString());
        }
        break;
    case 8:
        putText("symbol", symbolName, QString());
        putColour("colour", symbolc, symbolt);
        putNumber("cx", cx, 0);
        putNumber("cy", cy, 0);
        putNumber("multiply", size, 1);
        break;
    default: break;
    }
    // Written for every kind in degrees, read back through setProperty's "rotation".
    putNumber("rotation", frotation * kDeg, 0);
    if (repeats != 1)
        put("repeats", QString::number(repeats));
    // CRLF between lines, the same separator Tsymbol::definition uses to join the element blocks.
    return out.join(QStringLiteral("\r\n"));
}

void Telement::setDefinition(const QString& text)
{
    // The trailing dot keeps element 1 from taking the lines of element 10.
    const QString prefix = QStringLiteral("element.") + QString::number(index) + QLatin1Char('.');
    for (const QString& line : symbolRows::lines(text)) {
        if (!line.startsWith(prefix))
            continue;
        const QString rest = line.mid(prefix.size());
        // Split at the first '=', so a value such as a text may itself contain '='; a line without
        // one is skipped.
        const qsizetype eq = rest.indexOf(QLatin1Char('='));
        if (eq >= 0)
            setProperty(rest.left(eq), rest.mid(eq + 1));
    }
}

// ---- symbol ----

Tsymbol::Tsymbol() { clear(); }

Tsymbol::~Tsymbol() = default;

void Tsymbol::clear()
{
    elements.clear();
    colour = -1;
    // The given colour and the anchor are written from these: a symbol read into a used object
    // must not keep the last one's.
    colourc = -1;
    colourt = 100;
    anchorx = anchory = 0;
    description.clear();
    fontname.clear();
    transparent = true;
    bold = italic = false;
    bm = nullptr;
}

int Tsymbol::add()
{
    // The index is the count before the push, so it equals the element's position; returns that
    // position.
    auto e = std::make_unique<Telement>();
    e->parent = this;
    e->index = count();
    elements.push_back(std::move(e));
    return count() - 1;
}

int Tsymbol::duplicate(const Telement& ele)
{
    const int i = add();
    // The new element takes this symbol as parent and its own index, because assign copies
    // neither.
    elements[size_t(i)]->assign(ele);
    return i;
}

void Tsymbol::deleteElement(int index)
{
    if (index < 0 || index >= count())
        return;
    // Erasing shifts the later elements down by one, so their indices are renumbered to match; an
    // out-of-range index does nothing.
    elements.erase(elements.begin() + index);
    for (int i = index; i < count(); ++i)
        elements[size_t(i)]->index = i;
}

int Tsymbol::indexof(const Telement* ele) const
{
    for (int i = 0; i < count(); ++i)
        if (elements[size_t(i)].get() == ele)
            return i;
    return -1;
}

void Tsymbol::Swap(int a, int b)
{
    if (a < 0 || b < 0 || a >= count() || b >= count() || a == b)
        return;
    // Only the owning pointers move; both indices are then corrected so definition prefixes stay
    // right.
    std::swap(elements[size_t(a)], elements[size_t(b)]);
    elements[size_t(a)]->index = a;
    elements[size_t(b)]->index = b;
}

bool Tsymbol::containsSymbols() const
{
    return std::any_of(elements.begin(), elements.end(), [](const auto& e) { return e->obType == 8; });
}

bool Tsymbol::containsBitmaps() const
{
    // True for the symbol's own bitmap or for any element that has an image pointer or a file
    // name, even before that file is loaded.
    return bm || std::any_of(elements.begin(), elements.end(),
                             [](const auto& e) { return e->bm || !e->bitmapfile.isEmpty(); });
}

QString Tsymbol::symbolRefs() const
{
    QStringList names;
    for (const auto& e : elements)
        if (e->obType == 8)
            names << e->symbolName;
    // Names are joined by carriage returns; an element of kind 8 with an empty name still adds an
    // empty entry.
    return names.join(QChar(13));
}

void Tsymbol::assign(const Tsymbol& source)
{
    if (&source == this)
        return;
    // Clearing first drops the old elements and resets the colours and anchors that are copied
    // only for some uids.
    clear();
    uid = source.uid;
    fname = source.fname;
    colour = source.colour;
    colourc = source.colourc;   // the colour as written goes with the colour shown
    colourt = source.colourt;
    anchorx = source.anchorx;
    anchory = source.anchory;
    hidden = source.hidden;
    // The uid picks the extra fields carried over: 15 the font name and character, 18 the shared
    // bitmap pointer, 19 the font name.
    if (uid == 15) {
        fontname = source.fontname;
        ch = source.ch;
    } else if (uid == 18) {
        bm = source.bm;
    } else if (uid == 19) {
        fontname = source.fontname;
    }
    preview = source.preview;
    // Each element is copied into a new object owned by this symbol, with its own parent and
    // index.
    for (const auto& e : source.elements)
        duplicate(*e);
}

void Tsymbol::setProperty(const QString& key, const QString& value)
{
    if (key.startsWith(QLatin1String("element"))) {
        // Expects "element.<index>.<key>"; fewer than three parts is ignored.
        const QStringList parts = key.split(QLatin1Char('.'));
        if (parts.size() < 3)
            return;
        bool ok = false;
        const int i = parts.at(1).toInt(&ok);
        // The index must already exist, so a "count" line has to come before any element line;
        // setDefinition arranges that.
        if (!ok || i < 0 || i >= count())
            return;
        // Everything after the second dot goes to the element, so "element.2.line width" passes
        // "line width".
        const qsizetype second = key.indexOf(QLatin1Char('.'), key.indexOf(QLatin1Char('.')) + 1);
        elements[size_t(i)]->setProperty(key.mid(second + 1), value);
    } else if (key == QLatin1String("name")) {
        fname = value;
    } else if (key == QLatin1String("cx")) {
        anchorx = readNumber(value);
    } else if (key == QLatin1String("cy")) {
        anchory = readNumber(value);
    } else if (key == QLatin1String("bold")) {
        bold = Tos::StrAsBool(value);
    } else if (key == QLatin1String("italic")) {
        italic = Tos::StrAsBool(value);
    } else if (key == QLatin1String("count")) {
        // A negative count or one above kMaxElements is logged and read as zero, leaving the
        // symbol with no elements.
        int n = readWhole(value);
        if (n < 0 || n > kMaxElements) {
            qCWarning(lcStyles) << "symbol" << fname << "claims" << value << "elements; none taken";
            n = 0;
        }
        // A count replaces every existing element with fresh cleared ones, so element lines read
        // before it would be lost.
        elements.clear();
        for (int i = 0; i < n; ++i)
            add();
    } else if (key == QLatin1String("colour")) {
        readColour(value, colourc, colourt);
        colour = effective(colourc, colourt);
    } else if (key == QLatin1String("description")) {
        // Stored text keeps a description on one line with '|' for breaks; definition() turns any
        // CRLF, LF or CR back into '|'.
        description = QString(value).replace(QLatin1Char('|'), QStringLiteral("\r\n"));
    }
}

QString Tsymbol::definition()
{
    QStringList out;
    out << QStringLiteral("name=") + fname;
    // The anchor is written only when off the origin, and then both coordinates together, with a
    // point decimal.
    if (anchorx != 0 || anchory != 0) {
        out << QStringLiteral("cx=") + Tos::DoubleToStr(anchorx, 2, QLatin1Char('.'));
        out << QStringLiteral("cy=") + Tos::DoubleToStr(anchory, 2, QLatin1Char('.'));
    }
    // A colour is written only when one was given; -1 leaves the line out.
    if (colourc >= 0)
        out << QStringLiteral("colour=") + QString::number(colourc) + QLatin1Char(':') + QString::number(colourt);
    if (bold)
        out << QStringLiteral("bold=yes");
    if (italic)
        out << QStringLiteral("italic=yes");
    if (!description.isEmpty()) {
        QString d = description;
        // CRLF is replaced first so that one break gives one '|' rather than two.
        d.replace(QStringLiteral("\r\n"), QStringLiteral("|")).replace(QLatin1Char('\n'), QLatin1Char('|')).replace(QLatin1Char('\r'), QLatin1Char('|'));
        out << QStringLiteral("description=") + d;
    }
    out << QStringLiteral("count=") + QString::number(count());
    for (int i = 0; i < count(); ++i) {
        Telement* e = elements[size_t(i)].get();
        // Parent and index are reset from the position before writing, which is why this method is
        // not const.
        e->parent = this;
        e->index = i;
        out << e->definition();
    }
    return out.join(QStringLiteral("\r\n"));
}

void Tsymbol::setDefinition(const QString& text)
{
    clear();
    // Element lines are held back until the symbol's own keys, "count" among them, are read, so
    // the elements exist whatever the line order.
    std::vector<std::pair<QString, QString>> elementLines;
    for (const QString& line : symbolRows::lines(text)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq), value = line.mid(eq + 1);
        if (key.startsWith(QLatin1String("element")))
            elementLines.emplace_back(key, value);
        else
            setProperty(key, value);
    }
    // Each element line goes through setProperty in its original order, so within one element the
    // type still has to come before that kind's keys.
    for (const auto& [key, value] : elementLines)
        setProperty(key, value);
}
