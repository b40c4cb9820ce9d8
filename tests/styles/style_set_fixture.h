#pragma once
// A style set on a temporary database whose style table the fixture makes itself, for tests of
// the rows kept beside the styles (ranges, symbols, bitmaps).
#include "i_sqlite.h"
#include "i_style.h"
#include "i_style_def.h"
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace rowsFixture {

// Makes the style table with the columns style sets have.
inline void makeRowsTable(TliteDB& db)
{
    db.ExecSQL(QStringLiteral("CREATE TABLE qv_styles (qv_name TEXT, qv_type TEXT, qv_preview BLOB, "
                              "`qv_based on` TEXT, qv_definition TEXT, qv_number DOUBLE)"));
    db.setDatabase(db.database());   // reload the table list
}

class RowsSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureStyleMan();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(db.open(path("set.db"), TliteOpen::normal));
        makeRowsTable(db);
        ASSERT_TRUE(db.tableExists(QStringLiteral("qv_styles")));
        ssr = Tstylesetrec::createEmpty(&db);
    }

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    int rows(const QString& where) { return db.GetRowCount(QStringLiteral("qv_styles"), where); }

    void insert(const QString& name, const QString& type, const QString& definition)
    {
        db.ExecSQL(QStringLiteral("INSERT INTO qv_styles (qv_name, qv_type, qv_definition) VALUES (") + TsqlBase::q(name)
                   + QLatin1Char(',') + TsqlBase::q(type) + QLatin1Char(',') + TsqlBase::q(definition) + QLatin1Char(')'));
    }

    void insertBitmap(const QString& name, const QByteArray& data)
    {
        db.ExecSQL(QStringLiteral("INSERT INTO qv_styles (qv_name, qv_type, qv_preview) VALUES (") + TsqlBase::q(name)
                       + QStringLiteral(",'bitmap',?1)"),
                   memArray{&data});
    }

    // A small picture of one colour, as PNG data.
    static QByteArray png(QRgb colour, int size = 4)
    {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return data;
    }

    QTemporaryDir dir;
    TliteDB db;
    std::unique_ptr<Tstylesetrec> ssr;
};

}   // namespace rowsFixture

using rowsFixture::makeRowsTable;
using rowsFixture::RowsSetTest;
