#pragma once
// Tests of stored numbers: a comma-decimal locale for the lifetime of the object.
#include "i_base.h"
#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>
#include <string>

// A comma-decimal locale for the lifetime of the object, restored however the test ends.
class CommaLocale {
public:
    CommaLocale()
    {
        if (!os)
            os = new Tos();
        keepDecimal = os->decimalseparator;
        keepThousand = os->thousandseparator;
        os->decimalseparator = QLatin1Char(',');
        os->thousandseparator = QLatin1Char('.');
        const char* c = std::setlocale(LC_NUMERIC, nullptr);
        keepC = c ? c : "C";
        // The C library's numbers too: a test that only moved Qt's locale would miss what
        // printf and strtod do. The set-up generates the locale; without it the test fails.
        const char* set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        const std::lconv* conv = std::localeconv();
        if (!set || !conv || std::string(conv->decimal_point) != ",")
            ADD_FAILURE() << "cannot switch the C library to de_DE.UTF-8 (comma decimals): run setup.sh";
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~CommaLocale()
    {
        os->decimalseparator = keepDecimal;
        os->thousandseparator = keepThousand;
        std::setlocale(LC_NUMERIC, keepC.c_str());
        QLocale::setDefault(keepQt);
    }

private:
    QChar keepDecimal, keepThousand;
    std::string keepC;
    QLocale keepQt;
};
