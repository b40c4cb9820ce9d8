// Table definition, schema changes and the exchange of tables with other database files.
// A table is only ever replaced by a copy that is complete: rebuilds and imports build the
// new table under a temporary name and drop the old one only after the copy succeeded.
#include "i_sqlite.h"
#include "storagelog.h"
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <memory>

namespace {

// The schema name under which attach() mounts another file; the import, export and append methods
// build their qualified names and their "newdb.sqlite_master" lookups from it, and detach()
// removes it again.
const QString attachedName = QStringLiteral("newdb");

// A default that SQLite takes as it stands: a number, NULL, or a string literal.
QString literal(const QString& value)
{
    // Only this lowercase spelling passes through; columnDefinition then drops a clause equal to
    // "null", so such a default leaves the column with no DEFAULT clause.
    if (value == QLatin1String("null"))
        return value;
    if (liteDetail::isNumberLiteral(value))
        return value;
    // A quoted string is kept as written only if every quote inside it is doubled. For example,
    // 'it''s' loses its '' pair to leave its, so it is kept, while 'a'b' leaves a'b, which still
    // holds a quote and falls through.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))
        && !value.mid(1, value.size() - 2).replace(QLatin1String("''"), QString()).contains(QLatin1Char('\'')))
        return value;
    // Anything else becomes a string literal through TsqlBase::q, so a default of abc is stored as
    // text rather than read as a column name.
    return TsqlBase::q(value);
}

// The column definition and the type code it is recorded with.
QString columnDefinition(const QString& name, int ftType, const QString& defaultValue, int& recorded)
{
    // Code 25 is recorded as 3, and every other code is recorded unchanged. The definition text
    // below still uses TypeName(ftType) for the code that was passed in.
    recorded = ftType == 25 ? 3 : ftType;
    bool given = !defaultValue.isEmpty();
    QString clause;
    // Which clause a code gets: code 1 quotes its default, and "empty" becomes ''; the codes in
    // the second case get DEFAULT 0 when none is given; code 5 gets 'no'; code 16 always quotes
    // what is given; code 51 gets 'black:40'; every other code takes a given default through
    // literal() and otherwise gets none.
    switch (ftType) {
    case 1:
        if (given)
            clause = defaultValue == QLatin1String("empty") ? QStringLiteral("''") : TsqlBase::q(defaultValue);
        break;
    case 2: case 3: case 4: case 6: case 26: case 27: case 28: case 52:
        clause = given ? literal(defaultValue) : QStringLiteral("0");
        break;
    case 5:
        clause = given ? literal(defaultValue) : QStringLiteral("'no'");
        break;
    case 16:
        if (given)
            clause = TsqlBase::q(defaultValue);
        break;
    case 51:
        clause = given ? TsqlBase::q(defaultValue) : QStringLiteral("'black:40'");
        break;
    default:
        if (given)
            clause = literal(defaultValue);
        break;
    }
    // This catches the lowercase null that literal() passed through, so the column falls back to
    // SQLite's own NULL default.
    if (clause == QLatin1String("null"))
        clause.clear();
    // Example: a name Price with code 2 and no default gives quoteName("Price"), a space,
    // TypeName(2) and " DEFAULT 0".
    QString def = TsqlBase::quoteName(name) + QLatin1Char(' ') + TsqlBase::TypeName(ftType);
    if (!clause.isEmpty())
        def += QStringLiteral(" DEFAULT ") + clause;
    return def;
}

// Names compared as SQLite does: letter case aside in ASCII only.
bool sameName(const QString& a, const QString& b)
{
    // Empty names never match, not even two empty ones. definitionName returns an empty name for a
    // table constraint, so no wanted column can ever match a constraint. Comparing lengths first
    // holds because ASCII folding never changes the length.
    if (a.size() != b.size() || a.isEmpty())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        // Only ASCII letters are folded, so "A" matches "a" but "Ä" does not match "ä".
        if (x < 0x80 && y < 0x80) {
            x = static_cast<char16_t>(std::tolower(x));
            y = static_cast<char16_t>(std::tolower(y));
        }
        if (x != y)
            return false;
    }
    return true;
}

// ---- reading creation texts by SQLite's own token rules ----

enum class Tok { space, comment, quoted, word, other };

// Exactly these five characters count as white space for the tokenizer and for trimSpace.
bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\f')
        || c == QLatin1Char('\r');
}

bool isWordChar(QChar c)
{
    // Every character from 0x80 upward counts as part of a word, so a name in non-ASCII letters is
    // read as one word token; in ASCII, letters, digits, "_" and "$" count.
    return c.unicode() >= 0x80 || (c.unicode() < 0x80 && (std::isalnum(c.unicode()) || c == QLatin1Char('_')
                                                          || c == QLatin1Char('$')));
}

