#pragma once
// Tests of stored numbers: a comma-decimal locale for the lifetime of the object.
#include "i_base.h"
#include <QLocale>
#include <clocale>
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
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");   // may be missing; Qt's default is set below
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
