#include "registry.h"
#include "folders.h"
#include "platformlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// A key part or value name may hold "/" (the store's own separator) and "%": keep them literal.
QString escapeName(const QString& s)
{
    if (s.isEmpty())
        return QStringLiteral("(Default)");
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        if (c == QLatin1Char('%'))
            r += QLatin1String("%25");
        else if (c == QLatin1Char('/'))
            r += QLatin1String("%2F");
        else
            r += c;
    }
    return r;
}

QString unescapeName(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('%') && i + 2 < s.size()) {
            const QString code = s.mid(i + 1, 2).toUpper();
            if (code == QLatin1String("25") || code == QLatin1String("2F")) {
                r += code == QLatin1String("25") ? QLatin1Char('%') : QLatin1Char('/');
                i += 2;
                continue;
            }
        }
        r += s[i];
    }
    return r;
}

QStringList keyParts(const QString& key)
{
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

QString joinGroup(const QString& a, const QString& b)
{
    return a.isEmpty() ? b : a + QLatin1Char('/') + b;
}

// Finds a child group or key by name without regard to case; empty when there is none.
QString findName(const QStringList& names, const QString& wanted)
{
    const QString w = escapeName(wanted);
    for (const QString& n : names)
        if (n.compare(w, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

// ---- the file's lines across a write ----
//
// The toolkit's INI writer rewrites the whole file in its own layout and leaves out what it does
// not understand: comments and lines that are no "name=value". Its reader lets a double quote run
// a text on over line ends and a backslash escape a line end, and ends a line at a carriage
// return or at a ";" outside quotes. A hand-edited line can so swallow the lines after it.
//
// A write first puts the file's lines in a form the reader takes line by line as they show:
//  - a "name=value" line whose end a backslash escapes is one line with the next, as the reader
//    joins them: the escaped line end becomes an escape the reader takes as nothing too, so the
//    blanks on either side of it read as before;
//  - a line the reader would run past its end, or end at a carriage return inside it, is read as
//    the text it shows: a heading keeps its name and "name=value" its name and value, spelled so
//    that the reader takes them literally; any other such line becomes a comment;
//  - a heading the reader would cut at a ";" is spelled so too; a heading without a name stands
//    for the top level, as the writer takes it;
//  - what follows a heading's "]", or a ";" behind a value, becomes a comment line of its own.
// The comments and other lines without a value are put back into the writer's text, each under
// the heading of its name (the name as the reader decodes it).

// How the INI reader takes one line (without its line end), when a line of its reading starts there.
struct LineScan {
    qsizetype start = 0;    // the first byte that is no blank
    qsizetype cut = -1;     // where the reader ends the line early: a ";" or a carriage return
    qsizetype equals = -1;  // the reader's "=": the first outside quotes
    bool runsOn = false;    // the reader would go on into the next line
    bool escapesEnd = false;   // ... because a backslash escapes the line end
};

LineScan scanLine(const QByteArray& t)
{
    LineScan r;
    while (r.start < t.size() && (t[r.start] == ' ' || t[r.start] == '\t' || t[r.start] == '\r'))
        ++r.start;
    bool inQuotes = false;
    for (qsizetype i = r.start; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '\\') {
            if (++i >= t.size()) {   // escapes the line end
                r.runsOn = true;
                r.escapesEnd = true;
                return r;
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (inQuotes) {
            continue;
        } else if (c == '=' && r.equals < 0) {
            r.equals = i;
        } else if ((c == ';' || c == '\r') && i > r.start) {
            r.cut = i;
            return r;
        }
    }
    r.runsOn = inQuotes;
    return r;
}

// A section or value name as the reader decodes it: "\" is "/", "%XX" and "%UXXXX" a character.
QString decodedName(const QByteArray& raw)
{
    const QString s = QString::fromUtf8(raw);
    QString r;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\')) {
            r += QLatin1Char('/');
            continue;
        }
        if (s[i] == QLatin1Char('%')) {
            const bool wide = i + 1 < s.size() && s[i + 1] == QLatin1Char('U');
            const qsizetype digits = wide ? 4 : 2;
            const qsizetype first = i + (wide ? 2 : 1);
            bool ok = false;
            const ushort code = first + digits <= s.size() ? s.mid(first, digits).toUShort(&ok, 16) : 0;
            if (ok) {
                r += QChar(code);
                i = first + digits - 1;
                continue;
            }
        }
        r += s[i];
    }
    return r;
}

// The section a heading's name stands for; "General" is the top level, "%General" the section.
QString sectionOf(const QByteArray& name)
{
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return QString();
    if (name.compare("%general", Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(name.mid(1));
    return decodedName(name);
}

// The heading's name: from its "[" to its first "]" (or the line's end), trimmed.
QByteArray headingName(const QByteArray& t, qsizetype open)
{
    const qsizetype close = t.indexOf(']', open);
    return (close < 0 ? t.mid(open + 1) : t.mid(open + 1, close - open - 1)).trimmed();
}

// A name the reader takes literally, as its writer spells names.
QByteArray literalName(const QByteArray& raw)
{
    QByteArray r;
    for (const QChar ch : QString::fromUtf8(raw)) {
        const ushort c = ch.unicode();
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.')
            r += char(c);
        else if (c <= 0xFF)
            r += '%' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        else
            r += "%U" + QByteArray::number(c, 16).rightJustified(4, '0').toUpper();
    }
    return r;
}

// A value the reader takes literally: quoted, with quotes, backslashes and carriage returns escaped.
QByteArray literalValue(QByteArray raw)
{
    if (raw.startsWith('@'))
        raw.prepend('@');   // else it would name a type
    QByteArray r = "\"";
    for (const char c : raw) {
        if (c == '"' || c == '\\')
            r += '\\';
        r += c == '\r' ? QByteArray("\\r") : QByteArray(1, c);
    }
    return r + '"';
}

// The text as a comment line that reads as nothing but itself.
QByteArray asComment(QByteArray text)
{
    text.replace('\r', ' ');
    return text.startsWith(';') ? text : "; " + text;
}

// The file's lines each in a form the reader takes as it shows (see above). joined gets, for
// each line of the result that joins lines of the file and stands as itself, those lines.
QByteArray readableLines(const QByteArray& text, std::vector<QByteArray>* joined = nullptr)
{
    QList<QByteArray> out;
    std::vector<QByteArray> from;
    const QList<QByteArray> lines = text.split('\n');
    const auto chopCr = [](const QByteArray& l) { return l.endsWith('\r') ? l.chopped(1) : l; };
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray line = lines.at(n);
        if (n == lines.size() - 1 && line.isEmpty())
            break;   // after the last line end
        QByteArray t = chopCr(line);
        LineScan sc = scanLine(t);
        // A value continued on the next lines, as the reader joins them. The reader takes an
        // escaped line end, like a backslash before a character it has no escape for, as
        // nothing: it keeps the blanks before it and does not skip those after it. (At the
        // file's end the backslash escapes nothing, which the reader takes the same way.)
        QByteArray was = line;
        bool joins = false;
        while (sc.escapesEnd && sc.equals >= 0 && !QByteArray("[;#").contains(t[sc.start])) {
            t += '|';
            joins = true;
            if (n + 1 < lines.size()) {
                QByteArray next = lines.at(++n);
                // "\n\r" is one line end to the reader, as "\r\n" is
                if (!lines.at(n - 1).endsWith('\r') && next.startsWith('\r'))
                    next.remove(0, 1);
                was += '\n' + lines.at(n);
                t += chopCr(next);
            }
            line = t;
            sc = scanLine(t);
        }
        if (joins && !sc.runsOn && sc.cut < 0) {   // stands as itself
            from.resize(size_t(out.size()));
            from.push_back(was);
        }
        if (sc.start == t.size()) {
            out << line;
            continue;
        }
        const char first = t[sc.start];
        if (first == ';') {
            out << (t.contains('\r') ? asComment(t.mid(sc.start)) : line);
            continue;
        }
        const bool misread = sc.runsOn || (sc.cut >= 0 && t[sc.cut] == '\r');
        if (first == '[') {
            const qsizetype close = t.indexOf(']', sc.start);
            const QByteArray name = headingName(t, sc.start);
            const QByteArray tail = close < 0 ? QByteArray() : t.mid(close + 1).trimmed();
            const bool asShown = !misread && (sc.cut < 0 || (close >= 0 && sc.cut > close)) && !name.isEmpty();
            if (asShown)
                out << (tail.isEmpty() ? line : t.left(close + 1));
            else
                out << (name.isEmpty() ? QByteArray("[General]") : '[' + literalName(name) + ']');
            if (!tail.isEmpty())
                out << asComment(tail);
            continue;
        }
        const QByteArray body = t.mid(sc.start);
        if (misread) {
            const qsizetype eq = body.indexOf('=');
            const QByteArray name = eq < 0 ? QByteArray() : body.left(eq).trimmed();
            if (first == '#' || name.isEmpty())
                out << asComment(body);
            else
                out << literalName(name) + '=' + literalValue(body.mid(eq + 1).trimmed());
        } else if (sc.cut >= 0) {   // a ";" behind what the reader takes
            out << t.left(sc.cut) << t.mid(sc.cut);
        } else {
            out << line;
        }
    }
    QByteArray r = out.join('\n');
    if (!out.isEmpty())
        r += '\n';
    if (joined) {
        from.resize(size_t(out.size()));
        *joined = std::move(from);
    }
    return r;
}

// A line of the file the INI writer leaves out: a comment, a line without a value, or a line
// starting with "#" (which the reader takes as a value when it holds a "=").
struct KeptLine {
    bool top = true;   // before the first heading
    QString section;
    QByteArray line;
    QByteArray heading;   // the heading it stood under
    bool held = false;    // a value held back from the writer
};

// The kept lines of a text whose lines the reader takes one by one; a line marked in held is
// kept too, whatever it holds, as the lines of the file it joins (see readableLines) if any.
std::vector<KeptLine> keptLines(const QByteArray& text, const std::vector<bool>& held = {},
                                const std::vector<QByteArray>& joined = {})
{
    std::vector<KeptLine> kept;
    bool top = true;
    QString section;
    QByteArray heading;
    size_t n = 0;
    for (QByteArray line : text.split('\n')) {
        const bool hold = n < held.size() && held[n];
        const QByteArray was = n < joined.size() ? joined[n] : QByteArray();
        ++n;
        if (line.endsWith('\r'))
            line.chop(1);
        const LineScan sc = scanLine(line);
        if (sc.start == line.size())
            continue;
        const char first = line[sc.start];
        if (first == '[') {
            top = false;
            section = sectionOf(headingName(line, sc.start));
            heading = line;
        } else if (hold || first == ';' || first == '#' || sc.equals < 0) {
            kept.push_back({top, section, hold && !was.isEmpty() ? was : line, heading, hold});
        }
    }
    return kept;
}

// The key each "name=value" line of a text whose lines the reader takes one by one gives the
// reader; other lines have none.
std::vector<std::optional<QString>> lineKeys(const QByteArray& text)
{
    std::vector<std::optional<QString>> keys;
    QString prefix;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const LineScan sc = scanLine(line);
        std::optional<QString> key;
        if (sc.start < line.size() && line[sc.start] == '[') {
            const QString section = sectionOf(headingName(line, sc.start));
            prefix = section.isEmpty() ? section : section + QLatin1Char('/');
        } else if (sc.start < line.size() && line[sc.start] != ';' && sc.equals >= 0) {
            key = prefix + decodedName(line.mid(sc.start, sc.equals - sc.start).trimmed());
        }
        keys.push_back(key);
    }
    return keys;
}

// The writer's text with the kept lines put back: each after the heading of its section; under
// the heading of the nearest enclosing section when its own has none (the writer heads a nested
// section by its first part), else at the top. A line away from its own heading must not read
// as a value there: it goes back as a comment. A value held back always reads as before: where
// the writer left out its heading, the heading goes back at the end with it.
QByteArray withKeptLines(const QByteArray& written, const std::vector<KeptLine>& kept)
{
    QList<QByteArray> lines = written.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    std::vector<std::pair<qsizetype, QString>> headings;   // line index, section
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LineScan sc = scanLine(lines.at(i));
        if (sc.start < lines.at(i).size() && lines.at(i)[sc.start] == '[')
            headings.emplace_back(i, sectionOf(headingName(lines.at(i), sc.start)));
    }
    std::vector<QList<QByteArray>> after(size_t(lines.size()));
    QList<QByteArray> top;
    std::vector<std::pair<QString, QList<QByteArray>>> headed;   // section, its heading and held lines
    for (const KeptLine& k : kept) {
        qsizetype home = -1;
        bool exact = false;
        if (!k.top) {
            qsizetype best = -1;
            for (const auto& [i, section] : headings) {
                if (section == k.section) {
                    home = i;
                    exact = true;
                    break;
                }
                const bool encloses = !section.isEmpty() && k.section.startsWith(section + QLatin1Char('/'));
                if (encloses && section.size() > best) {
                    best = section.size();
                    home = i;
                }
            }
        }
        if (k.held && !k.top && !exact) {
            auto h = std::find_if(headed.begin(), headed.end(), [&](const auto& e) { return e.first == k.section; });
            if (h == headed.end())
                h = headed.insert(headed.end(), {k.section, {k.heading}});
            h->second << k.line;
            continue;
        }
        const bool readsAsValue = scanLine(k.line).equals >= 0 && !k.line.trimmed().startsWith(';');
        const QByteArray line = (k.top || exact || !readsAsValue) ? k.line : asComment(k.line);
        if (home < 0)
            top << line;
        else
            after[size_t(home)] << line;
    }
    QByteArray out;
    for (const QByteArray& l : top)
        out += l + '\n';
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += lines.at(i) + '\n';
        for (const QByteArray& l : after[size_t(i)])
            out += l + '\n';
    }
    for (const auto& [section, held] : headed)
        for (const QByteArray& l : held)
            out += l + '\n';
    return out;
}

// Whether every kept line of before is in the text after, once each (as itself or as a comment;
// the lines a held value joins, each as itself).
bool keepsLines(const std::vector<KeptLine>& before, const QByteArray& after)
{
    const auto chopCr = [](const QByteArray& l) { return l.endsWith('\r') ? l.chopped(1) : l; };
    QList<QByteArray> left;
    for (const QByteArray& line : after.split('\n'))
        left << chopCr(line);
    for (const KeptLine& k : before) {
        if (left.removeOne(chopCr(k.line)) || left.removeOne(asComment(k.line)))
            continue;
        for (const QByteArray& part : k.line.split('\n'))
            if (!left.removeOne(chopCr(part)))
                return false;
    }
    return true;
}

bool readFile(const QString& file, QByteArray& text)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    text = f.readAll();
    return f.error() == QFileDevice::NoError;
}

