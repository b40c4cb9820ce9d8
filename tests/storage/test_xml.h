#pragma once
// Set-up shared by the XML and feed tests: the storage test's folder, and files written into it.
#include "test_storage.h"
#include <QByteArray>
#include <QFile>
#include <QString>

class XmlFileTest : public StorageTest {
protected:
    // Writes data to name inside the test's folder; the file's full path.
    QString write(const QString& name, const QByteArray& data)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(data);
        return path;
    }
};
