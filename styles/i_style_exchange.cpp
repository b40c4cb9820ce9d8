// Style exchange: styles copied between style sets, imported from sectioned files, exported as
// one-line text, comma-separated values (RFC 4180), style-set files and script lines, and the
// JPEG previews of the style rows.
//
// Text files are UTF-8 with CR LF line ends, written beside their name and renamed into place,
// so an export that fails leaves the old file as it was.
#include "i_style.h"
#include "i_style_def.h"
#include "i_style_store_internal.h"
#include "i_symbol_rows.h"
#include "i_base.h"
#include "jpegcodec.h"
#include "styleslog.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <set>
#include <utility>

using namespace styleStore;

// ---- the one-line form ----

namespace styleStore {

namespace {

bool isStop(QChar c, const char* stops)
{
    for (const char* p = stops; *p; ++p)
        if (c == QLatin1Char(*p))
            return true;
    return false;
}

// One part from position i up to (not over) the next stop character outside quotes.
QString readPart(const QString& s, qsizetype& i, const char* stops)
{
    const qsizetype n = s.size();
    qsizetype j = i;
    while (j < n && s.at(j).unicode() < 33 && s.at(j) != QLatin1Char('\r') && s.at(j) != QLatin1Char('\n'))
        ++j;
    if (j < n && s.at(j) == QLatin1Char('"')) {
        QString r;
        for (++j; j < n; ++j) {
            if (s.at(j) == QLatin1Char('"')) {
                if (j + 1 < n && s.at(j + 1) == QLatin1Char('"')) {
                    r += QLatin1Char('"');
                    ++j;
                    continue;
                }
                ++j;
                break;
            }
            r += s.at(j);
        }
        // Anything between the closing quote and the stop is kept, blanks aside.
        QString tail;
        while (j < n && !isStop(s.at(j), stops))
            tail += s.at(j++);
        i = j;
        return r + Tos::Trim(tail);
    }
    while (j < n && !isStop(s.at(j), stops))
        ++j;
    const QString r = Tos::Trim(s.mid(i, j - i));
    i = j;
    return r;
}

}   // namespace

void parseOneLine(const QString& text, QString& name, QList<ToneLineItem>& items)
{
    items.clear();
    qsizetype i = 0;
    const qsizetype n = text.size();
    name = readPart(text, i, "=,");
    ++i;   // over the "=" or "," after the name
    while (i < n) {
        ToneLineItem item;
        item.key = readPart(text, i, "=,");
        if (i < n && text.at(i) == QLatin1Char('=')) {
            ++i;
            item.value = readPart(text, i, ",");
            item.hasValue = true;
        }
        ++i;   // over the ","
        if (!item.key.isEmpty() || item.hasValue)
            items << item;
    }
}

QString oneLinePart(const QString& s, bool always)
{
    bool quote = always;
    for (QChar c : s)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('=') || c == QLatin1Char('\r')
            || c == QLatin1Char('\n'))
            quote = true;
    if (!s.isEmpty() && (s.front().unicode() < 33 || s.back().unicode() < 33))
        quote = true;   // plain parts are trimmed when read
    if (!quote)
        return s;
    QString r = s;
    r.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

}   // namespace styleStore

QStringList TstyleMan::styleLineRecords(const QString& text)
{
    QStringList records;
    QString current;
    bool quoted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;   // a doubled quote turns it twice
        if (!quoted && (c == QLatin1Char('\r') || c == QLatin1Char('\n'))) {
            if (!current.isEmpty())
                records << current;
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.isEmpty())
        records << current;
    return records;
}

namespace {

// ---- files ----

bool writeTextFile(const QString& filename, const QStringList& lines)
{
    QSaveFile f(filename);
    if (!f.open(QIODevice::WriteOnly)) {
        qCWarning(lcStyles) << "cannot write" << filename << f.errorString();
        return false;
    }
    QByteArray data;
    for (const QString& line : lines)
        data += line.toUtf8() + "\r\n";
    if (f.write(data) != data.size() || !f.commit()) {
        qCWarning(lcStyles) << "cannot write" << filename << f.errorString();
        return false;
    }
    return true;
}

struct Tsection {
    QString name;
    QStringList lines;   // key=value, key and value trimmed
};

// A sectioned file in the layout of an initialisation file: "[name]" heads a section, ";" starts
// a comment line, and every other line belongs to the section above it.
bool readSections(const QString& filename, std::vector<Tsection>& sections)
{
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly)) {
        qCInfo(lcStyles) << "cannot read" << filename << f.errorString();
        return false;
    }
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    for (const QString& raw : TstyleMan::definitionLines(text)) {
        const QString line = Tos::Trim(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            sections.push_back({line.mid(1, line.size() - 2), {}});
            continue;
        }
        if (sections.empty())
            continue;
        if (line.contains(QLatin1Char('=')))
            sections.back().lines << Tos::Trim(keyOf(line)) + QLatin1Char('=') + Tos::Trim(valueOf(line));
        else
            sections.back().lines << line;
    }
    return true;
}