bool writeFile(const QString& file, const QByteArray& text)
{
    QSaveFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
}

// A working copy: nothing is lost when it is cut short.
bool writeCopy(const QString& file, const QByteArray& text)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text) == text.size() && out.flush();
}

// Every key and its value as a reader sees them.
QVariantMap valuesOf(const QSettings& s)
{
    QVariantMap values;
    for (const QString& k : s.allKeys())
        values.insert(k, s.value(k));
    return values;
}

// Whether got, read from the file, is what was set as want; a number comes back as its text.
bool sameValue(const QVariant& want, const QVariant& got)
{
    if (want.typeId() == got.typeId())
        return want == got;
    if (want.typeId() == QMetaType::QByteArray || got.typeId() == QMetaType::QByteArray)
        return false;
    if (got.typeId() == QMetaType::QStringList)
        return got.toStringList().join(QLatin1String(", ")) == want.toString();
    return got.toString() == want.toString();
}

// Whether two readings of a file are the same value of the same kind (a list of texts is no
// list of other values).
bool sameReading(const QVariant& a, const QVariant& b)
{
    return a.typeId() == b.typeId() && a == b;
}

class Store {
public:
    explicit Store(TregRoot root) : Store(Tregistry::storeFile(root)) {}
    explicit Store(const QString& file) : s(file, QSettings::IniFormat) {}
    QSettings s;

