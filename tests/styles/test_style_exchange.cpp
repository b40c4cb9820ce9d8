// Style exchange: copies between style sets, sectioned-file imports, the text, comma-separated,
// style-set and script exports, and the previews.
#include "comma_locale.h"
#include "jpegcodec.h"
#include "style_store_fixture.h"
#include <QCoreApplication>
#include <QFile>

namespace {

// An unopenable file gives an empty string, so a missing file and an empty one look the same to
// the checks that use this.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// ASSERT_TRUE in a void helper returns only from this helper on failure, so the calling test goes
// on after a failed open.
void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// RFC 4180 records: quoted fields may hold commas, quotes (doubled) and line breaks.
std::vector<QStringList> parseCsv(const QString& text)
{
    std::vector<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character, and the index skips
            // the second one. For example, "say ""hi""" gives say "hi".
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                // A lone quote only leaves quoted mode; any characters after it are still added to
                // the same field.
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = any = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else if (c == QLatin1Char('\r')) {
        } else if (c == QLatin1Char('\n')) {
            // Only a line feed outside quotes ends a record, and a carriage return there is
            // dropped by the empty branch above. Inside quotes both are kept, so a field holding
            // "two\r\nlines" comes back whole.
            fields << field;
            records.push_back(fields);
            fields.clear();
            field.clear();
        } else {
            field += c;
            any = true;
        }
    }
    // A last record with no line feed after it is still kept. A text ending in "\r\n" adds no
    // empty record: "a,b\r\n" gives just {"a","b"}.
    if (!field.isEmpty() || !fields.isEmpty())
        records.push_back(fields << field);
    return records;
}

class StyleExchangeTest : public StyleRowsFixture {
protected:
    // Styles whose names and values hold what plain text would break on.
    void awkwardStyles()
    {
        // The fourth argument names the style this one is based on, so the second row depends on
        // "woodland". The read-back test relies on based-on styles following their bases.
        row("woodland", "polygon", "fill.colour=green:40\r\ndescription=Wood", QString(), 3);
        // The name holds a comma and quotes. The colour value holds commas, and the caption holds
        // quotes, a comma and an equals sign.
        row("a, \"quoted\" name", "line", "line.colour=255,128,0\r\ncaption=say \"hi\", then=go\r\nline.width=0.5",
            "woodland");
        // The name holds a line break, the size keeps spaces around its value, and the description
        // is quoted already.
        row("two\r\nlines", "point", "symbol.size= 4 \r\ndescription=\"all quoted\"");
        // A name with an apostrophe and an empty definition, so no keys follow the type.
        row("O'Hara", "text", "");
    }
};

}   // namespace