// One past the end of the token (or white space, or comment) that begins at i.
qsizetype tokenEnd(const QString& s, qsizetype i, Tok& kind)
{
    // The caller must pass i < n; every loop in this file stops before the end of the text.
    const qsizetype n = s.size();
    const QChar c = s[i];
    if (isSpace(c)) {
        kind = Tok::space;
        while (i < n && isSpace(s[i]))
            ++i;
        return i;
    }
    // Because the line break is left out, the white-space token that follows takes it, and
    // endsInLineComment can see that a definition ends inside such a comment.
    if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
        kind = Tok::comment;   // to the end of the line, the line break not included
        qsizetype e = s.indexOf(QLatin1Char('\n'), i + 2);
        // A comment with no line break after it runs to the end of the text.
        return e < 0 ? n : e;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
        kind = Tok::comment;
        qsizetype e = s.indexOf(QLatin1String("*/"), i + 2);
        return e < 0 ? n : e + 2;
    }
    if (c == QLatin1Char('[')) {
        kind = Tok::quoted;   // no escapes inside brackets
        qsizetype e = s.indexOf(QLatin1Char(']'), i + 1);
        return e < 0 ? n : e + 1;
    }
    // Example: in 'it''s' the second quote is followed by another, so both are skipped and the
    // token ends after the last quote. A quote that is never closed runs to the end of the text.
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
        kind = Tok::quoted;   // a doubled quote stands for itself
        for (++i; i < n; ++i)
            if (s[i] == c) {
                if (i + 1 < n && s[i + 1] == c) {
                    ++i;
                    continue;
                }
                return i + 1;
            }
        return n;
    }
    if (isWordChar(c)) {
        kind = Tok::word;
        while (i < n && isWordChar(s[i]))
            ++i;
        return i;
    }
    // Each remaining character, such as "(", ")" or ",", is a token of its own. This is what the
    // parenthesis and comma scans below look for.
    kind = Tok::other;
    return i + 1;
}

// The definition list of a creation text, between its first "(" and the one that closes it;
// false when there is none.
bool definitionList(const QString& text, QString& body)
{
    // Parentheses are counted only as "other" tokens, so one inside a string default or a comment
    // is ignored. Example: for CREATE TABLE t (a DEFAULT (1), b) the first "(" is recorded, "(1)"
    // lifts the depth to 2 and back to 1, and the last ")" yields "a DEFAULT (1), b".
    int depth = 0;
    qsizetype open = -1;
    Tok kind;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype e = tokenEnd(text, i, kind);
        if (kind == Tok::other && text[i] == QLatin1Char('(')) {
            if (depth++ == 0)
                open = i;
        } else if (kind == Tok::other && text[i] == QLatin1Char(')') && depth > 0 && --depth == 0) {
            body = text.mid(open + 1, i - open - 1);
            return true;
        }
        i = e;
    }
    // The result is false for empty text, for text with no "(" and for a list that is never
    // closed; TableCreationStr gives empty text for a missing table.
    return false;
}

QString trimSpace(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && isSpace(s[a]))
        ++a;
    while (b > a && isSpace(s[b - 1]))
        --b;
    return s.mid(a, b - a);
}

// Splits a definition list at the commas that separate its items; the items keep their text.
QStringList splitDefinitions(const QString& body)
{
    QStringList items;
    // Commas nested in parentheses, as in DECIMAL(10,2) or CHECK (a IN (1,2)), do not split an
    // item. Commas inside quotes or comments lie within a single token and are never seen here.
    int depth = 0;
    qsizetype from = 0;
    Tok kind;
    for (qsizetype i = 0; i < body.size();) {
        qsizetype e = tokenEnd(body, i, kind);
        if (kind == Tok::other) {
            if (body[i] == QLatin1Char('('))
                ++depth;
            else if (body[i] == QLatin1Char(')'))
                --depth;
            else if (body[i] == QLatin1Char(',') && depth == 0) {
                // Only the white space around an item is trimmed. A comment stays part of its
                // item, and endsInLineComment checks for that later.
                items << trimSpace(body.mid(from, i - from));
                from = e;
            }
        }
        i = e;
    }
    // A trailing comma or an empty body leaves an empty last piece, which is dropped, so an empty
    // body gives an empty list.
    QString last = trimSpace(body.mid(from));
    if (!last.isEmpty())
        items << last;
    return items;
}

// A quoted name as SQLite reads it.
QString dequoted(const QString& token)
{
    // The bracket form has no escapes. A missing "]" is tolerated and everything after "[" is
    // kept.
    if (token.startsWith(QLatin1Char('[')))
        return token.mid(1, token.endsWith(QLatin1Char(']')) ? token.size() - 2 : token.size() - 1);
    // Otherwise the first character is the quote, and doubled quotes inside collapse, so "a""b"
    // reads as a"b.
    const QChar q = token[0];
    QString inner = token.mid(1, token.size() >= 2 && token.endsWith(q) ? token.size() - 2 : token.size() - 1);
    return inner.replace(QString(2, q), QString(q));
}

// The column a definition names; empty for a table constraint.
QString definitionName(const QString& def)
{
    // White space and comments are skipped, and the first real token decides.
    Tok kind;
    for (qsizetype i = 0; i < def.size();) {
        qsizetype e = tokenEnd(def, i, kind);
        // A quoted first token always names a column, even one spelled like a constraint keyword.
        if (kind == Tok::quoted)
            return dequoted(def.mid(i, e - i));
        if (kind == Tok::word) {
            QString word = def.mid(i, e - i);
            // The keywords are compared letter case aside, so "primary key (a, b)" gives an empty
            // name and counts as a constraint.
            static const char* const constraints[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"};
            for (const char* k : constraints)
                if (word.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
                    return QString();
            return word;
        }
        // A definition that starts with punctuation names no column.
        if (kind == Tok::other)
            return QString();
        i = e;
    }
    return QString();
}

// A definition ending in a "--" comment needs a line break before whatever follows it.
bool endsInLineComment(const QString& def)
{
    // The loop keeps the kind and start of the last token that is not white space.
    Tok kind, last = Tok::space;
    qsizetype lastStart = 0;
    for (qsizetype i = 0; i < def.size();) {
        qsizetype e = tokenEnd(def, i, kind);
        if (kind != Tok::space) {
            last = kind;
            lastStart = i;
        }
        i = e;
    }
    return last == Tok::comment && def[lastStart + 1] == QLatin1Char('-');
}

// A name as the catalogue holds it: one pair of enclosing quotes removed.
QString unquoted(const QString& name)
{
    // One pair of backticks, double quotes or single quotes is removed and doubled quotes inside
    // collapse, so `my``t` becomes my`t. Brackets are left as they are.
    if (name.size() >= 2 && (name[0] == QLatin1Char('`') || name[0] == QLatin1Char('"') || name[0] == QLatin1Char('\''))
        && name.endsWith(name[0])) {
        QString inner = name.mid(1, name.size() - 2);
        QString two(2, name[0]);
        return inner.replace(two, QString(name[0]));
    }
    return name;
}

}   // namespace

// ---- table definition ----

void TliteDB::startTable(const QString& tablename)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    // fNewTable is the table that finishTable creates and that Addcolumns alters; the queued
    // definitions are emptied so a new definition starts clean.
    fNewTable = tablename;
    newfields.clear();
}

