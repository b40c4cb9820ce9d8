/*
 * Gives the chain tests a fixture that points m at the shared lineMan, creating it on first use.
 * It resets assumeBounds, debug and trig's equality before each test, and resets equality again
 * afterwards. EXPECT_LINE compares a line with a brace list through L and sameLine, and on failure
 * prints the actual vertices with show.
 */
#pragma once
// Shared set-up of the chain tests: the line service with its switches at their defaults, and
// small builders and matchers for lines.
#include "test_astro.h"
#include "i_Geom.h"
#include "i_util.h"
#include <QString>
#include <initializer_list>

class ChainTest : public AstroTest {
protected:
    TlineMan* m = nullptr;
    void SetUp() override
    {
        AstroTest::SetUp();
        // lineMan is created once and then kept, so the switches below are reset on every SetUp.
        if (!lineMan) lineMan = new TlineMan;
        m = lineMan;
        m->assumeBounds = false;
        m->debug = false;
        trig->equality = trig->defEquality;
    }
    void TearDown() override { trig->equality = trig->defEquality; }
};

inline Txyvalues L(std::initializer_list<xyrec> pts) { return Txyvalues(pts); }

inline QString show(const Txyvalues& xy)
{
    QString s;
    for (const xyrec& p : xy) s += QStringLiteral("(%1,%2)").arg(p.x).arg(p.y);
    return s;
}

inline QString show(const TpolyXyValues& xy)
{
    QString s;
    for (const Txyvalues& part : xy) s += QLatin1Char('[') + show(part) + QLatin1Char(']');
    return s;
}

inline bool sameLine(const Txyvalues& a, const Txyvalues& b, double tol = 1e-9)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i].x - b[i].x) > tol || std::fabs(a[i].y - b[i].y) > tol) return false;
    return true;
}

#define EXPECT_LINE(actual, ...) EXPECT_TRUE(sameLine((actual), L(__VA_ARGS__))) << show(actual).toStdString()
