// The style store: named styles as rows of "qv_styles" in a style set, their resolution through
// the based-on chain into a style definition, and the operations that add, amend, rename and
// delete them, the basic styles and the two style commands of the macro language.
//
// Every value put into SQL is quoted (TsqlBase::q); column names with spaces are quoted too.
// Writes run in one transaction each, joining one the caller already holds.
#include "i_style.h"
#include "i_style_def.h"
#include "i_style_records.h"
#include "i_style_store_internal.h"
#include "i_base.h"
#include "i_macro.h"
#include "i_message.h"
#include "i_sqlite.h"
#include "styleslog.h"
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

namespace styleStore {

QString basedOnCol() { return TsqlBase::quoteName(QStringLiteral("qv_based on")); }

QString typeWord(int obtype) { return TstyleMan::ObjectName(obtype); }

QString keyOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

QString valueOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

bool holdsKey(const QStringList& list, const QString& key)
{
    if (Tos::IndexOfKey(list, key) >= 0)
        return true;
    return !key.contains(QLatin1Char('=')) && list.contains(key);
}

TliteDB* dbOf(Tstylesetrec* ssr)
{
    if (!ssr || !ssr->db() || !ssr->db()->valid())
        return nullptr;
    return ssr->db();
}

// IFNULL makes a NULL type or name compare as the empty string, so a row written with no qv_type
// (addStyle with obType 0 and no type line) still matches an empty type. Both values go through
// TsqlBase::q.
QString nameCondition(const QString& type, const QString& name)
{
    return QStringLiteral("IFNULL(qv_type, '') = ") + TsqlBase::q(type) + QStringLiteral(" AND IFNULL(qv_name, '') = ")
        + TsqlBase::q(name);
}

// The qv_number column may be absent. Readers then report 0 and number lookups find nothing;
// setProperty adds the column when a style number is set.
bool hasNumberColumn(TliteDB* db) { return db->columnExists(table(), QStringLiteral("qv_number")); }

// Seventeen significant digits let a double survive the trip through SQL text unchanged. NaN and
// the infinities have no SQL literal, so they are written as 0.
QString numberLiteral(double d) { return std::isfinite(d) ? QString::number(d, 'g', 17) : QStringLiteral("0"); }

// Returns every row matching where, in insertion order. The connection's lock covers start through
// finish, so no other thread uses the connection while the statement steps. A statement that fails
// to start gives an empty vector, the same as no match.
std::vector<TstyleRow> readRows(TliteDB* db, const QString& where)
{
    std::vector<TstyleRow> rows;
    const bool withNumber = hasNumberColumn(db);
    QString sql = QStringLiteral("SELECT qv_name, qv_type, qv_definition, ") + basedOnCol();
    if (withNumber)
        sql += QStringLiteral(", qv_number");
    sql += QStringLiteral(" FROM ") + table() + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY rowid");
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    sqlite3_stmt* st = db->start(sql);
    if (!st)
        return rows;
    while (db->getnext(st)) {
        TstyleRow r;
        r.found = true;
        r.name = db->getstr(st, 0);
        r.type = db->getstr(st, 1);
        r.definition = db->getstr(st, 2);
        r.basedOn = db->getstr(st, 3);
        r.number = withNumber ? db->getdouble(st, 4) : 0;
        rows.push_back(r);
    }
    db->finish(st);
    return rows;
}

bool readRow(TliteDB* db, const QString& where, TstyleRow& row)
{
    std::vector<TstyleRow> rows = readRows(db, where);
    row = rows.empty() ? TstyleRow() : rows.back();   // the last matching row wins
    return row.found;
}

// Accepts a name that, once trimmed, parses completely as a finite number above zero. For example,
// " 12 " and "2.5" pass, while "12a", "0", "-3" and "" fail. number is set only on success.
// toLatin1 turns characters outside Latin-1 into '?', which then fails the parse.
bool wholeNumberName(const QString& name, double& number)
{
    const QByteArray t = name.trimmed().toLatin1();
    double d = 0;
    const auto res = std::from_chars(t.constData(), t.constData() + t.size(), d);
    if (t.isEmpty() || res.ec != std::errc() || res.ptr != t.constData() + t.size() || !std::isfinite(d) || d <= 0)
        return false;
    number = d;
    return true;
}

// A name that reads as a number is looked up by qv_number within the type, not by qv_name. For
// example, "12" selects the row whose qv_number is 12. Without that column the lookup fails, even
// if some style is named "12".
bool selectRow(TliteDB* db, const QString& name, int obtype, TstyleRow& row)
{
    double number = 0;
    if (wholeNumberName(name, number)) {
        if (!hasNumberColumn(db)) {
            row = TstyleRow();
            return false;
        }
        return readRow(db,
                       QStringLiteral("IFNULL(qv_type, '') = ") + TsqlBase::q(typeWord(obtype))
                           + QStringLiteral(" AND qv_number = ") + numberLiteral(number),
                       row);
    }
    return readRow(db, nameCondition(typeWord(obtype), name), row);
}

bool noBase(const QString& basedOn) { return basedOn.isEmpty() || basedOn == QLatin1String("none"); }

// Follows the chain from name, appending each style's lines whose keys the list lacks; visited
// holds the names already met, and a name met again ends the chain.
void collectChain(TliteDB* db, QString name, int obtype, QStringList& list, QStringList& visited)
{
    // Lines are appended only when their key is still absent, so the style nearer the start wins.
    // If A is based on B and both set line.width, A's value is kept. A name already in visited
    // ends the walk, and a missing row ends it silently.
    while (!noBase(name) && !visited.contains(name)) {
        visited << name;
        TstyleRow row;
        if (!selectRow(db, name, obtype, row))
            return;
        for (const QString& line : TstyleMan::definitionLines(row.definition))
            if (!holdsKey(list, keyOf(line)))
                list << line;
        name = row.basedOn;
    }
    // Reached with a real name only when the loop stopped on a visited name, i.e. the chain loops.
    if (!noBase(name))
        qCInfo(lcStyles) << "based-on chain comes back to" << name << "and ends there";
}

// Names come in insertion order; checkDefaultStyle relies on this to take the oldest style of a
// type.
QStringList namesOfType(TliteDB* db, const QString& type)
{
    QStringList names;
    db->getColumnValues(table(), QStringLiteral("qv_name"),
                        QStringLiteral("IFNULL(qv_type, '') = ") + TsqlBase::q(type) + QStringLiteral(" ORDER BY rowid"),
                        names);
    return names;
}

// Turns {"a","b"} into "(" + q("a") + "," + q("b") + ")". An empty list would give "()", which
// filterCondition never passes on.
QString inList(const QStringList& values)
{
    QStringList quoted;
    for (const QString& v : values)
        quoted << TsqlBase::q(v);
    return QStringLiteral("(") + quoted.join(QLatin1Char(',')) + QStringLiteral(")");
}

// Each filter that is set adds one clause, and the clauses are joined with AND. An empty type or
// name list gives 0, matching nothing, instead of an invalid "IN ()". No filter at all gives 1,
// matching every row. The based-on test is an exact comparison, so rows with NULL based-on never
// match it.
QString filterCondition(const TstyleFilter& filter)
{
    QStringList parts;
    if (filter.types)
        parts << (filter.types->isEmpty() ? QStringLiteral("0") : QStringLiteral("qv_type IN ") + inList(*filter.types));
    if (filter.names)
        parts << (filter.names->isEmpty() ? QStringLiteral("0") : QStringLiteral("qv_name IN ") + inList(*filter.names));
    if (filter.basedOn)
        parts << basedOnCol() + QStringLiteral(" = ") + TsqlBase::q(*filter.basedOn);
    return parts.isEmpty() ? QStringLiteral("1") : parts.join(QStringLiteral(" AND "));
}

QString styleTypesCondition()
{
    return QStringLiteral("qv_type IN ('polygon','line','point','text')");
}

// Owns a transaction only when the database has none open. A write nested in the caller's
// transaction leaves committing to the caller. If beginUpdate fails, own drops to false, nothing
// is ended later, and the statements run without a transaction of their own.
TwriteTrans::TwriteTrans(TliteDB* db) : fdb(db), own(db && !db->inTransaction())
{
    if (own && !fdb->beginUpdate())
        own = false;
}

// Commits an owned transaction that the caller did not commit. written is read before commit
// because commit can set failed. The warning appears only when every statement had succeeded and
// the commit itself failed.
TwriteTrans::~TwriteTrans()
{
    if (!own)
        return;
    const bool written = !failed;
    if (!commit() && written)
        qCWarning(lcStyles) << "A style write to" << fdb->database() << "was not committed";
}

// own is cleared first, so a second commit or the destructor does nothing more. After a failed
// statement, ROLLBACK discards the earlier ones. The result is false when any statement failed or
// the end failed. Without ownership, it only reports whether the statements succeeded.
bool TwriteTrans::commit()
{
    if (own) {
        own = false;
        if (failed)   // the commit that follows then finds no transaction and says nothing
            fdb->RawExecSQL(QStringLiteral("ROLLBACK"));
        if (!fdb->endUpdate())
            failed = true;
    }
    return !failed;
}

// Once a statement fails, later ones are skipped. A multi-statement write such as RenameStyle
// therefore stops at the first error.
bool TwriteTrans::exec(const QString& sql, const memArray& blobs)
{
    if (failed)
        return false;
    if (!fdb || !fdb->ExecSQL(sql, blobs, true))
        failed = true;
    return !failed;
}

// Columns and values are inserted as given, so callers must quote them first: values with
// TsqlBase::q, the based-on column with basedOnCol.
QString insertSql(const QStringList& columns, const QStringList& values)
{
    return QStringLiteral("INSERT INTO ") + table() + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) + QStringLiteral(")");
}

}   // namespace styleStore