bool TliteDB::addField(const QString& fieldname, int ftType)
{
    // An empty table name queues the column for finishTable or Addcolumns instead of altering a
    // table.
    return addField(QString(), fieldname, ftType, QString());
}

bool TliteDB::addField(const QString& fieldname, int ftType, const QString& defaultValue)
{
    return addField(QString(), fieldname, ftType, defaultValue);
}

bool TliteDB::addField(const QString& tablename, const QString& fieldname, int ftType, const QString& defaultValue)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    int recorded = ftType;
    QString def = columnDefinition(fieldname, ftType, defaultValue, recorded);
    // When no table is named, the definition is only queued and false is returned; the return
    // value reports a success only for the ALTER TABLE path below.
    if (tablename.isEmpty()) {
        newfields.emplace_back(def, recorded);
        return false;
    }
    // SQLite appends the column at the end of the table; insertField relies on that and then swaps
    // the column into place.
    return ExecSQL(QStringLiteral("ALTER TABLE ") + tableRef(tablename) + QStringLiteral(" ADD ") + def);
}

QString TliteDB::NewTableStr(const QString& tablename)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    // With nothing queued the text is empty, and finishTable takes that as failure.
    if (newfields.empty())
        return QString();
    QStringList defs;
    for (const auto& f : newfields)
        defs << f.first;
    // The queue is consumed here, so a second call returns empty text.
    newfields.clear();
    return QStringLiteral("CREATE TABLE ") + tableRef(tablename) + QStringLiteral(" (") + defs.join(QStringLiteral(", "))
        + QStringLiteral(");");
}

int TliteDB::finishTable()
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    QString text = NewTableStr(fNewTable);
    if (text.isEmpty())
        return -1;
    // A table of the same name, letter case aside, is dropped first, so finishTable replaces it.
    if (ftables.contains(fNewTable, Qt::CaseInsensitive))
        deleteTable(fNewTable);
    {
        liteDetail::TownTrans trans(this);   // a caller's open transaction is joined, not refused
        ExecSQL(text);
        // The result of the commit decides failure here, and ftables is left untouched in that
        // case.
        if (!trans.commit())
            return -1;
    }
    // The return value is the new name's index in ftables; with three tables listed, the new one
    // gets 3.
    ftables << fNewTable;
    return static_cast<int>(ftables.size()) - 1;
}

void TliteDB::createtable(const QString& creationstr)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    {
        liteDetail::TownTrans trans(this);
        ExecSQL(creationstr);
    }
    // loadTables refreshes ftables from the database, so the list picks up whatever table
    // creationstr made.
    loadTables();
}

bool TliteDB::Addcolumns()
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (newfields.empty())
        return false;
    // SQLite adds one column per statement.
    auto fields = newfields;
    newfields.clear();
    liteDetail::TownTrans trans(this);
    // All the ALTER statements run in one transaction, and its commit gives the result.
    for (const auto& f : fields)
        ExecSQL(QStringLiteral("ALTER TABLE ") + tableRef(fNewTable) + QStringLiteral(" ADD ") + f.first);
    return trans.commit();
}

// ---- reading the schema ----

const QStringList& TliteDB::columnNames(const QString& table)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    // fcolumns and fcolumnTypes are member buffers refilled on every call. The returned reference
    // changes with the next call, which is why copyTableData copies a list it is given.
    fcolumns.clear();
    fcolumnTypes.clear();
    // The statement is used only for its column names and types, and no rows are stepped.
    sqlite3_stmt* st = start(QStringLiteral("SELECT * FROM ") + tableRef(table) + QStringLiteral(" WHERE ROWID = -1"));
    // If the statement cannot be prepared, for example because the table does not exist, both
    // lists stay empty.
    if (!st)
        return fcolumns;
    int n = ColumnCount(st);
    for (int c = 0; c < n; ++c) {
        fcolumns << ColumnName(st, c);
        fcolumnTypes.push_back(ColumnType(st, c));
    }
    finish(st);
    return fcolumns;
}

int TliteDB::ColumnType(const QString& table, const QString& colName)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    sqlite3_stmt* st = start(QStringLiteral("SELECT ") + TsqlBase::quoteName(colName) + QStringLiteral(" FROM ")
                             + tableRef(table) + QStringLiteral(" WHERE ROWID = -1"));
    if (!st)
        return 0;
    // The result is the type of the only selected column; 0 means the statement could not be
    // prepared.
    int t = ColumnType(st, 0);
    finish(st);
    return t;
}