    QStringList groupsOf(const QString& group)
    {
        s.beginGroup(group);
        QStringList r = s.childGroups();
        s.endGroup();
        return r;
    }
    QStringList keysOf(const QString& group)
    {
        s.beginGroup(group);
        QStringList r = s.childKeys();
        s.endGroup();
        return r;
    }

    // The store's spelling of key under base; missing parts take the given spelling when
    // create is set, else the lookup fails.
    bool resolve(const QString& base, const QString& key, bool create, QString& group)
    {
        group = base;
        for (const QString& part : keyParts(key)) {
            QString found = findName(groupsOf(group), part);
            if (found.isEmpty()) {
                if (!create)
                    return false;
                found = escapeName(part);
            }
            group = joinGroup(group, found);
        }
        return true;
    }

    bool exists(const QString& group)
    {
        if (group.isEmpty())
            return true;
        const int cut = group.lastIndexOf(QLatin1Char('/'));
        const QString parent = cut < 0 ? QString() : group.left(cut);
        const QString last = cut < 0 ? group : group.mid(cut + 1);
        return groupsOf(parent).contains(last);
    }
};

void makeStoreFolder(const QString& file);

// Names a line of file that cannot be written back as it reads, once in the process's life.
void nameHeldLine(const QString& file, const QByteArray& line)
{
    static QMutex mutex;
    static QSet<QByteArray> named;
    const QMutexLocker locker(&mutex);
    const QByteArray id = QFile::encodeName(file) + '\n' + line;
    if (named.contains(id))
        return;
    named.insert(id);
    qCWarning(lcPlatform) << "registry store: the line" << line << "of" << file
                          << "cannot be written back as it reads; it is kept as text";
}

