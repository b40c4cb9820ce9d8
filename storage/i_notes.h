#pragma once
// The notes store: attachments, links and named texts of one record, kept in a small SQLite
// file (table "notes") that travels whole inside one blob of the record.
//
// The open file is a working copy in the private temporary folder; closing deletes it (unless
// preserveFile), so the owner stores it back first (TLiteColumn::writeNotes, writeIniNotes,
// setColumnNotes). Attachment copies handed out by getfname are written to the private
// temporary folder under the entry's own name, each in a folder of its own, never over an
// existing file; names that are no plain file name are refused. Nothing here starts a file.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TliteDB;
class TliteRead;
class TLiteColumn;
class TliteIni;

class Tnotes {
    friend class TLiteColumn;
    friend class TliteDB;
    friend class TliteIni;

public:
    Tnotes();
    Tnotes(const Tnotes&) = delete;
    Tnotes& operator=(const Tnotes&) = delete;
    virtual ~Tnotes();

    // The open notes file; setting it closes the store first, the empty name only closes.
    QString database() const { return fdatabase; }
    void setDatabase(const QString& path);
    bool changed() const { return fchanged; }
    void setChanged(bool value) { fchanged = value; }
    const QStringList& userKeys() const { return fusernames; }
    const QStringList& systemKeys() const { return fsysnames; }
    int count() const { return static_cast<int>(fusernames.size() + fsysnames.size()); }

    // Opens a copy of a notes blob.
    void LoadFromMem(const QByteArray& mem);
    void clear();

    void add(const QString& filename);
    void addAsLink(const QString& filename);
    void addSystemKey(const QString& name);
    QString gettext(const QString& name);
    void settext(const QString& name, const QString& value);
    // The path of a copy of the attachment's bytes, written at the first request; empty when
    // the store is closed, the entry has no bytes, or its name is refused.
    QString getfname(const QString& name);
    void setfname(const QString& name, const QString& value);
    QString getLink(const QString& name);
    void setLink(const QString& name, const QString& value);
    QString getOriginal(const QString& name);
    bool isLink(const QString& name);
    bool rename(const QString& oldname, const QString& newname);
    bool deleteKey(const QString& name);
    void deleteAll();

    // A name an attachment copy may carry: no separators, not "." or "..", no control characters.
    static bool safeFileName(const QString& name);

    TliteRead* lr = nullptr;      // cursor on "notes", owned
    bool preserveFile = false;    // closing keeps the notes file

private:
    struct Tcopy {
        QString name;   // empty once the entry changed: the copy is only kept for deletion
        QString path;
    };

    bool isOpen() const;
    // Opens path; own: the file is ours and is deleted when it cannot be opened.
    void openFile(const QString& path, bool own);
    bool ensureOpen();
    QString condition(const QString& name) const;
    QString readColumn(const QString& name, const char* column);
    // Writes one row in a transaction: a new one unless the name exists; setValues(isNew). True
    // when a new row is in the database.
    bool writeEntry(const QString& name, const std::function<void(bool)>& setValues);
    void forgetCopies(const QString& name);
    void deleteCopies();
    void addKey(QStringList& list, const QString& name);
    QString writeCopy(const QString& name, const QString& type, const QByteArray& bytes);
    // The whole notes file as it is on disk (vacuumed first when asked).
    bool fileBytes(QByteArray& mem, bool vacuum);

    std::unique_ptr<TliteDB> db;
    QString fdatabase;
    bool fchanged = false;
    QStringList fusernames;
    QStringList fsysnames;
    std::vector<Tcopy> tempnames;
};

namespace notesDetail {
// Writes bytes to a new private temporary file with the extension "QVnotes"; empty on failure.
QString saveTemporary(const QByteArray& mem);
}
