#pragma once
// Fixture of the tests that draw a clock page: the clock-state fixture plus the line manager
// the drawing needs and an English (UK) locale for the texts, both put back afterwards.
#include "i_Geom.h"
#include "test_base_support.h"
#include <QLocale>

namespace clocktest {

class DrawnClockTest : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        if (!lineMan) lineMan = new TlineMan();
        savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    // Derived fixtures free their controls first, then call this.
    void TearDown() override
    {
        finalizeGeometry();
        QLocale::setDefault(savedLocale);
        ClockTest::TearDown();
    }

    // A clock state on the fixture that starts no cloud download: the pages spin the event loop
    // past the state's first cloud check.
    TsunBase* makeWithoutClouds()
    {
        TsunBase* s = make();
        s->ini->writeIni("cloud url", "");
        return s;
    }

    QLocale savedLocale;
};

} // namespace clocktest