// Makes one change to a root's file. The change is made on a copy of the file (its lines made
// readable first), and the copy, its kept lines put back, replaces the file only when a fresh
// reader of it finds every value the change left alone as it was (a value joined from lines as
// the file read it), the change's own values as they were set, and every kept line. A value the
// writer cannot give back as it reads does not stop the change: its lines are kept as text, as
// they were in the file under their heading, and the change is made again on a copy without
// them. Otherwise the file stays as it was and the answer is false. change answers false when it has nothing to do (the log is then
// left to the caller).
bool changeStore(TregRoot root, const std::function<bool(Store&)>& change)
{
    const QString file = Tregistry::storeFile(root);
    makeStoreFolder(file);
    // The lock the INI writer takes too: nobody writes between our reading and our writing.
    QLockFile lock(file + QStringLiteral(".lock"));
    if (!lock.tryLock(2000)) {
        qCWarning(lcPlatform) << "registry store:" << file << "is locked by another writer; nothing written";
        return false;
    }
    const QFileInfo info(file);
    const QDateTime stamp = info.exists() ? info.lastModified() : QDateTime();
    QByteArray before;
    if (info.exists() && !readFile(file, before)) {
        qCWarning(lcPlatform) << "registry store:" << file << "cannot be read; nothing written";
        return false;
    }
    // Copies under a folder of their own beside the file, as a safe save makes its copy: only
    // the store's folder must have room. The INI reader keeps what it read of a file by its
    // name, so each copy has a name of its own and is read afresh.
    QTemporaryDir work(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral("-XXXXXX"));
    if (!work.isValid()) {
        qCWarning(lcPlatform) << "registry store: no room for a copy of" << file << "; nothing written";
        return false;
    }
    std::vector<QByteArray> joined;
    const QByteArray readable = readableLines(before, &joined);
    const std::vector<std::optional<QString>> keys = lineKeys(readable);
    joined.resize(keys.size());
    std::vector<bool> held(keys.size(), false);
    QSet<QString> heldKeys;
    // What the values joined from lines read in the file as it stands: the write leaves them so.
    QVariantMap asIs;
    if (std::any_of(joined.cbegin(), joined.cend(), [](const QByteArray& j) { return !j.isEmpty(); })) {
        const QString copy = work.filePath(QStringLiteral("before.ini"));
        if (!writeCopy(copy, before)) {
            qCWarning(lcPlatform) << "registry store: no room for a copy of" << file << "; nothing written";
            return false;
        }
        asIs = valuesOf(QSettings(copy, QSettings::IniFormat));
    }
    QVariantMap first;   // what each value read before the change
    QByteArray after;
    for (int round = 0;; ++round) {
        QByteArray text;
        {
            QList<QByteArray> lines = readable.split('\n');
            for (size_t n = 0; n < held.size(); ++n)
                if (held[n])
                    lines[qsizetype(n)].clear();
            text = lines.join('\n');
        }
        const QString trial = work.filePath(QStringLiteral("trial%1.ini").arg(round));
        if (!writeCopy(trial, text)) {
            qCWarning(lcPlatform) << "registry store: no room for a copy of" << file << "; nothing written";
            return false;
        }
        QVariantMap base, want;
        {
            Store st(trial);
            base = valuesOf(st.s);
            if (!change(st))
                return false;
            st.s.sync();
            if (st.s.status() == QSettings::AccessError) {
                qCWarning(lcPlatform) << "registry store: a copy of" << file << "could not be written; nothing written";
                return false;
            }
            want = valuesOf(st.s);
        }
        if (round == 0) {
            first = base;
            for (size_t n = 0; n < keys.size(); ++n)
                if (keys[n] && !joined[n].isEmpty() && asIs.contains(*keys[n]))
                    first.insert(*keys[n], asIs.value(*keys[n]));
        }
        QByteArray written;
        if (!readFile(trial, written)) {
            qCWarning(lcPlatform) << "registry store: a copy of" << file << "could not be read back; nothing written";
            return false;
        }
        const std::vector<KeptLine> kept = keptLines(readable, held, joined);
        after = withKeptLines(written, kept);
        const QString check = work.filePath(QStringLiteral("check%1.ini").arg(round));
        QVariantMap got;
        if (writeCopy(check, after)) {
            const QSettings fresh(check, QSettings::IniFormat);
            got = valuesOf(fresh);
        }
        // Each value the change left alone reads as it read before, of the same kind (a held
        // one where its lines stand as they were); the change's own values read as set.
        const auto own = [&](const QString& k) { return !base.contains(k) || !sameReading(base.value(k), want.value(k)); };
        QSet<QString> lost;
        for (auto w = want.cbegin(); w != want.cend(); ++w) {
            const QString& k = w.key();
            if (!got.contains(k) || !(own(k) ? sameValue(w.value(), got.value(k)) : sameReading(first.value(k), got.value(k))))
                lost.insert(k);
        }
        bool stray = false;   // a value that is neither wanted nor held
        for (auto g = got.cbegin(); g != got.cend(); ++g)
            stray = stray || (!want.contains(g.key()) && !heldKeys.contains(g.key()));
        for (const QString& k : std::as_const(heldKeys))
            if (!got.contains(k) || !sameReading(first.value(k), got.value(k)))
                lost.insert(k);
        if (lost.isEmpty() && !stray && keepsLines(kept, after))
            break;
        // The values the writer did not give back; when the change left them alone, their
        // lines are held back from the writer, once.
        bool changed = false;
        for (const QString& k : std::as_const(lost))
            changed = changed || heldKeys.contains(k) || own(k);
        bool holds = false;
        for (size_t n = 0; round == 0 && !changed && n < keys.size(); ++n) {
            if (keys[n] && lost.contains(*keys[n])) {
                held[n] = true;
                holds = true;
                heldKeys.insert(*keys[n]);
            }
        }
        if (!holds) {
            qCWarning(lcPlatform) << "registry store: after this write" << file
                                  << "would not read back every value and comment as it should; it is left as it was";
            return false;
        }
        const QList<QByteArray> lines = readable.split('\n');
        for (size_t n = 0; n < held.size(); ++n)
            if (held[n])
                nameHeldLine(file, joined[n].isEmpty() ? lines.at(qsizetype(n)) : joined[n]);
    }
    if (!writeFile(file, after)) {
        qCWarning(lcPlatform) << "registry store:" << file << "could not be written";
        return false;
    }
    // Readers in this process tell a changed file by its size and time: a file rewritten
    // within the same millisecond at the same size must not pass for the one they read.
    if (stamp.isValid() && QFileInfo(file).lastModified() <= stamp) {
        QFile f(file);
        if (f.open(QIODevice::ReadWrite))
            f.setFileTime(stamp.addMSecs(1), QFileDevice::FileModificationTime);
    }
    return true;
}

