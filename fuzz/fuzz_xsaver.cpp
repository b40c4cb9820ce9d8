// The screen saver daemon's settings file, edited: for any file, adding a program either
// refuses or gives a file whose list is the old one with the new entry last, every byte of the
// old file kept in order; the file edit says true only when the entry is there afterwards.
#include "xsaverprefs.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

using namespace xsaverprefs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray command = "/opt/q/quorvel -root";
    const QByteArray out = addProgram(text, command);
    if (!out.isEmpty()) {
        if (programEntries(out) != programEntries(text) + QList<QByteArray>{command})
            std::abort();
        // Only an insertion: a common head and a common tail cover the old text.
        qsizetype head = 0;
        while (head < text.size() && out.at(head) == text.at(head))
            ++head;
        qsizetype tail = 0;
        while (tail < text.size() - head && out.at(out.size() - 1 - tail) == text.at(text.size() - 1 - tail))
            ++tail;
        if (head + tail != text.size())
            std::abort();
    } else if (findPrograms(text).found()) {
        std::abort();   // a list to add to, and no edit
    }

    const QString file = dir.filePath(QStringLiteral(".xscreensaver"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(text);
    }
    const QString program = QStringLiteral("/opt/q/quorvel");
    const bool listed = hasProgram(text, program);
    QString error;
    const bool ok = addToFile(file, program, &error);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray now = f.readAll();
    if (ok && !hasProgram(now, program))
        std::abort();
    if (!ok && now != text)
        std::abort();   // a refused edit leaves the file as it was
    if (ok && !listed && now != out)
        std::abort();
    return 0;
}
