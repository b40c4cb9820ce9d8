#include "types.h"
#include <gtest/gtest.h>

TEST(Types, RoundingHalvesGoToEven)
{
    struct Case { double v; int want; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {7.5, 8}, {4.5, 4}, {1e300, 2147483647}, {NAN, 0},
    };
    for (auto c : cases) EXPECT_EQ(roundEven(c.v), c.want) << c.v;
}

TEST(Types, ColourChannels)
{
    TColor c = RGB(1, 2, 3);
    EXPECT_EQ(c, 0x030201);
    EXPECT_EQ(GetRValue(c), 1);
    EXPECT_EQ(GetGValue(c), 2);
    EXPECT_EQ(GetBValue(c), 3);
}
