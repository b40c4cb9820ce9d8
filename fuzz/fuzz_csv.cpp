// Delimited text written by every CSV export: any value, in a quoted or a plain field, with a
// comma or a tab between fields, reads back whole with an RFC 4180 reader, and no field a
// spreadsheet would take for a formula is written so, unless it is a number.
#include "fuzz_support.h"
#include "i_base.h"
#include "i_sqlite.h"

#include <QLocale>
#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

// One field as an RFC 4180 reader takes it; false when the text is no single field.
bool readField(const QString& f, QChar sep, QString& value)
{
    value.clear();
    if (!f.startsWith(QLatin1Char('"'))) {
        if (f.contains(sep) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r')))
            return false;
        value = f;
        return true;
    }
    if (f.size() < 2 || !f.endsWith(QLatin1Char('"')))
        return false;
    for (qsizetype i = 1; i < f.size() - 1; ++i) {
        if (f.at(i) == QLatin1Char('"')) {
            if (i + 1 >= f.size() - 1 || f.at(i + 1) != QLatin1Char('"'))
                return false;
            ++i;
        }
        value += f.at(i);
    }
    return true;
}

bool formulaStart(const QString& s)
{
    return !s.isEmpty() && QStringLiteral("=+-@").contains(s.at(0));
}

// A number in C notation or in the user's (a comma locale writes "-0,5").
bool isNumber(const QString& s)
{
    bool number = false;
    QLocale::c().toDouble(s, &number);
    if (!number && os) {
        QString v = s;
        QLocale::c().toDouble(v.replace(os->decimalseparator, QLatin1Char('.')), &number);
    }
    return number;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString value = fuzzText(data, size);
    for (const QChar sep : {QLatin1Char(','), QLatin1Char('\t')}) {
        for (const bool quoted : {false, true}) {
            const QString field = TsqlBase::csvField(value, quoted, sep);
            QString back;
            if (!readField(field, sep, back))
                std::abort();
            if (back == value) {
                if (formulaStart(back) && !isNumber(value))
                    std::abort();   // a formula written as one
            } else if (back != QLatin1Char('\'') + value || !formulaStart(value)) {
                std::abort();
            }
            if (quoted && !field.startsWith(QLatin1Char('"')))
                std::abort();
        }
    }
    return 0;
}
