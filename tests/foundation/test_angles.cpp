// Angles, latitudes and longitudes, coordinate pairs, grid references, neat scales and grids.
#include "test_units_support.h"

#include <cmath>
#include <limits>

// Each case is checked under both locales. The two expected columns differ only in the decimal
// separator, so one table tests rounding, carrying and sign for either separator. The cases' own
// notes mark the carries; for example, 1 + 59.99/3600 at two places rounds to 59.99 seconds, stays
// below 60, and so keeps 1° 00'.
TEST_F(UnitsTest, AngleTextsCarryAndKeepTheirSign)
{
    // degrees is the input angle and places the decimals of the last field written. code picks the
    // layout the expected texts show: 202 is degrees, minutes and seconds, 201 degrees and
    // minutes, 200 decimal degrees. withUnits chooses unit signs over the colon form.
    struct Case {
        double degrees;
        int places, code;
        bool withUnits;
        const char* point;
        const char* comma;
    } cases[] = {
        {51.5, 1, 202, true, "51° 30' 00.0\"", "51° 30' 00,0\""},
        {51.5, 1, 202, false, "51:30:00.0", "51:30:00,0"},
        {10.2, 1, 202, true, "10° 12' 00.0\"", "10° 12' 00,0\""},     // 10° 11' 59.99999...", not 60.0"
        {10.99999999, 1, 202, true, "11° 00' 00.0\"", "11° 00' 00,0\""},   // seconds carry into degrees
        {359.9999999, 0, 202, true, "360° 00' 00\"", "360° 00' 00\""},
        {1 + 59.99 / 3600, 2, 202, true, "1° 00' 59.99\"", "1° 00' 59,99\""},   // just short of a carry
        {1 + 9.99999 / 3600, 1, 202, true, "1° 00' 10.0\"", "1° 00' 10,0\""},          // no "0" in front of 10
        {-51.5, 1, 202, true, "-51° 30' 00.0\"", "-51° 30' 00,0\""},
        {-0.000001, 0, 202, true, "0° 00' 00\"", "0° 00' 00\""},      // no sign in front of a zero angle
        {10.99999, 2, 201, true, "11°00.00'", "11°00,00'"},
        {-10.5, 2, 201, true, "-10°30.00'", "-10°30,00'"},
        {-0.25, 0, 201, false, "-0:15", "-0:15"},
        {9.99999 / 60, 2, 201, true, "0°10.00'", "0°10,00'"},
        {51.9999, 0, 201, true, "52°00'", "52°00'"},
        {5.05, 1, 204, true, "5°03.0'", "5°03,0'"},                    // other codes write minutes too
        {51.5, 2, 200, true, "51.50°", "51,50°"},
        {-51.5, 0, 200, false, "-52", "-52"},
        {180, 4, 203, true, "3.1416 radians", "3,1416 radians"},
        {90, 1, 206, true, "100.0 grads", "100,0 grads"},
    };
    // use() switches the locale of the fixture's unit object u, and l.isPoint() picks which
    // expected column applies. The message names the locale, angle and code, so a failing row can
    // be found.
    for (const UnitLocale& l : {kPointLocale, kCommaLocale}) {
        use(l);
        for (const Case& c : cases)
            EXPECT_EQ(u.anglestr(c.degrees, c.places, c.withUnits, c.code),
                      QString::fromUtf8(l.isPoint() ? c.point : c.comma))
                << l.name << " " << c.degrees << " " << c.code;
    }
    // The point locale is set back before the overloads that take their layout from u's own
    // fields.
    use(kPointLocale);
    // These fields are the layout and places that the two-argument anglestr reads. Here -1.5 at
    // one place in the minute form gives -1°30.0'.
    u.angleUnits = 201;
    u.angleDecPlaces = 1;
    EXPECT_EQ(u.anglestr(-1.5, true), "-1°30.0'");
    // The explicit 0 places and no units give the colon minute form, "-1:30". The minute layout
    // comes from angleUnits, because this call passes no code.
    EXPECT_EQ(u.angleStr(-1.5, 0, false), "-1:30");
}

// The hemisphere comes from the sign, and the number is written without one. A zero latitude
// counts as North. Without a places argument, six decimals and a degree sign are expected.
TEST_F(UnitsTest, LatitudesAndLongitudes)
{
    EXPECT_EQ(u.EastWestStr(-0.1278), QStringLiteral("0.127800° W"));
    EXPECT_EQ(u.EastWestStr(0.1278, 2), QStringLiteral("0.13° E"));
    EXPECT_EQ(u.NorthSouthStr(51.9999, 201, 0, true), QStringLiteral("52°00' North"));
    EXPECT_EQ(u.NorthSouthStr(-33.5, 202, 0, true), QStringLiteral("33° 30' 00\" South"));
    EXPECT_EQ(u.NorthSouthStr(0), QStringLiteral("0.000000° N"));
    // The hook receives the Tos as sender and may rewrite linguaTerm; this one turns only "West"
    // into "Ouest". The short form's expected "O" can therefore only come from the translated
    // word.
    o.onLingua = [](QObject* sender) {
        auto* t = static_cast<Tos*>(sender);
        if (t->linguaTerm == QStringLiteral("West"))
            t->linguaTerm = QStringLiteral("Ouest");
    };
    EXPECT_EQ(u.EastWestStr(-2, 200, 0, false), QStringLiteral("2° O"));
    EXPECT_EQ(u.EastWestStr(-2, 200, 0, true), QStringLiteral("2° Ouest"));
    // The hook is cleared so the translation reaches no later test.
    o.onLingua = nullptr;
}

