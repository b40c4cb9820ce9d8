#pragma once
// The per-user store that stands in for the system registry: one INI file per registry root
// under $XDG_CONFIG_HOME/Tolvern/. Key paths use "\" between their parts, as registry paths
// do; key and value names compare without regard to case. Every write reaches the file at once.
// A write rewrites the file in the store's own layout (sections and names sorted); comments
// and lines that are no "name=value" are kept, under the heading they stood under; a value
// continued on the next line with a backslash is read as joined, and another hand-edited line
// that would run into the next is read as it shows. A hand-edited value the writer cannot give
// back as it reads stays in the file as text and is named in the log. A write that the file,
// read afresh, would not give back whole (every value and comment as before, the new value as
// written) answers false and leaves the file as it was.
#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TregRoot { currentUser, localMachine, classesRoot, users, currentConfig };

class Tregistry {
public:
    explicit Tregistry(TregRoot root = TregRoot::currentUser);
    ~Tregistry();
    Tregistry(const Tregistry&) = delete;
    Tregistry& operator=(const Tregistry&) = delete;

    TregRoot RootKey;

    // The file that holds a root's keys.
    static QString storeFile(TregRoot root);

    // Opens a key for reading and writing; a missing key is created only when canCreate.
    bool OpenKey(const QString& key, bool canCreate);
    // Opens an existing key for reading; writes through this object then fail.
    bool OpenKeyReadOnly(const QString& key);
    void CloseKey();
    bool isOpen() const { return fopen; }
    QString CurrentPath() const { return fpath; }

    // Keys are taken relative to the open key, or to the root when none is open.
    bool KeyExists(const QString& key) const;
    bool DeleteKey(const QString& key);
    QStringList GetKeyNames() const;     // subkeys of the open key
    QStringList GetValueNames() const;   // values of the open key

    bool ValueExists(const QString& name) const;
    bool DeleteValue(const QString& name);

    // Reads of the open key; false (or empty) when no key is open or the value is missing
    // or is not of that kind.
    QString ReadString(const QString& name) const;
    bool ReadString(const QString& name, QString& value) const;
    bool ReadInteger(const QString& name, int& value) const;
    bool ReadBinaryData(const QString& name, QByteArray& value) const;

    // Writes to the open key; false when it is not open for writing.
    bool WriteString(const QString& name, const QString& value);
    bool WriteInteger(const QString& name, int value);
    bool WriteBinaryData(const QString& name, const QByteArray& value);

private:
    QString fpath;        // the open key as given, "\" separated
    QString fgroup;       // the open key in the store's own spelling
    bool fopen = false;
    bool freadOnly = false;
};
