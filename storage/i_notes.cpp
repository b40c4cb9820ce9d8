// The notes store, and the routines that carry one in a blob column or a settings key.
#include "i_notes.h"
#include "i_sqlite.h"
#include "i_base.h"
#include "i_date.h"
#include "storagelog.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <exception>

namespace {

// The table name openFile creates, reads names from and points the cursor lr at.
const QString notesTable = QStringLiteral("notes");
// The "is system" value that marks a system key; openFile files every other value, empty included,
// under the user keys.
const QString yes = QStringLiteral("yes");
const QString linkType = QStringLiteral("link");

// The columns of "notes", in order, with their type codes.
const std::vector<std::pair<QString, int>>& notesColumns()
{
    // openFile creates "notes" with these columns when the table is missing, and adds any of them
    // an existing store lacks; "file" holds the attachment bytes that storeFile fills and getfname
    // reads back through mem.
    static const std::vector<std::pair<QString, int>> cols = {
        {QStringLiteral("name"), 1},     {QStringLiteral("date"), 1}, {QStringLiteral("is system"), 1},
        {QStringLiteral("type"), 1},     {QStringLiteral("text"), 1}, {QStringLiteral("filename"), 1},
        {QStringLiteral("file"), 15}};
    return cols;
}

// The date stamp setfname writes: dateMan's SQL timestamp when one exists, otherwise local time as
// "yyyy-MM-dd HH:mm:ss".
QString now()
{
    if (dateMan)
        return dateMan->SQLtimestamp();
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// An empty path is refused before QFileInfo is asked; folders and missing paths fail too, so add,
// setfname and setLink ignore them.
bool isFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

}   // namespace

namespace notesDetail {

// The path comes back only when the whole of mem was written; a failed or short write removes the
// file, and without os or a temporary name nothing is made.
QString saveTemporary(const QByteArray& mem)
{
    const QString path = os ? os->tempfilename(QStringLiteral("QVnotes")) : QString();
    if (path.isEmpty()) {
        qCWarning(lcStorage) << "No temporary file for a notes store could be made";
        return QString();
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(mem) != mem.size()) {
        qCWarning(lcStorage).noquote() << "The notes store could not be written to" << path << ":" << f.errorString();
        f.close();
        QFile::remove(path);
        return QString();
    }
    return path;
}

}   // namespace notesDetail

Tnotes::Tnotes() : db(std::make_unique<TliteDB>())
{
}

// clear deletes the working file and the attachment copies while lr still exists; the cursor is
// freed after it, and db only after the body ends.
Tnotes::~Tnotes()
{
    clear();
    delete lr;
}

bool Tnotes::isOpen() const
{
    return db && db->valid();
}

// Opened with own false: a file that turns out to be no notes database is closed but stays on
// disk.
void Tnotes::setDatabase(const QString& path)
{
    clear();
    if (!path.isEmpty())
        openFile(path, false);
}

// clear comes first so the previous store and its copies are gone before the new one opens;
// fdatabase is set only after a successful open, so a failed open never makes clear delete that
// path.
void Tnotes::openFile(const QString& path, bool own)
{
    clear();
    if (!db->open(path, TliteOpen::normal)) {
        qCWarning(lcStorage).noquote() << "The notes file" << path << "is no notes database; its entries are not shown";
        db->close();
        if (own)
            QFile::remove(path);
        return;
    }
    fdatabase = path;
    if (!db->tableExists(notesTable)) {
        db->startTable(notesTable);
        for (const auto& c : notesColumns())
            db->addField(c.first, c.second);
        db->finishTable();
    }
    if (!lr)
        lr = new TliteRead(db.get(), notesTable);
    else
        lr->setName(notesTable);
    // A store written elsewhere may lack a column; it gets it rather than failing each statement.
    for (const auto& c : notesColumns())
        lr->FindOrAddCol(c.first, c.second);
    // Held to the end of the method; the mutex is recursive, so the database's own calls inside
    // may take it again.
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    sqlite3_stmt* st = db->start(QStringLiteral("SELECT `name`, `is system` FROM `notes`"));
    if (!st)
        return;
    while (db->getnext(st)) {
        const QString name = db->getstr(st, 0);
        // addKey skips a name already listed, so duplicate rows show as one key.
        addKey(db->getstr(st, 1) == yes ? fsysnames : fusernames, name);
    }
    db->finish(st);
}

// The copy is opened as owned, so closing deletes it unless preserveFile is set; when no copy can
// be written the store stays closed.
void Tnotes::LoadFromMem(const QByteArray& mem)
{
    clear();
    const QString path = notesDetail::saveTemporary(mem);
    if (!path.isEmpty())
        openFile(path, true);
}

void Tnotes::clear()
{
    // step names the last stage reached, so the report after an exception says how far the close
    // got.
    const char* step = "a1";
    try {
        db->close();
        step = "a2";
        // With preserveFile set, or when the file is already gone, nothing is deleted and nothing
        // is reported.
        if (!preserveFile && !fdatabase.isEmpty() && QFileInfo::exists(fdatabase) && !QFile::remove(fdatabase))
            qCInfo(lcStorage).noquote() << "The notes file" << fdatabase << "could not be deleted";
        fdatabase.clear();
        step = "a3";
        deleteCopies();
        step = "a4";
        fusernames.clear();
        fsysnames.clear();
    } catch (const std::exception& e) {
        // Only running out of memory can throw here; the store is closed either way.
        liteDetail::deliver(false, QStringLiteral("Tnotes clear: ") + QLatin1String(step));
        qCInfo(lcStorage) << "Tnotes clear:" << step << e.what();
    }
    // Reset even after an exception: a closed store has no unsaved changes.
    fchanged = false;
}

// The first write to a closed store makes a fresh, owned temporary store; the file is deleted
// again when it cannot be opened.
bool Tnotes::ensureOpen()
{
    if (isOpen())
        return true;
    const QString path = os ? os->tempfilename(QStringLiteral("notes")) : QString();
    if (path.isEmpty()) {
        qCWarning(lcStorage) << "No temporary file for a new notes store could be made";
        return false;
    }
    openFile(path, true);
    return isOpen();
}

QString Tnotes::condition(const QString& name) const
{
    return QStringLiteral("`name` = ") + TsqlBase::q(name);
}

// With several matching rows the last one read wins; no row or a closed store gives an empty
// string.
QString Tnotes::readColumn(const QString& name, const char* column)
{
    if (!isOpen())
        return QString();
    QString r;
    if (lr->StartRead(condition(name)))
        while (lr->nextRow())
            r = lr->getnamed(QLatin1String(column))->s();
    return r;
}

// The existence check and the write share one lock, so no other write can slip between them. The
// return is true only for a committed new row; an update and a failure both give false, which
// callers use only to decide whether to list the name.
bool Tnotes::writeEntry(const QString& name, const std::function<void(bool)>& setValues)
{
    if (!ensureOpen())
        return false;
    std::lock_guard<std::recursive_mutex> lock(db->mutex());
    const bool isNew = !lr->exists(condition(name));
    {
        liteDetail::TownTrans trans(db.get());
        lr->clearvalues();
        if (isNew)
            lr->getnamed(QStringLiteral("name"))->setS(name);
        setValues(isNew);
        if (isNew)
            lr->insertNew();
        else
            lr->update(condition(name));
        // a refused commit wrote nothing: no new name to list
        if (!trans.commit()) {
            qCInfo(lcStorage).noquote() << "The note" << name << "was not written: its commit was refused";
            return false;
        }
    }
    // The cached copy of this entry no longer matches it, so the next getfname writes a new one.
    forgetCopies(name);
    fchanged = true;
    return isNew;
}

// Keeps each list sorted case-insensitively, ties ordered case-sensitively: with "b" and "apple"
// present, "Apple" goes before "apple" ('A' 65 < 'a' 97) and both before "b".
void Tnotes::addKey(QStringList& list, const QString& name)
{
    if (list.contains(name))
        return;
    auto before = [](const QString& a, const QString& b) {
        int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : QString::compare(a, b) < 0;
    };
    list.insert(std::lower_bound(list.begin(), list.end(), name, before), name);
}

// The entry's name is the file-name part of the path, so adding a second file of the same name
// replaces the first entry's bytes.
void Tnotes::add(const QString& filename)
{
    if (isFile(filename))
        setfname(Tos::ExtractFileName(filename), filename);
}

void Tnotes::addAsLink(const QString& filename)
{
    if (isFile(filename))
        setLink(Tos::ExtractFileName(filename), filename);
}

// Sets the flag on a new or an existing entry, then moves the name from the user list to the
// system one; when no store could be opened the lists are left alone.
void Tnotes::addSystemKey(const QString& name)
{
    writeEntry(name, [this](bool) { lr->getnamed(QStringLiteral("is system"))->setS(yes); });
    if (isOpen()) {
        fusernames.removeAll(name);
        addKey(fsysnames, name);
    }
}

QString Tnotes::gettext(const QString& name)
{
    return readColumn(name, "text");
}

void Tnotes::settext(const QString& name, const QString& value)
{
    // Only a new entry is flagged as system; an existing user entry keeps its flag and just gets
    // the text.
    bool isNew = writeEntry(name, [this, &value](bool fresh) {
        if (fresh)
            lr->getnamed(QStringLiteral("is system"))->setS(yes);
        lr->getnamed(QStringLiteral("text"))->setS(value);
    });
    if (isNew)
        addKey(fsysnames, name);
}

void Tnotes::setfname(const QString& name, const QString& value)
{
    if (!isFile(value))
        return;
    // Without os the type code is 0 and the stored type is empty, so writeCopy adds no extension.
    const int k = os ? os->getFileType(value) : 0;
    bool isNew = writeEntry(name, [&](bool) {
        lr->getnamed(QStringLiteral("type"))->setS(os ? os->getEXT(k) : QString());
        lr->getnamed(QStringLiteral("date"))->setS(now());
        lr->getnamed(QStringLiteral("file"))->storeFile(value);
        lr->getnamed(QStringLiteral("filename"))->setS(value);
    });
    // Listed at once, as a reload would list it: a store whose keys miss it would be written
    // back as empty.
    if (isNew)
        addKey(fusernames, name);
}

void Tnotes::setLink(const QString& name, const QString& value)
{
    if (!isFile(value))
        return;
    // A link stores only its type and path, no bytes, so getfname gives an empty path for it.
    bool isNew = writeEntry(name, [&](bool) {
        lr->getnamed(QStringLiteral("type"))->setS(linkType);
        lr->getnamed(QStringLiteral("filename"))->setS(value);
    });
    if (isNew)
        addKey(fusernames, name);
}

QString Tnotes::getLink(const QString& name)
{
    return isLink(name) ? readColumn(name, "filename") : QString();
}

// The path recorded when the entry was added, for links and attachments alike.
QString Tnotes::getOriginal(const QString& name)
{
    return readColumn(name, "filename");
}

bool Tnotes::isLink(const QString& name)
{
    return readColumn(name, "type") == linkType;
}

bool Tnotes::safeFileName(const QString& name)
{
    // The limit counts UTF-8 bytes: 100 characters of three bytes each (300) are refused.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.toUtf8().size() > 255)
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString Tnotes::getfname(const QString& name)
{
    if (!isOpen())
        return QString();
    // A copy is reused only while its name is set; forgetCopies blanks the name after a change but
    // keeps the path for deleteCopies.
    for (const Tcopy& c : tempnames)
        if (!c.name.isEmpty() && c.name == name)
            return c.path;
    QString r;
    if (lr->StartRead(condition(name))) {
        while (lr->nextRow()) {
            const QString type = lr->getnamed(QStringLiteral("type"))->s();
            const QByteArray* bytes = lr->getnamed(QStringLiteral("file"))->mem();
            // Each matching row with bytes gets a copy written; the last one is returned.
            r = bytes && !bytes->isEmpty() ? writeCopy(name, type, *bytes) : QString();
            if (!r.isEmpty())
                tempnames.push_back({name, r});
        }
    }
    return r;
}

QString Tnotes::writeCopy(const QString& name, const QString& type, const QByteArray& bytes)
{
    if (!safeFileName(name)) {
        qCInfo(lcStorage) << "The attachment" << name << "is not written out: its name is no plain file name";
        return QString();
    }
    const QString base = os ? os->tempfiledir() : QString();
    if (base.isEmpty())
        return QString();
    QString fileName = name;
    // The type is added as an extension unless it is empty, "*", or already ends the name:
    // "report" with "pdf" becomes "report.pdf", "Report.PDF" stays as it is.
    if (!type.isEmpty() && type != QLatin1String("*")) {
        if (!safeFileName(type))
            qCInfo(lcStorage).noquote() << "The attachment" << name << "keeps its name: its stored type is no extension";
        else if (!name.endsWith(QLatin1Char('.') + type, Qt::CaseInsensitive))
            fileName += QLatin1Char('.') + type;
    }
    // An extension that pushes the name past the limits falls back to the bare name.
    if (!safeFileName(fileName))
        fileName = name;
    // A folder of its own (private, new) holds the copy, so the entry's name never meets
    // another file.
    QTemporaryDir folder(base + QStringLiteral("attachment-XXXXXX"));
    if (!folder.isValid()) {
        qCInfo(lcStorage).noquote() << "No folder for the copy of" << name << ":" << folder.errorString();
        return QString();
    }
    const QString path = folder.path() + QLatin1Char('/') + fileName;
    QFile f(path);
    // NewOnly refuses a file that already exists instead of writing over it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(bytes) != bytes.size()) {
        qCInfo(lcStorage).noquote() << "The copy of" << name << "could not be written:" << f.errorString();
        return QString();   // the folder goes with its auto-removal
    }
    f.close();
    // Readable and writable by the owner only.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    folder.setAutoRemove(false);
    return path;
}

void Tnotes::forgetCopies(const QString& name)
{
    for (Tcopy& c : tempnames)
        if (c.name == name)
            c.name.clear();
}

void Tnotes::deleteCopies()
{
    for (const Tcopy& c : tempnames) {
        // A copy still open elsewhere, or already gone, is skipped.
        if (QFileInfo::exists(c.path) && !QFile::remove(c.path))
            qCInfo(lcStorage).noquote() << "The attachment copy" << c.path << "could not be deleted";
        // rmdir removes only an empty folder, so one whose copy could not be deleted stays.
        QDir().rmdir(QFileInfo(c.path).absolutePath());
    }
    tempnames.clear();
}

bool Tnotes::rename(const QString& oldname, const QString& newname)
{
    // Refused for an empty new name, a closed store, an unknown old name, or a new name already
    // taken.
    if (newname.isEmpty() || !isOpen() || !lr->exists(condition(oldname)) || lr->exists(condition(newname)))
        return false;
    {
        std::lock_guard<std::recursive_mutex> lock(db->mutex());
        liteDetail::TownTrans trans(db.get());
        lr->clearvalues();
        lr->getnamed(QStringLiteral("name"))->setS(newname);
        lr->update(condition(oldname));
        if (!trans.commit())
            return false;
    }
    // The list that holds oldname; when neither does, removeAll finds nothing and no name is
    // added.
    QStringList& list = fusernames.contains(oldname) ? fusernames : fsysnames;
    if (list.removeAll(oldname) > 0)
        addKey(list, newname);
    forgetCopies(oldname);
    fchanged = true;
    return true;
}

bool Tnotes::deleteKey(const QString& name)
{
    if (!isOpen())
        return false;
    const bool e = lr->exists(condition(name));
    if (e) {
        lr->Delete(condition(name));
        fusernames.removeAll(name);
        fsysnames.removeAll(name);
        forgetCopies(name);
    }
    // Marked as changed even when no row matched the name.
    fchanged = true;
    return e;
}

void Tnotes::deleteAll()
{
    if (!isOpen())
        return;
    lr->deleteAll();
    fusernames.clear();
    fsysnames.clear();
    deleteCopies();
    fchanged = true;
}

// Vacuuming first rewrites the SQLite file without its free pages; an empty file counts as a
// failure.
bool Tnotes::fileBytes(QByteArray& mem, bool vacuum)
{
    if (!isOpen() || fdatabase.isEmpty())
        return false;
    if (vacuum)
        db->vacuum();
    QFile f(fdatabase);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcStorage).noquote() << "The notes file" << fdatabase << "could not be read:" << f.errorString();
        return false;
    }
    mem = f.readAll();
    return !mem.isEmpty();
}

