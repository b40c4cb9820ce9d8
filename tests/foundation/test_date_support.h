#pragma once
// Shared set-up of the date tests: one date service for the whole program, as in the
// programs, with English names for the text tests; QStrings readable in failure messages.
#include "i_date.h"
#include <QLocale>
#include <gtest/gtest.h>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

class DateServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        if (!dateMan) dateMan = new TdateMan();
    }
};
