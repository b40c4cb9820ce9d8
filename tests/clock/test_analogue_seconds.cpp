// The analogue clock kept from one second to the next: over many seconds in a row (the hands
// crossing one another, a new minute, hour and day, another size) the picture it shows equals
// Qt's smooth scale of its whole drawing, and that drawing equals a clock's made afresh.
#include "analogue_access.h"
#include "s_Map_clock.h"
#include "test_base_support.h"

#include <QLocale>
#include <string>

using namespace clocktest;

namespace {

std::string difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return "first difference at " + std::to_string(x) + "," + std::to_string(y);
    return "alike";
}

class AnalogueSeconds : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        s = make();
        setHome(s, QStringLiteral("IN|Delhi"), QStringLiteral("IND"), 77.2, 28.6);
        s->setGmt(at(2024, 1, 20, 14, 10, 40));
    }
    void TearDown() override
    {
        QLocale::setDefault(savedLocale);
        ClockTest::TearDown();
    }
    TsunBase* s = nullptr;
    QLocale savedLocale;
};

} // namespace

TEST_F(AnalogueSeconds, KeptPictureEqualsAWholeScaleEverySecond)
{
    // local times: hours, minutes, seconds from the day's start, and how many seconds follow
    const struct {
        const char* what;
        int h, m, sec, seconds;
        QSize size;
    } runs[] = {
        // the second hand passes the hour and the minute hand, which lie over one another at 1:05:27
        {"hands crossing", 1, 4, 40, 90, {357, 357}},
        {"a new hour", 1, 59, 50, 20, {357, 357}},
        {"a new day", 23, 59, 45, 30, {357, 357}},
        {"smaller", 12, 14, 55, 25, {260, 260}},
        {"not square", 6, 29, 50, 15, {300, 240}},
        {"screen size again", 9, 44, 58, 15, {357, 357}},
    };
    Tanalogue kept(nullptr);
    kept.resize(357, 357);
    kept.show();
    const TDateTime day = std::floor(dateMan->SysTimeToDateTime(at(2024, 1, 20, 0, 0, 0)));
    for (const auto& run : runs) {
        kept.resize(run.size);
        for (int i = 0; i < run.seconds; ++i) {
            SCOPED_TRACE(std::string(run.what) + ", second " + std::to_string(i));
            const TDateTime t = day + (run.h * 3600 + run.m * 60 + run.sec + i) / 86400.0;
            kept.setTime(t);
            const QImage& shown = TanalogueAccess::shown(kept);
            const QImage& bm = TanalogueAccess::bm(kept);
            const QImage whole = bm.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            ASSERT_TRUE(shown == whole) << difference(shown, whole);
            // what is drawn before the scale, against a clock made afresh now and then
            if (i % 5 != 0 && i != run.seconds - 1) continue;
            Tanalogue fresh(nullptr);
            fresh.resize(kept.size());
            fresh.show();
            fresh.setTime(t);
            ASSERT_TRUE(bm == TanalogueAccess::bm(fresh)) << difference(bm, TanalogueAccess::bm(fresh));
            ASSERT_TRUE(shown == TanalogueAccess::shown(fresh)) << difference(shown, TanalogueAccess::shown(fresh));
        }
    }
}