bool TliteDB::columnExists(const QString& table, const QString& name)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    sqlite3_stmt* st = startSelect(QStringLiteral("SELECT ") + TsqlBase::quoteName(name) + QStringLiteral(" FROM ")
                                   + tableRef(table) + QStringLiteral(" WHERE ROWID = -1"));
    if (!st)
        return false;
    // A column is taken to exist only if it has a declared type. An expression has none, and
    // neither does a column declared without a type, so both give false.
    const void* p = sqlBase->Sqlite3_ColumnDeclType16(st, 0);
    bool r = p && !QString::fromUtf16(static_cast<const char16_t*>(p)).isEmpty();
    finish(st);
    return r;
}

QString TliteDB::TableCreationStr(const QString& tablename)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    QString schema, name, catalogue;
    // A name with a schema is looked up in that schema's catalogue. Otherwise one pair of quotes
    // is removed, as the catalogue stores the name without them.
    if (liteDetail::splitQualified(tablename, schema, name)) {
        catalogue = schema + QStringLiteral(".sqlite_master");
    } else {
        catalogue = QStringLiteral("sqlite_master");
        name = unquoted(tablename);
    }
    if (!tableExists(catalogue, name))
        return QString();
    // The query names the schema quoted, while the existence check above used the bare schema.
    QString master = schema.isEmpty() ? QStringLiteral("sqlite_master")
                                      : TsqlBase::quoteName(schema) + QStringLiteral(".sqlite_master");
    // COLLATE NOCASE finds the stored name letter case aside, as SQLite matches table names.
    sqlite3_stmt* st = start(QStringLiteral("SELECT sql FROM ") + master + QStringLiteral(" WHERE type = 'table' AND name = ")
                             + TsqlBase::q(name) + QStringLiteral(" COLLATE NOCASE"));
    if (!st)
        return QString();
    // The result is the sql text of the first matching row, or empty when there is no row.
    QString r = getnext(st) ? getstr(st, 0) : QString();
    finish(st);
    return r;
}

QString TliteDB::creationBody(const QString& tablename, const QStringList* columnswanted)
{
    QString body;
    // A missing table gives empty text, definitionList fails, and the result is empty.
    if (!definitionList(TableCreationStr(tablename), body))
        return QString();
    if (!columnswanted)
        return QLatin1Char('(') + body + QLatin1Char(')');
    const QStringList defs = splitDefinitions(body);
    QString chosen;
    // The result follows the order of columnswanted, not the table's order, and table constraints
    // are left out.
    for (const QString& want : *columnswanted) {
        auto found = std::find_if(defs.begin(), defs.end(),
                                  [&want](const QString& def) { return sameName(definitionName(def), want); });
        if (found == defs.end()) {
            // A copy without it would lose its data while reporting success.
            qCInfo(lcStorage).noquote() << "Column" << want << "not found in the definition of" << tablename;
            return QString();
        }
        // Example: wanting b then a from "(a INT, b TEXT -- note\n)" gives "(b TEXT -- note\n,\na
        // INT)"; the break keeps the comma out of the comment.
        if (!chosen.isEmpty())
            chosen += QStringLiteral(",\n");
        chosen += *found;
        if (endsInLineComment(*found))
            chosen += QLatin1Char('\n');
    }
    // An empty wanted list gives empty text, which every caller treats as failure.
    if (chosen.isEmpty())
        return QString();
    return QLatin1Char('(') + chosen + QLatin1Char(')');
}

QString TliteDB::TableCreationStr(const QString& tablename, const QStringList& columnswanted)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    QString body = creationBody(tablename, &columnswanted);
    if (body.isEmpty())
        return QString();
    return QStringLiteral("CREATE TABLE ") + TsqlBase::quoteName(tablename) + QLatin1Char(' ') + body;
}

// ---- copies within a database ----

bool TliteDB::dropTableRaw(const QString& name)
{
    // IF EXISTS makes dropping a missing table succeed. A qualified name leaves ftables as it is.
    bool ok = ExecSQL(QStringLiteral("DROP TABLE IF EXISTS ") + tableRef(name) + QLatin1Char(';'));
    QString schema, table;
    if (ok && !liteDetail::splitQualified(name, schema, table))
        for (qsizetype i = ftables.size() - 1; i >= 0; --i)
            if (ftables[i].compare(name, Qt::CaseInsensitive) == 0)
                ftables.removeAt(i);
    return ok;
}

bool TliteDB::copyTableStructure(const QString& original, const QString& newName, const QStringList* columnswanted)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    QString schema, table;
    // attached is true when newName carries a schema, as in the export's "newdb" targets.
    bool attached = liteDetail::splitQualified(newName, schema, table);
    QString body = creationBody(original, columnswanted);
    if (body.isEmpty())
        return false;
    liteDetail::TownTrans trans(this);
    // An existing target is dropped first; in another schema it is dropped only when that
    // catalogue lists it.
    if (!attached)
        dropTableRaw(newName);
    else if (tableExists(schema + QStringLiteral(".sqlite_master"), table))
        dropTableRaw(newName);
    bool ok = ExecSQL(QStringLiteral("CREATE TABLE ") + tableRef(newName) + QLatin1Char(' ') + body);
    // The commit is attempted even after a failed CREATE, and either failure gives false.
    ok = trans.commit() && ok;
    // Only names without a schema enter ftables.
    if (ok && !attached && !ftables.contains(newName, Qt::CaseInsensitive))
        ftables << newName;
    return ok;
}

bool TliteDB::copyTableStructure(const QString& original, const QString& newName)
{
    return copyTableStructure(original, newName, nullptr);
}

