// Notes blobs (a whole SQLite file with a table "notes") read from bytes: any blob opens or is
// refused; every entry listed reads its text, and an attachment copy, when one is written,
// lands in the private temporary folder under a safe name.
#include "fuzz_support.h"
#include "i_notes.h"

#include <QFileInfo>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* dir = fuzzServiceSetUp();
    static bool once = [] {
        os->setTempfiledir(dir->path() + QStringLiteral("/tmp/"));
        return true;
    }();
    (void)once;
    Tnotes notes;
    notes.LoadFromMem(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (notes.count() != notes.userKeys().size() + notes.systemKeys().size())
        std::abort();
    const QStringList keys = notes.userKeys() + notes.systemKeys();
    for (const QString& k : keys) {
        notes.gettext(k);
        notes.isLink(k);
        const QString copy = notes.getfname(k);
        if (!copy.isEmpty()
            && (!Tnotes::safeFileName(QFileInfo(copy).fileName()) || !copy.startsWith(dir->path())))
            std::abort();
    }
    notes.clear();
    return 0;
}
