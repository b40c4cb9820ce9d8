#pragma once
// Pictures a test keeps for a look: written only when TOLVERN_SHOTS is set, into a temporary
// folder of this test program's own (kept, its path said once), never under fixed names in the
// shared temporary folder, where runs side by side would overwrite each other's.
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

inline bool shotsWanted()
{
    return qEnvironmentVariableIsSet("TOLVERN_SHOTS");
}

// Saves img as `name` (a file name, ".png" for a PNG) when shots are wanted; the path, or empty.
inline QString saveShot(const QImage& img, const QString& name)
{
    if (!shotsWanted())
        return QString();
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        if (!folder->isValid())
            return QString();
        folder->setAutoRemove(false);
        std::fprintf(stderr, "pictures of this run: %s\n", qPrintable(folder->path()));
    }
    const QString path = folder->filePath(name);
    return img.save(path) ? path : QString();
}