bool TliteDB::copyTableData(const QString& source, const QString& target, const QString& wherestr,
                            const QStringList* columnswanted, bool addToList)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    // A copy: the caller's list may be this connection's own columnNames, refilled below.
    const QStringList wanted = columnswanted ? *columnswanted : QStringList();
    // The pointer now refers to the local copy, so columnNames(target) below cannot change the
    // list being checked.
    if (columnswanted)
        columnswanted = &wanted;
    // Structure and data share one transaction, which joins the update of ReorderColumns,
    // ImportTable or ExportTable when called from them.
    liteDetail::TownTrans trans(this);
    if (!copyTableStructure(source, target, columnswanted))
        return false;
    QString cols = QStringLiteral("*");
    if (columnswanted) {
        // The copy's columns as SQLite made them: each wanted one, in order, or no success.
        const QStringList made = columnNames(target);
        bool same = made.size() == columnswanted->size();
        for (qsizetype i = 0; same && i < made.size(); ++i)
            same = sameName(made[i], columnswanted->at(i));
        if (!same) {
            qCInfo(lcStorage).noquote() << "The copy of" << source << "has the columns" << made.join(QStringLiteral(", "))
                                        << "instead of" << columnswanted->join(QStringLiteral(", "));
            return false;
        }
        // INSERT has no column list, so it relies on the target holding exactly these columns in
        // this order, which the check above has shown.
        QStringList q;
        for (const QString& c : *columnswanted)
            q << TsqlBase::quoteName(c);
        cols = q.join(QStringLiteral(", "));
    }
    // Without a list, "*" relies on the copy having the source's full definition, with its columns
    // in the same order.
    QString sql = QStringLiteral("INSERT INTO ") + tableRef(target) + QStringLiteral(" SELECT ") + cols
        + QStringLiteral(" FROM ") + tableRef(source);
    if (!wherestr.isEmpty())
        sql += QStringLiteral(" WHERE ") + wherestr;
    bool ok = ExecSQL(sql);
    ok = trans.commit() && ok;
    QString schema, table;
    // ReorderColumns and the import and export pass addToList false; they either refresh with
    // loadTables or rename a temporary table that must not stay listed.
    if (ok && addToList && !liteDetail::splitQualified(target, schema, table)
        && !ftables.contains(target, Qt::CaseInsensitive))
        ftables << target;
    return ok;
}

bool TliteDB::copyTable(const QString& original, const QString& newName)
{
    return copyTableData(original, newName, QString(), nullptr, true);
}

bool TliteDB::copyTable(const QString& original, const QString& newName, const QString& wherestr)
{
    return copyTableData(original, newName, wherestr, nullptr, true);
}

bool TliteDB::copyTable(const QString& original, const QString& newName, const QString& wherestr,
                        const QStringList* columnswanted)
{
    return copyTableData(original, newName, wherestr, columnswanted, true);
}

// ---- changing a table ----

QString TliteDB::freeTableName(const QString& base, const QString& schema)
{
    // Example: if "x-t" exists, "x-t (1)" is tried, then "x-t (2)", until the catalogue lacks the
    // name.
    QString master = schema.isEmpty() ? QStringLiteral("sqlite_master") : schema + QStringLiteral(".sqlite_master");
    QString name = base;
    for (int n = 1; tableExists(master, name); ++n)
        name = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    return name;
}

void TliteDB::rollbackUpdate()
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    // ROLLBACK runs only while a transaction is open and the connection is sound. The flag is
    // cleared and endUpdate called in every case.
    if (inTrans && sqlTransOpen && ok())
        runSimple(QStringLiteral("ROLLBACK"));
    sqlTransOpen = false;
    endUpdate();
}

bool TliteDB::finishOwn(bool own, bool success)
{
    // Inside a caller's transaction the result passes through unchanged, and the caller's commit
    // or rollback decides. In an update of its own, success ends the update, whose result counts,
    // and failure rolls it back.
    if (!own)
        return success;
    if (success)
        return endUpdate();
    rollbackUpdate();
    return false;
}

bool TliteDB::ReorderColumns(const QString& table, const QStringList& columnswanted)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (!tableExists(table))
        return false;
    // The original is renamed to a free "x-" name and rebuilt under its own name from that backup.
    // Its data stays in the backup until the copy has succeeded.
    QString backup = freeTableName(QStringLiteral("x-") + table, QString());
    // The method opens its own update only when no transaction is in progress; otherwise it works
    // inside the caller's.
    bool own = !inTrans;
    if (own)
        beginUpdate();
    bool ok = ExecSQL(QStringLiteral("ALTER TABLE ") + tableRef(table) + QStringLiteral(" RENAME TO ")
                      + TsqlBase::quoteName(backup));
    if (ok) {
        ok = copyTableData(backup, table, QString(), &columnswanted, false);
        if (ok) {
            // Dropping the backup is the last step, so its failure also fails the whole change
            // and, in an update of its own, rolls it back.
            ok = dropTableRaw(backup);
        } else if (!own) {
            // Inside someone else's transaction: put the original back by hand.
            dropTableRaw(table);
            ExecSQL(QStringLiteral("ALTER TABLE ") + TsqlBase::quoteName(backup) + QStringLiteral(" RENAME TO ")
                    + TsqlBase::quoteName(table));
        }
    }
    ok = finishOwn(own, ok);
    // ftables is reloaded whatever the outcome, because the backup and the rebuilt table were
    // never added to the list.
    loadTables();
    return ok;
}

