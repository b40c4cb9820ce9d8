// The notes store: entries and keys, attachment copies and their names, and the round trips
// through a blob column and a settings key.
#include "i_notes.h"
#include "i_sqlite.h"
#include "i_base.h"
#include "test_storage.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class NotesTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        if (!os)
            os = new Tos();
        // Only the first 24 bytes of the literal go into the file, and every later check compares
        // against read(photo), never against the literal itself.
        photo = write(QStringLiteral("photo.jpg"), QByteArray("\xff\xd8\xff\xe0 not really a picture", 24));
    }
    // Returns the path whatever open and write report, so a file that could not be made only shows
    // up later as an empty read.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // A file that cannot be opened reads as an empty array, so a missing file and an empty file
    // compare equal here.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A notes file made by hand, as another program or a crafted blob may hold it.
    QByteArray craftedStore(const QStringList& inserts)
    {
        // The name is fixed, so the old file is removed first; otherwise rows from an earlier call
        // in the same test would add up in one table.
        const QString path = dir.filePath(QStringLiteral("crafted.notes"));
        QFile::remove(path);
        {
            // The block ends d's lifetime before read(path) takes the file's bytes.
            TliteDB d;
            EXPECT_TRUE(d.open(path, TliteOpen::normal));
            // The seven columns, in this order, are what each insert's VALUES list fills by
            // position; `is system` needs backticks because of its space.
            EXPECT_TRUE(d.ExecSQL(QStringLiteral("CREATE TABLE notes (name TEXT, date TEXT, `is system` TEXT, type TEXT,"
                                                 " text TEXT, filename TEXT, file BLOB)")));
            // Each string is pasted into the SQL as it stands, so a test can put NULLs, x'..' blob
            // literals and expressions such as char(7) into the rows.
            for (const QString& values : inserts)
                EXPECT_TRUE(d.ExecSQL(QStringLiteral("INSERT INTO notes VALUES (") + values + QLatin1Char(')')));
        }
        // The whole database file as bytes, which is the form LoadFromMem takes.
        return read(path);
    }

    // Path of the file written in SetUp; the store keys its entry by the file name alone,
    // photo.jpg.
    QString photo;
};

}   // namespace

