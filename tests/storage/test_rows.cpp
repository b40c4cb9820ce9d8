// The cursor's row-id list, cells by position and the bulk operations: copying, swapping,
// importing from another file, CSV export and incremental blob reads.
#include "i_sqlite.h"
#include "i_base.h"
#include "test_storage.h"
#include <QFile>
#include <gtest/gtest.h>

namespace {

class RowsTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        if (!os)
            os = new Tos();
        ASSERT_TRUE(db.open(dir.filePath(QStringLiteral("r.db")), TliteOpen::normal));
        db.startTable(QStringLiteral("t"));
        db.addField(QStringLiteral("id"), 25);
        db.addField(QStringLiteral("name"), 1);
        db.addField(QStringLiteral("n"), 3);
        db.addField(QStringLiteral("pic"), 15);
        ASSERT_GE(db.finishTable(), 0);
        // lr is the cursor on t that every test here uses.
        lr = std::make_unique<TliteRead>(&db, QStringLiteral("t"));
    }
    void TearDown() override
    {
        // lr holds a pointer to db; resetting it here ends the cursor before StorageTest::TearDown
        // runs.
        lr.reset();
        StorageTest::TearDown();
    }
    void addRow(const QString& name, int n, const QByteArray& pic = QByteArray())
    {
        lr->getnamed(QStringLiteral("name"))->setS(name);
        lr->getnamed(QStringLiteral("n"))->setI(n);
        // An empty pic leaves the cell unset, so the row stores NULL there, as dump shows.
        if (!pic.isEmpty())
            lr->getnamed(QStringLiteral("pic"))->setMem(&pic);
        // insertNew writes the row and clears the values set, ready for the next row.
        lr->insertNew();
    }
    // The rows as "name/n/pic" lines in ROWID order, with NULLs shown as such.
    QStringList dump()
    {
        QStringList rows;
        // ifnull turns NULL into the text NULL, and hex turns the blob into text, so a one-byte
        // blob of value 1 shows as 01.
        sqlite3_stmt* st = db.start(QStringLiteral(
            "SELECT ROWID, ifnull(name, 'NULL'), ifnull(n, 'NULL'), CASE WHEN pic IS NULL THEN 'NULL' ELSE hex(pic) END"
            " FROM t ORDER BY ROWID"));
        while (db.getnext(st))
            rows << db.getstr(st, 0) + "/" + db.getstr(st, 1) + "/" + db.getstr(st, 2) + "/" + db.getstr(st, 3);
        db.finish(st);
        return rows;
    }

    TliteDB db;
    std::unique_ptr<TliteRead> lr;
};

// A minimal RFC 4180 reader: fields of a record, quoted fields may hold anything.
std::vector<QStringList> readCsv(const QString& text)
{
    std::vector<QStringList> records;
    QStringList rec;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote character.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rec << field;
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rec << field;
            records.push_back(rec);
            rec.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return records;
}

}   // namespace