// ---- notes stores in blob columns and settings keys ----

void TLiteColumn::writeNotes(Tnotes* value)
{
    // A closed store, or one without keys, is written as NULL rather than as an empty database.
    if (value && value->isOpen() && !value->fdatabase.isEmpty() && value->count() > 0) {
        ftoNull = false;
        storeFile(value->fdatabase);
    } else {
        setNull(true);
    }
}

bool TLiteColumn::readNotes(Tnotes* value)
{
    if (!value)
        return false;
    value->clear();
    QString file;
    // The column's bytes go to a temporary file with the "QVnotes" extension, which the store then
    // owns.
    if (!openFile(file, QStringLiteral("QVnotes")))
        return false;
    value->openFile(file, true);
    return value->isOpen();
}

bool TliteIni::readIniNotes(const QString& key, Tnotes* notes)
{
    if (!notes)
        return false;
    QByteArray mem;
    // A key that cannot be read clears the notes; true only when the loaded store lists entries.
    if (!readIniBlob(key, mem)) {
        notes->clear();
        return false;
    }
    notes->LoadFromMem(mem);
    return notes->count() > 0;
}

void TliteIni::writeIniNotes(const QString& key, Tnotes* value)
{
    // A store without entries removes the key instead of writing an empty database.
    if (!value || value->count() == 0) {
        deleteKey(key);
        return;
    }
    QByteArray mem;
    if (value->fileBytes(mem, false))
        writeIniBlob(key, &mem);
    else
        qCWarning(lcStorage).noquote() << "The notes of" << key << "were not stored: their file could not be read";
}