// The store's folder is private to the user, like the rest of the configuration.
void makeStoreFolder(const QString& file)
{
    const QString dir = QFileInfo(file).absolutePath();
    QStringList missing;
    QString d = dir;
    while (!d.isEmpty() && d != QLatin1String("/") && !QFileInfo::exists(d)) {
        missing.prepend(d);
        d = QFileInfo(d).absolutePath();
    }
    for (const QString& m : missing)
        ::mkdir(QFile::encodeName(m).constData(), 0700);
}

}  // namespace

Tregistry::Tregistry(TregRoot root) : RootKey(root) {}
Tregistry::~Tregistry() = default;

QString Tregistry::storeFile(TregRoot root)
{
    const char* name = "HKEY_CURRENT_USER";
    switch (root) {
    case TregRoot::currentUser: name = "HKEY_CURRENT_USER"; break;
    case TregRoot::localMachine: name = "HKEY_LOCAL_MACHINE"; break;
    case TregRoot::classesRoot: name = "HKEY_CLASSES_ROOT"; break;
    case TregRoot::users: name = "HKEY_USERS"; break;
    case TregRoot::currentConfig: name = "HKEY_CURRENT_CONFIG"; break;
    }
    return folders::configHome() + QStringLiteral("Tolvern/") + QLatin1String(name) + QStringLiteral(".ini");
}

