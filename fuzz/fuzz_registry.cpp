// The per-user INI store, written and read back: whatever the file held before (hand-edited
// lines, broken quotes, headings that never close), a write that answers true reads back, and
// a later write leaves every value the store gave before it as it was.
#include "fuzz_support.h"
#include "registry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

namespace {

// Every value the store gives, by its key path and name; depth and count are bounded by the
// file, which is small.
void collect(const QString& path, QMap<QString, QString>& out, int depth)
{
    Tregistry reg;
    if (depth > 16 || !(path.isEmpty() ? reg.OpenKey(QString(), false) : reg.OpenKeyReadOnly(path)))
        return;
    for (const QString& name : reg.GetValueNames()) {
        QString s;
        QByteArray b;
        if (reg.ReadString(name, s))
            out.insert(path + QLatin1Char('|') + name, s);
        else if (reg.ReadBinaryData(name, b))
            out.insert(path + QLatin1Char('|') + name, QString::fromLatin1(b.toHex()));
    }
    for (const QString& key : reg.GetKeyNames())
        if (!key.contains(QLatin1Char('\\')))   // a name the path form cannot address
            collect(path.isEmpty() ? key : path + QLatin1Char('\\') + key, out, depth + 1);
}

QMap<QString, QString> everything()
{
    QMap<QString, QString> all;
    collect(QString(), all, 0);
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* dir = fuzzServiceSetUp();
    // A folder of its own for each input: the INI reader caches a file it read by its name,
    // size and time, which two inputs written within a millisecond may share.
    static int run = 0;
    const QString home = dir->filePath(QStringLiteral("cfg%1").arg(run++));
    setenv("XDG_CONFIG_HOME", QFile::encodeName(home).constData(), 1);
    // The file's text, then after a NUL byte the value to write.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray text = nul < 0 ? bytes : bytes.left(nul);
    const QString value = nul < 0 ? QStringLiteral("value") : QString::fromUtf8(bytes.mid(nul + 1));

    const QString file = Tregistry::storeFile(TregRoot::currentUser);
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(text);
    }

    Tregistry reg;
    if (!reg.OpenKey(QStringLiteral("Fuzz\\Store"), true))
        std::abort();
    if (reg.WriteString(QStringLiteral("written"), value) && reg.ReadString(QStringLiteral("written")) != value)
        std::abort();   // said it was written, reads otherwise

    // A second write changes its own value only.
    QMap<QString, QString> before = everything();
    if (!reg.WriteString(QStringLiteral("second"), QStringLiteral("2")))
        return 0;
    if (reg.ReadString(QStringLiteral("second")) != QStringLiteral("2"))
        std::abort();
    QMap<QString, QString> after = everything();
    before.remove(QStringLiteral("Fuzz\\Store|second"));
    after.remove(QStringLiteral("Fuzz\\Store|second"));
    if (before != after)
        std::abort();
    QDir(home).removeRecursively();
    return 0;
}
