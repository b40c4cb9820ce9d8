#pragma once
// Private to the styles library: the rows of the style table ("qv_styles") that hold ranges,
// symbols and bitmaps, and the definition-text helpers the symbol sources share.
#include "i_sqlite.h"
#include "i_style.h"
#include "i_style_store_internal.h"
#include <QString>
#include <QStringList>

class QImage;

namespace symbolRows {

// The style store's own rules: one table name, one way of naming a row, one transaction.
using styleStore::dbOf;
using styleStore::table;
using Ttransaction = styleStore::TwriteTrans;   // joins one the caller already holds

// Type and name compared as values (NULL reads as the empty text); values quoted.
inline QString where(const QString& type, const QString& name) { return styleStore::nameCondition(type, name); }
inline QString whereType(const QString& type) { return QStringLiteral("IFNULL(qv_type, '') = ") + TsqlBase::q(type); }

// Lines of a text split at CR LF, LF or CR, empty ones left out.
inline QStringList lines(const QString& text) { return TstyleMan::definitionLines(text); }

// The definition of the last row of that type and name (reads take the last matching row);
// false when there is none.
bool lastDefinition(TliteDB* db, const QString& type, const QString& name, QString& definition);
// Inserts a row with name, type and definition (no preview).
bool insertRow(TliteDB* db, const QString& name, const QString& type, const QString& definition);
// Writes the definition into every row of that type and name, or inserts one when there is none.
bool writeRow(TliteDB* db, const QString& name, const QString& type, const QString& definition);
// The image data of the last "bitmap" row of that name; false when there is none.
bool bitmapData(TliteDB* db, const QString& name, QByteArray& data);
// Writes the image data into the "bitmap" rows of that name, or inserts one when there is none.
bool writeBitmapRow(TliteDB* db, const QString& name, const QByteArray& data);
// The image as stored in "bitmap" rows: PNG, which keeps every depth and transparency.
QByteArray imageData(const QImage& image);

}   // namespace symbolRows