// Takes every line of the key out of lines; the value of the first.
QString takeKey(QStringList& lines, const QString& key)
{
    QString value;
    bool found = false;
    for (qsizetype i = 0; i < lines.size();) {
        if (keyOf(lines.at(i)) == key && lines.at(i).contains(QLatin1Char('='))) {
            if (!found)
                value = valueOf(lines.at(i));
            found = true;
            lines.removeAt(i);
        } else {
            ++i;
        }
    }
    return value;
}

QString textLine(const TstyleRow& row)
{
    QString s = oneLinePart(row.name) + QStringLiteral(",type=") + oneLinePart(row.type);
    // The based-on name and the number go along, so that the line reads back as the same style.
    if (!row.basedOn.isEmpty())
        s += QStringLiteral(",based on=") + oneLinePart(row.basedOn);
    if (row.number != 0)
        s += QStringLiteral(",style number=") + numberLiteral(row.number);
    for (const QString& line : TstyleMan::definitionLines(row.definition)) {
        if (!line.contains(QLatin1Char('='))) {
            s += QLatin1Char(',') + oneLinePart(line);
            continue;
        }
        const QString key = keyOf(line);
        s += QLatin1Char(',') + oneLinePart(key) + QLatin1Char('=')
            + oneLinePart(valueOf(line), key == QLatin1String("description"));
    }
    return s;
}

QStringList csvLines(const std::vector<TstyleRow>& rows)
{
    QStringList keys{QStringLiteral("name"), QStringLiteral("type")};
    std::vector<QStringList> defs;
    for (const TstyleRow& r : rows) {
        defs.push_back(TstyleMan::definitionLines(r.definition));
        for (const QString& line : defs.back())
            if (!keys.mid(2).contains(keyOf(line)))
                keys << keyOf(line);
    }
    auto cells = [](const QStringList& values) {
        QStringList c;
        for (const QString& v : values)
            c << TsqlBase::csvField(v, true);
        return c.join(QLatin1Char(','));
    };
    QStringList out{cells(keys)};
    for (size_t i = 0; i < rows.size(); ++i) {
        QStringList values{rows[i].name, rows[i].type};
        for (qsizetype k = 2; k < keys.size(); ++k) {
            QString v;
            for (const QString& line : defs[i])
                if (keyOf(line) == keys.at(k)) {
                    v = valueOf(line);
                    break;
                }
            values << v;
        }
        out << cells(values);
    }
    return out;
}

QString tempBeside(const QString& filename)
{
    return filename + QStringLiteral(".part-") + QString::number(QCoreApplication::applicationPid());
}

bool sameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}   // namespace

// ---- between style sets ----