using namespace styleStore;

// ---- lines ----

QStringList TstyleMan::definitionLines(const QString& text)
{
    // Splits on CR, LF or CRLF and drops empty lines. "a=1\r\n\r\nb=2\n" gives ["a=1","b=2"]: the
    // first CRLF ends "a=1", the second encloses nothing, and the LF ends "b=2". Running i up to n
    // takes a last line that has no break after it.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n'))
            continue;
        if (i > start)
            lines << text.mid(start, i - start);
        if (i < n && text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    return lines;
}

// The inverse of definitionLines except for empty lines, which cannot survive the round trip.
QString TstyleMan::definitionText(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

// ---- table and lists ----

bool TstyleMan::styleExists(Tstylesetrec* ssr, int obtype, const QString& name)
{
    // An exact name match. Unlike selectRow, a numeric name is not looked up by number here.
    TliteDB* db = dbOf(ssr);
    return db && db->exists(table(), nameCondition(typeWord(obtype), name));
}

// Keeps name when it names an existing style of the type. Otherwise it becomes the oldest style of
// the type, or "none" when the type has no styles or the set has no database.
void TstyleMan::checkDefaultStyle(Tstylesetrec* ssr, int obType, QString& name)
{
    if (!name.isEmpty() && styleExists(ssr, obType, name))
        return;
    name = QStringLiteral("none");
    if (TliteDB* db = dbOf(ssr)) {
        const QStringList names = namesOfType(db, typeWord(obType));
        if (!names.isEmpty())
            name = names.first();
    }
}

// The list is cleared first, so it stays empty on any failure. Only the four listed types are
// returned, sorted without regard to case.
void TstyleMan::getStyleList(Tstylesetrec* ssr, QStringList& list, const TstyleFilter& filter)
{
    list.clear();
    TliteDB* db = dbOf(ssr);
    if (!db)
        return;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    sqlite3_stmt* st = db->start(QStringLiteral("SELECT qv_name FROM ") + table() + QStringLiteral(" WHERE ")
                                 + styleTypesCondition() + QStringLiteral(" AND ") + filterCondition(filter));
    if (!st) {
        classErrorMessage("TstyleMan", QStringLiteral("getStyleList: ") + db->errorStr);
        return;
    }
    while (db->getnext(st))
        list << db->getstr(st, 0);
    db->finish(st);
    list.sort(Qt::CaseInsensitive);
}

void TstyleMan::getStyleList(Tstylesetrec* ssr, QStringList& list) { getStyleList(ssr, list, TstyleFilter()); }

// ---- resolution ----

bool TstyleMan::getStyle(Tstylesetrec* ssr, const QString& name, Tstyledef* sd, const QStringList* modifiers,
                         int obtype, bool allownew)
{
    // Returns false only for a null set or definition; a missing style or a caught exception still
    // returns true. sd is reset layer by layer, so no earlier style's lines survive.
    if (!ssr || !sd)
        return false;
    TliteDB* db = dbOf(ssr);
    // step records how far resolution got, so the warning in the catch block names the stage that
    // threw.
    QString step = QStringLiteral("a");
    try {
        sd->clear();
        sd->modifiers.clear();
        sd->thisdef.clear();
        sd->basedondef.clear();
        sd->ssr = ssr;
        step = QStringLiteral("b");
        if (modifiers)
            sd->modifiers += *modifiers;
        sd->obType = obtype;
        sd->name = name;
        sd->basedon.clear();
        step = QStringLiteral("c: ") + name;
        TstyleRow row;
        // Without a database only the name, type and modifiers are set, and refresh runs on empty
        // layers.
        const bool found = db && selectRow(db, name, obtype, row);
        if (found) {
            step = QStringLiteral("c1a");
            sd->obType = ObjectCode(row.type);
            step = QStringLiteral("c2");
            sd->thisdef = definitionLines(row.definition);
            step = QStringLiteral("c3");
            sd->basedon = row.basedOn;
            // styleNum is set only for a found row, and it is 0 when the table has no number
            // column.
            sd->styleNum = row.number;
        }
        step = QStringLiteral("d");
        if (db && !noBase(sd->basedon)) {
            // The visited list starts with the style's own name, so a chain that leads back to it
            // stops there.
            QStringList visited{row.name.isEmpty() ? name : row.name};
            // The chain is followed with the obtype passed in, not the one read from the row.
            collectChain(db, sd->basedon, obtype, sd->basedondef, visited);
        }
        // Only a name the type does not hold yet gets a row: a number that selected nothing
        // may still be some style's name.
        if (db && !found && allownew && !styleExists(ssr, obtype, name)) {
            TwriteTrans t(db);
            t.exec(insertSql({QStringLiteral("qv_name"), QStringLiteral("qv_type")},
                             {TsqlBase::q(name), TsqlBase::q(typeWord(obtype))}));
        }
        step = QStringLiteral("e");
        // Runs after all three layers are in place, so it sees the final modifiers, own lines and
        // based-on lines.
        sd->refresh();
    } catch (const std::exception& e) {
        // Records and lists allocate; a failure leaves the style as far as it got.
        qCWarning(lcStyles) << "getStyle failed at" << step << e.what();
        infoMessage(QStringLiteral("Styleman.GetStyle: ") + step);
    }
    return true;
}

bool TstyleMan::getStyle(Tstylesetrec* ssr, const QString& name, int obtype, Tstyledef* sd,
                         const QStringList* modifiers, bool allownew)
{
    return getStyle(ssr, name, sd, modifiers, obtype, allownew);
}

bool TstyleMan::getStyle(Tstylesetrec* ssr, const QString& name, int obtype, Tstyledef* sd,
                         const QStringList* modifiers)
{
    return getStyle(ssr, name, sd, modifiers, obtype, false);
}

// A name beginning "qv_based on=" is a whole definition text. The "qv_based on=" line names the
// style, and every other line becomes a modifier. For example, "qv_based
// on=Roads\r\nline.colour=red" resolves Roads with line.colour=red on top. If several lines start
// that way, the last one names the style.
bool TstyleMan::getStyle(Tstylesetrec* ssr, const QString& name, int obtype, Tstyledef* sd)
{
    static const QString whole = QStringLiteral("qv_based on=");
    if (!name.startsWith(whole))
        return getStyle(ssr, name, sd, nullptr, obtype, false);
    QString styleName;
    QStringList mods;
    for (const QString& line : definitionLines(name)) {
        if (line.startsWith(whole))
            styleName = line.mid(whole.size());
        else
            mods << line;
    }
    return getStyle(ssr, styleName, sd, &mods, obtype, false);
}

// Appends to list without clearing it. The first lines come from name itself, then from each base
// in turn.
void TstyleMan::getBasedon(Tstylesetrec* ssr, const QString& name, int obtype, QStringList& list)
{
    TliteDB* db = dbOf(ssr);
    if (!db)
        return;
    QStringList visited;
    collectChain(db, name, obtype, list, visited);
}

// Fills list with the styles of the type that name may be based on: neither name itself nor any
// style whose chain leads to name. Passes repeat until nothing new is excluded, because a style
// can precede its base in rowid order. With rows C (based on B), B (based on A), A and name A:
// pass one lists C and excludes B, pass two excludes C, and pass three changes nothing, leaving
// the list empty.
QString TstyleMan::getAllowableBasedOn(Tstylesetrec* ssr, const QString& name, int obtype, QStringList& list)
{
    list.clear();
    TliteDB* db = dbOf(ssr);
    if (!db)
        return QString();
    struct Entry {
        QString name, basedOn;
    };
    std::vector<Entry> rows;
    {
        std::lock_guard<std::recursive_mutex> lock(db->mutex());
        sqlite3_stmt* st = db->start(QStringLiteral("SELECT qv_name, ") + basedOnCol() + QStringLiteral(" FROM ")
                                     + table() + QStringLiteral(" WHERE IFNULL(qv_type, '') = ")
                                     + TsqlBase::q(typeWord(obtype)) + QStringLiteral(" ORDER BY rowid"));
        if (!st)
            return QString();
        while (db->getnext(st))
            rows.push_back({db->getstr(st, 0), db->getstr(st, 1)});
        db->finish(st);
    }
    QStringList excluded{name};
    bool changed = true;
    while (changed) {
        changed = false;
        list.clear();
        for (const Entry& e : rows) {
            if (e.name == name)
                continue;
            if (!excluded.contains(e.basedOn))
                list << e.name;
            else if (!excluded.contains(e.name)) {
                excluded << e.name;
                changed = true;
            }
        }
    }
    if (list.isEmpty())
        return QString();
    // Gives an SQL condition limiting qv_name to the allowed styles, or an empty string when there
    // are none.
    return QStringLiteral("qv_name IN ") + inList(list);
}

QString TstyleMan::getAllowableBasedOn(Tstylesetrec* ssr, const QString& name, int obtype)
{
    QStringList list;
    return getAllowableBasedOn(ssr, name, obtype, list);
}

// Walks the chain from basedon and answers false when it reaches name, because the link would
// close a loop. It answers true when the chain ends, a row is missing or there is no database. For
// example, with B based on A, CanBeBasedOn(name A, basedon B) reads B, finds A and returns false.
bool TstyleMan::CanBeBasedOn(Tstylesetrec* ssr, int obtype, const QString& name, const QString& basedon)
{
    if (basedon == name)
        return false;
    TliteDB* db = dbOf(ssr);
    if (!db)
        return true;
    QString current = basedon;
    QStringList visited;
    while (!visited.contains(current)) {   // a loop that does not pass name ends the walk
        visited << current;
        TstyleRow row;
        if (!readRow(db, nameCondition(typeWord(obtype), current), row) || noBase(row.basedOn))
            return true;
        if (row.basedOn == name)
            return false;
        current = row.basedOn;
    }
    return true;
}

// The first layer holding the key wins: modifiers, then the style's own lines, then the based-on
// lines. defProp supplies the value when no layer holds the key.
QString TstyleMan::getProperty(Tstyledef* sd, const QString& key)
{
    if (sd)
        for (const QStringList* layer : {&sd->modifiers, &sd->thisdef, &sd->basedondef})
            if (Tos::IndexOfKey(*layer, key) >= 0)
                return Tos::ReadS(*layer, key, QString());
    return defProp(key);
}

// The priority comes from the style's own lines or the nearest base that sets it. readWhole reads
// the value, which is empty when nothing sets it.
int TstyleMan::GetPriority(Tstylesetrec* ssr, const QString& name, int obtype)
{
    TliteDB* db = dbOf(ssr);
    if (!db)
        return 0;
    QStringList lines, visited;
    collectChain(db, name, obtype, lines, visited);
    return styleRecords::readWhole(Tos::ReadS(lines, QStringLiteral("priority"), QString()));
}

// ---- writing ----

bool TstyleMan::addStyle(Tstylesetrec* ssr, const QString& name, const QString& basedon, int obType,
                         double styleNum, const QStringList& list)
{
    // Refuses, with a beep, a base that would close a loop. A "type=" line in list replaces obType
    // and is not stored as a definition line. With obType 0 and no such line, the row gets no
    // qv_type.
    TliteDB* db = dbOf(ssr);
    if (!db)
        return false;
    if (!basedon.isEmpty() && !CanBeBasedOn(ssr, obType, name, basedon)) {
        beep();
        return false;
    }
    QString type = obType != 0 ? typeWord(obType) : QString();
    QStringList lines;
    for (const QString& line : list) {
        if (keyOf(line) == QLatin1String("type"))
            type = valueOf(line);
        else
            lines << line;
    }
    // One name of one type is one style: a second row would hide the first.
    if (db->exists(table(), nameCondition(type, name))) {
        qCInfo(lcStyles) << "addStyle: the" << type << "style" << name << "exists; nothing added";
        return false;
    }
    QStringList cols{QStringLiteral("qv_name")}, vals{TsqlBase::q(name)};
    if (!basedon.isEmpty()) {
        cols << basedOnCol();
        vals << TsqlBase::q(basedon);
    }
    if (!type.isEmpty()) {
        cols << QStringLiteral("qv_type");
        vals << TsqlBase::q(type);
    }
    if (!lines.isEmpty()) {
        cols << QStringLiteral("qv_definition");
        vals << TsqlBase::q(definitionText(lines));
    }
    // The number is written only where the column exists; elsewhere styleNum is dropped.
    if (hasNumberColumn(db)) {
        cols << QStringLiteral("qv_number");
        vals << numberLiteral(styleNum);
    }
    TwriteTrans t(db);
    t.exec(insertSql(cols, vals));
    return t.commit();
}

bool TstyleMan::addStyle(Tstylesetrec* ssr, const QString& name, const QString& basedon, const QStringList& list)
{
    return addStyle(ssr, name, basedon, 0, 0, list);
}

bool TstyleMan::AddStyle(Tstylesetrec* ssr, const QString& definition)
{
    QString name;
    QList<ToneLineItem> items;
    parseOneLine(definition, name, items);
    int obtype = 6;
    QString basedon;
    double number = 0;
    QStringList lines;
    for (const ToneLineItem& item : items) {
        if (item.hasValue && item.key == QLatin1String("type"))
            obtype = ObjectCode(item.value);
        else if (item.hasValue && item.key == QLatin1String("based on"))
            basedon = item.value;
        else if (item.hasValue && item.key == QLatin1String("style number"))
            number = styleRecords::readNumber(item.value);
        else
            lines << (item.hasValue ? item.key + QLatin1Char('=') + item.value : item.key);
    }
    if (styleExists(ssr, obtype, name))
        return false;
    return addStyle(ssr, name, basedon, obtype, number, lines);
}

bool TstyleMan::amendStyle(Tstylesetrec* ssr, int obtype, double styleNum, const QString& name,
                           const QStringList& list)
{
    TliteDB* db = dbOf(ssr);
    if (!db)
        return false;
    const QString where = nameCondition(typeWord(obtype), name);
    TstyleRow row;
    if (!readRow(db, where, row))
        return addStyle(ssr, name, QString(), obtype, styleNum, list);
    QStringList lines = definitionLines(row.definition);
    for (const QString& line : list) {
        const QString key = keyOf(line);
        const int i = Tos::IndexOfKey(lines, key);
        if (i >= 0)
            lines[i] = line;
        else
            lines << line;
    }
    // Runs backwards so each removal leaves the indexes still to be visited unchanged.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (valueOf(lines.at(i)) == defProp(obtype, keyOf(lines.at(i))))
            lines.removeAt(i);
    QString sql = QStringLiteral("UPDATE ") + table() + QStringLiteral(" SET qv_definition = ")
        + TsqlBase::q(definitionText(lines));
    // The number is overwritten on every amend. The macro passes 0, so a style amended through it
    // gets 0 where the column exists.
    if (hasNumberColumn(db))
        sql += QStringLiteral(", qv_number = ") + numberLiteral(styleNum);
    TwriteTrans t(db);
    t.exec(sql + QStringLiteral(" WHERE ") + where);
    return t.commit();
}

bool TstyleMan::saveModifiedStyle(Tstylesetrec* ssr, Tstyledef* sd, const QString& newname, bool asBasedOn)
{
    TliteDB* db = dbOf(ssr);
    if (!db || !sd || styleExists(ssr, sd->obType, newname))
        return false;
    QStringList lines = sd->modifiers;
    QString basedon;
    if (asBasedOn)
        basedon = sd->name;
    else
        for (const QString& line : sd->thisdef)
            if (!holdsKey(sd->modifiers, keyOf(line)))
                lines << line;
    QStringList cols{QStringLiteral("qv_name"), QStringLiteral("qv_type")},
        vals{TsqlBase::q(newname), TsqlBase::q(typeWord(sd->obType))};
    if (!basedon.isEmpty()) {
        cols << basedOnCol();
        vals << TsqlBase::q(basedon);
    }
    cols << QStringLiteral("qv_definition");
    vals << TsqlBase::q(definitionText(lines));
    {
        TwriteTrans t(db);
        t.exec(insertSql(cols, vals));
        if (!t.commit())
            return false;
    }
    // Reloads sd, so after a successful save it describes the new style, with no modifiers left
    // over.
    getStyle(ssr, newname, sd, nullptr, sd->obType, false);
    return true;
}

bool TstyleMan::setProperty(Tstylesetrec* ssr, int obtype, const QString& name, const QString& key,
                            const QString& value)
{
    TliteDB* db = dbOf(ssr);
    if (!db)
        return false;
    const QString where = nameCondition(typeWord(obtype), name);
    if (key == QLatin1String("style number")) {
        if (!hasNumberColumn(db) && !db->addField(table(), QStringLiteral("qv_number"), 6, QStringLiteral("0")))
            return false;
        TwriteTrans t(db);
        t.exec(QStringLiteral("UPDATE ") + table() + QStringLiteral(" SET qv_number = ")
               + numberLiteral(styleRecords::readNumber(value)) + QStringLiteral(" WHERE ") + where);
        return t.commit();
    }
    if (key == QLatin1String("type")) {
        if (value == typeWord(obtype))
            return true;
        if (db->exists(table(), nameCondition(value, name))) {
            qCInfo(lcStyles) << "setProperty: a" << value << "style" << name << "exists; type not changed";
            return false;
        }
        TwriteTrans t(db);
        t.exec(QStringLiteral("UPDATE ") + table() + QStringLiteral(" SET qv_type = ") + TsqlBase::q(value)
               + QStringLiteral(" WHERE ") + where);
        return t.commit();
    }
    TstyleRow row;
    // With no row, the definition starts empty and the UPDATE changes no row, yet the commit still
    // succeeds.
    readRow(db, where, row);
    QStringList lines = definitionLines(row.definition);
    Tos::WriteS(lines, key, value);
    TwriteTrans t(db);
    t.exec(QStringLiteral("UPDATE ") + table() + QStringLiteral(" SET qv_definition = ")
           + TsqlBase::q(definitionText(lines)) + QStringLiteral(" WHERE ") + where);
    return t.commit();
}

bool TstyleMan::RenameStyle(Tstylesetrec* ssr, int obtype, const QString& oldname, const QString& newname)
{
    TliteDB* db = dbOf(ssr);
    if (!db)
        return false;
    if (newname == oldname)
        return true;
    if (styleExists(ssr, obtype, newname)) {
        qCInfo(lcStyles) << "RenameStyle: the" << typeWord(obtype) << "style" << newname << "exists; not renamed";
        return false;
    }
    const QString type = TsqlBase::q(typeWord(obtype));
    TwriteTrans t(db);
    t.exec(QStringLiteral("UPDATE ") + table() + QStringLiteral(" SET qv_name = ") + TsqlBase::q(newname)
           + QStringLiteral(" WHERE ") + nameCondition(typeWord(obtype), oldname));
    t.exec(QStringLiteral("UPDATE ") + table() + QStringLiteral(" SET ") + basedOnCol() + QStringLiteral(" = ")
           + TsqlBase::q(newname) + QStringLiteral(" WHERE IFNULL(qv_type, '') = ") + type + QStringLiteral(" AND ")
           + basedOnCol() + QStringLiteral(" = ") + TsqlBase::q(oldname));
    return t.commit();
}

void TstyleMan::deleteStyle(Tstylesetrec* ssr, int obtype, const QString& name)
{
    TliteDB* db = dbOf(ssr);
    if (!db)
        return;
    TwriteTrans t(db);
    t.exec(QStringLiteral("DELETE FROM ") + table() + QStringLiteral(" WHERE ") + nameCondition(typeWord(obtype), name));
}

// ---- macros ----

bool TstyleMan::macro(Tmacro* mc)
{
    if (!mc)
        return false;
    const QString filename = mc->value(QStringLiteral("filename"));
    // An existing file only: opening a database of another name would make an empty one.
    if (filename.isEmpty() || !QFileInfo(filename).isFile())
        return false;
    TliteDB db;
    if (!db.open(filename, TliteOpen::normal))
        return false;
    Tstylesetrec ssr(&db);
    return macro(mc, &ssr);
}

bool TstyleMan::macro(Tmacro* mc, Tstylesetrec* ssr)
{
    if (!mc || !ssr)
        return false;
    const int obtype = ObjectCode(mc->value(QStringLiteral("object type")));
    if (mc->command == 91) {
        deleteStyle(ssr, obtype, mc->name);
        return true;
    }
    if (mc->command != 90)
        return false;
    // The macro's own parameters are no style lines. They are key=value lines: a line without
    // "=" names a style, whatever its name ("Name" included).
    static const QStringList parameters{QStringLiteral("command"), QStringLiteral("object type"),
                                        QStringLiteral("filename"), QStringLiteral("name"),
                                        QStringLiteral("define style")};
    // Keyed lines collect under the latest bare line, and each group is merged with amendStyle.
    // For example, "Roads", "line.width=2", "Rivers", "line.colour=blue" amends Roads and then
    // Rivers. A bare name with no lines after it writes nothing. Keyed lines that come before any
    // bare line go to a style with an empty name.
    QString current;
    QStringList lines;
    for (const QString& raw : mc->raw) {
        const QString line = Tos::Trim(raw);
        if (line.isEmpty())
            continue;
        const bool keyed = line.contains(QLatin1Char('='));
        // Parameter keys are compared trimmed and in lower case, so "Object Type=line" is skipped
        // too.
        if (keyed && parameters.contains(Tos::Trim(keyOf(line)).toLower()))
            continue;
        if (!keyed) {
            if (!lines.isEmpty())
                amendStyle(ssr, obtype, 0, current, lines);
            lines.clear();
            current = line;
        } else {
            lines << line;
        }
    }
    if (!lines.isEmpty())
        amendStyle(ssr, obtype, 0, current, lines);
    return true;
}

// ---- basic styles ----

void TstyleMan::loadBasicStyles()
{
    // basicstyles is filled only when the table is created here. An existing table, or an imported
    // "default styles.QVstyle" file, leaves it empty.
    TliteDB* db = libraryIni ? libraryIni->db : nullptr;
    if (!db || !db->valid())
        return;
    basicstyles.clear();
    if (db->tableExists(table()))
        return;
    const QString file = os ? os->basedir() + QStringLiteral("default styles.QVstyle") : QString();
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        db->ImportTable(table(), file, table());
        return;
    }
    initStylesTable(db);
    if (!db->tableExists(table())) {
        qCWarning(lcStyles) << "no style table in the library settings database";
        return;
    }
    struct Basic {
        int code, obtype;
        const char* text;
    };
    static const Basic basics[] = {
        {1, 6, ""},
        {2, 6, "fill.colour=green:20"},
        {3, 6, "fill.colour=green:40"},
        {4, 6, "fill.colour=black:7"},
        {5, 6, "fill.colour=black:12|line.width=0.4"},
        {6, 6, "fill.colour=blue:15|line.colour=blue"},
        {7, 6, "fill.type=right hatch|fill.hatch.colour=red"},
        {10, 2, "line.width=1|line.colour=yellow|line.back line=yes|line.back extra width=0.1"},
        {11, 2, "line.width=1|line.colour=white|line.back line=yes|line.back extra width=0.1"},
        {12, 2, "line.type=dot dash"},
        {13, 2, "line.colour=blue"},
        {14, 2, ""},
        {15, 2, "line.type=dashed"},
        {16, 2, "line.type=dots"},
        {20, 1, "symbol.type=solid circle|symbol.colour=red"},
        {21, 1, "symbol.type=solid square|symbol.colour=blue"},
        {22, 1, "symbol.type=solid triangle|symbol.colour=green:30"},
        {23, 20, ""},
    };
    // All inserts share one transaction, committed when t goes out of scope.
    TwriteTrans t(db);
    for (const Basic& b : basics) {
        const QString name = BasicStyleName(b.code);
        basicstyles.push_back({name, b.code});
        t.exec(insertSql({QStringLiteral("qv_name"), QStringLiteral("qv_type"), QStringLiteral("qv_definition"),
                          QStringLiteral("qv_number")},
                         {TsqlBase::q(name), TsqlBase::q(typeWord(b.obtype)),
                          TsqlBase::q(Tos::deBarText(QString::fromLatin1(b.text))),
                          QString::number(basicstyles.size())}));
    }
}
