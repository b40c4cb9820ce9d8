#pragma once
// Tests of stored and shown numbers: a comma-decimal or a point-decimal notation for the lifetime
// of the object, restored however the test ends.
#include "i_base.h"
#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>
#include <string>

// The program's separators, the C library's numbers and Qt's default locale, all switched.
class NumberNotation {
public:
    NumberNotation(QChar decimal, QChar thousand, const char* cLocale, const QLocale& qt)
    {
        if (!os)
            os = new Tos();
        keepDecimal = os->decimalseparator;
        keepThousand = os->thousandseparator;
        os->decimalseparator = decimal;
        os->thousandseparator = thousand;
        const char* c = std::setlocale(LC_NUMERIC, nullptr);
        keepC = c ? c : "C";
        // The C library's numbers too: a test that only moved Qt's locale would miss what printf
        // and strtod do. Not switching fails the test (the set-up generates the locale).
        const char* set = std::setlocale(LC_NUMERIC, cLocale);
        const std::lconv* conv = std::localeconv();
        if (!set || !conv || conv->decimal_point != std::string(1, char(decimal.unicode())))
            ADD_FAILURE() << "cannot switch the C library's numbers to " << cLocale << ": run setup.sh";
        QLocale::setDefault(qt);
    }
    ~NumberNotation()
    {
        os->decimalseparator = keepDecimal;
        os->thousandseparator = keepThousand;
        std::setlocale(LC_NUMERIC, keepC.c_str());
        QLocale::setDefault(keepQt);
    }
    NumberNotation(const NumberNotation&) = delete;
    NumberNotation& operator=(const NumberNotation&) = delete;

private:
    QChar keepDecimal, keepThousand;
    std::string keepC;
    QLocale keepQt;
};

// German notation: 1.234,5.
class CommaLocale : public NumberNotation {
public:
    CommaLocale()
        : NumberNotation(QLatin1Char(','), QLatin1Char('.'), "de_DE.UTF-8", QLocale(QLocale::German, QLocale::Germany))
    {
    }
};

// Point notation whatever the machine's locale: for tests whose texts are written with a point.
class PointLocale : public NumberNotation {
public:
    PointLocale() : NumberNotation(QLatin1Char('.'), QLatin1Char(','), "C", QLocale::c()) {}
};