namespace {

// Copies rows (type word, name) between two style tables in one transaction; false, and the
// target as it was, when a write failed. "bitmap" rows go with their image data.
bool copyStyleRows(TliteDB* sdb, TliteDB* tdb, const std::vector<std::pair<QString, QString>>& wanted, bool overwrite)
{
    if (!hasNumberColumn(tdb))
        tdb->addField(table(), QStringLiteral("qv_number"), 6, QStringLiteral("0"));
    TwriteTrans t(tdb);
    const QString bitmapType = QStringLiteral("bitmap");
    auto copyBitmap = [&](const QString& name) {
        QByteArray data;
        if (tdb->exists(table(), symbolRows::where(bitmapType, name)) || !symbolRows::bitmapData(sdb, name, data))
            return;
        t.exec(insertSql({QStringLiteral("qv_name"), QStringLiteral("qv_type"), QStringLiteral("qv_preview")},
                         {TsqlBase::q(name), TsqlBase::q(bitmapType), QStringLiteral("?1")}),
               {&data});
    };
    for (const auto& [type, name] : wanted) {
        if (t.failed)
            break;
        if (type == bitmapType) {
            copyBitmap(name);
            continue;
        }
        TstyleRow row;
        if (!readRow(sdb, nameCondition(type, name), row)) {
            qCInfo(lcStyles) << "Importstyles: no" << type << "style" << name << "in the source; skipped";
            continue;
        }
        const bool present = tdb->exists(table(), nameCondition(type, name));
        if (present && overwrite)
            t.exec(QStringLiteral("UPDATE ") + table() + QStringLiteral(" SET qv_definition = ")
                   + TsqlBase::q(row.definition) + QStringLiteral(", ") + basedOnCol() + QStringLiteral(" = ")
                   + TsqlBase::q(row.basedOn) + QStringLiteral(", qv_number = ") + numberLiteral(row.number)
                   + QStringLiteral(" WHERE ") + nameCondition(type, name));
        else
            t.exec(insertSql({QStringLiteral("qv_type"), QStringLiteral("qv_name"), QStringLiteral("qv_definition"),
                              basedOnCol(), QStringLiteral("qv_number")},
                             {TsqlBase::q(type), TsqlBase::q(present ? Tos::UniqueName(namesOfType(tdb, type), name) : name),
                              TsqlBase::q(row.definition), TsqlBase::q(row.basedOn), numberLiteral(row.number)}));
        const int code = TstyleMan::ObjectCode(type);
        if (code != 1 && code != 2 && code != 6)
            continue;
        for (const QString& line : TstyleMan::definitionLines(row.definition))
            if (line.contains(QLatin1String("symbol.filename=")))
                copyBitmap(valueOf(line));
    }
    if (!t.commit())
        qCWarning(lcStyles) << "copying styles into" << tdb->database() << "failed; the target is left as it was";
    return !t.failed;
}

}   // namespace

bool TstyleMan::Importstyles(Tstylesetrec* source, Tstylesetrec* target, const std::vector<TnamedCode>* names,
                             bool overwrite)
{
    TliteDB* sdb = dbOf(source);
    TliteDB* tdb = dbOf(target);
    if (!sdb || !tdb)
        return false;
    if (names && names->empty())
        return true;
    // Type words as the rows hold them, so that rows of other kinds keep theirs.
    std::vector<std::pair<QString, QString>> wanted;   // type word, name
    if (names) {
        for (const TnamedCode& n : *names)
            wanted.emplace_back(typeWord(n.code), n.name);
    } else {
        std::set<std::pair<QString, QString>> seen;
        for (const TstyleRow& r : readRows(sdb, QStringLiteral("1")))
            if (seen.insert({r.type, r.name}).second)
                wanted.emplace_back(r.type, r.name);
    }
    return copyStyleRows(sdb, tdb, wanted, overwrite);
}

// ---- sectioned files ----

bool TstyleMan::Importstyles(Tstylesetrec* ssr, const QString& filename, bool replace, bool overwrite)
{
    TliteDB* db = dbOf(ssr);
    std::vector<Tsection> sections;
    if (!db || !readSections(filename, sections))
        return false;
    if (sections.empty())
        return true;
    TwriteTrans t(db);   // all or nothing: a failure keeps the table as it was
    if (replace)
        t.exec(QStringLiteral("DELETE FROM ") + table());
    for (Tsection& s : sections) {
        const QString type = takeKey(s.lines, QStringLiteral("style type"));
        const QString name = takeKey(s.lines, QStringLiteral("name"));
        const QString where = nameCondition(type, name);
        // Rows the file itself added count too: a name twice in the file is still one style.
        if (!db->exists(table(), where))
            t.exec(insertSql({QStringLiteral("qv_name"), QStringLiteral("qv_type"), QStringLiteral("qv_definition")},
                             {TsqlBase::q(name), TsqlBase::q(type), TsqlBase::q(definitionText(s.lines))}));
        else if (overwrite)
            t.exec(QStringLiteral("UPDATE ") + table() + QStringLiteral(" SET qv_definition = ")
                   + TsqlBase::q(definitionText(s.lines)) + QStringLiteral(" WHERE ") + where);
        if (t.failed)
            break;
    }
    if (!t.commit())
        qCWarning(lcStyles) << "style import from" << filename << "failed; the style table is left as it was";
    return !t.failed;
}

// ---- exports ----