TEST_F(RowsTest, RowIdListFollowsOrderAndDeletes)
{
    addRow("b", 2, "\x01\x02");
    addRow("c", 3);
    addRow("a", 1);
    // The ids are sorted by name: a is row 3, b row 1, c row 2.
    lr->refreshIDs(QString(), QStringLiteral("name"));
    EXPECT_EQ(lr->idList, (TrowIDs{3, 1, 2}));
    EXPECT_EQ(lr->rows(), 3);

    // Position 1 of the id list is row 1, whose name is b.
    ASSERT_TRUE(lr->getRow(1, false));
    EXPECT_EQ(lr->row(), 1);
    EXPECT_EQ(lr->getnamed(QStringLiteral("name"))->s(), QStringLiteral("b"));
    // With false as the second argument, the blob cell is not read and stays unused.
    EXPECT_FALSE(lr->getnamed(QStringLiteral("pic"))->used);   // blobs left out
    // Positions 3 and -1 are outside a list of three ids.
    EXPECT_FALSE(lr->getRow(3, false));
    EXPECT_FALSE(lr->getRow(-1, false));

    // Only rows 1 and 2 have n above 1.
    lr->refreshIDs(QStringLiteral("n > 1"), QString());
    EXPECT_EQ(lr->idList, (TrowIDs{1, 2}));

    // A position list with one position past the end deletes nothing at all.
    lr->refreshIDs();
    lr->Delete(TiList{0, 3});
    EXPECT_EQ(lr->count(), 3);
    // A single position past the end also deletes nothing.
    lr->Delete(5);
    EXPECT_EQ(lr->count(), 3);
    // Positions 0 and 2 are rows 1 and 3, which leaves row 2, c.
    lr->Delete(TiList{0, 2});
    EXPECT_EQ(dump(), QStringList{"2/c/3/NULL"});
    // Every delete reloads the list.
    EXPECT_EQ(lr->idList, TrowIDs{2});
    // Deleting by condition removes the last row, and the reloaded list is empty.
    lr->Delete(QStringLiteral("name = 'c'"));
    EXPECT_TRUE(lr->idList.empty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(RowsTest, CellsByPosition)
{
    addRow("a", 1);
    addRow("b", 2);
    // An apostrophe, double quotes, a comma and a non-ASCII character in one value.
    const QString tricky = QStringLiteral("O'Hara \"x\", ☀");
    // The list is loaded by the first cell operation.
    lr->setstr(1, 1, tricky);
    EXPECT_EQ(lr->getstr(1, 1), tricky);
    // The first argument is the column, so 2 is n, and the second is the position, so 0 is row 1.
    lr->setstr(2, 0, QStringLiteral("-17"));
    EXPECT_EQ(lr->getstr(2, 0), QStringLiteral("-17"));
    // A non-number for a number column stays a value, never SQL.
    lr->setstr(2, 0, QStringLiteral("0; DROP TABLE t"));
    EXPECT_TRUE(db.tableExists(QStringLiteral("t")));
    // The text is kept in n as text, and the table is still there.
    EXPECT_EQ(db.getS(QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("ROWID = 1")), QStringLiteral("0; DROP TABLE t"));

    EXPECT_FALSE(lr->getNull(2, 1));
    // Setting a cell that is not NULL to not NULL keeps its value.
    lr->setNull(2, 1, false);
    EXPECT_FALSE(lr->getNull(2, 1));
    lr->setNull(2, 1, true);
    EXPECT_TRUE(lr->getNull(2, 1));

    const QByteArray bytes("\x00\x01\xff", 3);
    // Column 3 is pic; the bytes include a zero byte and a high byte, and come back whole.
    lr->setmem(3, 0, &bytes);
    ASSERT_NE(lr->getmem(3, 0), nullptr);
    EXPECT_EQ(*lr->getmem(3, 0), bytes);
    // Row 2's pic is NULL, which reads as a null pointer.
    EXPECT_EQ(lr->getmem(3, 1), nullptr);
    // A null pointer writes NULL into the cell.
    lr->setmem(3, 0, nullptr);
    EXPECT_TRUE(lr->getNull(3, 0));

    // SetItem on a column that t lacks adds the column with the given type and then sets the cell
    // at the given position.
    lr->SetItem(QStringLiteral("added"), 6, 1, 1.25);
    lr->SetItem(QStringLiteral("count"), 3, 1, 7);
    lr->SetItem(QStringLiteral("name"), 1, 0, QStringLiteral("z"));
    lr->SetItem(QStringLiteral("blob2"), 15, 0, &bytes);
    EXPECT_EQ(db.getS(QStringLiteral("t"), QStringLiteral("added"), QStringLiteral("ROWID = 2")), QStringLiteral("1.25"));
    EXPECT_EQ(db.getI(QStringLiteral("t"), QStringLiteral("count"), QStringLiteral("ROWID = 2")), 7);
    EXPECT_EQ(lr->getstr(1, 0), QStringLiteral("z"));
    EXPECT_EQ(*lr->getmem(lr->IndexOf(QStringLiteral("blob2")), 0), bytes);

    // Column -1 reads the row ids; the values of a column are joined with a carriage return.
    EXPECT_EQ(lr->getColumnValues(-1), QStringLiteral("1\r2"));
    EXPECT_EQ(lr->getColumnValues(1), QStringLiteral("z\r") + tricky);
    EXPECT_EQ(lr->getColumnValues(1, QStringLiteral("ROWID = 2")), tricky);
    // Counts the rows whose name is in the list: z and the tricky text match, none does not, so 2.
    EXPECT_EQ(lr->getRows(QStringLiteral("name"), {QStringLiteral("z"), tricky, QStringLiteral("none")}), 2);

    // The standing conditions limit a whole-column write.
    lr->setWherestr(QStringLiteral("ROWID = 2"));
    lr->setcolumnValues(1, QStringLiteral("only"));
    lr->setWherestr(QString());
    EXPECT_EQ(lr->getColumnValues(1), QStringLiteral("z\ronly"));

    // Positions and columns outside the table read as nothing and write nothing.
    EXPECT_EQ(lr->getstr(1, 2), QString());
    EXPECT_EQ(lr->getstr(99, 0), QString());
    // Column -1 can be read, but a write to it changes nothing.
    lr->setstr(1, -1, QStringLiteral("x"));
    EXPECT_EQ(lr->gotocolrow(1, 5), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(RowsTest, ReadsPositionedOnOneRow)
{
    addRow("a", 1, "\x05\x06\x07");
    addRow("b", 2);
    EXPECT_EQ(lr->getLastRowID(), 2);
    EXPECT_EQ(lr->getRowID(QStringLiteral("name = 'a'")), 1);

    // gotorow takes a position, so 1 is row 2, b.
    ASSERT_TRUE(lr->gotorow(1));
    EXPECT_EQ(lr->getnamed(QStringLiteral("name"))->s(), QStringLiteral("b"));
    // Each positioned read is ended with finishRead before the next one starts.
    lr->finishRead();
    ASSERT_TRUE(lr->gotoLastRow());
    EXPECT_EQ(lr->getnamed(QStringLiteral("n"))->i(), 2);
    lr->finishRead();
    // With a condition, the last row that matches is taken, here row 1.
    ASSERT_TRUE(lr->gotoLastRow(QStringLiteral("n < 2")));
    EXPECT_EQ(lr->getnamed(QStringLiteral("name"))->s(), QStringLiteral("a"));
    lr->finishRead();

    // The cell's bytes are read through this pointer before finishRead ends the read.
    const void* p = lr->gotocolrow(3, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(QByteArray(static_cast<const char*>(p), 3), QByteArray("\x05\x06\x07"));
    lr->finishRead();
    EXPECT_EQ(lr->gotocolrow(3, 1), nullptr);
    lr->finishRead();

    // An incremental handle on pic in row 1, whose size is the blob's three bytes.
    sqlite3_blob* blob = lr->BlobPtr(QStringLiteral("pic"), 1);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(lr->BlobSize(blob), 3);
    // CloseBlobPtr sets the pointer to null, so the second call has nothing left to close.
    lr->CloseBlobPtr(blob);
    EXPECT_EQ(blob, nullptr);
    lr->CloseBlobPtr(blob);
    // A row id that is not there and a column that is not there both give no handle.
    EXPECT_EQ(lr->BlobPtr(QStringLiteral("pic"), 99), nullptr);
    EXPECT_EQ(lr->BlobPtr(QStringLiteral("nope"), 1), nullptr);

    // An empty condition deletes every row, and an empty table's last row id reads as 0.
    lr->Delete(QString());
    EXPECT_EQ(lr->getLastRowID(), 0);
}

TEST_F(RowsTest, CopyRowsGivesNewKeysAndChangesOnlyCopies)
{
    addRow("a", 1);
    addRow("b", 2);
    // The assignment applies to the copy only; the first two rows keep their values.
    lr->copyRows(QStringLiteral("n = 1"), QStringLiteral("`name` = 'copy'"));
    EXPECT_EQ(dump(), (QStringList{"1/a/1/NULL", "2/b/2/NULL", "3/copy/1/NULL"}));
    // The copy's id is 3, the same as its own row id.
    EXPECT_EQ(db.getI(QStringLiteral("t"), QStringLiteral("id"), QStringLiteral("name = 'copy'")), 3);
}

TEST_F(RowsTest, SwapRowsExchangesEverythingButTheKey)
{
    addRow("a", 1, "\x01");
    lr->getnamed(QStringLiteral("name"))->setS(QStringLiteral("it's"));
    lr->getnamed(QStringLiteral("n"))->setNull(true);
    lr->insertNew();   // n and pic NULL
    addRow("c", 3);
    // Rows are named by id, and every column moves but the key.
    ASSERT_TRUE(lr->swapRows(1, 2));
    // NULLs and the blob move along with the text values.
    EXPECT_EQ(dump(), (QStringList{"1/it's/NULL/NULL", "2/a/1/01", "3/c/3/NULL"}));

    // A missing row swaps nothing: the last row must not stand in for it and be lost.
    EXPECT_FALSE(lr->swapRows(99, 3));
    EXPECT_FALSE(lr->swapRows(3, 99));
    EXPECT_FALSE(lr->swapRows(3, 3));
    EXPECT_EQ(dump(), (QStringList{"1/it's/NULL/NULL", "2/a/1/01", "3/c/3/NULL"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(RowsTest, RowIdsKeepAllTheirBits)
{
    // 2^32 + 2 would read as 2 with its high bits cut
    const qint64 big = (qint64(1) << 32) + 2;
    // The ids given in the id column become the row ids, as getLastRowID shows.
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO t (id, name, n) VALUES (2, 'two', 2), (%1, 'big', 3)").arg(big)));
    EXPECT_EQ(lr->getLastRowID(), big);
    EXPECT_EQ(lr->getRowID(QStringLiteral("name = 'big'")), big);
    EXPECT_EQ(db.getRowID(QStringLiteral("t"), QStringLiteral("name = 'big'")), big);
    TrowIDs ids;
    db.getRowIDs(QStringLiteral("t"), QString(), ids);
    EXPECT_EQ(ids, (TrowIDs{2, big}));

    // With this set, each row that is read also carries its row id for rowid().
    lr->setWithrowid(true);
    TrowIDs read;
    ASSERT_TRUE(lr->StartRead(QString(), QStringLiteral("ROWID")));
    while (lr->nextRow())
        read.push_back(lr->rowid());
    EXPECT_EQ(read, (TrowIDs{2, big}));
    lr->setWithrowid(false);

    // cells by position reach the row of the whole id
    lr->refreshIDs(QString(), QStringLiteral("ROWID"));
    EXPECT_EQ(lr->idList, (TrowIDs{2, big}));
    // Position 1 of the id list reaches the row with the large id.
    EXPECT_EQ(lr->getstr(1, 1), QStringLiteral("big"));
    lr->setstr(1, 1, QStringLiteral("BIG"));
    EXPECT_EQ(dump(), (QStringList{"2/two/2/NULL", QString::number(big) + "/BIG/3/NULL"}));

    // a swap copies through a row past the largest id, and finds that copy by its own id
    ASSERT_TRUE(lr->swapRows(2, big));
    EXPECT_EQ(dump(), (QStringList{"2/BIG/3/NULL", QString::number(big) + "/two/2/NULL"}));
    // the next row added comes after it
    lr->getnamed(QStringLiteral("name"))->setS(QStringLiteral("next"));
    // insertRow returns the new row's id, one past the largest, big + 1.
    EXPECT_EQ(lr->insertRow(), big + 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(RowsTest, AnInsertGivesTheIdOfItsOwnRowAndNoneWhenItFails)
{
    addRow("a", 1);
    addRow("b", 2);
    // a trigger that raises stands in for a database that is locked or full
    ASSERT_TRUE(db.ExecSQL(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON t WHEN NEW.name = 'no' BEGIN SELECT RAISE(ABORT, 'busy'); END")));
    lr->getnamed(QStringLiteral("name"))->setS(QStringLiteral("no"));
    // A refused insert returns 0 and adds one message.
    EXPECT_EQ(lr->insertRow(), 0) << "not the largest id, which is another row's";
    ASSERT_EQ(messages.size(), 1);
    // The message carries the text that RAISE gave.
    EXPECT_TRUE(messages[0].contains(QStringLiteral("busy"))) << messages[0].toStdString();
    EXPECT_FALSE(lr->getnamed(QStringLiteral("name"))->used) << "the values are cleared as by insertNew";

    lr->getnamed(QStringLiteral("name"))->setS(QStringLiteral("c"));
    // The ids go on at 3 and then 4; the refused insert did not take one.
    EXPECT_EQ(lr->insertRow(), 3);
    lr->getnamed(QStringLiteral("name"))->setS(QStringLiteral("d"));
    EXPECT_EQ(lr->insertRow(), 4);

    // an update counts the rows it changed; a failed one gives -1
    lr->getnamed(QStringLiteral("n"))->setI(9);
    // updateRows returns the number of rows it changed, here c and d.
    EXPECT_EQ(lr->updateRows(QStringLiteral("name IN ('c', 'd')")), 2);
    lr->getnamed(QStringLiteral("n"))->setI(9);
    EXPECT_EQ(lr->updateRows(QStringLiteral("name = 'none'")), 0);
    // Each updateRows call clears the values set before it, so this call has nothing to write and
    // returns 0.
    EXPECT_EQ(lr->updateRows(QStringLiteral("n = 9")), 0) << "nothing set: no statement";
    lr->getnamed(QStringLiteral("n"))->setI(9);
    // SQL that fails returns -1 and reports a message, which makes two messages in all.
    EXPECT_EQ(lr->updateRows(QStringLiteral("no_such_column = 1")), -1);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(dump(), (QStringList{"1/a/1/NULL", "2/b/2/NULL", "3/c/9/NULL", "4/d/9/NULL"}));
}

TEST_F(RowsTest, ImportsFromAnotherFile)
{
    addRow("kept", 1);
    // A path with an apostrophe and a space must reach ATTACH as one value.
    const QString other = dir.filePath(QStringLiteral("O'Neil source.db"));
    {
        TliteDB src;
        ASSERT_TRUE(src.open(other, TliteOpen::normal));
        // Its name column clashes with t's name, extra is new to t, and qv_rowid is also there.
        ASSERT_TRUE(src.ExecSQL(QStringLiteral("CREATE TABLE s (name INTEGER, extra TEXT, qv_rowid INTEGER)")));
        ASSERT_TRUE(src.ExecSQL(QStringLiteral("INSERT INTO s VALUES (42, 'x', 7), (43, 'y', 8)")));
    }
    // The arguments are the file, the table, a condition on the source, and an assignment applied
    // to the rows brought in.
    lr->importtable(other, QStringLiteral("s"), QStringLiteral("extra = 'x'"), QStringLiteral("`n` = 9"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    // The clashing column comes in as "name (1)" and the new one as extra, both added at the end;
    // qv_rowid is not carried over.
    EXPECT_EQ(lr->columns(), (QStringList{"id", "name", "n", "pic", "name (1)", "extra"}));
    EXPECT_FALSE(db.columnExists(QStringLiteral("t"), QStringLiteral("qv_rowid")));
    EXPECT_EQ(db.getI(QStringLiteral("t"), QStringLiteral("name (1)"), QStringLiteral("ROWID = 2")), 42);
    EXPECT_EQ(db.getS(QStringLiteral("t"), QStringLiteral("extra"), QStringLiteral("ROWID = 2")), QStringLiteral("x"));
    // The assignment sets n only in the row that was brought in, while row 1 keeps its 1.
    EXPECT_EQ(db.getI(QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("ROWID = 2")), 9);
    EXPECT_EQ(db.getI(QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("ROWID = 1")), 1);
    EXPECT_EQ(lr->count(), 2);

    // Nothing stays attached, and a missing file is reported, not created.
    lr->importtable(other, QStringLiteral("s"), QString(), QString());
    // A second import with no condition brings both source rows in, so the table holds four.
    EXPECT_EQ(lr->count(), 4);
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    // Importing from a path that is not there adds no rows, reports one message naming the file,
    // and creates no file.
    lr->importtable(missing, QStringLiteral("s"), QString(), QString());
    EXPECT_FALSE(QFile::exists(missing));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("missing.db")));
    EXPECT_EQ(lr->count(), 4);
}

// A text a spreadsheet would take for a formula is written behind an apostrophe, in quotes;
// numbers, in C or the user's notation, stay numbers. Every CSV writer goes through csvField.
TEST_F(RowsTest, CsvCellsThatWouldRunAsFormulasAreWrittenAsText)
{
    const QChar keep = os->decimalseparator;
    os->decimalseparator = QLatin1Char(',');
    // Each case gives the value, the quoted flag, the separator and the output. Text starting with
    // =, +, - or @ that is not a number is put in quotes behind an apostrophe even when quoted is
    // false, with its inner quotes doubled. A number is written as it is unless quoted is set; the
    // comma-decimal "-0,5" stays bare with a tab separator.
    const struct {
        QString value;
        bool quoted;
        QChar sep;
        QString expected;
    } cases[] = {
        {"=1+2", false, ',', "\"'=1+2\""},
        {"=HYPERLINK(\"http://x.example\")", true, ',', "\"'=HYPERLINK(\"\"http://x.example\"\")\""},
        {"+cmd|' /C calc'!A0", false, '\t', "\"'+cmd|' /C calc'!A0\""},
        {"-2+3+cmd", true, ',', "\"'-2+3+cmd\""},
        {"@SUM(A1)", false, ',', "\"'@SUM(A1)\""},
        {"-5 m", false, '\t', "\"'-5 m\""},
        {"-12", false, ',', "-12"},
        {"+3.5", false, ',', "+3.5"},
        {"-1e5", true, ',', "\"-1e5\""},
        {"-0,5", false, '\t', "-0,5"},
        {"a=b", false, ',', "a=b"},
        {"", true, ',', "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TsqlBase::csvField(c.value, c.quoted, c.sep), c.expected) << c.value.toStdString();
    os->decimalseparator = keep;
}

TEST_F(RowsTest, CsvRoundTripsQuotesSeparatorsAndLineBreaks)
{
    db.startTable(QStringLiteral("c"));
    // A header that itself holds double quotes, so that the header row has to double them.
    db.addField(QStringLiteral("text \"col\""), 1);
    db.addField(QStringLiteral("n"), 3);
    db.addField(QStringLiteral("d"), 6);
    db.addField(QStringLiteral("blob"), 15);
    ASSERT_GE(db.finishTable(), 0);
    TliteRead c(&db, QStringLiteral("c"));
    // Texts with quotes and a comma, mixed line breaks, non-ASCII characters, and an empty value.
    const QStringList texts = {QStringLiteral("plain"), QStringLiteral("say \"hi\", then go"),
                               QStringLiteral("two\r\nlines\nand\rmore"), QStringLiteral("Zürich ☀"), QString()};
    const QByteArray pic("\x01\x02");
    for (int i = 0; i < texts.size(); ++i) {
        c.getnamed(QStringLiteral("text \"col\""))->setS(texts[i]);
        c.getnamed(QStringLiteral("n"))->setI(i - 1);
        c.getnamed(QStringLiteral("d"))->setD(i + 0.5);
        c.getnamed(QStringLiteral("blob"))->setMem(&pic);
        c.insertNew();
    }
    // A comma locale writes "0,5": such a number is quoted so that it stays one field.
    const QChar keep = os->decimalseparator;
    os->decimalseparator = QLatin1Char(',');
    const QString file = dir.filePath(QStringLiteral("out.csv"));
    // The file is filled with other text first, so that the start of the output shows it was
    // written from the beginning.
    QFile::remove(file);
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents that are longer than nothing at all");
    }
    ASSERT_TRUE(c.SaveAsCSV(file, QString()));
    os->decimalseparator = keep;

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    // The blob column is left out, headers are quoted with inner quotes doubled, the number "0,5"
    // is quoted because of the comma, and records end with CRLF.
    EXPECT_TRUE(raw.startsWith("\"text \"\"col\"\"\",\"n\",\"d\"\r\n\"plain\",-1,\"0,5\"\r\n")) << raw.toStdString();
    const auto records = readCsv(QString::fromUtf8(raw));
    // One record per row plus the header, so the line breaks inside the texts stayed inside their
    // fields.
    ASSERT_EQ(records.size(), texts.size() + 1);
    EXPECT_EQ(records[0], (QStringList{"text \"col\"", "n", "d"}));
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(records[static_cast<size_t>(i) + 1],
                  (QStringList{texts[i], QString::number(i - 1), QString::number(i) + ",5"}));

    // Chosen columns only; a file that cannot be written reports failure.
    QStringList wanted{QStringLiteral("n"), QStringLiteral("blob")};
    ASSERT_TRUE(c.SaveAsCSV(file, QStringLiteral("n = 1"), &wanted));
    QFile g(file);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    // Of the chosen columns only n is written, and only for the row with n = 1.
    EXPECT_EQ(g.readAll(), QByteArray("\"n\"\r\n1\r\n"));
    // A folder that does not exist makes SaveAsCSV return false.
    EXPECT_FALSE(c.SaveAsCSV(dir.filePath(QStringLiteral("no/such/folder/x.csv")), QString()));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}