bool TliteDB::swapColumns(const QString& table, const QString& colnameA, const QString& colnameB)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (!tableExists(table))
        return false;
    QStringList cols = columnNames(table);
    // indexOf matches names exactly, letter case included. Example: columns a, b, c with a and c
    // swapped become c, b, a.
    qsizetype a = cols.indexOf(colnameA);
    qsizetype b = cols.indexOf(colnameB);
    if (a < 0 || b < 0)
        return false;
    cols.swapItemsAt(a, b);
    return ReorderColumns(table, cols);
}

bool TliteDB::insertField(const QString& tablename, const QString& fieldname, int ftType, int index,
                          const QString& defaultValue)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    QStringList cols = columnNames(tablename);
    // index must point at an existing column, and the name must be new (compared exactly).
    // Example: columns a, b, c with x inserted at 1: x is appended, giving a, b, c, x, then
    // swapped with b, giving a, x, c, b, so b moves to the end.
    if (index < 0 || index >= cols.size() || cols.contains(fieldname))
        return false;
    QString displaced = cols[index];
    if (!addField(tablename, fieldname, ftType, defaultValue))
        return false;
    return swapColumns(tablename, fieldname, displaced);
}

bool TliteDB::DeleteColumn(const QString& table, const QString& name)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    QStringList cols = columnNames(table);
    if (!cols.contains(name))
        return false;
    // The table is rebuilt without this column, so its data is lost.
    cols.removeAll(name);
    return ReorderColumns(table, cols);
}

bool TliteDB::DeleteColumns(const QString& table, const QString& barList)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    QStringList cols = columnNames(table);
    bool any = false;
    // Names are separated by "|". Empty pieces and unknown names are skipped, so "a||zz|b" removes
    // a and b if they exist. With nothing to remove, false is returned and the table is not
    // rebuilt.
    for (const QString& name : barList.split(QLatin1Char('|')))
        if (!name.isEmpty() && cols.contains(name)) {
            cols.removeAll(name);
            any = true;
        }
    return any && ReorderColumns(table, cols);
}

bool TliteDB::renameTable(const QString& oldname, const QString& newname)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    // A name already listed, letter case aside, is refused. On success the matching ftables
    // entries are renamed in place.
    if (newname.isEmpty() || ftables.contains(newname, Qt::CaseInsensitive))
        return false;
    bool ok = ExecSQL(QStringLiteral("ALTER TABLE ") + tableRef(oldname) + QStringLiteral(" RENAME TO ")
                          + TsqlBase::quoteName(newname),
                      memArray(), false);
    if (ok) {
        for (QString& t : ftables)
            if (t.compare(oldname, Qt::CaseInsensitive) == 0)
                t = newname;
    }
    return ok;
}

bool TliteDB::deleteTable(const QString& tablename)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    // Only a name in backticks has its quotes removed here.
    QString name = tablename.startsWith(QLatin1Char('`')) ? unquoted(tablename) : tablename;
    QString schema, table;
    bool found = liteDetail::splitQualified(name, schema, table)
        ? tableExists(schema + QStringLiteral(".sqlite_master"), table)
        : tableExists(name);
    // A table that does not exist counts as deleted.
    if (!found)
        return true;
    if (!beginUpdate())
        return false;
    bool ok = dropTableRaw(name);
    // Success needs both the drop and the end of the update.
    return endUpdate() && ok;
}

// ---- exchange with another file ----

bool TliteDB::attach(const QString& database)
{
    // The path is passed as an SQL string literal.
    return ExecSQL(QStringLiteral("ATTACH DATABASE ") + TsqlBase::q(database) + QStringLiteral(" AS ") + attachedName,
                   memArray(), false);
}

void TliteDB::detach()
{
    ExecSQL(QStringLiteral("DETACH ") + attachedName, memArray(), false);
}

bool TliteDB::ImportTable(const QString& localTable, const QString& database, const QString& table,
                          const QString& wherestr, const QStringList* columnswanted)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    // Attaching a file that is not there would create it.
    if (!QFileInfo(database).isFile() || !attach(database))
        return false;
    bool ok = false;
    if (tableExists(attachedName + QStringLiteral(".sqlite_master"), table)) {
        // The import lands in a free "x-" name in this file; the local table is dropped only after
        // the copy succeeded, and then the copy is renamed into its place.
        QString temp = freeTableName(QStringLiteral("x-") + localTable, QString());
        bool own = !inTrans;
        if (own)
            beginUpdate();
        ok = copyTableData(liteDetail::qualified(attachedName, table), temp, wherestr, columnswanted, false);
        if (ok && tableExists(localTable))
            ok = dropTableRaw(localTable);
        if (ok)
            ok = ExecSQL(QStringLiteral("ALTER TABLE ") + TsqlBase::quoteName(temp) + QStringLiteral(" RENAME TO ")
                         + TsqlBase::quoteName(localTable));
        // Inside a caller's transaction the temporary copy is removed by hand; an update of its
        // own is rolled back by finishOwn instead.
        if (!ok && !own)
            dropTableRaw(temp);
        ok = finishOwn(own, ok);
    }
    // After a successful attach, every path detaches and reloads ftables, including the one where
    // the other file lacks the table and false is returned.
    detach();
    loadTables();
    return ok;
}

bool TliteDB::ImportTable(const QString& localTable, const QString& database, const QString& table)
{
    return ImportTable(localTable, database, table, QString(), nullptr);
}

bool TliteDB::ImportTable(const QString& localTable, const QString& database, const QString& table,
                          const QString& wherestr)
{
    return ImportTable(localTable, database, table, wherestr, nullptr);
}

