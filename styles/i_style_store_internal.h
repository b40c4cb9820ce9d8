#pragma once
// Shared by the style store and style exchange sources; not for other callers.
#include "i_sqlite.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class Tstylesetrec;
struct TstyleFilter;

namespace styleStore {

inline QString table() { return QStringLiteral("qv_styles"); }
QString basedOnCol();   // the quoted column name "qv_based on"
QString typeWord(int obtype);
QString keyOf(const QString& line);     // the text before the first "=" (the whole line without one)
QString valueOf(const QString& line);   // the text after it; empty without one
bool holdsKey(const QStringList& list, const QString& key);
TliteDB* dbOf(Tstylesetrec* ssr);       // the set's open connection, else null
// Type and name compared as values; a NULL column reads as the empty text.
QString nameCondition(const QString& type, const QString& name);
bool hasNumberColumn(TliteDB* db);
QString numberLiteral(double d);        // a point whatever the locale
QString inList(const QStringList& values);
QString filterCondition(const TstyleFilter& filter);
QString styleTypesCondition();          // the point, line, polygon and text rows
QString insertSql(const QStringList& columns, const QStringList& values);
QStringList namesOfType(TliteDB* db, const QString& type);

struct TstyleRow {
    bool found = false;
    QString name, type, definition, basedOn;
    double number = 0;
};
// The rows meeting where, in table order; the last of them.
std::vector<TstyleRow> readRows(TliteDB* db, const QString& where);
bool readRow(TliteDB* db, const QString& where, TstyleRow& row);

// A write in one transaction, joining the caller's when one is open. After a failed statement
// the rest are skipped and an own transaction is rolled back.
class TwriteTrans {
public:
    explicit TwriteTrans(TliteDB* db);
    ~TwriteTrans();   // ends an own transaction that commit did not: a refused commit is logged
    // Ends an own transaction (commits it, or rolls it back after a failed statement); a joined
    // one is the caller's to end. False after a failed statement or a refused commit.
    bool commit();
    TwriteTrans(const TwriteTrans&) = delete;
    TwriteTrans& operator=(const TwriteTrans&) = delete;
    bool exec(const QString& sql, const memArray& blobs = memArray());
    bool failed = false;

private:
    TliteDB* fdb;
    bool own;
};

// One item of a one-line style: key, and value when it had "=".
struct ToneLineItem {
    QString key, value;
    bool hasValue = false;
};
// name=item,item,... or name,item,... (the form of the text export). Parts may be quoted:
// "..." with doubled quotes inside, holding commas, "=" and line breaks; plain parts are trimmed.
void parseOneLine(const QString& text, QString& name, QList<ToneLineItem>& items);
// A part as the one-line form writes it: quoted when it must be to read back the same.
QString oneLinePart(const QString& s, bool always = false);

}   // namespace styleStore