bool TstyleMan::ExportStyles(Tstylesetrec* ssr, const TstyleFilter& filter, const QString& filename)
{
    TliteDB* db = dbOf(ssr);
    if (!db || !os)
        return false;
    const int ftype = os->getFileType(filename);
    if (ftype != 20 && ftype != 27 && ftype != 149)
        return false;
    const std::vector<TstyleRow> rows = readRows(db, filterCondition(filter));
    if (ftype == 20) {
        QStringList lines;
        for (const TstyleRow& r : rows)
            lines << textLine(r);
        return writeTextFile(filename, lines);
    }
    if (ftype == 27)
        return writeTextFile(filename, csvLines(rows));

    // A style-set file, built beside and put in place when complete.
    if (sameFile(filename, db->database()))
        return false;   // its own table would be dropped before it is read
    // The rows' own type words: a "bitmap" row stays one.
    std::vector<std::pair<QString, QString>> wanted;
    std::set<std::pair<QString, QString>> seen;
    for (const TstyleRow& r : rows)
        if (seen.insert({r.type, r.name}).second)
            wanted.emplace_back(r.type, r.name);
    const QString temp = tempBeside(filename);
    QFile::remove(temp);
    if (QFileInfo(filename).isFile() && !QFile::copy(filename, temp))
        return false;
    {
        TliteDB ndb;
        if (!ndb.open(temp, TliteOpen::normal)) {
            QFile::remove(temp);
            return false;
        }
        ndb.deleteTable(table());
        initStylesTable(&ndb);
        if (!copyStyleRows(db, &ndb, wanted, false)) {
            ndb.close();
            QFile::remove(temp);
            return false;
        }
    }
    const bool ok = sqlBase && sqlBase->copyfile(temp, filename);
    QFile::remove(temp);
    return ok;
}

bool TstyleMan::ExportStyles(Tstylesetrec* ssr, const QStringList* names, const QString& filename)
{
    TliteDB* db = dbOf(ssr);
    if (!db)
        return false;
    QStringList lines;
    for (const TstyleRow& r : readRows(db, QStringLiteral("1"))) {
        if (names && !names->contains(r.type + QLatin1Char(',') + r.name))
            continue;
        // One script line per definition line: a line break in the name is written as "\r" or
        // "\n" (a backslash as "\\", so that the escapes stay unambiguous).
        QString quotedName;
        for (const QChar c : r.name) {
            if (c == QLatin1Char('"'))
                quotedName += QStringLiteral("\"\"");
            else if (c == QLatin1Char('\\'))
                quotedName += QStringLiteral("\\\\");
            else if (c == QLatin1Char('\r'))
                quotedName += QStringLiteral("\\r");
            else if (c == QLatin1Char('\n'))
                quotedName += QStringLiteral("\\n");
            else
                quotedName += c;
        }
        const QString head = r.type + QStringLiteral(" style.\"") + quotedName + QStringLiteral("\".");
        for (const QString& line : definitionLines(r.definition))
            lines << head + line;
    }
    return writeTextFile(filename, lines);
}

// ---- previews ----

void TstyleMan::UpdatePreviews(Tstylesetrec* ssr)
{
    TliteDB* db = dbOf(ssr);
    if (!db)
        return;
    std::vector<std::pair<QString, QString>> styles;   // type word, name
    std::set<std::pair<QString, QString>> seen;
    for (const TstyleRow& r : readRows(db, styleTypesCondition()))
        if (seen.insert({r.type, r.name}).second)
            styles.emplace_back(r.type, r.name);
    if (styles.empty())
        return;
    Tstyledef sd;
    QImage bm(140, 50, QImage::Format_RGB32);
    double screenPpmm = os ? os->screenPPMM() : 0;
    if (!(screenPpmm > 0))
        screenPpmm = 96 / 25.4;
    // The current style must not outlive the local definition.
    struct Restore {
        TstyleMan* m;
        ~Restore() { m->setStyleDef(nullptr); }
    } restore{this};
    for (const auto& [type, name] : styles) {
        getStyle(ssr, name, ObjectCode(type), &sd);
        setStyleDef(&sd);
        bm.fill(Qt::white);
        {
            QPainter p(&bm);
            Patch(&p, bm.rect(), screenPpmm);
        }
        const QByteArray jpeg = encodeJpeg(bm, 90);
        TwriteTrans t(db);
        t.exec(QStringLiteral("UPDATE ") + table() + QStringLiteral(" SET qv_preview = ?1 WHERE ")
                   + nameCondition(type, name),
               {&jpeg});
    }
}

bool TstyleMan::UpdatePreviews(const QString& filename)
{
    if (!QFileInfo(filename).isFile())
        return false;   // never made here
    TliteDB db;
    if (!db.open(filename, TliteOpen::normal) || !db.tableExists(table()))
        return false;
    {
        std::unique_ptr<Tstylesetrec> ssr = Tstylesetrec::createEmpty(&db);
        UpdatePreviews(ssr.get());
    }
    db.vacuum();
    return true;
}