TEST_F(NotesTest, StoreWrittenBackIntoABlobHoldsTheAttachment)
{
    // An owner table whose notes column holds a whole notes store as one cell.
    TliteDB db;
    ASSERT_TRUE(db.open(dir.filePath(QStringLiteral("owner.db")), TliteOpen::normal));
    db.startTable(QStringLiteral("places"));
    db.addField(QStringLiteral("name"), 1);
    db.addField(QStringLiteral("notes"), 29);
    ASSERT_GE(db.finishTable(), 0);
    // lr is used both to write the row and, further down, to read the store back through the same
    // table.
    TliteRead lr(&db, QStringLiteral("places"));

    {
        // A store started from nothing by a writer.
        Tnotes notes;
        // A key that was never set reads as an empty string.
        EXPECT_EQ(notes.gettext(QStringLiteral("k")), QString());
        notes.settext(QStringLiteral("k"), QStringLiteral("it's a text"));
        notes.add(photo);
        // A path that does not exist adds no entry: afterwards the store lists only photo.jpg and
        // the text k, two entries in all.
        notes.add(dir.filePath(QStringLiteral("missing.txt")));
        EXPECT_TRUE(notes.changed());
        // Texts set with settext are listed as system keys, and attachments are listed as user
        // keys.
        EXPECT_EQ(notes.userKeys(), QStringList{"photo.jpg"});
        EXPECT_EQ(notes.systemKeys(), QStringList{"k"});
        lr.getnamed(QStringLiteral("name"))->setS(QStringLiteral("home"));
        // writeNotes fills the cell from the store, and insertNew then writes the row, which gets
        // ROWID 1.
        lr.getnamed(QStringLiteral("notes"))->writeNotes(&notes);
        lr.insertNew();
    }
    QByteArray blob;
    ASSERT_TRUE(db.getColumnBlob(QStringLiteral("places"), QStringLiteral("notes"), QStringLiteral("ROWID = 1"), blob));
    // The cell holds a complete SQLite database file, whose first 16 bytes are the text header and
    // a zero byte.
    EXPECT_TRUE(blob.startsWith(QByteArray("SQLite format 3\0", 16)));

    // Taken after the add, so its first 13 characters, "yyyy-MM-dd HH", match the date written for
    // the entry unless the hour turned in between.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    Tnotes back;
    ASSERT_TRUE(db.getColumnNotes(QStringLiteral("places"), QStringLiteral("notes"), QStringLiteral("ROWID = 1"), &back));
    EXPECT_EQ(back.count(), 2);
    EXPECT_EQ(back.gettext(QStringLiteral("k")), QStringLiteral("it's a text"));
    // getOriginal gives back the path the attachment was added from.
    EXPECT_EQ(back.getOriginal(QStringLiteral("photo.jpg")), photo);
    // back.lr is a cursor on the store's own notes table; its type column holds the extension
    // without the dot, jpg here.
    EXPECT_EQ(back.lr->getColumnValue(QStringLiteral("type"), QStringLiteral("name = 'photo.jpg'")), QStringLiteral("jpg"));
    EXPECT_TRUE(back.lr->getColumnValue(QStringLiteral("date"), QStringLiteral("name = 'photo.jpg'")).startsWith(stamp.left(13)));
    // getfname writes the stored bytes out to a file and returns its path, and those bytes equal
    // the source file's.
    EXPECT_EQ(read(back.getfname(QStringLiteral("photo.jpg"))), read(photo));

    // Another entry, stored back through the connection, is there for the cursor's reader.
    back.addAsLink(photo);   // same name: the attachment becomes a link
    back.settext(QStringLiteral("k2"), QStringLiteral("v"));
    // setColumnNotes writes the changed store back into the same row through db.
    ASSERT_TRUE(db.setColumnNotes(QStringLiteral("places"), QStringLiteral("notes"), QStringLiteral("ROWID = 1"), &back));
    Tnotes third;
    // The cursor reads the row that db wrote, so both routes see the same cell.
    ASSERT_TRUE(lr.getColumnNotes(QStringLiteral("notes"), QStringLiteral("ROWID = 1"), &third));
    EXPECT_EQ(third.systemKeys(), (QStringList{"k", "k2"}));
    EXPECT_TRUE(third.isLink(QStringLiteral("photo.jpg")));

    // The column's own reader, positioned on the row.
    Tnotes fourth;
    // StartRead with a condition and one nextRow put the cursor on row 1 before the cell is read.
    ASSERT_TRUE(lr.StartRead(QStringLiteral("ROWID = 1")) && lr.nextRow());
    EXPECT_TRUE(lr.getnamed(QStringLiteral("notes"))->readNotes(&fourth));
    lr.finishRead();
    // Three entries: the link photo.jpg and the texts k and k2.
    EXPECT_EQ(fourth.count(), 3);

    // A blob too small to be a notes file is none, and the store stays as it was.
    const QByteArray small(1000, 'x');
    // 1000 bytes of 'x' replace the stored file in the cell.
    ASSERT_TRUE(db.setColumnBlob(QStringLiteral("places"), QStringLiteral("notes"), QStringLiteral("ROWID = 1"), &small));
    EXPECT_FALSE(db.getColumnNotes(QStringLiteral("places"), QStringLiteral("notes"), QStringLiteral("ROWID = 1"), &fourth));
    EXPECT_EQ(fourth.count(), 3);

    // An empty store is written as NULL.
    Tnotes empty;
    lr.getnamed(QStringLiteral("notes"))->writeNotes(&empty);
    // update writes the cell set just above into the row that matches the condition.
    lr.update(QStringLiteral("ROWID = 1"));
    EXPECT_TRUE(db.isColumnNull(QStringLiteral("places"), QStringLiteral("notes"), QStringLiteral("ROWID = 1")));
    // Any text in messages fails the test and is printed with it.
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(NotesTest, KeysComeFromTheRows)
{
    Tnotes notes;
    // The third value of each row is `is system`; only the exact 'yes' makes a system key, so 'B'
    // with 'YES' lands among the user keys.
    notes.LoadFromMem(craftedStore({"'b', NULL, NULL, 'txt', NULL, NULL, NULL", "'a', NULL, 'no', 'link', NULL, '/x', NULL",
                                    "'s', NULL, 'yes', NULL, 'text', NULL, NULL", "'B', NULL, 'YES', NULL, NULL, NULL, NULL"}));
    // User keys are sorted without regard to case: a, then B, then b.
    EXPECT_EQ(notes.userKeys(), (QStringList{"a", "B", "b"}));
    EXPECT_EQ(notes.systemKeys(), QStringList{"s"});
    EXPECT_EQ(notes.count(), 4);
    // The loaded bytes are kept in a working file whose name ends in .QVnotes.
    EXPECT_TRUE(notes.database().endsWith(QLatin1String(".QVnotes")));
    // A store that has just been loaded is not marked as changed.
    EXPECT_FALSE(notes.changed());
}

TEST_F(NotesTest, AttachmentCopies)
{
    Tnotes notes;
    notes.add(photo);
    const QString copy = notes.getfname(QStringLiteral("photo.jpg"));
    ASSERT_FALSE(copy.isEmpty());
    // Under the entry's name, in a folder of its own in the private temporary folder, for
    // the owner only.
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("photo.jpg"));
    EXPECT_TRUE(copy.startsWith(os->tempfiledir()));
    // None of the bits for other users' reading or anyone's running may be set on the copy.
    EXPECT_EQ(QFileInfo(copy).permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOwner | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    EXPECT_EQ(read(copy), read(photo));
    // Asking again returns the same path and makes no second copy.
    EXPECT_EQ(notes.getfname(QStringLiteral("photo.jpg")), copy);

    // Another store's attachment of the same name never lands on this copy.
    QDir(dir.path()).mkdir(QStringLiteral("other"));
    // The same file name in a subfolder, with different bytes.
    const QString other = write(QStringLiteral("other/photo.jpg"), "other bytes");
    Tnotes second;
    second.add(other);
    const QString copy2 = second.getfname(QStringLiteral("photo.jpg"));
    EXPECT_NE(copy2, copy);
    EXPECT_EQ(read(copy2), QByteArray("other bytes"));
    EXPECT_EQ(read(copy), read(photo));

    // Changed, renamed or deleted entries are copied afresh: an old copy never stands in.
    notes.setfname(QStringLiteral("photo.jpg"), other);
    const QString copy3 = notes.getfname(QStringLiteral("photo.jpg"));
    EXPECT_EQ(read(copy3), QByteArray("other bytes"));
    ASSERT_TRUE(notes.rename(QStringLiteral("photo.jpg"), QStringLiteral("renamed")));
    // After the rename photo.jpg is a free name again; the photo is added anew under it, and its
    // copy holds the photo's bytes, not the other file's that copy3 held.
    notes.add(photo);
    EXPECT_EQ(read(notes.getfname(QStringLiteral("photo.jpg"))), read(photo));
    // A name without the type's extension gets it.
    EXPECT_EQ(QFileInfo(notes.getfname(QStringLiteral("renamed"))).fileName(), QStringLiteral("renamed.jpg"));

    // clear deletes every copy, their folders, and the notes file.
    const QString file = notes.database();
    notes.clear();
    for (const QString& p : {copy, copy3, file}) {
        EXPECT_FALSE(QFile::exists(p)) << p.toStdString();
    }
    // The folder that held the copies goes as well, not just the files in it.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).absolutePath()));
    EXPECT_EQ(notes.count(), 0);
    EXPECT_EQ(notes.getfname(QStringLiteral("photo.jpg")), QString());
    // The second store's copy stays: clear removes this store's files only.
    EXPECT_TRUE(QFile::exists(copy2));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(NotesTest, HostileNamesAndTypesAreNotWrittenOut)
{
    // Hex text of the payload, for the x'..' blob literals in the SQL.
    const QByteArray bytes = QByteArray("payload").toHex();
    Tnotes notes;
    // Six of the entries carry the payload; 'empty' has no bytes at all.
    notes.LoadFromMem(craftedStore({"'../escape', NULL, NULL, 'txt', NULL, NULL, x'" + bytes + "'",
                                    "'a/b', NULL, NULL, 'txt', NULL, NULL, x'" + bytes + "'",
                                    "'..\\\\up', NULL, NULL, 'txt', NULL, NULL, x'" + bytes + "'",
                                    "'..', NULL, NULL, NULL, NULL, NULL, x'" + bytes + "'",
                                    "'bell' || char(7), NULL, NULL, NULL, NULL, NULL, x'" + bytes + "'",
                                    "'fine', NULL, NULL, '../../../x', NULL, NULL, x'" + bytes + "'",
                                    "'empty', NULL, NULL, 'txt', NULL, NULL, NULL"}));
    // All seven rows load as entries; a name is turned down only when a copy of it is asked for.
    ASSERT_EQ(notes.count(), 7);
    // Names with a slash or backslash, the name .. itself, or a control character get no copy
    // file.
    for (const QString& name : {QStringLiteral("../escape"), QStringLiteral("a/b"), QStringLiteral("..\\up"),
                                QStringLiteral(".."), QStringLiteral("bell\x07")})
        EXPECT_EQ(notes.getfname(name), QString()) << name.toStdString();
    // A type that is no extension leaves the name as it is.
    const QString fine = notes.getfname(QStringLiteral("fine"));
    // With no extension added, the copy is named just fine and holds the payload.
    EXPECT_EQ(QFileInfo(fine).fileName(), QStringLiteral("fine"));
    EXPECT_EQ(read(fine), QByteArray("payload"));
    // An entry whose blob is NULL gets no copy and an empty path.
    EXPECT_EQ(notes.getfname(QStringLiteral("empty")), QString());
    // Nothing was written beside or above the copy folder under any of the refused names or types.
    EXPECT_FALSE(QFile::exists(QFileInfo(fine).absolutePath() + QStringLiteral("/../escape")));
    EXPECT_FALSE(QFile::exists(QFileInfo(fine).absolutePath() + QStringLiteral("/../../x")));
}

TEST_F(NotesTest, EntriesLinksAndRenames)
{
    Tnotes notes;
    // On an empty store, deleting or renaming a key that is not there returns false.
    EXPECT_FALSE(notes.deleteKey(QStringLiteral("x")));
    EXPECT_FALSE(notes.rename(QStringLiteral("x"), QStringLiteral("y")));
    // This setLink call leaves the store with no entries.
    notes.setLink(QStringLiteral("gone"), dir.filePath(QStringLiteral("missing")));
    EXPECT_EQ(notes.count(), 0);

    // setfname alone lists its entry, so that the store is not written back as empty.
    notes.setfname(QStringLiteral("pic"), photo);
    // addAsLink keeps the path alone under the file's name, photo.jpg, next to pic, which holds
    // bytes.
    notes.addAsLink(photo);
    notes.addSystemKey(QStringLiteral("sys"));
    // pic sorts after photo.jpg among the user keys, and the added system key is listed apart.
    EXPECT_EQ(notes.userKeys(), (QStringList{"photo.jpg", "pic"}));
    EXPECT_EQ(notes.systemKeys(), QStringList{"sys"});

    EXPECT_FALSE(notes.isLink(QStringLiteral("pic")));
    EXPECT_EQ(notes.getLink(QStringLiteral("pic")), QString());
    EXPECT_EQ(notes.getOriginal(QStringLiteral("pic")), photo);
    EXPECT_TRUE(notes.isLink(QStringLiteral("photo.jpg")));
    EXPECT_EQ(notes.getLink(QStringLiteral("photo.jpg")), photo);
    EXPECT_EQ(notes.getfname(QStringLiteral("photo.jpg")), QString());   // a link has no bytes

    // A rename onto an existing name changes nothing.
    EXPECT_FALSE(notes.rename(QStringLiteral("pic"), QStringLiteral("photo.jpg")));
    // An empty new name is refused as well, and pic keeps its original path.
    EXPECT_FALSE(notes.rename(QStringLiteral("pic"), QString()));
    EXPECT_EQ(notes.getOriginal(QStringLiteral("pic")), photo);
    // A system key can be renamed, and it stays a system key.
    EXPECT_TRUE(notes.rename(QStringLiteral("sys"), QStringLiteral("a sys")));
    EXPECT_EQ(notes.systemKeys(), QStringList{"a sys"});
    EXPECT_EQ(notes.userKeys(), (QStringList{"photo.jpg", "pic"}));

    notes.setChanged(false);
    // Even deleting a key that is not there marks the store as changed, though the call returns
    // false.
    EXPECT_FALSE(notes.deleteKey(QStringLiteral("nothing")));
    EXPECT_TRUE(notes.changed());
    EXPECT_TRUE(notes.deleteKey(QStringLiteral("pic")));
    EXPECT_EQ(notes.userKeys(), QStringList{"photo.jpg"});
    EXPECT_EQ(notes.getOriginal(QStringLiteral("pic")), QString());

    // deleteAll empties both the key lists and the rows of the notes table.
    notes.deleteAll();
    EXPECT_EQ(notes.count(), 0);
    EXPECT_EQ(notes.lr->count(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(NotesTest, DamagedBlobLeavesTheStoreClosed)
{
    Tnotes notes;
    // A store with one text, which the load below replaces.
    notes.settext(QStringLiteral("k"), QStringLiteral("v"));
    // 4096 bytes of one repeated value, which do not form a database file.
    QByteArray junk(4096, '\x5a');
    // The refused load also drops what the store held before: count, file name and text all read
    // empty.
    notes.LoadFromMem(junk);
    EXPECT_EQ(notes.count(), 0);
    EXPECT_EQ(notes.database(), QString());
    EXPECT_EQ(notes.gettext(QStringLiteral("k")), QString());
    // The refused working copy is not left behind.
    QStringList left = QDir(os->tempfiledir()).entryList({QStringLiteral("*.QVnotes")}, QDir::Files);
    for (const QString& f : left)
        EXPECT_NE(read(os->tempfiledir() + f), junk) << f.toStdString();
    // It still works as a new store afterwards.
    notes.settext(QStringLiteral("k"), QStringLiteral("again"));
    EXPECT_EQ(notes.gettext(QStringLiteral("k")), QStringLiteral("again"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(NotesTest, ClosingKeepsTheFileOnlyWhenAsked)
{
    Tnotes notes;
    notes.settext(QStringLiteral("k"), QStringLiteral("v"));
    // settext alone is enough to create the working file.
    QString file = notes.database();
    ASSERT_TRUE(QFile::exists(file));
    // With preserveFile set, clear closes the store but leaves its file on disk.
    notes.preserveFile = true;
    notes.clear();
    EXPECT_TRUE(QFile::exists(file));
    // setDatabase opens the kept file, and the text k is read back from it.
    notes.setDatabase(file);
    EXPECT_EQ(notes.gettext(QStringLiteral("k")), QStringLiteral("v"));
    notes.preserveFile = false;
    // Switching to no file with preserveFile off deletes the file that was open.
    notes.setDatabase(QString());
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(NotesTest, SettingsKeyRoundTrip)
{
    // A settings file in the test folder; its keys are read and written through ini.
    TliteIni ini(dir.filePath(QStringLiteral("settings.db")));
    Tnotes notes;
    ini.writeIni(QStringLiteral("key"), QStringLiteral("value"));
    ini.writeIniNotes(QStringLiteral("key"), &notes);   // empty: the key goes
    EXPECT_FALSE(ini.keyExists(QStringLiteral("key")));
    // A null store is accepted as well, and nothing after it depends on what it did.
    ini.writeIniNotes(QStringLiteral("key"), nullptr);

    notes.add(photo);
    ini.writeIniNotes(QStringLiteral("key"), &notes);
    Tnotes back;
    // The key written from a store with one attachment reads back as a store listing photo.jpg.
    EXPECT_TRUE(ini.readIniNotes(QStringLiteral("key"), &back));
    EXPECT_EQ(back.userKeys(), QStringList{"photo.jpg"});
    // A key that is not there returns false and leaves back empty, with its file name cleared as
    // well.
    EXPECT_FALSE(ini.readIniNotes(QStringLiteral("other"), &back));
    EXPECT_EQ(back.count(), 0);
    EXPECT_EQ(back.database(), QString());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// Another connection's open read holds up the commit: a rename answers false, and neither it nor
// a new text shows in the lists; the file keeps what it held.
TEST_F(NotesTest, WritesWhoseCommitIsRefusedLeaveTheNamesAsTheyWere)
{
    Tnotes notes;
    notes.add(photo);
    ASSERT_EQ(notes.userKeys(), QStringList{"photo.jpg"});
    // Names in the notes table as another connection sees them, joined by commas through
    // group_concat.
    const auto held = [&](TliteDB& d) { return d.getstr(QStringLiteral("SELECT group_concat(name) FROM notes")); };
    // Each entry pairs a label, printed when a check fails, with a write that returns true when it
    // shows as done.
    const std::vector<std::pair<const char*, std::function<bool()>>> writes = {
        {"rename", [&] { return notes.rename(QStringLiteral("photo.jpg"), QStringLiteral("renamed.jpg")); }},
        {"settext", [&] {   // answers nothing: whether its new name is listed
             notes.settext(QStringLiteral("k"), QStringLiteral("v"));
             return notes.systemKeys().contains(QStringLiteral("k"));
         }},
    };
    TliteDB other;
    ASSERT_TRUE(other.open(notes.database(), TliteOpen::normal));
    // A statement begun on a second connection to the store's own file.
    sqlite3_stmt* reading = other.start(QStringLiteral("SELECT * FROM notes"));
    ASSERT_TRUE(other.getnext(reading));   // its read lock lasts until it is finished
    // The store's connection is given a short busy wait, so each write gives up while the lock is
    // still held.
    notes.lr->db->setBusyWait(20, 1);
    for (const auto& [name, write] : writes) {
        // Both writes answer false while the other connection's read is open.
        EXPECT_FALSE(write()) << name;
        // The names listed in memory stay as they were before each refused write.
        EXPECT_EQ(notes.userKeys().join(',').toStdString(), "photo.jpg") << name;
        EXPECT_EQ(notes.systemKeys().join(',').toStdString(), "") << name;
    }
    // Finishing the statement ends the read lock that held the writes up.
    other.finish(reading);
    // The file still holds only photo.jpg: nothing from the refused rename reached it.
    EXPECT_EQ(held(other).toStdString(), "photo.jpg");
    // Each refused write reports exactly one message, so there are two in all.
    EXPECT_EQ(messages.size(), qsizetype(writes.size())) << messages.join("\n").toStdString();
    // With the lock gone, the same rename goes through and shows both in the list and in the file.
    EXPECT_TRUE(notes.rename(QStringLiteral("photo.jpg"), QStringLiteral("renamed.jpg")));
    EXPECT_EQ(notes.userKeys().join(',').toStdString(), "renamed.jpg");
    EXPECT_EQ(held(other).toStdString(), "renamed.jpg");
}
