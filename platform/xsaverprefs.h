#pragma once
// The X screen saver daemon's per-user settings file ($HOME/.xscreensaver): finding its
// "programs:" resource, telling whether a program is listed there, and listing one more.
//
// The file is X resource text: a resource runs on over lines that end in a backslash, and the
// "programs:" value holds one hack per entry, entries ended by the two characters "\n". An
// entry may start with "-" (switched off), a visual ("GL:") and a quoted display name before
// its command line, which the daemon runs through /bin/sh.
//
// Everything works on the file's bytes, not on decoded text: whatever is not the new entry is
// written back exactly as it was read.
#include <QByteArray>
#include <QList>
#include <QString>

namespace xsaverprefs {

// Byte range of the "programs:" resource: from the start of its first line to the end of its
// last line's text (before that line's terminator).
struct Tspan {
    qsizetype begin = -1;
    qsizetype end = -1;
    bool found() const { return begin >= 0; }
};

// The settings file: $HOME/.xscreensaver (the home folder Qt reports when HOME is unset).
QString settingsFile();

// The "programs:" resource of the text; not found when the text has none.
Tspan findPrograms(const QByteArray& text);

// The command lines of the resource's entries, without the off mark, the visual and the
// display name; empty entries are left out.
QList<QByteArray> programEntries(const QByteArray& text);

// Whether an entry (on or off) runs `program`: its first word, unquoted, is that path, or a
// bare name equal to the program's file name.
bool hasProgram(const QByteArray& text, const QString& program);

// The entry's command line for a program: its path, single-quoted for the shell when it holds
// anything beyond letters, digits and "/._+-", then "-root" (hacks draw on the root window the
// daemon gives them). Empty for a path no entry can hold (empty, relative, or with a control
// character, a backslash or a single quote).
QByteArray commandFor(const QString& program);

// The text with `command` listed as the last entry of the programs resource (so the daemon's
// "selected:" index, which counts entries, keeps naming the same hack). Empty when the text
// has no programs resource or the command is empty.
QByteArray addProgram(const QByteArray& text, const QByteArray& command);

// What the file says about a program.
enum class Tstate {
    noFile,       // no settings file (the daemon is not set up for this user)
    unreadable,   // there, but it cannot be read
    noPrograms,   // read, but holds no programs resource
    absent,       // the resource lists other programs only
    present       // an entry runs the program
};
Tstate stateOf(const QString& file, const QString& program);

// Lists the program in the file (once): the file is written whole to a temporary file beside
// it, then renamed over it. True when the entry is there afterwards; otherwise false and the
// reason in `error`.
bool addToFile(const QString& file, const QString& program, QString* error = nullptr);

} // namespace xsaverprefs
