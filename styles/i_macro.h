#pragma once
// The macro command language: key=value blocks naming a command and its arguments, parsed into
// typed fields and handed to the owner; and the event texts a map view reports.
//
// Parsing only checks and hands over: commands that would start programs, open web sites, print or
// save files are known words but never valid, so onMacro never sees them. Whoever handles a macro
// must not run anything taken from its text.
//
// The style store's "define style" (90) and "delete style" (91) are never valid here either: they
// reach a style set only by a direct call (Tstylesetrec::macro), not through onMacro.
#include <QString>
#include <QStringList>
#include <functional>

class Tview;

class Tmacro {
public:
    Tmacro();
    virtual ~Tmacro();
    Tmacro(const Tmacro&) = delete;
    Tmacro& operator=(const Tmacro&) = delete;

    // Every argument back to its "not given" value and every valid flag false.
    void clear();
    // The value of a key among the last macro's lines (any capitalisation; empty when absent).
    QString value(const QString& key) const;
    // The 0-based line where the last parse stopped: within a macro, the last argument line read;
    // within a script, the script line of the invalid block's last line read; -1 for a script that
    // had no invalid block.
    int errorLine() const { return ferrline; }

    // The command table: the code of a word (exact, -1 when unknown) and the word of a code (empty
    // for codes without one).
    static int getMacroCommand(const QString& s);
    static QString macroName(int index);

    // Parses one macro ("|" separates the lines of the text form); calls onMacro when it is valid.
    // Returns the command code (-1 when unknown or empty).
    int Load(const QString& s);
    int Load(const QStringList& list);
    // Parses without calling onMacro; the text is taken as lines as it is.
    bool Valid(const QString& s);
    bool Valid(const QStringList& list);
    // A script: macros split before each "command=" line. The first invalid macro ends it and
    // gives false; RunScript hands each valid macro before it to onMacro. False for an empty list.
    bool ValidScript(const QStringList& list);
    bool RunScript(const QStringList& list);

    // The event text of a finished mouse action of the view's tool (codes of Tos::toolname): pan and
    // zoom change the view; polygon, line, tape and point collect the event point in the view's
    // point list. The text is in eventStr only while onEvent runs.
    void MakeEvent(Tview* view, int tool);
    // The right button: finishes a polygon, line or tape measurement, or reports a right click.
    void MakeRightEvent(Tview* view, int tool);

    std::function<void(Tmacro* sender)> onMacro;
    std::function<void(Tmacro* sender)> onEvent;
    QString commandStr, eventStr;
    int command = -1;
    bool snapping = false;
    double snapx = 0, snapy = 0;
    double x = 0, y = 0, mp = 1, scale = 1000, rotation = 0, factor = 1;
    QString name, dir;
    bool validx = false, validy = false, validmp = false, validscale = false, validrotation = false,
         validfactor = false, validtool = false, validname = false, validdir = false;
    int tool = -1;
    QStringList raw;

private:
    // Parses lines into the fields; valid tells whether the macro may be handed on.
    int parse(const QStringList& lines, bool& valid);
    void applyArgument(const QString& key, const QString& value);
    bool isValid() const;
    bool script(const QStringList& list, bool run);
    // The event point: the world point under the cursor unless the owner snapped it already.
    void eventPoint(Tview* view);
    void sendEvent(const QStringList& lines);
    QString num(double d) const;

    QStringList a;
    int ferrline = 0;
};

// The one macro object of the library; empty until made.
extern Tmacro* macroObject;
// The macro unit's end: frees macroObject and empties it (also run at exit when the program did not).
void finalizeMacro();