bool Tregistry::OpenKey(const QString& key, bool canCreate)
{
    CloseKey();
    Store st(RootKey);
    QString group;
    if (!st.resolve(QString(), key, canCreate, group))
        return false;
    if (!canCreate && !st.exists(group))
        return false;
    fgroup = group;
    fpath = keyParts(key).join(QLatin1Char('\\'));
    fopen = true;
    freadOnly = false;
    return true;
}

bool Tregistry::OpenKeyReadOnly(const QString& key)
{
    if (!OpenKey(key, false))
        return false;
    freadOnly = true;
    return true;
}

void Tregistry::CloseKey()
{
    fopen = false;
    freadOnly = false;
    fgroup.clear();
    fpath.clear();
}

bool Tregistry::KeyExists(const QString& key) const
{
    Store st(RootKey);
    QString group;
    return st.resolve(fopen ? fgroup : QString(), key, false, group) && st.exists(group);
}

bool Tregistry::DeleteKey(const QString& key)
{
    if (freadOnly || keyParts(key).isEmpty())
        return false;
    return changeStore(RootKey, [&](Store& st) {
        QString group;
        if (!st.resolve(fopen ? fgroup : QString(), key, false, group) || !st.exists(group))
            return false;
        st.s.remove(group);
        return true;
    });
}