TEST_F(UnitsTest, CoordinatePairs)
{
    // Format 83 gives letters and ten unspaced digits for an easting and northing in metres. The
    // lon/lat pair below comes out longitude first, with six places of minutes.
    EXPECT_EQ(u.CoordStr(530000, 180000, 83, true), "TQ3000080000");
    EXPECT_EQ(u.CoordStr(-0.5, 51.5, 201, true), QStringLiteral("0°30.000000' W,  51°30.000000' N"));
    // The two-number overload writes metres with a thousands separator. Its places come from
    // LinearDecPlaces, which is 3 here.
    EXPECT_EQ(u.CoordStr(1234.5, 10), "1,234.500 m, 10.000 m");
    EXPECT_EQ(u.CoordStr(1234.5, 10, 1), "1,234.5 m, 10.0 m");
    // At 1:5000 no decimals are chosen, and false drops the unit.
    EXPECT_EQ(u.CoordStr(1234.4, 10, 5000.0, 0, false), "1,234, 10");   // places suited to 1:5000
    EXPECT_EQ(u.LinearDecPlaces, 3);                                     // put back afterwards
    // The call below passes no format, so it reads coordinateFormat; 85 gives the spaced
    // three-digit reference.
    u.coordinateFormat = 85;
    EXPECT_EQ(u.CoordStr(530000, 180000, false), "TQ 300 800");
    // The comma locale swaps both separators: the thousands separator becomes '.' and the decimal
    // one ','.
    use(kCommaLocale);
    u.coordinateFormat = 0;
    EXPECT_EQ(u.CoordStr(1234.5, -10, 2), "1.234,50 m, -10,00 m");
}

