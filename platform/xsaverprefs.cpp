// The programs list of the X screen saver daemon's settings file, read and extended on the
// file's own bytes. Format: X resource files (Xlib's Xrm: a line ending in a backslash goes
// on), with the daemon's entry layout ("\n" between entries, "-" for off, "visual:" and a
// quoted name before the command).
#include "xsaverprefs.h"

#include "platformlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cctype>

namespace xsaverprefs {

namespace {

// One line of the text: [start, end) is its text without the terminator ("\n" or "\r\n").
struct Tline {
    qsizetype start = 0, end = 0, next = 0;
    bool crlf = false;
};

QList<Tline> splitLines(const QByteArray& text)
{
    QList<Tline> lines;
    qsizetype at = 0;
    while (at < text.size()) {
        Tline l;
        l.start = at;
        const qsizetype nl = text.indexOf('\n', at);
        l.end = nl < 0 ? text.size() : nl;
        l.next = nl < 0 ? text.size() : nl + 1;
        if (nl >= 0 && l.end > l.start && text.at(l.end - 1) == '\r') {
            --l.end;
            l.crlf = true;
        }
        lines << l;
        at = l.next;
    }
    return lines;
}

// An odd run of backslashes at the end continues the line; an even one is escaped backslashes.
bool continues(const QByteArray& text, const Tline& l)
{
    int n = 0;
    for (qsizetype i = l.end - 1; i >= l.start && text.at(i) == '\\'; --i)
        ++n;
    return n % 2 == 1;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

QByteArray trimmedBlanks(const QByteArray& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && blank(s.at(b)))
        ++b;
    while (e > b && blank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// Position just after the ':' of a "programs" resource's first line, or -1.
qsizetype programsHeader(const QByteArray& text, const Tline& l)
{
    const QByteArray line = text.mid(l.start, l.end - l.start);
    const QByteArray lead = trimmedBlanks(line);
    if (lead.isEmpty() || lead.startsWith('!') || lead.startsWith('#'))
        return -1;
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return -1;
    const QByteArray name = trimmedBlanks(line.left(colon));
    const bool match = name == "programs" || name.endsWith(".programs") || name.endsWith("*programs");
    return match ? l.start + colon + 1 : -1;
}

struct Tresource {
    Tspan span;
    qsizetype valueStart = -1;
    QList<Tline> lines;   // the resource's lines, the first one first
};

Tresource locate(const QByteArray& text)
{
    Tresource r;
    const QList<Tline> lines = splitLines(text);
    bool inside = false;   // the line before went on into this one
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Tline& l = lines.at(i);
        const bool header = !inside ? programsHeader(text, l) >= 0 : false;
        if (header) {
            // The last definition wins, as the resource manager reads the file.
            r = Tresource();
            r.valueStart = programsHeader(text, l);
            r.span.begin = l.start;
            qsizetype j = i;
            r.lines << lines.at(j);
            while (continues(text, lines.at(j)) && j + 1 < lines.size())
                r.lines << lines.at(++j);
            r.span.end = lines.at(j).end;
        }
        inside = continues(text, l);
    }
    return r;
}

// The resource's value with the continuations joined.
QByteArray joinedValue(const QByteArray& text, const Tresource& r)
{
    QByteArray v;
    for (qsizetype i = 0; i < r.lines.size(); ++i) {
        const Tline& l = r.lines.at(i);
        const qsizetype from = i == 0 ? r.valueStart : l.start;
        qsizetype to = l.end;
        if (continues(text, l))
            --to;
        v += text.mid(from, to - from);
    }
    return v;
}

// An entry's command: the off mark, a visual ("GL:") and a "display name" taken away.
QByteArray commandOf(QByteArray e)
{
    e = trimmedBlanks(e);
    if (e.startsWith('-'))
        e = trimmedBlanks(e.mid(1));
    qsizetype i = 0;
    while (i < e.size() && (std::isalnum(static_cast<unsigned char>(e.at(i))) || e.at(i) == '_' || e.at(i) == '-'))
        ++i;
    if (i > 0 && i < e.size() && e.at(i) == ':' && (i + 1 == e.size() || blank(e.at(i + 1))))
        e = trimmedBlanks(e.mid(i + 1));
    if (e.startsWith('"')) {
        const qsizetype close = e.indexOf('"', 1);
        e = close < 0 ? QByteArray() : trimmedBlanks(e.mid(close + 1));
    }
    return e;
}

// The command's program: the first word, single quotes taken away.
QByteArray programOf(const QByteArray& command)
{
    if (command.startsWith('\'')) {
        const qsizetype close = command.indexOf('\'', 1);
        return close < 0 ? command.mid(1) : command.mid(1, close - 1);
    }
    qsizetype e = 0;
    while (e < command.size() && !blank(command.at(e)))
        ++e;
    return command.left(e);
}

bool safeForShell(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '+' || c == '-';
}

bool readAll(const QString& file, QByteArray& text, QString* error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    text = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace

QString settingsFile()
{
    const QByteArray home = qgetenv("HOME");
    const QString folder = home.isEmpty() ? QDir::homePath() : QFile::decodeName(home);
    return folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
           QStringLiteral(".xscreensaver");
}

Tspan findPrograms(const QByteArray& text) { return locate(text).span; }

QList<QByteArray> programEntries(const QByteArray& text)
{
    QList<QByteArray> r;
    const Tresource res = locate(text);
    if (!res.span.found())
        return r;
    const QByteArray value = joinedValue(text, res);
    qsizetype at = 0;
    while (at <= value.size()) {
        qsizetype sep = value.indexOf("\\n", at);
        if (sep < 0)
            sep = value.size();
        const QByteArray c = commandOf(value.mid(at, sep - at));
        if (!c.isEmpty())
            r << c;
        at = sep + 2;
    }
    return r;
}

bool hasProgram(const QByteArray& text, const QString& program)
{
    const QByteArray path = QFile::encodeName(program);
    const QByteArray name = QFile::encodeName(QFileInfo(program).fileName());
    if (path.isEmpty())
        return false;
    for (const QByteArray& c : programEntries(text)) {
        const QByteArray p = programOf(c);
        if (p == path || (!p.contains('/') && p == name))
            return true;
    }
    return false;
}

QByteArray commandFor(const QString& program)
{
    const QByteArray path = QFile::encodeName(program);
    if (!path.startsWith('/'))
        return QByteArray();
    bool plain = true;
    for (char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\' || c == '\'')
            return QByteArray();
        plain = plain && safeForShell(c);
    }
    return (plain ? path : "'" + path + "'") + " -root";
}

QByteArray addProgram(const QByteArray& text, const QByteArray& command)
{
    const Tresource r = locate(text);
    if (!r.span.found() || command.isEmpty())
        return QByteArray();
    // The value so far must end its last entry before ours starts.
    const QByteArray value = trimmedBlanks(joinedValue(text, r));
    const bool needsEnd = !value.isEmpty() && !value.endsWith("\\n");
    const Tline& last = r.lines.constLast();
    const QByteArray eol = last.crlf ? "\r\n" : "\n";
    const QByteArray added = (needsEnd ? QByteArray("\\n") : QByteArray()) + "\\" + eol + "\t\t\t\t" + command + "\t\\n";
    // A file that ends inside the list (its last line goes on into nothing): the entry goes in
    // before that last backslash, which then goes on after the new entry as it did before.
    const qsizetype at = continues(text, last) ? last.end - 1 : r.span.end;
    QByteArray out = text;
    out.insert(at, added);
    return out;
}

Tstate stateOf(const QString& file, const QString& program)
{
    if (!QFileInfo(file).isFile())
        return Tstate::noFile;
    QByteArray text;
    QString why;
    if (!readAll(file, text, &why)) {
        qCInfo(lcPlatform) << "screen saver settings" << file << "could not be read:" << why;
        return Tstate::unreadable;
    }
    if (!findPrograms(text).found())
        return Tstate::noPrograms;
    return hasProgram(text, program) ? Tstate::present : Tstate::absent;
}

bool addToFile(const QString& file, const QString& program, QString* error)
{
    QString why;
    auto fail = [&](const QString& reason) {
        qCWarning(lcPlatform) << "screen saver settings" << file << "not changed:" << reason;
        if (error)
            *error = reason;
        return false;
    };
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("there is no settings file"));
    QByteArray text;
    if (!readAll(file, text, &why))
        return fail(why);
    if (hasProgram(text, program))
        return true;
    const QByteArray command = commandFor(program);
    if (command.isEmpty())
        return fail(QStringLiteral("the program's path cannot be listed: ") + program);
    const QByteArray out = addProgram(text, command);
    if (out.isEmpty())
        return fail(QStringLiteral("the file has no programs list"));
    // Written only when the list reads back as it was with the one entry more.
    if (programEntries(out) != programEntries(text) + QList<QByteArray>{command})
        return fail(QStringLiteral("the programs list could not be edited without changing its other entries"));
    // A whole new file renamed over the old one: the daemon never reads half of it.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return fail(f.errorString());
    if (f.write(out) != out.size()) {
        f.cancelWriting();
        return fail(f.errorString());
    }
    if (!f.commit())
        return fail(f.errorString());
    return true;
}

} // namespace xsaverprefs