// Each table is imported separately, with its own attach and update. A failure does not stop the
// rest, but any failure makes the result false.
bool TliteDB::ImportTables(const QString& database, const QStringList& tables)
{
    bool ok = true;
    for (const QString& name : tables)
        if (!ImportTable(name, database, name))
            ok = false;
    return ok;
}

bool TliteDB::ImportTables(const QString& database, const std::vector<TliteRowsImport>& tables)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    // Attaching a file that is not there would create it.
    if (inTrans || !QFileInfo(database).isFile() || !attach(database))
        return false;
    const QString master = attachedName + QStringLiteral(".sqlite_master");
    beginUpdate();
    bool ok = true;
    for (const TliteRowsImport& t : tables) {
        // lastGetNext is reset before each look, so the check below reads only the outcome of this
        // look.
        lastGetNext = sqlMISUSE;
        if (!tableExists(master, t.table)) {
            // a look that was not answered (the file held) is no absence
            ok = (lastGetNext & 0xff) == sqlDONE;
            if (!ok)
                break;
            continue;
        }
        // Named with their schema: a name without one stands for the other file's table where
        // this file has none.
        const QString source = liteDetail::qualified(attachedName, t.table),
                      target = liteDetail::qualified(QStringLiteral("main"), t.table);
        const QStringList theirs = columnNames(source);
        // In order: their columns must be readable, an existing local table is dropped, t.make
        // must build the new one, and the table must exist afterwards. The first failure stops all
        // imports.
        ok = !theirs.isEmpty() && (!tableExists(t.table) || dropTableRaw(target)) && t.make && t.make(*this)
            && tableExists(t.table);
        if (!ok)
            break;
        const QStringList mine = columnNames(target);
        // An empty column list means every column of the newly made local table.
        const QStringList& wanted = t.columns.isEmpty() ? mine : t.columns;
        const auto has = [](const QStringList& names, const QString& name) {
            return std::any_of(names.begin(), names.end(), [&name](const QString& n) { return sameName(n, name); });
        };
        QStringList taken;
        // Only columns found on both sides, compared with sameName, are copied. They are named
        // explicitly, so column order does not matter. Example: wanting a, b, c where theirs has
        // a, c gives a, c.
        for (const QString& c : wanted)
            if (has(theirs, c) && has(mine, c))
                taken << TsqlBase::quoteName(c);
        // With no common column the new table stays empty, but it counts as imported.
        if (taken.isEmpty())
            continue;
        const QString cols = taken.join(QStringLiteral(", "));
        ok = ExecSQL(QStringLiteral("INSERT INTO ") + tableRef(target) + QStringLiteral(" (") + cols
                     + QStringLiteral(") SELECT ") + cols + QStringLiteral(" FROM ") + tableRef(source)
                     + (t.wherestr.isEmpty() ? QString() : QStringLiteral(" WHERE ") + t.wherestr));
        if (!ok)
            break;
    }
    // The update is always this method's own, so a failure rolls back every table imported so far.
    ok = finishOwn(true, ok);
    detach();
    loadTables();
    return ok;
}

bool TliteDB::Replace(const QString& filename)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    QStringList theirs;
    {
        // The other file is opened read-only only to list its tables, and it is closed at the end
        // of this block before ImportTables attaches it.
        TliteDB other;
        if (!other.open(filename, TliteOpen::readOnly))
            return false;
        for (const QString& t : other.tables())
            if (!t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                theirs << t;
    }
    if (!ImportTables(filename, theirs))
        return false;
    // Only once every table has arrived are the ones the other file lacks removed.
    const QStringList mine = ftables;
    for (const QString& t : mine)
        if (!t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) && !theirs.contains(t, Qt::CaseInsensitive))
            deleteTable(t);
    return true;
}

bool TliteDB::ExportTable(const QString& localTable, const QStringList* columnswanted, const QString& database,
                          const QString& table, const QString& wherestr)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    // There is no check that the file exists, so attaching can create the target file.
    if (!tableExists(localTable) || !attach(database))
        return false;
    QString master = attachedName + QStringLiteral(".sqlite_master");
    // The copy is made under a free "x-" name in the other file. The old target is dropped and the
    // copy renamed only once the copy is complete.
    QString temp = freeTableName(QStringLiteral("x-") + table, attachedName);
    bool own = !inTrans;
    if (own)
        beginUpdate();
    bool ok = copyTableData(localTable, liteDetail::qualified(attachedName, temp), wherestr, columnswanted, false);
    if (ok && tableExists(master, table))
        ok = dropTableRaw(liteDetail::qualified(attachedName, table));
    if (ok)
        ok = ExecSQL(QStringLiteral("ALTER TABLE ") + tableRef(liteDetail::qualified(attachedName, temp))
                     + QStringLiteral(" RENAME TO ") + TsqlBase::quoteName(table));
    if (!ok && !own)
        dropTableRaw(liteDetail::qualified(attachedName, temp));
    ok = finishOwn(own, ok);
    detach();
    // ftables is not reloaded, since only the other file changed.
    return ok;
}

bool TliteDB::ExportTable(const QString& localTable, const QString& database, const QString& table)
{
    return ExportTable(localTable, nullptr, database, table, QString());
}

bool TliteDB::ExportTable(const QString& localTable, const QString& database, const QString& table,
                          const QString& wherestr)
{
    return ExportTable(localTable, nullptr, database, table, wherestr);
}