QStringList Tregistry::GetKeyNames() const
{
    QStringList r;
    if (!fopen)
        return r;
    Store st(RootKey);
    for (const QString& n : st.groupsOf(fgroup))
        r << unescapeName(n);
    return r;
}

QStringList Tregistry::GetValueNames() const
{
    QStringList r;
    if (!fopen)
        return r;
    Store st(RootKey);
    for (const QString& n : st.keysOf(fgroup))
        r << (n == QLatin1String("(Default)") ? QString() : unescapeName(n));
    return r;
}

bool Tregistry::ValueExists(const QString& name) const
{
    if (!fopen)
        return false;
    Store st(RootKey);
    return !findName(st.keysOf(fgroup), name).isEmpty();
}

bool Tregistry::DeleteValue(const QString& name)
{
    if (!fopen || freadOnly)
        return false;
    return changeStore(RootKey, [&](Store& st) {
        const QString found = findName(st.keysOf(fgroup), name);
        if (found.isEmpty())
            return false;
        st.s.remove(joinGroup(fgroup, found));
        return true;
    });
}

namespace {
// The stored value of name in group; false when there is none.
bool readValue(TregRoot root, const QString& group, const QString& name, QVariant& v)
{
    Store st(root);
    const QString found = findName(st.keysOf(group), name);
    if (found.isEmpty())
        return false;
    v = st.s.value(joinGroup(group, found));
    return true;
}
}  // namespace

