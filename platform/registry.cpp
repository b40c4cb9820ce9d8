#include "registry.h"
#include "folders.h"
#include "platformlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QVariant>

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

// ---- lines of the file the INI reader does not keep ----
//
// The toolkit's INI writer rewrites the whole file and leaves out what it did not understand:
// comments and lines that are no "key=value". A user's notes in the store survive our writes:
// they are read before a write and put back after it, each under its section's heading (at the
// top of the file when the section is gone).
//
// A kept line must not change how the lines around it read. The INI reader lets a double quote
// run a text on over line ends, a backslash escape a line end, a "[" start a section and a lone
// carriage return end a line; only a line that starts with ";" is read to its end and dropped.
// A kept line with any of those goes back behind a ";".

struct KeptLine {
    QByteArray section;   // the heading's name, trimmed; empty before the first heading
    QByteArray line;
};

QByteArray headingName(const QByteArray& trimmed)
{
    if (!trimmed.startsWith('['))
        return QByteArray();
    const qsizetype close = trimmed.indexOf(']');
    return close > 0 ? trimmed.mid(1, close - 1).trimmed() : QByteArray();
}

// The lines of the text (split at "\n") the INI reader does not keep, by index, each with the
// heading it stands under.
std::vector<std::pair<qsizetype, QByteArray>> keptLineIndices(const QList<QByteArray>& lines)
{
    std::vector<std::pair<qsizetype, QByteArray>> kept;
    QByteArray section;
    bool continued = false;   // the previous entry ended in "\" and goes on in this line
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray t = line.trimmed();
        const bool wasContinued = continued;
        continued = false;
        if (t.isEmpty())
            continue;
        if (wasContinued) {
            continued = t.endsWith('\\');
            continue;
        }
        if (!headingName(t).isEmpty()) {
            section = headingName(t);
            continue;
        }
        if (t.startsWith(';') || t.startsWith('#') || !t.contains('=')) {
            kept.emplace_back(i, section);
            continue;
        }
        continued = t.endsWith('\\');
    }
    return kept;
}

// Whether a kept line (without its line end) could change how the lines after it read.
bool changesReading(const QByteArray& line)
{
    if (line.contains('\r'))
        return true;
    const QByteArray t = line.trimmed();
    if (t.startsWith(';'))
        return false;
    return t.startsWith('[') || line.contains('"') || line.contains('\\');
}

// The line as a comment that reads as nothing but itself.
QByteArray harmless(QByteArray line)
{
    if (!changesReading(line))
        return line;
    line.replace('\r', ' ');
    return "; " + line;
}

std::vector<KeptLine> unknownLines(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    std::vector<KeptLine> kept;
    for (const auto& [i, section] : keptLineIndices(lines)) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        kept.push_back({section, harmless(line)});
    }
    return kept;
}

QByteArray withKeptLines(const QByteArray& text, const std::vector<KeptLine>& kept)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QSet<QByteArray> sections;
    for (const QByteArray& l : lines)
        if (!headingName(l.trimmed()).isEmpty())
            sections.insert(headingName(l.trimmed()));
    QByteArray out;
    for (const KeptLine& k : kept)
        if (k.section.isEmpty() || !sections.contains(k.section))
            out += k.line + '\n';
    for (const QByteArray& l : lines) {
        out += l + '\n';
        const QByteArray name = headingName(l.trimmed());
        if (name.isEmpty())
            continue;
        for (const KeptLine& k : kept)
            if (k.section == name)
                out += k.line + '\n';
    }
    return out;
}

