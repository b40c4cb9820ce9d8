#include "filebytes.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FileBytes, WritesReadsAndKeepsTheCap)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.bin");
    const QByteArray data("\x00\x01zz\xFF", 5);
    ASSERT_TRUE(writeFileBytes(path, data));
    QByteArray back;
    ASSERT_TRUE(readFileBytes(path, back));
    EXPECT_EQ(back, data);
    QByteArray capped("kept");
    EXPECT_FALSE(readFileBytes(path, capped, data.size() - 1));
    EXPECT_EQ(capped, QByteArray("kept"));
    EXPECT_TRUE(readFileBytes(path, back, data.size()));
    EXPECT_FALSE(readFileBytes(dir.filePath("missing"), back));
    EXPECT_FALSE(writeFileBytes(dir.filePath("no/such/folder/a.bin"), data));
}