bool Tregistry::ReadString(const QString& name, QString& value) const
{
    QVariant v;
    if (!fopen || !readValue(RootKey, fgroup, name, v))
        return false;
    // An unquoted text with commas comes back from the INI reader as a list.
    if (v.typeId() == QMetaType::QStringList)
        value = v.toStringList().join(QLatin1String(", "));
    else if (v.typeId() == QMetaType::QByteArray)
        return false;
    else
        value = v.toString();
    return true;
}

QString Tregistry::ReadString(const QString& name) const
{
    QString v;
    ReadString(name, v);
    return v;
}

bool Tregistry::ReadInteger(const QString& name, int& value) const
{
    QString s;
    if (!ReadString(name, s))
        return false;
    bool ok = false;
    const int v = s.trimmed().toInt(&ok, 0);
    if (ok)
        value = v;
    return ok;
}

bool Tregistry::ReadBinaryData(const QString& name, QByteArray& value) const
{
    QVariant v;
    if (!fopen || !readValue(RootKey, fgroup, name, v) || v.typeId() != QMetaType::QByteArray)
        return false;
    value = v.toByteArray();
    return true;
}

namespace {
// Writes the value: true only when the file, read afresh, gives back what was written (and
// everything else it held).
bool writeValue(TregRoot root, const QString& group, const QString& name, const QVariant& v)
{
    // The key as asked for, until the change finds the stored spelling.
    QString key = joinGroup(group, escapeName(name));
    const bool ok = changeStore(root, [&](Store& st) {
        QString found = findName(st.keysOf(group), name);
        if (found.isEmpty())
            found = escapeName(name);
        key = joinGroup(group, found);
        st.s.setValue(key, v);
        return true;
    });
    if (!ok)
        qCWarning(lcPlatform) << "registry store: the value" << key << "could not be written to" << Tregistry::storeFile(root);
    return ok;
}
}  // namespace

bool Tregistry::WriteString(const QString& name, const QString& value)
{
    if (!fopen || freadOnly)
        return false;
    return writeValue(RootKey, fgroup, name, value);
}

bool Tregistry::WriteInteger(const QString& name, int value)
{
    if (!fopen || freadOnly)
        return false;
    return writeValue(RootKey, fgroup, name, value);
}

bool Tregistry::WriteBinaryData(const QString& name, const QByteArray& value)
{
    if (!fopen || freadOnly)
        return false;
    return writeValue(RootKey, fgroup, name, value);
}
