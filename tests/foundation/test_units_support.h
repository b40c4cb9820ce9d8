#pragma once
// A units service over the shared service object, in a point-decimal or a comma-decimal locale.
#include "i_units.h"
#include "test_base_support.h"

#include <ostream>

// Texts show as text in failure messages (internal linkage: other test files may print them their way).
static inline void PrintTo(const QString& s, std::ostream* out) { *out << '"' << s.toStdString() << '"'; }

struct UnitLocale {
    const char* name;
    QChar decimal;
    QChar thousands;
    bool isPoint() const { return decimal == QLatin1Char('.'); }
};

inline const UnitLocale kPointLocale{"point", QLatin1Char('.'), QLatin1Char(',')};
inline const UnitLocale kCommaLocale{"comma", QLatin1Char(','), QLatin1Char('.')};

// The units service reads its separators and words from the program's service object.
class UnitsTest : public ::testing::Test {
protected:
    Tos& o = sharedTos();
    Tos* const previous = os;
    Tunits u;
    void use(const UnitLocale& l)
    {
        o.decimalseparator = l.decimal;
        o.thousandseparator = l.thousands;
    }
    // Point notation to begin with, whatever the machine's locale gave the shared service.
    void SetUp() override
    {
        os = &o;
        use(kPointLocale);
    }
    void TearDown() override
    {
        use(kPointLocale);
        os = previous;
    }
};
