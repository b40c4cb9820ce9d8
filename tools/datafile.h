#pragma once
// One shipped SQLite database being written through the storage layer: tables defined with its
// type codes, the rows of each table inserted in one transaction. The file is written under a
// temporary name and put in place by finish(), so a failed build never leaves a half-written
// database behind.
#include <QByteArray>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

#include "types.h"

class TliteDB;
class TliteRead;

namespace databuilder {

// Type codes of the storage layer used by the shipped tables.
enum FieldType { ftText = 1, ftInteger = 3, ftDouble = 6, ftBlob = 15, ftPolyXY = 67 };

struct Field {
    QString name;
    int type = ftText;
};

// A column value: none (NULL), text, number, whole number, blob, or lines and polygons.
using Value = std::variant<std::monostate, QString, double, int, QByteArray, TpolyXyValues>;

class DataFile {
public:
    explicit DataFile(const QString& path);
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    void createTable(const QString& name, const std::vector<Field>& fields);
    // Values in the order of the table's fields.
    void insert(const QString& table, const std::vector<Value>& values);
    // Commits and moves the file to its final name; false (file removed) on any error. A words
    // table with translations in the file it replaces is kept in place of the new one's.
    bool finish();

private:
    void fail(const QString& what);
    void endTable();
    void keepTranslations();

    QString m_path, m_tempPath;
    std::unique_ptr<TliteDB> m_db;
    bool m_ok = false;
    bool m_done = false;
    QString m_error;
    struct Table {
        QString name;
        std::vector<Field> fields;
        std::unique_ptr<TliteRead> cursor;
    };
    std::vector<Table> m_tables;
};

}  // namespace databuilder
