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

// Another program holding a connection's file (BEGIN EXCLUSIVE) while it lives; the connection's
// waits for it give up at once and are counted.
class HeldByAnotherProgram {
public:
    explicit HeldByAnotherProgram(TliteDB* mine) : fmine(mine)
    {
        EXPECT_TRUE(other.open(mine->database(), TliteOpen::normal));
        other.RawExecSQL("BEGIN EXCLUSIVE");
        mine->setBusyWait(0, 1);
        sqlBase->SQLite3_BusyHandler(mine->db(), &waited, this);
    }
    ~HeldByAnotherProgram()
    {
        other.RawExecSQL("ROLLBACK");
        fmine->setBusyWait(5000, 3);   // the storage layer's own
    }
    HeldByAnotherProgram(const HeldByAnotherProgram&) = delete;
    HeldByAnotherProgram& operator=(const HeldByAnotherProgram&) = delete;
    int waits = 0;
    // What the user is told of a write it refused.
    static QString refusal(const TliteDB* mine)
    {
        return "Changes could not be saved to \"" + mine->database() + "\": another program is using it; try again.";
    }

private:
    static int waited(void* self, int)
    {
        ++static_cast<HeldByAnotherProgram*>(self)->waits;
        return 0;
    }
    TliteDB* fmine;
    TliteDB other;
};

} // namespace clocktest
