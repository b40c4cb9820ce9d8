// The SQLite binding and the SQL vocabulary: type codes, quoting, the POLYXYBLOB codec and
// the behaviour without a usable library.
#include "i_sqlite.h"
#include "i_message.h"
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Routes messages to this object for its lifetime, recording each text and its kind, and puts back
// the previous hook when destroyed.
class Messages {
public:
    Messages()
    {
        old = setMessageHook([this](TmessageKind kind, const QString& text) {
            texts << text;
            kinds.push_back(kind);
            return false;
        });
    }
    ~Messages() { setMessageHook(old); }
    QStringList texts;
    std::vector<TmessageKind> kinds;

private:
    TmessageHook old;
};

}   // namespace

TEST(SqlVocabulary, TypeCodesNamesAndClasses)
{
    struct Row { int code; const char* name; int generic; };
    // Each type code has a name and a generic class; the class does not always follow the name,
    // e.g. 7 is named TEXT but has class 3, and 62 is named IMAGEBLOB with class 1 while 17 has
    // class 15; the unlisted 99 gives TEXT with class 1.
    const Row rows[] = {
        {1, "TEXT", 1}, {2, "INTEGER", 3}, {3, "INTEGER", 3}, {4, "INTEGER", 3}, {5, "BOOLTEXT", 1},
        {6, "DOUBLE", 6}, {7, "TEXT", 3}, {9, "DATETEXT", 1}, {10, "TIMETEXT", 1}, {11, "DATETIMETEXT", 1},
        {14, "INTEGER PRIMARY KEY AUTOINCREMENT", 1}, {15, "BLOB", 15}, {16, "MEMOTEXT", 1},
        {17, "IMAGEBLOB", 15}, {25, "INTEGER PRIMARY KEY", 1}, {26, "LINEARDOUBLE", 6}, {27, "AREADOUBLE", 6},
        {28, "PAPERDOUBLE", 6}, {29, "NOTEBLOB", 15}, {51, "COLOURTEXT", 1}, {52, "PERCENTINT", 3},
        {54, "FILEBLOB", 15}, {61, "XYBLOB", 15}, {62, "IMAGEBLOB", 1}, {67, "POLYXYBLOB", 15},
        {68, "GMTTEXT", 1}, {99, "TEXT", 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(TsqlBase::TypeName(r.code), QLatin1String(r.name)) << r.code;
        EXPECT_EQ(TsqlBase::genericType(r.code), r.generic) << r.code;
    }
    // TypeCode ignores letter case, maps the AUTOINCREMENT form to 25 rather than 14, and gives 1
    // for a name it does not know, such as VARCHAR.
    EXPECT_EQ(TsqlBase::TypeCode(QStringLiteral("integer primary key")), 25);
    EXPECT_EQ(TsqlBase::TypeCode(QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")), 25);
    EXPECT_EQ(TsqlBase::TypeCode(QStringLiteral("ImageBlob")), 17);
    EXPECT_EQ(TsqlBase::TypeCode(QStringLiteral("TEXT")), 1);
    EXPECT_EQ(TsqlBase::TypeCode(QStringLiteral("VARCHAR")), 1);
}

TEST(SqlVocabulary, DeclaredTypesRuleByRule)
{
    struct Row { const char* declared; int code; };
    // DeclTypeCode follows its own rules: INTEGER PRIMARY KEY and POINT give 3, VARCHAR(20) and
    // CLOB give 1, while DATE and an empty declaration both give 6.
    const Row rows[] = {
        {"POINT", 3}, {"INTEGER PRIMARY KEY", 3}, {"percentint", 52}, {"bigint", 3},
        {"NUMERIC", 6}, {"REAL", 6}, {"float", 6}, {"LINEARDOUBLE", 26}, {"AREADOUBLE", 27}, {"PAPERDOUBLE", 28},
        {"BLOB", 15}, {"XYBLOB", 61}, {"POLYXYBLOB", 67}, {"IMAGEBLOB", 17}, {"FILEBLOB", 54}, {"NOTEBLOB", 29},
        {"BOOLTEXT", 5}, {"DATETEXT", 9}, {"DATETIMETEXT", 11}, {"TIMETEXT", 10}, {"GMTTEXT", 68},
        {"WIDETEXT", 1}, {"MEMOTEXT", 16}, {"COLOURTEXT", 51}, {"VARCHAR(20)", 1}, {"CLOB", 1}, {"TEXT", 1},
        {"DATE", 6}, {"", 6},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TsqlBase::DeclTypeCode(QLatin1String(r.declared)), r.code) << r.declared;
}

TEST(SqlVocabulary, ResultCodeTexts)
{
    EXPECT_EQ(TsqlBase::errorMessage(0), QStringLiteral("Successful result"));
    EXPECT_EQ(TsqlBase::errorMessage(19), QStringLiteral("Abort due to contraint violation"));
    EXPECT_EQ(TsqlBase::errorMessage(26), QStringLiteral("File opened that is not a database file"));
    EXPECT_EQ(TsqlBase::errorMessage(101), QStringLiteral("sqlite3_step() has finished executing"));
    // A code with no text of its own gets a generic sentence that names the number.
    EXPECT_EQ(TsqlBase::errorMessage(27), QStringLiteral("Unknown SQLite Error Code \"27\""));
}

TEST(SqlVocabulary, Quoting)
{
    // q wraps in apostrophes and doubles any inside, so an empty string becomes ''; k doubles
    // without wrapping; dequote halves each pair; quoteName wraps in backticks and doubles
    // backticks inside.
    EXPECT_EQ(TsqlBase::q(QString()), QStringLiteral("''"));
    EXPECT_EQ(TsqlBase::q(QStringLiteral("'")), QStringLiteral("''''"));
    EXPECT_EQ(TsqlBase::q(QStringLiteral("O'Hara")), QStringLiteral("'O''Hara'"));
    EXPECT_EQ(TsqlBase::k(QStringLiteral("a'b")), QStringLiteral("a''b"));
    EXPECT_EQ(TsqlBase::dequote(QStringLiteral("a''''b")), QStringLiteral("a''b"));
    EXPECT_EQ(TsqlBase::quoteName(QStringLiteral("we`ird")), QStringLiteral("`we``ird`"));
}

TEST(PolyXyBlob, RoundTripAndLayout)
{
    // Two parts: three points, then one point.
    TpolyXyValues xy{{{1.5, -2.25}, {3, 4}, {1e-9, 1e9}}, {{-180, 90}}};
    QByteArray mem;
    TsqlBase::XYtoMem(xy, mem);
    // An 8-byte header, then per part a 4-byte point count and 16 bytes per point: 8 + (4 + 3*16)
    // + (4 + 16) = 80.
    ASSERT_EQ(mem.size(), 8 + (4 + 48) + (4 + 16));
    const auto* p = reinterpret_cast<const unsigned char*>(mem.constData());
    // Header fields in little-endian order: bytes per point (16), part count (2), then the first
    // part's count (3) and its first x at offset 12.
    EXPECT_EQ(qFromLittleEndian<qint32>(p), 16);
    EXPECT_EQ(qFromLittleEndian<qint32>(p + 4), 2);
    EXPECT_EQ(qFromLittleEndian<qint32>(p + 8), 3);
    EXPECT_EQ(qFromLittleEndian<double>(p + 12), 1.5);

    TpolyXyValues back;
    EXPECT_TRUE(TsqlBase::MemToXY(&mem, back));
    ASSERT_EQ(back.size(), 2u);
    ASSERT_EQ(back[0].size(), 3u);
    EXPECT_EQ(back[0][2].y, 1e9);
    EXPECT_EQ(back[1][0].x, -180);
}

TEST(PolyXyBlob, EmptyAndEmptyLastPart)
{
    QByteArray mem;
    // No parts gives just the 8-byte header; decoding it fails and leaves the target as it was.
    TsqlBase::XYtoMem({}, mem);
    EXPECT_EQ(mem.size(), 8);
    TpolyXyValues keep{{{1, 2}}};
    EXPECT_FALSE(TsqlBase::MemToXY(&mem, keep));
    EXPECT_EQ(keep.size(), 1u);   // left as it was

    // 8 + (4 + 48) + 4 = 64; decoding reports failure for the empty last part yet still fills in
    // both parts.
    TsqlBase::XYtoMem({{{0, 0}, {1, 1}, {2, 2}}, {}}, mem);
    EXPECT_EQ(mem.size(), 64);
    TpolyXyValues back;
    EXPECT_FALSE(TsqlBase::MemToXY(&mem, back));   // its last part has no point
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].size(), 3u);
    EXPECT_TRUE(back[1].empty());
    EXPECT_FALSE(TsqlBase::MemToXY(static_cast<const QByteArray*>(nullptr), back));
}

TEST(PolyXyBlob, ValuesThatDoNotFitTheirLengthAreRejected)
{
    QByteArray good;
    TsqlBase::XYtoMem({{{1, 2}, {3, 4}}}, good);
    // Copies the good blob and overwrites one 32-bit little-endian field at the given offset: 0
    // bytes per point, 4 part count, 8 first point count.
    auto patched = [&](int offset, qint32 v) {
        QByteArray b = good;
        qToLittleEndian<qint32>(v, reinterpret_cast<unsigned char*>(b.data()) + offset);
        return b;
    };
    const QByteArray bad[] = {
        good.left(good.size() - 1),      // last point cut short
        patched(8, 1000000),             // point count beyond the end
        patched(8, -1),                  // negative count
        patched(4, 0x7FFFFFFF),          // part count beyond the end
        patched(0, 32),                  // bytes per point other than 16
    };
    // Each bad blob is refused with the target left at its single point (7, 7).
    for (const QByteArray& b : bad) {
        TpolyXyValues xy{{{7, 7}}};
        EXPECT_FALSE(TsqlBase::MemToXY(&b, xy));
        ASSERT_EQ(xy.size(), 1u);
        EXPECT_EQ(xy[0][0].x, 7);
    }
}

TEST(SqlBinding, LoadsTheSystemLibraryByName)
{
    // Constructing a connection makes the global binding when none exists; its list a gets each
    // new connection appended, so the newest is last.
    TliteDB db;   // makes the binding when there is none
    ASSERT_NE(sqlBase, nullptr);
    EXPECT_TRUE(sqlBase->loaded()) << sqlBase->loadError().toStdString();
    EXPECT_TRUE(sqlBase->dllname.contains(QLatin1String("libsqlite3.so")));
    EXPECT_NE(sqlBase->SQLite3_Version, nullptr);
    EXPECT_EQ(sqlBase->a.back(), &db);
}

// A kept pointer names a live connection only while it is registered and open.
TEST(SqlBinding, AConnectionIsAliveWhileRegisteredAndOpen)
{
    QTemporaryDir dir;
    // Null, a connection not yet opened, and one already destroyed are all reported as not alive.
    EXPECT_FALSE(connectionAlive(nullptr));
    auto db = std::make_unique<TliteDB>();
    EXPECT_FALSE(connectionAlive(db.get())) << "not open";
    db->setDatabase(dir.filePath(QStringLiteral("alive.db")));
    ASSERT_TRUE(db->valid());
    EXPECT_TRUE(connectionAlive(db.get()));
    const TliteDB* kept = db.get();
    db.reset();
    EXPECT_FALSE(connectionAlive(kept)) << "freed";
}

TEST(SqlBinding, MissingLibraryIsReportedOnceAndEveryCallFailsCleanly)
{
    QTemporaryDir dir;
    // Start from a fresh binding on a library that is not there.
    TsqlBase* saved = sqlBase;
    sqlBase = nullptr;
    QString savedName = sqliteLibraryName;
    sqliteLibraryName = QStringLiteral("libsqlite3-missing-for-test.so.0");
    {
        Messages m;
        TliteDB a;
        TliteDB b;
        // Two connections, one message: the failed load is reported once, as an error naming the
        // library.
        ASSERT_EQ(m.texts.size(), 1);
        EXPECT_EQ(m.kinds[0], TmessageKind::error);
        EXPECT_TRUE(m.texts[0].contains(QLatin1String("libsqlite3-missing-for-test.so.0")));
        EXPECT_FALSE(sqlBase->loaded());

        // Every later call fails quietly, returning false, null or the given default, and adds no
        // message or file.
        EXPECT_FALSE(a.open(dir.filePath(QStringLiteral("x.db")), TliteOpen::normal));
        EXPECT_TRUE(a.FailedToOpen());
        EXPECT_FALSE(a.ExecSQL(QStringLiteral("CREATE TABLE t (a)")));
        EXPECT_EQ(a.start(QStringLiteral("SELECT 1")), nullptr);
        EXPECT_FALSE(a.tableExists(QStringLiteral("t")));
        TliteIni ini(&b, QStringLiteral("ini"));
        EXPECT_EQ(ini.readIni(QStringLiteral("k"), QStringLiteral("default")), QStringLiteral("default"));
        ini.writeIni(QStringLiteral("k"), QStringLiteral("v"));
        TliteRead lr(&a, QStringLiteral("t"));
        EXPECT_FALSE(lr.tableexists);
        EXPECT_FALSE(lr.StartRead());
        EXPECT_EQ(m.texts.size(), 1);   // nothing more was shown
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.db"))));
    }
    // The failing binding made in this test is deleted only after a, b and the other objects in
    // the block are gone.
    delete sqlBase;
    sqlBase = saved;
    sqliteLibraryName = savedName;
}
