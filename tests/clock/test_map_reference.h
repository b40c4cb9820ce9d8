#pragma once
// The map of a fixed moment compared with the one recorded in tests/clock/data/map_reference.txt:
// one hash per row (of red, green and blue only, so the pixel format does not count). A map
// database of textured day and night images (every byte differs from its neighbours), so that any
// change to a blend or a mask shows. TOLVERN_WRITE_MAP_REFERENCE=1 records the file anew.
#include "test_base_support.h"
#include <QFile>
#include <QMap>
#include <QTextStream>
#include <cstdlib>

namespace clocktest {

// A picture with every byte different from its neighbours.
inline QImage texture(int w, int h, int seed)
{
    QImage bm = newBitmap(w, h, 24);
    for (int y = 0; y < h; ++y) {
        uchar* p = bm.scanLine(y);
        for (int x = 0; x < w * 3; ++x) p[x] = uchar((x * 7 + y * 13 + seed * 29 + (x * y) / 97) & 0xFF);
    }
    return bm;
}

// The fixture database of the given width with textured "4 day" and "night" images.
inline void writeTexturedMapDatabase(const QString& file, int width)
{
    writeMapDatabase(file, width);
    TliteDB db;
    ASSERT_TRUE(db.open(file, TliteOpen::normal));
    for (const auto& [key, seed] : {std::pair<const char*, int>{"4 day", 1}, {"night", 2}}) {
        const QByteArray bmp = writeBmp(texture(width, width / 2, seed));
        ASSERT_TRUE(db.setColumnBlob("map", "blob", QString("`key` = '%1'").arg(key), &bmp));
    }
}

// The moment of the reference: a winter night with the moon up over part of it.
inline SYSTEMTIME referenceMoment()
{
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 1;
    t.wDay = 24;
    t.wHour = 22;
    t.wMinute = 7;
    t.wSecond = 33;
    return t;
}

// FNV-1a of each row's red, green and blue; pixels inside `skip` count as black.
inline QStringList rowHashes(const QImage& bm, const QRect& skip = QRect())
{
    QStringList out;
    const QImage rgb = bm.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const quint32* row = reinterpret_cast<const quint32*>(rgb.constScanLine(y));
        quint64 h = 1469598103934665603ull;
        for (int x = 0; x < rgb.width(); ++x) {
            const quint32 v = skip.contains(x, y) ? 0 : row[x] & 0xFFFFFFu;
            for (int k = 0; k < 3; ++k) {
                h ^= (v >> (8 * k)) & 0xFF;
                h *= 1099511628211ull;
            }
        }
        out << QString::number(h, 16).rightJustified(16, '0');
    }
    return out;
}

inline QString referenceFile() { return QStringLiteral(TOLVERN_SOURCE_DIR "/tests/clock/data/map_reference.txt"); }

inline QMap<QString, QStringList> readReference()
{
    QMap<QString, QStringList> out;
    QFile f(referenceFile());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(' ', Qt::SkipEmptyParts);
        if (parts.size() == 2) out[parts[0]] << parts[1];
    }
    return out;
}

// Compares an image with its recorded rows (or records them under TOLVERN_WRITE_MAP_REFERENCE).
inline void expectAsRecorded(const QString& name, const QImage& bm, const QRect& skip = QRect())
{
    const QStringList rows = rowHashes(bm, skip);
    if (qEnvironmentVariableIntValue("TOLVERN_WRITE_MAP_REFERENCE")) {
        QMap<QString, QStringList> all = readReference();
        all[name] = rows;
        QFile f(referenceFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate));
        QTextStream out(&f);
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            for (const QString& r : it.value()) out << it.key() << ' ' << r << '\n';
        return;
    }
    const QStringList want = readReference().value(name);
    ASSERT_EQ(want.size(), rows.size()) << name.toStdString() << ": rows recorded";
    int differ = 0, first = -1;
    for (int y = 0; y < rows.size(); ++y)
        if (rows[y] != want[y]) {
            if (first < 0) first = y;
            ++differ;
        }
    EXPECT_EQ(differ, 0) << name.toStdString() << ": rows differ, the first is " << first;
}

} // namespace clocktest