TEST_F(StyleExchangeTest, CopiesBetweenSetsPickFreeNamesOrOverwrite)
{
    // The target set lives in a second database, so copies cross from the fixture's set into it.
    TliteDB tdb;
    std::unique_ptr<Tstylesetrec> target = openSet(tdb, QStringLiteral("target.QVstyle"));
    row("woodland", "polygon", "fill.colour=green:40", "land", 4);
    row("sign", "point", "symbol.type=bitmap\r\nsymbol.filename=sign.bmp");
    const QByteArray image("BMdata");
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO qv_styles (qv_name, qv_type, qv_preview) VALUES ('sign.bmp', 'bitmap', ?1)"),
                           {&image}));
    // The target already holds a "woodland", so a copy that does not overwrite must pick another
    // name.
    row("woodland", "polygon", "fill.colour=red", QString(), 0, &tdb);

    const std::vector<TnamedCode> wood{{QStringLiteral("woodland"), 6}, {QStringLiteral("missing"), 6}};
    // Without overwrite the copy takes the first free name, "woodland (1)", and keeps the source's
    // base and number. "missing" is not in the source, so it adds nothing and the target grows to
    // only two rows.
    sm->Importstyles(ssr.get(), target.get(), &wood, false);
    std::vector<StoredStyle> got = rows(&tdb);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], (StoredStyle{"woodland (1)", "polygon", "fill.colour=green:40", "land", 4}));

    // With overwrite the target's own "woodland" takes the source values in place, so the count
    // stays at two.
    sm->Importstyles(ssr.get(), target.get(), &wood, true);
    got = rows(&tdb);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (StoredStyle{"woodland", "polygon", "fill.colour=green:40", "land", 4}));

    // An empty list copies nothing, while a null list means every row.
    const std::vector<TnamedCode> none;
    sm->Importstyles(ssr.get(), target.get(), &none, false);
    EXPECT_EQ(rows(&tdb).size(), 2u);

    // Every row; the bitmap a point style names goes along once.
    sm->Importstyles(ssr.get(), target.get(), nullptr, true);
    got = rows(&tdb);
    // Four rows: the two woodlands, "sign", and the "sign.bmp" bitmap row it names, stored after
    // it and carrying the image blob.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2].name, QStringLiteral("sign"));
    EXPECT_EQ(got[3].name, QStringLiteral("sign.bmp"));
    EXPECT_EQ(got[3].type, QStringLiteral("bitmap"));
    QByteArray bm;
    EXPECT_TRUE(tdb.getColumnBlob(QStringLiteral("qv_styles"), QStringLiteral("qv_preview"),
                                  QStringLiteral("qv_name = 'sign.bmp'"), bm));
    EXPECT_EQ(bm, QByteArray("BMdata"));
    // No message was recorded by any of the copies above.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(StyleExchangeTest, TextExportQuotesTheDescription)
{
    row("woodland", "polygon", "fill.colour=green:40\r\ndescription=Wood");
    row("land", "polygon", "");
    TstyleFilter f;
    // The filter keeps polygons only, and both rows are polygons.
    f.types = QStringList{QStringLiteral("polygon")};
    const QString file = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(sm->ExportStyles(ssr.get(), f, file));
    // Each style is one line: the name, then type=..., then each key=value joined by commas. The
    // description value is put in quotes, an empty definition leaves only the type, and lines end
    // in "\r\n".
    EXPECT_EQ(readText(file), QStringLiteral("woodland,type=polygon,fill.colour=green:40,description=\"Wood\"\r\n"
                                             "land,type=polygon\r\n"));
    // The format follows the extension (.txt, .csv, .QVstyle here). An unknown one fails before
    // any file is written.
    EXPECT_FALSE(sm->ExportStyles(ssr.get(), f, dir.filePath(QStringLiteral("out.xyz"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.xyz"))));
}

// Exported as one-line text and read back with AddStyle: every style comes back as it was, in a
// point and in a comma locale.
TEST_F(StyleExchangeTest, TextExportReadsBackTheSameStyles)
{
    awkwardStyles();
    // Each pass exports and reads back once, the second with CommaLocale alive for the loop body,
    // so numbers such as 0.5 must survive a comma decimal separator.
    for (bool comma : {false, true}) {
        std::unique_ptr<CommaLocale> locale;
        if (comma)
            locale = std::make_unique<CommaLocale>();
        const QString file = dir.filePath(comma ? QStringLiteral("c.txt") : QStringLiteral("p.txt"));
        ASSERT_TRUE(sm->ExportStyles(ssr.get(), TstyleFilter(), file));
        TliteDB back;
        std::unique_ptr<Tstylesetrec> set = openSet(back, comma ? QStringLiteral("c.QVstyle") : QStringLiteral("p.QVstyle"));
        // Four records come from four styles, although one name holds a line break, so records are
        // not split at every line break.
        const QStringList records = TstyleMan::styleLineRecords(readText(file));
        ASSERT_EQ(records.size(), 4);
        // Based-on styles go after their bases.
        for (const QString& r : records)
            EXPECT_TRUE(sm->AddStyle(set.get(), r)) << r.toStdString();
        // Whole rows are compared: name, type, definition, base and number must all come back as
        // they were.
        EXPECT_EQ(rows(&back), rows()) << (comma ? "comma locale" : "point locale");
    }
}

TEST_F(StyleExchangeTest, CommaSeparatedExportIsRfc4180)
{
    row("woodland", "polygon", "fill.colour=green:40\r\ndescription=Wood");
    row("road", "line", "line.width=1");
    const QString file = dir.filePath(QStringLiteral("two.csv"));
    ASSERT_TRUE(sm->ExportStyles(ssr.get(), TstyleFilter(), file));
    // The header is name and type, then every key in the order it first appears across the
    // exported styles. Every field is quoted, and a key a style lacks gives an empty field.
    EXPECT_EQ(readText(file), QStringLiteral("\"name\",\"type\",\"fill.colour\",\"description\",\"line.width\"\r\n"
                                             "\"woodland\",\"polygon\",\"green:40\",\"Wood\",\"\"\r\n"
                                             "\"road\",\"line\",\"\",\"\",\"1\"\r\n"));

    // These four join the two rows above, but the name filter below picks only two of them.
    awkwardStyles();
    for (bool comma : {false, true}) {
        std::unique_ptr<CommaLocale> locale;
        if (comma)
            locale = std::make_unique<CommaLocale>();
        TstyleFilter f;
        // The filter selects by exact name, line break and quotes included.
        f.names = QStringList{QStringLiteral("a, \"quoted\" name"), QStringLiteral("two\r\nlines")};
        ASSERT_TRUE(sm->ExportStyles(ssr.get(), f, file));
        // The cells are checked with the RFC 4180 reader above, since commas, quotes and line
        // breaks inside fields rule out a plain split.
        const std::vector<QStringList> cells = parseCsv(readText(file));
        ASSERT_EQ(cells.size(), 3u);
        // Only the keys of the two selected styles appear, in first-seen order: the line style's
        // three keys, then the point style's two.
        EXPECT_EQ(cells[0], (QStringList{"name", "type", "line.colour", "caption", "line.width", "symbol.size",
                                         "description"}));
        EXPECT_EQ(cells[1], (QStringList{"a, \"quoted\" name", "line", "255,128,0", "say \"hi\", then=go", "0.5", "", ""}));
        // " 4 " keeps its spaces, and the description's quotes are part of its value in the cell.
        EXPECT_EQ(cells[2], (QStringList{"two\r\nlines", "point", "", "", "", " 4 ", "\"all quoted\""}));
    }
}

TEST_F(StyleExchangeTest, ScriptLinesOfTheNamedStyles)
{
    row("woodland", "polygon", "fill.colour=green:40\r\nfill.opacity=50");
    // Same name, other type, to show the selection below matches type and name together.
    row("woodland", "line", "line.width=1");
    row("say \"x\"", "point", "symbol.size=2");
    row("empty", "polygon", "");
    const QString file = dir.filePath(QStringLiteral("script.txt"));
    // Each entry is "type,name", so only the polygon "woodland" is selected.
    const QStringList only{QStringLiteral("polygon,woodland")};
    ASSERT_TRUE(sm->ExportStyles(ssr.get(), &only, file));
    // One line per key: type, then style."name".key=value. A style with no keys gives no lines.
    EXPECT_EQ(readText(file), QStringLiteral("polygon style.\"woodland\".fill.colour=green:40\r\n"
                                             "polygon style.\"woodland\".fill.opacity=50\r\n"));
    // A null list exports every style: 2 + 1 + 1 keys, with "empty" adding none, so four lines.
    ASSERT_TRUE(sm->ExportStyles(ssr.get(), nullptr, file));
    EXPECT_EQ(readText(file).count(QStringLiteral("\r\n")), 4);
    // A quote in a name is doubled inside the quoted name.
    EXPECT_TRUE(readText(file).contains(QStringLiteral("point style.\"say \"\"x\"\"\".symbol.size=2")));

    // A line break in a name stays inside its one script line.
    row("two\r\nlines\\", "line", "line.width=2");
    const QStringList broken{QStringLiteral("line,two\r\nlines\\")};
    ASSERT_TRUE(sm->ExportStyles(ssr.get(), &broken, file));
    // Carriage return and line feed become the escapes \r and \n, and the backslash is doubled.
    // The whole style stays on one script line.
    EXPECT_EQ(readText(file), QStringLiteral("line style.\"two\\r\\nlines\\\\\".line.width=2\r\n"));
}

TEST_F(StyleExchangeTest, SectionedFileImportKeepsKeysAndValues)
{
    row("old", "polygon", "fill.colour=red");
    row("lake", "polygon", "fill.colour=red");
    const QString file = dir.filePath(QStringLiteral("styles.ini"));
    // The file starts with a byte order mark and a comment line, uses "\r\n" in the first section
    // and "\n" after, and spaces around a key and value. Section three has no name, and section
    // four repeats section two's name.
    writeText(file, "\xEF\xBB\xBF; exported styles\r\n"
                    "[one]\r\n"
                    "style type=polygon\r\n"
                    "name=lake\r\n"
                    "fill.colour = blue:15 \r\n"
                    "description=\"a, b\" and 'c'\r\n"
                    "\r\n"
                    "[two]\n"
                    "style type=line\n"
                    "name=Zürich road\n"
                    "line.type=dot dash\n"
                    "[three]\n"
                    "style type=point\n"
                    "symbol.size=3\n"
                    "[four]\n"
                    "style type=line\n"
                    "name=Zürich road\n"
                    "line.type=dashed\n");
    // Judging by the calls below, the third flag empties the table first and the fourth
    // overwrites. Here neither is set: "lake" stays red and three new rows are added.
    ASSERT_TRUE(sm->Importstyles(ssr.get(), file, false, false));
    std::vector<StoredStyle> got = rows();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1].definition, QStringLiteral("fill.colour=red"));   // left alone
    EXPECT_EQ(got[2], (StoredStyle{"Zürich road", "line", "line.type=dot dash", "", 0}));
    // A section without name= gives a style with an empty name. The repeated "Zürich road" of
    // section four neither adds a row nor replaces the first.
    EXPECT_EQ(got[3], (StoredStyle{"", "point", "symbol.size=3", "", 0}));

    // With overwrite, "lake" takes the file's definition with the spaces around key and value
    // trimmed. "Zürich road" ends with the later section's value.
    ASSERT_TRUE(sm->Importstyles(ssr.get(), file, false, true));
    EXPECT_EQ(column("qv_definition", "polygon", "lake"),
              QStringLiteral("fill.colour=blue:15\r\ndescription=\"a, b\" and 'c'"));
    EXPECT_EQ(column("qv_definition", "line", "Zürich road"), QStringLiteral("line.type=dashed"));

    // Emptied first, without overwrite: the file's three distinct styles remain, and the first
    // "Zürich road" section wins.
    ASSERT_TRUE(sm->Importstyles(ssr.get(), file, true, false));
    got = rows();
    ASSERT_EQ(got.size(), 3u);   // emptied first; the repeated name is one style
    EXPECT_EQ(got[0].name, QStringLiteral("lake"));
    EXPECT_EQ(got[1], (StoredStyle{"Zürich road", "line", "line.type=dot dash", "", 0}));

    // A missing file fails before anything is emptied, so the three rows stay.
    EXPECT_FALSE(sm->Importstyles(ssr.get(), dir.filePath(QStringLiteral("missing.ini")), true, false));
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(StyleExchangeTest, AReplacingImportThatFailsMidwayKeepsTheOldTable)
{
    row("keep me", "polygon", "fill.colour=red");
    row("and me", "line", "line.width=2");
    const std::vector<StoredStyle> before = rows();
    // The trigger aborts any insert named "bad", so the import fails on the second section after
    // "good" went in.
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON qv_styles WHEN NEW.qv_name = 'bad' "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    const QString file = dir.filePath(QStringLiteral("bad.ini"));
    writeText(file, "[a]\nstyle type=polygon\nname=good\nfill.colour=blue\n[b]\nstyle type=polygon\nname=bad\n");
    EXPECT_FALSE(sm->Importstyles(ssr.get(), file, true, false));
    // "good" is gone and the deleted rows are back: the emptying and the inserts are undone
    // together.
    EXPECT_EQ(rows(), before);
    EXPECT_FALSE(db.inTransaction());
    // Exactly one message is recorded for the refused insert.
    EXPECT_EQ(messages.size(), 1);   // the database's own report of the refused insert
}

TEST_F(StyleExchangeTest, StyleSetFileExportCopiesTheSelectedStyles)
{
    awkwardStyles();
    const QString file = dir.filePath(QStringLiteral("copy.QVstyle"));
    {
        // An older file of that name: its other tables stay, its styles go.
        TliteDB old;
        ASSERT_TRUE(old.open(file, TliteOpen::normal));
        ASSERT_TRUE(old.ExecSQL(QStringLiteral("CREATE TABLE notes (t TEXT)")));
        ASSERT_TRUE(old.ExecSQL(QStringLiteral("CREATE TABLE qv_styles (qv_name TEXT, qv_type TEXT)")));
        ASSERT_TRUE(old.ExecSQL(QStringLiteral("INSERT INTO qv_styles VALUES ('stale', 'polygon')")));
    }
    TstyleFilter f;
    f.types = QStringList{QStringLiteral("polygon"), QStringLiteral("line")};
    // Polygons and lines are selected: "woodland" and the quoted-name line. The point and text
    // styles are not.
    ASSERT_TRUE(sm->ExportStyles(ssr.get(), f, file));
    TliteDB back;
    ASSERT_TRUE(back.open(file, TliteOpen::normal));
    EXPECT_TRUE(back.tableExists(QStringLiteral("notes")));
    std::vector<StoredStyle> want = rows();
    // The first two rows are the selected ones, because rows() lists them in the order
    // awkwardStyles added them.
    want.resize(2);
    EXPECT_EQ(rows(&back), want);
    // The temporary file, named with ".part-" and the process id, is not left beside the result.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part-") + QString::number(QCoreApplication::applicationPid())));
    // The fixture's own database file as target is refused.
    EXPECT_FALSE(sm->ExportStyles(ssr.get(), f, db.database()));   // never onto itself
}

TEST_F(StyleExchangeTest, PreviewsAreSmallJpegsOnWhite)
{
    row("woodland", "polygon", "fill.colour=green:40");
    row("road", "line", "line.width=1");
    row("sign.bmp", "bitmap", "");
    sm->UpdatePreviews(ssr.get());
    // After the previews the manager's style pointer is back on its default definition.
    EXPECT_EQ(sm->styleDef(), sm->defStyleDef.get());   // no pointer left to the local style
    for (const char* name : {"woodland", "road"}) {
        QByteArray jpeg;
        ASSERT_TRUE(db.getColumnBlob(QStringLiteral("qv_styles"), QStringLiteral("qv_preview"),
                                     QStringLiteral("qv_name = '%1'").arg(QLatin1String(name)), jpeg));
        QImage img;
        ASSERT_TRUE(decodeJpeg(jpeg, img)) << name;
        // Each preview decodes as a 140 by 50 image.
        EXPECT_EQ(img.size(), QSize(140, 50));
        // A patch on white: light on the whole.
        qint64 sum = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                sum += qGray(img.pixel(x, y));
        // The mean grey over all pixels stays above 150, since most of the image is white
        // background.
        EXPECT_GT(sum / (img.width() * img.height()), 150) << name;
    }
    QByteArray none;
    EXPECT_FALSE(db.getColumnBlob(QStringLiteral("qv_styles"), QStringLiteral("qv_preview"),
                                  QStringLiteral("qv_name = 'sign.bmp'"), none));
    // The set and its database are closed, so the next call works from the file path alone.
    ssr.reset();
    db.close();
    EXPECT_TRUE(sm->UpdatePreviews(dir.filePath(QStringLiteral("styles.QVstyle"))));
    const QString missing = dir.filePath(QStringLiteral("missing.QVstyle"));
    // A path that does not exist fails and is not created as a new empty set.
    EXPECT_FALSE(sm->UpdatePreviews(missing));
    EXPECT_FALSE(QFile::exists(missing));
}

// Between sets: one transaction for the whole copy, so a refused row leaves the target as it
// was; a bitmap goes along unless the target holds a bitmap (not merely a style) of its name;
// an export of every row keeps "bitmap" rows bitmaps, image and all.
TEST_F(StyleExchangeTest, CopiesBetweenSetsAreWholeAndKeepRowKinds)
{
    row("good", "polygon", "fill.colour=blue");
    row("bad", "polygon", "fill.colour=red");
    row("sign", "point", "symbol.type=bitmap\r\nsymbol.filename=sign.bmp");
    const QByteArray image("BMdata");
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO qv_styles (qv_name, qv_type, qv_preview) VALUES ('sign.bmp', 'bitmap', ?1)"),
                           {&image}));
    TliteDB tdb;
    std::unique_ptr<Tstylesetrec> target = openSet(tdb, QStringLiteral("target.QVstyle"));
    // The target holds a polygon style named "sign.bmp", not a bitmap, so the bitmap must still be
    // copied later.
    row("sign.bmp", "polygon", "fill.colour=green", QString(), 0, &tdb);
    ASSERT_TRUE(tdb.ExecSQL(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON qv_styles WHEN NEW.qv_name = 'bad' "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // The trigger refuses "bad" in the target, so the copy of both styles must fail as a whole.
    const std::vector<StoredStyle> before = rows(&tdb);
    const std::vector<TnamedCode> both{{QStringLiteral("good"), 6}, {QStringLiteral("bad"), 6}};
    EXPECT_FALSE(sm->Importstyles(ssr.get(), target.get(), &both, false));
    // "good" is not left behind, and no transaction stays open.
    EXPECT_EQ(rows(&tdb), before);
    EXPECT_FALSE(tdb.inTransaction());

    // Reads only the bitmap-kind row. The result of getColumnBlob is ignored, so an absent row
    // gives an empty array.
    auto bitmapOf = [](TliteDB& d) {
        QByteArray data;
        d.getColumnBlob(QStringLiteral("qv_styles"), QStringLiteral("qv_preview"),
                        QStringLiteral("qv_type = 'bitmap' AND qv_name = 'sign.bmp'"), data);
        return data;
    };
    const std::vector<TnamedCode> sign{{QStringLiteral("sign"), 1}};
    EXPECT_TRUE(sm->Importstyles(ssr.get(), target.get(), &sign, false));
    EXPECT_EQ(bitmapOf(tdb), image);
    // Three rows: the polygon "sign.bmp", "sign", and the bitmap row that came with it.
    EXPECT_EQ(rows(&tdb).size(), 3u);

    const QString file = dir.filePath(QStringLiteral("all.QVstyle"));
    ASSERT_TRUE(sm->ExportStyles(ssr.get(), TstyleFilter(), file));
    TliteDB back;
    ASSERT_TRUE(back.open(file, TliteOpen::normal));
    // The bitmap keeps its image in the exported file.
    EXPECT_EQ(bitmapOf(back), image);
    std::vector<StoredStyle> got = rows(&back);
    ASSERT_EQ(got.size(), 4u);
    // The fourth exported row, "sign.bmp", keeps the bitmap type.
    EXPECT_EQ(got[3].type, QStringLiteral("bitmap"));
    // No polygon "sign.bmp" exists in the source, so none appears in the export.
    EXPECT_EQ(back.GetRowCount(QStringLiteral("qv_styles"), QStringLiteral("qv_type = 'polygon' AND qv_name = 'sign.bmp'")), 0);
    // Discards the report of the refused insert recorded above.
    messages.clear();
}
