#pragma once
// Whole files as bytes.
#include <QByteArray>
#include <QString>

// The file's bytes; false when it cannot be opened or is larger than maxBytes (0: no cap).
bool readFileBytes(const QString& path, QByteArray& data, qint64 maxBytes = 0);

// Writes data as the whole file; the old file is replaced only once every byte is written.
bool writeFileBytes(const QString& path, const QByteArray& data);