bool TliteDB::getColumnNotes(const QString& table, const QString& colName, const QString& wherestr, Tnotes* notes)
{
    QByteArray mem;
    // Blobs shorter than 2000 bytes return false and leave notes untouched.
    if (!notes || !getColumnBlob(table, colName, wherestr, mem) || mem.size() < 2000)
        return false;
    notes->clear();
    const QString path = notesDetail::saveTemporary(mem);
    // A failed temporary copy is reported through deliver and leaves the notes closed.
    if (path.isEmpty())
        liteDetail::deliver(false, QStringLiteral("Tlitedb getcolumnnotes 2"));
    else
        notes->openFile(path, true);
    return true;
}

bool TliteDB::setColumnNotes(const QString& table, const QString& colName, const QString& wherestr, Tnotes* notes)
{
    QByteArray mem;
    if (!notes || !notes->fileBytes(mem, true))
        return false;
    return setColumnBlob(table, colName, wherestr, &mem);
}

bool TliteRead::getColumnNotes(const QString& colname, const QString& wherestr, Tnotes* notes)
{
    // notes may be null; the result then only tells whether the column gave bytes.
    QByteArray* m = getColumnMem(colname, wherestr);
    if (!m)
        return false;
    if (notes)
        notes->LoadFromMem(*m);
    return true;
}