bool TliteDB::AppendRecords(const QString& localTable, const QString& database, const QString& table,
                            const QString& wherestr)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    QString where = wherestr.isEmpty() ? QString() : QStringLiteral(" WHERE ") + wherestr;
    // An empty database or this file's own name appends within this file, without attaching.
    // SELECT * pairs the columns by position, so both tables need the same number of columns.
    if (database.isEmpty() || database == fname) {
        liteDetail::TownTrans trans(this);
        const bool ok = ExecSQL(QStringLiteral("INSERT INTO ") + tableRef(localTable) + QStringLiteral(" SELECT * FROM ")
                                + tableRef(table) + where);
        return trans.commit() && ok;
    }
    if (!QFileInfo(database).isFile() || !attach(database))
        return false;
    bool ok;
    {
        liteDetail::TownTrans trans(this);
        ok = ExecSQL(QStringLiteral("INSERT INTO ") + tableRef(localTable) + QStringLiteral(" SELECT * FROM ")
                     + tableRef(liteDetail::qualified(attachedName, table)) + where);
        ok = trans.commit() && ok;
    }
    detach();
    return ok;
}

bool TliteDB::AppendRecords(const QString& localTable, const QString& table, const QString& wherestr)
{
    // Passing fname always takes the same-file branch above.
    return AppendRecords(localTable, fname, table, wherestr);
}

bool TliteDB::AppendRecords(const QString& localTable, const QString& database, const QString& table,
                            const QString& indexcol, const QString& wherestr, bool overwriteExistingOfSameName)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    QStringList localValues, otherValues;
    // The local key values are read in full, while the other file's values are filtered by
    // wherestr.
    getColumnValues(localTable, indexcol, QString(), localValues);
    {
        TliteDB other;
        // The read-only connection is closed at the end of this block, before the file is
        // attached.
        if (!other.open(database, TliteOpen::readOnly))
            return false;
        other.getColumnValues(table, indexcol, wherestr, otherValues);
    }
    if (!attach(database))
        return false;
    bool result = false;
    {
        liteDetail::TownTrans trans(this);
        QString key = TsqlBase::quoteName(indexcol);
        QString other = tableRef(liteDetail::qualified(attachedName, table));
        for (const QString& v : otherValues) {
            // Example: with local keys A and B and other keys a and c, a counts as present (letter
            // case aside) and is skipped unless overwriting, while c is inserted.
            bool present = localValues.contains(v, Qt::CaseInsensitive);
            if (present && !overwriteExistingOfSameName)
                continue;
            // When overwriting, the local rows with this key are removed first, then the other
            // file's rows with it are inserted.
            if (present)
                ExecSQL(QStringLiteral("DELETE FROM ") + tableRef(localTable) + QStringLiteral(" WHERE ") + key
                        + QStringLiteral(" = ") + TsqlBase::q(v) + QStringLiteral(" COLLATE NOCASE"));
            // This comparison has no COLLATE NOCASE, so it uses the column's own collation. result
            // becomes true once any insert succeeds.
            if (ExecSQL(QStringLiteral("INSERT INTO ") + tableRef(localTable) + QStringLiteral(" SELECT * FROM ") + other
                        + QStringLiteral(" WHERE ") + key + QStringLiteral(" = ") + TsqlBase::q(v)))
                result = true;
        }
        // Nothing inserted gives false, even when there was nothing to insert.
        result = trans.commit() && result;
    }
    detach();
    return result;
}

bool TliteDB::mergeTables(const QString& localTable, const QString& database, const QString& table,
                          const QStringList& indexcols, const QString& wherestr)
{
    std::lock_guard<std::recursive_mutex> lock(fmutex);
    if (!tableExists(localTable))
        return false;
    TliteDB other;
    if (!other.open(database, TliteOpen::readOnly) || !other.tableExists(table))
        return false;
    TliteRead mine(this, localTable);
    TliteRead theirs(&other, table);
    const QStringList theirColumns = theirs.columns();
    // Each of their columns is found or added in mine, with their type code, before any row is
    // read.
    for (const QString& c : theirColumns)
        mine.FindOrAddCol(c, theirs.getnamed(c)->ftType);
    {
        liteDetail::TownTrans trans(this);
        if (theirs.StartRead(wherestr)) {
            while (theirs.nextRow()) {
                QString condition;
                // Each index column is compared with the current row's value as a quoted string,
                // and the comparisons are joined with AND. With no index columns the condition
                // stays empty, so every row is inserted as new.
                if (!indexcols.isEmpty()) {
                    QStringList parts;
                    for (const QString& c : indexcols)
                        parts << TsqlBase::quoteName(c) + QStringLiteral(" = ") + TsqlBase::q(theirs.getnamed(c)->s());
                    condition = parts.join(QStringLiteral(" AND "));
                }
                bool match = !condition.isEmpty() && mine.exists(condition);
                // After the values are cleared, columns of mine that theirs lacks stay cleared,
                // and primary columns of mine are never assigned from their rows.
                mine.clearvalues();
                for (const QString& c : theirColumns) {
                    TLiteColumn* target = mine.getnamed(c);
                    if (!target->primary)
                        target->assign(theirs.getnamed(c));
                }
                // A row matching the condition is updated; any other row is inserted.
                if (match)
                    mine.update(condition);
                else
                    mine.insertNew();
            }
        }
        // The commit result is the return value, including when StartRead fails and no row was
        // read.
        return trans.commit();
    }
}

bool TliteDB::mergeTables(const QString& localTable, const QString& database, const QString& table,
                          const QStringList& indexcols)
{
    return mergeTables(localTable, database, table, indexcols, QString());
}
