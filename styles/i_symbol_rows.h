#pragma once
// Private to the styles library: the rows of the style table ("qv_styles") that hold ranges,
// symbols and bitmaps, and the definition-text helpers the symbol sources share.
#include "i_sqlite.h"
#include <QString>
#include <QStringList>

class QImage;

namespace symbolRows {

inline const QString& table()
{
    static const QString t = QStringLiteral("qv_styles");
    return t;
}

// "qv_type = 'type'", with " AND qv_name = 'name'" when a name is given; values quoted.
inline QString where(const QString& type, const QString& name)
{
    return QStringLiteral("qv_type = ") + TsqlBase::q(type) + QStringLiteral(" AND qv_name = ") + TsqlBase::q(name);
}
inline QString whereType(const QString& type) { return QStringLiteral("qv_type = ") + TsqlBase::q(type); }

// One write transaction for the scope; joins one the caller already holds.
class Ttransaction {
public:
    explicit Ttransaction(TliteDB* db) : fdb(db), own(db && !db->inTransaction()) { own = own && fdb->beginUpdate(); }
    ~Ttransaction()
    {
        if (own)
            fdb->endUpdate();
    }
    Ttransaction(const Ttransaction&) = delete;
    Ttransaction& operator=(const Ttransaction&) = delete;

private:
    TliteDB* fdb;
    bool own;
};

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

// Lines of a text split at CR LF, LF or CR.
QStringList lines(const QString& text);

}   // namespace symbolRows
