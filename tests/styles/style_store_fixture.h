/*
 * Each test gets a fresh style manager, a message hook that appends every shown message text to
 * messages, and a style set opened on styles.QVstyle in a temporary folder. Tests write rows
 * straight into qv_styles with row(), act through ssr, then read the table back with rows(),
 * names() or column(), in rowid order where order matters. TearDown undoes SetUp in reverse: first
 * the set, then its database, then the previous hook, then the manager.
 */
#pragma once
// A style set on a fresh database file with rows the test writes itself, the messages the
// library shows caught for the test to read, and the rows read back for comparison.
#include "i_base.h"
#include "i_message.h"
#include "i_sqlite.h"
#include "i_style.h"
#include "style_test_util.h"
#include "i_style_def.h"
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// One stored row. The defaulted == and the PrintTo below let EXPECT_EQ compare whole vectors of
// rows and print both sides when they differ.
struct StoredStyle {
    QString name, type, definition, basedOn;
    double number = 0;
    bool operator==(const StoredStyle&) const = default;
};

inline void PrintTo(const StoredStyle& s, std::ostream* os)
{
    *os << "{" << s.name.toStdString() << " | " << s.type.toStdString() << " | " << s.definition.toStdString()
        << " | " << s.basedOn.toStdString() << " | " << s.number << "}";
}

class StyleRowsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        sm = freshStyleMan();
        // setMessageHook hands back the hook it replaces; it is kept in old so TearDown can put it
        // back.
        old = setMessageHook([this](TmessageKind, const QString& text) {
            messages << text;
            return false;
        });
        ssr = openSet(db, QStringLiteral("styles.QVstyle"));
    }
    void TearDown() override
    {
        // The set was made on &db, so it is released before db closes.
        ssr.reset();
        db.close();
        setMessageHook(old);
        freeStyleMan();
    }

    // A style set on a new file in the test folder, with the style table made here.
    std::unique_ptr<Tstylesetrec> openSet(TliteDB& d, const QString& file)
    {
        EXPECT_TRUE(d.open(dir.filePath(file), TliteOpen::normal));
        // A file opened a second time already has its table, so the table is only made when it is
        // absent.
        if (!d.tableExists(QStringLiteral("qv_styles")))
            EXPECT_TRUE(d.ExecSQL(QStringLiteral("CREATE TABLE qv_styles (qv_name TEXT, qv_type TEXT, qv_preview BLOB, "
                                                 "`qv_based on` TEXT, qv_definition TEXT, qv_number DOUBLE)")));
        return Tstylesetrec::createEmpty(&d);
    }
    // d chooses another database and defaults to db. The number is written with 17 significant
    // digits so the stored double reads back exactly as given.
    void row(const QString& name, const QString& type, const QString& def, const QString& basedOn = QString(),
             double number = 0, TliteDB* d = nullptr)
    {
        TliteDB* target = d ? d : &db;
        ASSERT_TRUE(target->ExecSQL(QStringLiteral("INSERT INTO qv_styles (qv_name, qv_type, qv_definition, `qv_based on`, "
                                                   "qv_number) VALUES (%1, %2, %3, %4, %5)")
                                        .arg(TsqlBase::q(name), TsqlBase::q(type), TsqlBase::q(def),
                                             TsqlBase::q(basedOn), QString::number(number, 'g', 17))));
    }
    std::vector<StoredStyle> rows(TliteDB* d = nullptr)
    {
        TliteDB* source = d ? d : &db;
        std::vector<StoredStyle> out;
        // Ordering by rowid returns the rows in the order they were inserted.
        sqlite3_stmt* st = source->start(QStringLiteral(
            "SELECT qv_name, qv_type, qv_definition, `qv_based on`, qv_number FROM qv_styles ORDER BY rowid"));
        while (source->getnext(st))
            out.push_back({source->getstr(st, 0), source->getstr(st, 1), source->getstr(st, 2), source->getstr(st, 3),
                           source->getdouble(st, 4)});
        source->finish(st);
        return out;
    }
    // type is placed between single quotes as given, so callers pass plain type names that contain
    // no quote.
    QStringList names(const char* type)
    {
        QStringList v;
        db.getColumnValues(QStringLiteral("qv_styles"), QStringLiteral("qv_name"),
                           QStringLiteral("qv_type = '%1' ORDER BY rowid").arg(QLatin1String(type)), v);
        return v;
    }
    // col and type are pasted into the query as they are, while name is quoted through
    // TsqlBase::q.
    QString column(const char* col, const char* type, const QString& name)
    {
        return db.getColumnValue(QStringLiteral("qv_styles"), QLatin1String(col),
                                 QStringLiteral("qv_type = '%1' AND qv_name = %2").arg(QLatin1String(type), TsqlBase::q(name)));
    }

    QTemporaryDir dir;
    TliteDB db;
    std::unique_ptr<Tstylesetrec> ssr;
    TstyleMan* sm = nullptr;
    QStringList messages;

private:
    TmessageHook old;
};