TEST_F(UnitsTest, GridReferences)
{
    // x and y are easting and northing in metres. format sets the digit count and spacing that the
    // expected texts show.
    struct Case {
        double x, y;
        int format;
        const char* want;
    } cases[] = {
        {530000, 180000, 83, "TQ3000080000"},
        {530000, 180000, 85, "TQ 300 800"},
        {530000, 180000, 80, "TQ3080"},
        {530000, 180000, 86, "TQ 3000 8000"},
        {530000, 180000, 84, "0000"},
        {531234, 181567, 84, "2356"},
        {531234, 181567, 82, "TQ31238157"},
        {325000, 673000, 81, "NT250730"},
        {405000, 1105000, 80, "HU0505"},
        {655000, 1150000, 80, "JR5550"},
        {599600, 180000, 80, "TR0080"},          // rounds up into the next square, not "TQ10080"
        {539960, 180000, 81, "TQ400800"},        // not "TQ3100800"
        {499999.6, 999999.6, 83, "JV0000000000"},
        {459500, 179400, 80, "SU6079"},          // halves go to the even kilometre
        {-530000, 180000, 80, "-TQ3080"},        // the sign stays outside the reference
        {-0.3, 10, 83, "SV0000000010"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tunits::OrdnanceSurveyStr(c.x, c.y, c.format), c.want) << c.x << " " << c.y << " " << c.format;
    // A NaN easting gives an empty reference, not letters.
    EXPECT_EQ(Tunits::OrdnanceSurveyStr(std::numeric_limits<double>::quiet_NaN(), 0, 80), "");
}

TEST_F(UnitsTest, GridReferencesRead)
{
    struct Case {
        const char* ref;
        bool ok;
        double x, y;
    } cases[] = {
        {"tq 300 800", true, 530000, 180000},
        {"TQ3080", true, 530000, 180000},
        {"TQ3000080000", true, 530000, 180000},
        {"TQ30808", true, 530000, 180000},      // an odd last digit is ignored
        {"TQ 3123 8157", true, 531230, 181570},
        {"hu0505", true, 405000, 1105000},
        {"JC", true, 700000, 1400000},
        {"TQ38", true, 500003, 100008},         // one digit each: metres
        {"XQ3080", false, -1, -1},
        {"TI3080", false, -1, -1},              // no square named I
        {"T", false, -1, -1},
        {"", false, -1, -1},
        {"TQ3x80", false, -1, -1},
        {"-TQ3080", false, -1, -1},
    };
    for (const Case& c : cases) {
        // x and y start at -1, and the failing cases expect -1 back. A rejected reference must
        // leave both outputs untouched.
        double x = -1, y = -1;
        EXPECT_EQ(Tunits::OrdnanceSurveyToXY(QString::fromLatin1(c.ref), x, y), c.ok) << c.ref;
        EXPECT_EQ(x, c.x) << c.ref;
        EXPECT_EQ(y, c.y) << c.ref;
    }
    // Every written reference reads back to its point, to the reference's precision.
    const struct {
        int format;
        // unit is the metres one last digit stands for in each format. Writing rounds to the
        // nearest unit, so reading the reference back must land within half of it.
        double unit;
    } formats[] = {{80, 1000}, {81, 100}, {82, 10}, {83, 1}, {85, 100}, {86, 10}};
    for (const auto [format, unit] : formats) {
        // The uneven steps keep the sample points off round kilometres. They cover eastings below
        // 1e6 and northings below 1.5e6.
        for (double x = 1000.5; x < 1e6; x += 98765.4321)
            for (double y = 999.75; y < 1.5e6; y += 123456.789) {
                double rx = 0, ry = 0;
                const QString ref = Tunits::OrdnanceSurveyStr(x, y, format);
                ASSERT_TRUE(Tunits::OrdnanceSurveyToXY(ref, rx, ry)) << ref.toStdString();
                EXPECT_LE(std::fabs(rx - x), unit / 2) << ref.toStdString();
                EXPECT_LE(std::fabs(ry - y), unit / 2) << ref.toStdString();
            }
    }
}

TEST(Units, NeatScales)
{
    struct Case {
        double scale, want;
    } cases[] = {
        {26000, 30000}, {25000, 25000}, {0, 0.001}, {-5, 0.001}, {0.0025, 0.0025}, {0.0021, 0.0025},
        {2.4, 2.5},     {95, 100},      {7.2, 7.5}, {1000001, 1250000}, {8.5e9, 9e9},
        {std::numeric_limits<double>::quiet_NaN(), 0.001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tunits::NeatScale(c.scale), c.want) << c.scale;
    EXPECT_TRUE(std::isinf(Tunits::NeatScale(std::numeric_limits<double>::infinity())));
}

// The chosen spacing fits maxmm of paper at the scale. At 1:1e6, 50000 m is 50 mm and 200000 m is
// 200 mm; at 1:100, 2.5 m is 25 mm. Unusable input gives 500000 with 5 subdivisions.
TEST(Units, GridSpacingsEndForEveryInput)
{
    struct Case {
        double scale, maxmm, spacing;
        int subdivs;
    } cases[] = {
        {25000, 50, 1000, 10},      // 40 mm on paper
        {1e6, 50, 50000, 5},
        {1e6, 200, 200000, 4},
        {1e6, 1000, 500000, 5},
        {100, 30, 2.5, 5},
        {0, 50, 500000, 5},         // no scale, no paper length: the widest spacing, at once
        {-25000, 50, 500000, 5},
        {25000, -1, 500000, 5},
        {25000, 0, 500000, 5},
        {std::numeric_limits<double>::quiet_NaN(), 50, 500000, 5},
        {std::numeric_limits<double>::infinity(), 50, 500000, 5},
    };
    for (const Case& c : cases) {
        // subdivs starts at -1, so every case shows that the call writes it.
        int subdivs = -1;
        EXPECT_DOUBLE_EQ(Tunits::appropriateGrid(c.scale, c.maxmm, subdivs), c.spacing) << c.scale << " " << c.maxmm;
        EXPECT_EQ(subdivs, c.subdivs) << c.scale << " " << c.maxmm;
    }
    // Scales too small for any spacing still end, with a spacing above zero.
    for (double scale : {1e-300, 4.9e-324}) {
        const double s = Tunits::appropriateGrid(scale, 1);
        EXPECT_GT(s, 0) << scale;
    }
}

// Zero, negative, infinite and NaN steps all fall back to a single subdivision.
TEST(Units, GridSubdivisions)
{
    struct Case {
        double step;
        int want;
    } cases[] = {
        {0.25, 5}, {3000, 3}, {1000, 10}, {0.12, 4}, {2e6, 4}, {125, 5}, {7, 1},
        {0, 1},    {-5, 1},   {std::numeric_limits<double>::infinity(), 1}, {std::numeric_limits<double>::quiet_NaN(), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tunits::appropriateSubDivs(c.step), c.want) << c.step;
}

TEST_F(UnitsTest, DecimalPlacesForAScale)
{
    struct Case {
        int linear;
        double scale;
        int want;
    } cases[] = {
        {2, 5000, 0}, {1, 5000, 3}, {4, 0.5, 1}, {4, 50, 0}, {3, 5, 1}, {53, 50, 1}, {51, 0.5, 4}, {2, 999, 1},
    };
    // The places depend on both the unit code and the scale: code 2 at 5000 gives 0, while code 1
    // at 5000 gives 3.
    for (const Case& c : cases) {
        u.LinearUnits = c.linear;
        EXPECT_EQ(u.appropriateDecPlaces(c.scale), c.want) << c.linear << " " << c.scale;
    }
}
