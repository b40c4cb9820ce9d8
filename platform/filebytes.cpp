#include "filebytes.h"
#include <QFile>
#include <QSaveFile>

bool readFileBytes(const QString& path, QByteArray& data, qint64 maxBytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    if (maxBytes > 0 && f.size() > maxBytes) return false;
    data = f.readAll();
    return true;
}

bool writeFileBytes(const QString& path, const QByteArray& data)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(data) != data.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}
