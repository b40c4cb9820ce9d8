#pragma once
// One shipped SQLite database being written: tables defined with the storage layer's type
// codes, rows inserted inside one transaction. The file is written under a temporary name and
// put in place by finish(), so a failed build never leaves a half-written database behind.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

#include "types.h"

namespace databuilder {

// Type codes of the storage layer used by the shipped tables.
enum FieldType { ftText = 1, ftInteger = 3, ftDouble = 6, ftBlob = 15, ftPolyXY = 67 };

struct Field {
    QString name;
    int type = ftText;
};

using Value = std::variant<std::monostate, QString, double, qint64, QByteArray>;

// The stored form of a multi-part line or polygon (POLYXYBLOB).
QByteArray polyXyBlob(const TpolyXyValues& xy);

class DataFile {
public:
    explicit DataFile(const QString& path);
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    void createTable(const QString& name, const std::vector<Field>& fields);
    void insert(const QString& table, const std::vector<Value>& values);
    // Commits and moves the file to its final name; false (file removed) on any error.
    bool finish();

private:
    void exec(const QString& sql);
    void fail(const QString& what);

    QString m_path, m_tempPath;
    void* m_db = nullptr;
    bool m_ok = false;
    bool m_done = false;
    QString m_error;
    struct Table {
        QString name;
        std::vector<Field> fields;
        void* insertStmt = nullptr;
    };
    std::vector<Table> m_tables;
};

}  // namespace databuilder
