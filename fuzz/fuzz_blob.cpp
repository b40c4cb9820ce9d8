// Blobs read from bytes: POLYXYBLOB values, decoded from memory, from a row and through a
// cursor. Any bytes end in a clean refusal or a value that writes back to the same bytes.
#include "i_sqlite.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool sameValues(const TpolyXyValues& a, const TpolyXyValues& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        // Bitwise, so that NaNs compare as stored.
        if (!a[i].empty() && std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(a[i][0])) != 0)
            return false;
    }
    return true;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    TpolyXyValues xy;
    if (TsqlBase::MemToXY(&bytes, xy)) {
        QByteArray again;
        TsqlBase::XYtoMem(xy, again);
        TpolyXyValues back;
        if (!TsqlBase::MemToXY(&again, back) || !sameValues(xy, back))
            std::abort();
    }

    // The same bytes as a stored value, read by the connection and by a cursor.
    TliteDB db;
    db.onError = [](TliteDB*) {};
    if (!db.open(QStringLiteral(":memory:"), TliteOpen::normal))
        return 0;
    db.ExecSQL(QStringLiteral("CREATE TABLE shapes (name TEXT, shape POLYXYBLOB)"));
    db.ExecSQL(QStringLiteral("INSERT INTO shapes VALUES ('a', ?1)"), memArray{&bytes});
    TpolyXyValues fromRow;
    const bool rowOk = db.getColumnXY(QStringLiteral("shapes"), QStringLiteral("shape"), QStringLiteral("name = 'a'"), fromRow);
    TliteRead cursor(&db, QStringLiteral("shapes"));
    if (cursor.StartRead() && cursor.nextRow()) {
        TpolyXyValues fromCursor;
        cursor.getnamed(QStringLiteral("shape"))->getXY(fromCursor);
        QByteArray mem;
        db.getColumnBlob(QStringLiteral("shapes"), QStringLiteral("shape"), QStringLiteral("name = 'a'"), mem);
        if (!bytes.isEmpty() && mem != bytes)
            std::abort();   // a blob comes back as it was stored
    }
    cursor.finishRead();
    (void)rowOk;
    return 0;
}
