// Two connections to one per-user database, and one connection shared by two threads.
#include "i_sqlite.h"
#include "i_message.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

class ConcurrencyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        old = setMessageHook([this](TmessageKind, const QString& text) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread()) << "message off the main thread";
            messages << text;
            return false;
        });
        file = dir.filePath(QStringLiteral("user.db"));
        TliteDB db;
        ASSERT_TRUE(db.open(file, TliteOpen::normal));
        TliteIni ini(&db, QStringLiteral("ini"));
        for (int i = 0; i < 50; ++i)
            ini.writeIni(QStringLiteral("seed %1").arg(i), QString::number(i));
    }
    void TearDown() override { setMessageHook(old); }

    QTemporaryDir dir;
    QString file;
    QStringList messages;
    TmessageHook old;
};

}   // namespace

TEST_F(ConcurrencyTest, AWriterWhileAnotherConnectionReadsLosesNothing)
{
    std::atomic<bool> readerStarted{false};
    std::thread reader([&] {
        // The other program walks the settings slowly, holding its read open.
        TliteDB db;
        ASSERT_TRUE(db.open(file, TliteOpen::normal));
        TliteRead lr(&db, QStringLiteral("ini"));
        ASSERT_TRUE(lr.StartRead());
        int n = 0;
        while (lr.nextRow()) {
            if (n++ == 0)
                readerStarted = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(lr.validRead);
    });
    while (!readerStarted)
        std::this_thread::yield();

    TliteDB db;
    ASSERT_TRUE(db.open(file, TliteOpen::normal));
    TliteIni ini(&db, QStringLiteral("ini"));
    for (int i = 0; i < 20; ++i)
        ini.writeIni(QStringLiteral("written %1").arg(i), QStringLiteral("value %1").arg(i));
    reader.join();

    TliteDB check;
    ASSERT_TRUE(check.open(file, TliteOpen::normal));
    TliteIni fresh(&check, QStringLiteral("ini"));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(fresh.readIni(QStringLiteral("written %1").arg(i), QString()), QStringLiteral("value %1").arg(i));
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(ConcurrencyTest, OneStoreSharedWithAWorkerThread)
{
    TliteDB db;
    ASSERT_TRUE(db.open(file, TliteOpen::normal));
    TliteIni ini(&db, QStringLiteral("ini"));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread worker([&] {
        while (!stop) {
            QString v = ini.readIni(QStringLiteral("cloud url"), QStringLiteral("none"));
            if (v != QLatin1String("none") && !v.startsWith(QLatin1String("http://host/")))
                ++bad;
            ini.readIniD(QStringLiteral("cloud time"), 0);
        }
    });
    for (int i = 0; i < 100; ++i) {
        ini.writeIni(QStringLiteral("cloud url"), QStringLiteral("http://host/%1.jpg").arg(i));
        ini.writeIniD(QStringLiteral("cloud time"), i);
    }
    stop = true;
    worker.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(ini.readIni(QStringLiteral("cloud url"), QString()), QStringLiteral("http://host/99.jpg"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(ConcurrencyTest, AFailureOnAWorkerIsShownOnTheMainThread)
{
    TliteDB db;
    ASSERT_TRUE(db.open(file, TliteOpen::normal));
    std::thread worker([&] { db.ExecSQL(QStringLiteral("INSERT INTO nowhere VALUES (1)")); });
    worker.join();
    EXPECT_TRUE(messages.isEmpty());   // queued, not shown from the worker
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QLatin1String("Error raised: no such table: nowhere\n")));
}
