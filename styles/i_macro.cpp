// The macro command language and the map-view event texts.
#include "i_macro.h"
#include "i_Geom.h"
#include "i_base.h"
#include "i_util.h"
#include "i_view.h"
#include <QRegularExpression>
#include <array>
#include <cmath>

// Owned here: finalizeMacro deletes it and sets it back to null, so a second call finds nothing to
// free.
Tmacro* macroObject = nullptr;

namespace {

// One entry of the command table; a word with named false is still found by getMacroCommand, but
// macroName gives an empty string for its code.
struct CommandWord {
    int code;
    const char* word;
    bool named;   // macroName gives the word back
};

// Looked up linearly and matched exactly, so words must be lower case here (parse lowercases
// before looking up); codes missing from the table, such as 1 or 12, have no word at all.
constexpr std::array<CommandWord, 58> kCommands{{
    {0, "goto", true},
    {2, "zoom", true},
    {3, "zoom relative", true},
    {4, "track", true},
    {5, "restore", true},
    {6, "goto id", true},
    {7, "goto location", true},
    {8, "clear results", true},
    {9, "rename marker", true},
    {10, "add vertex", true},
    {11, "exit", true},
    {13, "redraw", true},
    {14, "refresh", true},
    {15, "tool", true},
    {16, "reenter map", true},
    {17, "media", true},
    {18, "pan right", true},
    {19, "pan up", true},
    {20, "action script", true},
    {21, "layer set up", true},
    {22, "edit styles", true},
    {23, "edit database", true},
    {24, "web site", true},
    {25, "launch program", true},
    {26, "bring to front", false},
    {27, "add layer", false},
    {28, "remove layer", false},
    {30, "move layer to live layer", false},
    {32, "move layer up", false},
    {33, "move layer down", false},
    {34, "hide layer", true},
    {35, "show layer", true},
    {36, "rename layer", false},
    {37, "amend layer", true},
    {40, "goto map", true},
    {41, "delete map", true},
    {42, "new map", true},
    {43, "rename map", true},
    {49, "show note", true},
    {50, "clear markers", true},
    {51, "save markers", true},
    {55, "add location", true},
    {56, "delete location", true},
    {60, "convert file", true},
    {61, "save screen", true},
    {62, "print", true},
    {63, "draw to bitmap", true},
    {70, "clear live layer", true},
    {71, "load live layer", true},
    {72, "save live layer", true},
    {80, "new project", true},
    {81, "load project", true},
    {82, "save project", true},
    {83, "rename project", true},
    {90, "define style", true},
    {91, "delete style", true},
    {100, "init", false},
    {101, "amend interface", true},
}};

// The project file type of the file-type table.
constexpr int kProjectFileType = 164;

// The lines of a text, as a string list takes them: a break is CR LF, CR or LF, and a final break
// adds no empty line.
QStringList textLines(const QString& text)
{
    // CR LF is tried before CR, so a Windows break counts as one break and not two; the regex is
    // built once and reused.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    // Only one trailing empty line goes: "a\n\n" gives ["a", ""]; an empty text gives [""] and so
    // an empty list, which parse reports as -1.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Splits a line at its first "=" the way key=value lines are read: both parts trimmed.
void splitLine(const QString& line, QString& key, QString& value)
{
    value = line;
    key = Tos::GetnextEx(value, QLatin1Char('='));
}

// A number with the program's separators; without the service object, a point and no thousands.
bool readNumber(const QString& s, double& d)
{
    if (os) return os->StrToDouble(s, d);
    bool ok = false;
    d = s.toDouble(&ok);
    return ok;
}

// Exact comparison, so an outline only counts as closed when a point lands exactly on the first
// one, for example through snapping.
bool samePoint(const xyrec& a, const xyrec& b) { return a.x == b.x && a.y == b.y; }

// The macro unit's end when the program did not end it itself.
struct MacroUnitEnd {
    // This static object's destructor runs at program exit; because finalizeMacro empties the
    // pointer, an earlier explicit call leaves nothing to delete twice.
    ~MacroUnitEnd() { finalizeMacro(); }
} macroUnitEnd;

}  // namespace

void finalizeMacro()
{
    Tmacro* m = macroObject;
    // Emptied before the delete, so a repeated call deletes only null.
    macroObject = nullptr;
    delete m;
}

Tmacro::Tmacro() { clear(); }

Tmacro::~Tmacro() = default;

void Tmacro::clear()
{
    commandStr.clear();
    eventStr.clear();
    command = -1;
    x = 0;
    y = 0;
    mp = 1;
    scale = 1000;
    rotation = 0;
    factor = 1;
    name.clear();
    dir.clear();
    tool = -1;
    // raw is cleared too, so value() only ever sees the lines of the current macro.
    raw.clear();
    validx = validy = validmp = validscale = validrotation = validfactor = validtool = validname = validdir =
        false;
}

QString Tmacro::value(const QString& key) const { return Tos::ReadS(raw, key, QString()); }

// Case-sensitive; "Goto" is unknown here and only works through parse, which lowercases the word
// first.
int Tmacro::getMacroCommand(const QString& s)
{
    for (const auto& c : kCommands)
        if (s == QLatin1String(c.word)) return c.code;
    return -1;
}

QString Tmacro::macroName(int index)
{
    for (const auto& c : kCommands)
        if (c.code == index) return c.named ? QString::fromLatin1(c.word) : QString();
    return QString();
}

// Unknown keys change nothing but still end up in raw, where value() can read them.
void Tmacro::applyArgument(const QString& key, const QString& value)
{
    double d = 0;
    if (key == u"goto") {
        QString rest = value;
        const QString first = Tos::getnext(rest);
        const QString second = Tos::getnext(rest);
        // Each flag records its own read: with "goto" given a good first number and a bad second,
        // validx is true, validy false, and y keeps its previous value.
        if ((validx = readNumber(first, d))) x = d;
        if ((validy = readNumber(second, d))) y = d;
    } else if (key == u"goto map" || key == u"name") {
        name = value;
        validname = true;
    } else if (key == u"x") {
        if ((validx = readNumber(value, d))) x = d;
    } else if (key == u"y") {
        if ((validy = readNumber(value, d))) y = d;
    } else if (key == u"mp" || key == u"metres per pixel") {
        if ((validmp = readNumber(value, d))) mp = d;
    } else if (key == u"scale") {
        if ((validscale = readNumber(value, d))) scale = d;
    } else if (key == u"rotation") {
        if ((validrotation = readNumber(value, d))) rotation = d;
    } else if (key == u"factor") {
        // Unlike the other numbers, factor counts as given even when unreadable, and then becomes
        // 0.
        factor = readNumber(value, d) ? d : 0;
        validfactor = true;
    } else if (key == u"directory") {
        dir = value;
        validdir = true;
    } else if (key == u"tool") {
        tool = Tos::toolcode(value);
        validtool = true;
    }
}

bool Tmacro::isValid() const
{
    // A command of -1 (unknown or not parsed) falls to the default and is invalid.
    switch (command) {
    case 0: return validx && validy;
    case 42: case 80: return true;
    case 28: case 32: case 33: case 34: case 35: case 37: case 40: case 41: case 83: return validname;
    case 43: return validname && !value(QStringLiteral("new name")).isEmpty();
    case 81: {
        const QString fn = value(QStringLiteral("filename"));
        // Loading a project also needs os, both to test the file type and to match
        // kProjectFileType.
        return !fn.isEmpty() && os && Tos::FileExists(fn) && os->getFileType(fn) == kProjectFileType;
    }
    case 82: return !value(QStringLiteral("filename")).isEmpty();
    // Everything else, the commands that would start programs, open sites, print or save included.
    default: return false;
    }
}

// Two forms are accepted. A single line "goto map=Roads" gives key "goto map", command 40 and name
// "Roads". Otherwise the first line's value, for example "command=zoom", names the command, and
// each later line is read as an argument.
int Tmacro::parse(const QStringList& lines, bool& valid)
{
    ferrline = 0;
    valid = false;
    clear();
    if (lines.isEmpty()) return -1;

    QString key, rest;
    // This lowercased copy is used only to choose the form and the command word.
    splitLine(lines.first().toLower(), key, rest);
    if (lines.size() == 1 && key != u"command") {
        // One line: the command word is the key, its argument the value in its own case.
        QString value;
        // The line is split again from the original so the argument keeps its case, as in the map
        // name "Roads".
        splitLine(lines.first(), key, value);
        key = key.toLower();
        commandStr = key;
        command = getMacroCommand(key);
        applyArgument(key, value);
        // raw gets the single line, so value() can read the command key itself.
        raw.append(lines.first());
        valid = isValid();
        return command;
    }

    commandStr = rest;
    command = getMacroCommand(rest);
    // An unknown command stops before any argument is read, so ferrline stays 0.
    if (command < 0) return -1;
    for (int i = 1; i < lines.size(); ++i) {
        QString k, value;
        splitLine(lines[i], k, value);
        // Set before each argument, so after the loop it holds the last line read within this
        // block.
        ferrline = i;
        applyArgument(k, value);
        raw.append(lines[i]);
    }
    valid = isValid();
    return command;
}

int Tmacro::Load(const QString& s)
{
    // The lines are kept in the member a and then parsed as a list.
    a = textLines(Tos::deBarText(s));
    return Load(a);
}

int Tmacro::Load(const QStringList& list)
{
    bool valid = false;
    const int code = parse(list, valid);
    // Only a valid macro reaches onMacro; the command code is returned either way.
    if (valid && onMacro) onMacro(this);
    return code;
}

bool Tmacro::Valid(const QString& s)
{
    a = textLines(s);
    return Valid(a);
}

bool Tmacro::Valid(const QStringList& list)
{
    bool valid = false;
    parse(list, valid);
    return valid;
}

bool Tmacro::ValidScript(const QStringList& list) { return script(list, false); }

bool Tmacro::RunScript(const QStringList& list) { return script(list, true); }

bool Tmacro::script(const QStringList& list, bool run)
{
    ferrline = -1;
    QStringList block;
    int blockStart = 0;
    // Parses the pending block; false (with the error line in the script) when it is invalid.
    auto handle = [&]() {
        bool valid = false;
        parse(block, valid);
        if (!valid) {
            ferrline = blockStart + ferrline;
            return false;
        }
        if (run && onMacro) onMacro(this);
        block.clear();
        return true;
    };
    for (int i = 0; i < list.size(); ++i) {
        const qsizetype eq = list[i].indexOf(QLatin1Char('='));
        // The key is trimmed and lowercased here, so "Command = goto" also starts a new block.
        const QString key = (eq < 0 ? list[i] : list[i].left(eq)).trimmed().toLower();
        if (key == u"command" && !block.isEmpty()) {
            if (!handle()) return false;
        }
        // Records where a block begins: the first line, or the line after a block that handle has
        // cleared.
        if (block.isEmpty()) blockStart = i;
        block.append(list[i]);
    }
    // The final block has no following command line to close it, so it is handled after the loop.
    if (!block.isEmpty() && !handle()) return false;
    ferrline = -1;
    return !list.isEmpty();
}

QString Tmacro::num(double d) const
{
    // Six decimals, with os's separators when os exists and a point otherwise.
    return os ? os->DoubleToStr(d, 6) : Tos::DoubleToStr(d, 6, QLatin1Char('.'));
}

void Tmacro::eventPoint(Tview* view)
{
    // When snapping is set, the owner has already placed snapx and snapy, and they are left as
    // they are.
    if (!snapping) view->worldXY(snapx, snapy, view->cursorx, view->cursory);
}

void Tmacro::sendEvent(const QStringList& lines)
{
    // Event lines are separated by a carriage return alone.
    eventStr = lines.join(QLatin1Char('\r'));
    // eventStr is cleared once onEvent returns, so it holds the text only during the call.
    if (onEvent) onEvent(this);
    eventStr.clear();
}

void Tmacro::MakeEvent(Tview* view, int tool)
{
    eventStr.clear();
    if (!view) return;
    switch (tool) {
    case 1: {   // pan
        const double m = view->mp();
        // The drag in pixels times metres per pixel moves the centre; y is subtracted the other
        // way round because screen y grows downward. With mp 2 and a 10-pixel drag to the right,
        // centrex grows by 20.
        view->centrex += (view->cursorx - view->downx) * m;
        view->centrey += (view->downy - view->cursory) * m;
        view->setMp(m);
        sendEvent({QStringLiteral("event=pan"), QStringLiteral("minx=") + num(view->leftx()),
                   QStringLiteral("miny=") + num(view->bottomy()), QStringLiteral("maxx=") + num(view->rightx()),
                   QStringLiteral("maxy=") + num(view->topy())});
        break;
    }
    case 2: {   // zoom to the dragged box
        double x1, y1, x2, y2;
        view->worldXY(x1, y1, view->downx, view->downy);
        view->worldXY(x2, y2, view->cursorx, view->cursory);
        view->centrex = (x1 + x2) / 2;
        view->centrey = (y1 + y2) / 2;
        // The dragged box fills the view; a drag without extent (or a view without size) keeps the
        // scale, as it would give no metres per pixel at all.
        const double mx = view->width() > 0 ? std::fabs(x2 - x1) / view->width() : 0;
        const double my = view->height() > 0 ? std::fabs(y2 - y1) / view->height() : 0;
        // The larger ratio makes the whole box fit: a box 400 by 100 in an 800 by 400 view gives
        // mx 0.5 and my 0.25, so mp becomes 0.5.
        const double m = std::max(mx, my);
        view->setMp(m > 0 ? m : view->mp());
        sendEvent({QStringLiteral("event=zoom"), QStringLiteral("minx=") + num(view->leftx()),
                   QStringLiteral("miny=") + num(view->bottomy()), QStringLiteral("maxx=") + num(view->rightx()),
                   QStringLiteral("maxy=") + num(view->topy()), QStringLiteral("scale=") + num(view->scale())});
        break;
    }
    case 6: case 7: case 15: {   // polygon, line, tape: a point more; back at the start finishes
        eventPoint(view);
        Tutil().add(view->xyValues, snapx, snapy);
        const Txyvalues& xy = view->xyValues;
        // More than two points are needed, so the first two points cannot close an outline.
        if (xy.size() > 2 && samePoint(xy.back(), xy.front())) MakeRightEvent(view, tool);
        break;
    }
    case 8:   // point
        eventPoint(view);
        Tutil().add(view->xyValues, snapx, snapy);
        // Each point click sends its own event, while the point list keeps growing.
        sendEvent({QStringLiteral("event=new point"), QStringLiteral("x=") + num(snapx), QStringLiteral("y=") + num(snapy)});
        break;
    default: break;
    }
}

void Tmacro::MakeRightEvent(Tview* view, int tool)
{
    eventStr.clear();
    if (!view) return;
    Txyvalues& xy = view->xyValues;
    if (xy.empty()) {
        eventPoint(view);
        // With no points collected, the right button only reports where it was pressed and with
        // which tool.
        sendEvent({QStringLiteral("event=right click"), QStringLiteral("x=") + num(snapx),
                   QStringLiteral("y=") + num(snapy), QStringLiteral("tool=") + Tos::toolname(quint32(tool))});
    } else if (tool == 6 && xy.size() > 3) {
        // The polygon is closed before the seed is taken; the seed reported is snapx and snapy as
        // seedPoint leaves them.
        if (!samePoint(xy.front(), xy.back())) xy.push_back(xy.front());
        ensureLineMan().seedPoint(snapx, snapy, xy);
        sendEvent({QStringLiteral("event=new polygon"), QStringLiteral("seed x=") + num(snapx),
                   QStringLiteral("seed y=") + num(snapy)});
    } else if (tool == 7 && xy.size() > 1) {
        ensureLineMan().LineMidPoint(snapx, snapy, xy);
        sendEvent({QStringLiteral("event=new line"), QStringLiteral("mid x=") + num(snapx),
                   QStringLiteral("mid y=") + num(snapy)});
    } else if (tool == 15 && xy.size() > 1) {
        QStringList text{QStringLiteral("event=measurement"), QStringLiteral("length=") + num(ensureLineMan().linelength(xy))};
        // Area is reported only for a closed tape line; an open one gets just its length.
        if (samePoint(xy.front(), xy.back())) text << QStringLiteral("area=") + num(ensureLineMan().area(xy));
        sendEvent(text);
    }
}