QByteArray fileText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Store {
public:
    explicit Store(TregRoot root) : s(Tregistry::storeFile(root), QSettings::IniFormat) {}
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

    // Writes the changes; the lines the INI writer drops are put back. A file with such lines
    // reads with a "format error", which does not make the write a failure. False when the
    // file could not be written, or when the file with the lines put back would not read as
    // the values written (the lines are then left out, and the log says so).
    bool write()
    {
        const QString file = s.fileName();
        std::vector<KeptLine> kept;
        {
            // The lock the INI writer takes too: nobody writes between our reading and its.
            QLockFile lock(file + QStringLiteral(".lock"));
            lock.tryLock(2000);
            kept = unknownLines(fileText(file));
        }
        s.sync();
        if (s.status() == QSettings::AccessError)
            return false;
        if (kept.empty())
            return true;
        QLockFile lock(file + QStringLiteral(".lock"));
        lock.tryLock(2000);
        const QByteArray written = fileText(file);
        if (!unknownLines(written).empty())
            return true;   // not rewritten: the lines are still there
        const QVariantMap values = readAfresh(file);
        const QByteArray merged = withKeptLines(written, kept);
        if (!replaceFile(file, merged)) {
            qCWarning(lcPlatform) << "registry store: comments and other lines could not be put back into" << file;
            return true;   // the value itself is written
        }
        if (readAfresh(file) == values)
            return true;
        qCWarning(lcPlatform) << "registry store: lines kept in" << file
                              << "would change how its values read; they are left out";
        return replaceFile(file, written);
    }

private:
    static bool replaceFile(const QString& file, const QByteArray& text)
    {
        QSaveFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
    }

    // Every key of the file and its value, as a new reader sees them.
    static QVariantMap readAfresh(const QString& file)
    {
        QSettings again(file, QSettings::IniFormat);
        QVariantMap values;
        for (const QString& k : again.allKeys())
            values.insert(k, again.value(k));
        return values;
    }
};

// Before a write: kept lines in the file that would change how the store's own lines read (a
// hand edit, or a store written before they were made harmless) become comments, so that the
// INI reader sees every value. Every other byte stays as it is.
void makeKeptLinesHarmless(const QString& file)
{
    QLockFile lock(file + QStringLiteral(".lock"));
    lock.tryLock(2000);
    const QByteArray text = fileText(file);
    if (text.isEmpty())
        return;
    QList<QByteArray> lines = text.split('\n');
    bool changed = false;
    for (const auto& kept : keptLineIndices(lines)) {
        QByteArray& line = lines[kept.first];
        const bool cr = line.endsWith('\r');
        const QByteArray body = cr ? line.chopped(1) : line;
        if (!changesReading(body))
            continue;
        line = harmless(body) + (cr ? "\r" : "");
        changed = true;
    }
    if (!changed)
        return;
    const QByteArray out = lines.join('\n');
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
        qCWarning(lcPlatform) << "registry store: lines that upset its reading could not be made comments in" << file;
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
    makeKeptLinesHarmless(storeFile(RootKey));
    Store st(RootKey);
    QString group;
    if (!st.resolve(fopen ? fgroup : QString(), key, false, group) || !st.exists(group))
        return false;
    makeStoreFolder(storeFile(RootKey));
    st.s.remove(group);
    return st.write();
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
    makeKeptLinesHarmless(storeFile(RootKey));
    Store st(RootKey);
    const QString found = findName(st.keysOf(fgroup), name);
    if (found.isEmpty())
        return false;
    makeStoreFolder(storeFile(RootKey));
    st.s.remove(joinGroup(fgroup, found));
    return st.write();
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
// Writes the value and reads it back: true only when the store gives back what was written.
bool writeValue(TregRoot root, const QString& group, const QString& name, const QVariant& v)
{
    const QString file = Tregistry::storeFile(root);
    makeKeptLinesHarmless(file);
    QString key;
    {
        Store st(root);
        QString found = findName(st.keysOf(group), name);
        if (found.isEmpty())
            found = escapeName(name);
        key = joinGroup(group, found);
        makeStoreFolder(file);
        st.s.setValue(key, v);
        if (!st.write()) {
            qCWarning(lcPlatform) << "registry store: the value" << key << "could not be written to" << file;
            return false;
        }
    }
    const QVariant back = Store(root).s.value(key);
    bool same = false;
    if (v.typeId() == QMetaType::QByteArray)
        same = back.typeId() == QMetaType::QByteArray && back.toByteArray() == v.toByteArray();
    else if (back.typeId() == QMetaType::QStringList)
        same = back.toStringList().join(QLatin1String(", ")) == v.toString();
    else
        same = back.typeId() != QMetaType::QByteArray && back.toString() == v.toString();
    if (!same)
        qCWarning(lcPlatform) << "registry store: the value" << key << "does not read back from" << file;
    return same;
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
