// Units of measure: conversions, names, the settings text and the texts of lengths and areas.
#include "test_units_support.h"

#include <cmath>

TEST_F(UnitsTest, AutomaticUnitsPickBySizeWhateverTheSign)
{
    struct Case {
        double metres;
        int code;
        double want;
        int picked;
    } cases[] = {
        {1500, 0, 1.5, 1},
        {0.5, 0, 500, 4},          // millimetres, never centimetres
        {1e-13, 0, 1e-13, 0},      // too small for any unit: metres, nothing picked
        {-1500, 0, -1.5, 1},       // negative lengths are scaled too
        {-2e6, 100, -2, 101},
        {2000, 50, 1.2427423844746679, 51},
        {1800, 50, 1.1184681460272012, 51},   // above one mile (1609.344 m): miles, not 1968.5 yards
        {1.0, 50, 1.0936132983377078, 52},
        {0.5, 50, 1.6404199475065617, 53},
        {0.1, 50, 3.9370078740157481, 54},
        {-0.5, 50, -1.6404199475065617, 53},
        {8093.7128448, 150, 2, 152},          // two acres
        {1.0, 150, 1.1959900463010802, 153},
        {0.5, 150, 5.3819552083548677, 154},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(u.FromMetric(c.metres, c.code), c.want, std::fabs(c.want) * 1e-12) << c.metres << " " << c.code;
        EXPECT_EQ(u.autoUnit(), c.picked) << c.metres << " " << c.code;
    }
}

TEST_F(UnitsTest, FixedUnitsConvertBothWays)
{
    struct Case {
        int code;
        double perMetre;   // units in one metre (square metre, degree)
    } cases[] = {
        {1, 0.001}, {2, 1}, {3, 100}, {4, 1000}, {5, 1e6}, {6, 1e9}, {7, 1e12},
        {51, 1 / 1609.344}, {52, 1 / 0.9144}, {53, 3 / 0.9144}, {54, 36 / 0.9144}, {55, 2592 / 0.9144},
        {56, 3 / 0.9144}, {57, 1 / 0.9144}, {58, 1 / 1609.344}, {61, 1 / 1609.344}, {62, 1 / 0.304800609},
        {63, 1 / 20.1168}, {101, 1e-6}, {102, 1e-4}, {103, 1}, {104, 1e4}, {105, 1e6}, {106, 1e12},
        {151, 1 / 2589988.110336}, {152, 1 / 4046.8564224}, {153, 1 / 0.83612736}, {154, 9 / 0.83612736},
        {155, 1296 / 0.83612736}, {156, 1 / 0.092903411}, {200, 1}, {203, M_PI / 180}, {206, 400.0 / 360},
        {250, 1}, {9999, 1},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(u.unitfactor(c.code), c.perMetre, c.perMetre * 1e-12) << c.code;
        EXPECT_NEAR(u.ToMetric(u.FromMetric(123.456, c.code), c.code), 123.456, 1e-9) << c.code;
    }
    u.customLengthFactor = 4.5;
    EXPECT_DOUBLE_EQ(u.FromMetric(2, 79), 9);
    EXPECT_DOUBLE_EQ(u.ToMetric(9, 79), 9);   // custom units have no way back
}

TEST_F(UnitsTest, NamesOfUnits)
{
    EXPECT_EQ(u.LongUnitName(1), "Kilometre");
    EXPECT_EQ(u.LongUnitsName(53), "feet");
    EXPECT_EQ(u.shortUnitName(53), "ft");
    EXPECT_EQ(u.shortUnitName(50), "imperial (automatic)");   // no symbol: the long name
    EXPECT_EQ(u.shortUnitName(202), "degrees, minutes, and seconds");
    EXPECT_EQ(u.shortUnitName(205), "\"");
    EXPECT_EQ(u.shortUnitName(5), QStringLiteral("µm"));
    EXPECT_EQ(u.LongUnitsName(1002), "per metre");
    EXPECT_EQ(u.LongUnitsName(1056), "");   // feet and inches has no singular
    EXPECT_EQ(u.LongUnitName(64), "");
    EXPECT_EQ(u.LongUnitsName(-3), "");
    EXPECT_EQ(u.shortUnitName(64), "");
    u.customLengthUnit = "rods";
    EXPECT_EQ(u.shortUnitName(79), "rods");
    EXPECT_EQ(u.LinearUnitStr(), "m");
    EXPECT_TRUE(Tunits::isMetric(102));
    EXPECT_FALSE(Tunits::isMetric(153));
    EXPECT_TRUE(Tunits::isMetric(1004));
}

TEST_F(UnitsTest, UnitNamesToCodes)
{
    u.customLengthUnit = "Furlongs";
    struct Case {
        const char* name;
        int code;
    } cases[] = {
        {"Square Feet", 154},
        {"SQUARE FEET", 154},
        {"units:  m ", 2},
        {"per metre", 1002},
        {"per foot", 1053},
        {"per square inch", 1155},
        {"chains", -1000},
        {"per chain", -1000},        // an unknown unit stays unknown behind "per"
        {"\t'", 53},
        {"\"", 54},
        {"degrees, minutes and seconds", 202},
        {"uk national grid - 10m", 82},
        {"furlongs", 79},            // a custom name matches in any case
        {"", -1000},                 // an empty name is no custom unit
    };
    for (const Case& c : cases)
        EXPECT_EQ(u.unitNameToCode(QString::fromUtf8(c.name)), c.code) << c.name;
}

TEST_F(UnitsTest, SettingsTextRoundTrips)
{
    EXPECT_EQ(u.definition(), "");
    u.setDefinition("linear=feet");
    EXPECT_EQ(u.LinearUnits, 53);
    EXPECT_EQ(u.definition(), "linear=feet\n");

    // Every unit comes back, the automatic and custom ones too, in any language of the names.
    o.onLingua = [](QObject* sender) {
        auto* t = static_cast<Tos*>(sender);
        t->linguaTerm = QStringLiteral("xx ") + t->linguaTerm;
    };
    Tunits a;
    a.customLengthUnit = "Rods";
    a.LinearUnits = 0;
    a.LinearDecPlaces = 1;
    a.AreaUnits = 150;
    a.angleUnits = 202;
    a.latlongUnits = 201;
    a.latlongDecPlaces = -1;
    a.PaperUnits = 79;
    a.FontUnits = 55;
    a.altitudeUnits = 1053;
    a.altitudeDecPlaces = 0;
    const QString text = a.definition();
    o.onLingua = nullptr;
    EXPECT_EQ(text, "linear=0\nlinear places=1\narea=150\nangle=degrees, minutes and seconds\n"
                    "latlong=degrees and minutes\nlatlong places=-1\npaper=Rods\nfont=points\n"
                    "altitude=per foot\naltitude places=0\n");
    Tunits b;
    b.customLengthUnit = "Rods";
    b.setDefinition(text);
    EXPECT_EQ(b.definition(), text);

    // Writing starts from the defaults; lines that cannot be read leave them.
    b.setDefinition("area=acres\r\nlinear=chains\nangle places=two\nnoise\nlinear places=4");
    EXPECT_EQ(b.definition(), "linear places=4\narea=acres\n");
    b.setDefinition("");
    EXPECT_EQ(b.definition(), "");
}

TEST_F(UnitsTest, GroupingInBothLocales)
{
    struct Case {
        const char* in;
        const char* point;   // with "." decimal and "," thousands
        const char* comma;   // the same digits with "," decimal and "." thousands
    } cases[] = {
        {"1234567#5", "1,234,567.5", "1.234.567,5"},
        {"-123", "-123", "-123"},
        {"12", "12", "12"},
        {"-1234", "-1,234", "-1.234"},
        {"123456", "123,456", "123.456"},
        {"1234#5678", "1,234.5678", "1.234,5678"},
    };
    for (const UnitLocale& l : {kPointLocale, kCommaLocale}) {
        use(l);
        for (const Case& c : cases) {
            const QString in = QString::fromLatin1(c.in).replace(QLatin1Char('#'), l.decimal);
            EXPECT_EQ(u.commaize(in), QLatin1String(l.isPoint() ? c.point : c.comma)) << l.name << c.in;
        }
    }
    use(kPointLocale);
    EXPECT_EQ(u.scalestr(25000), "1: 25,000");
    EXPECT_EQ(u.scalestr(2.5), "1: 2.5");
    EXPECT_EQ(u.scalestr(1.234567), "1: 1.2346");
    use(kCommaLocale);
    EXPECT_EQ(u.scalestr(1250000), "1: 1.250.000");
    EXPECT_EQ(u.scalestr(0.75), "1: 0,75");
}

TEST_F(UnitsTest, LengthTextsInBothLocales)
{
    struct Case {
        double metres;
        int places, code;
        bool withUnits;
        const char* point;
        const char* comma;
    } cases[] = {
        {-1500, 2, 0, true, "-1.500 km", "-1,500 km"},        // three decimals between 1 and 100 km
        {250000, 2, 0, true, "250 km", "250 km"},
        {12.5, 2, 0, true, "12.50 m", "12,50 m"},
        {0.0123, 1, 0, true, "12.3 mm", "12,3 mm"},
        {0, 2, 0, true, "0.00 m", "0,00 m"},                   // zero is a length too
        {-0.0001, 2, 2, true, "0.00 m", "0,00 m"},             // no sign in front of a zero
        {1234567, 2, 2, true, "1,234,567.00 m", "1.234.567,00 m"},
        {1234567, 2, 1, false, "1,234.57", "1.234,57"},
        {2000, 1, 50, true, "1.2 miles", "1,2 miles"},
        {500000, 1, 50, true, "311 miles", "311 miles"},
        {10, 0, 50, true, "33 ft", "33 ft"},
        {0.0254, 1, 50, true, "1.0 \"", "1,0 \""},
        {1609.344, 3, 51, true, "1.000 miles", "1,000 miles"},
        {100, 1, 62, true, "328.1 ft US", "328,1 ft US"},
        {201.168, 0, 63, true, "10", "10"},                    // chains carry no unit word
        {1.8288, 1, 56, true, "6 ft 0.0 \"", "6 ft 0,0 \""},
        {1.82879695, 2, 56, true, "6 ft 0.00 \"", "6 ft 0,00 \""},   // 5 ft 11.9999" shows as 6 ft, not 5 ft 12"
        {1.82879695, 2, 56, false, "6:0.00", "6:0,00"},
        {0.9144 * 2.5, 1, 57, false, "2 yd 18.0 \"", "2 yd 18,0 \""},
        {1609.344 * 1.5, 0, 58, true, "1 miles 880 yd", "1 miles 880 yd"},
        {1609.344 * 1.99999, 0, 59, false, "2:0", "2:0"},
        {1609.344 - 1e-6, 2, 60, true, "1 miles 0 ft 0.00 \"", "1 miles 0 ft 0,00 \""},
        {1609.344 + 0.3048 * 2.5, 1, 60, false, "1:2:6.0", "1:2:6,0"},
        {1609.344 + 0.9144 * 3.25, 0, 61, false, "1:3:9", "1:3:9"},
        {-1609.344 * 1.5, 0, 58, false, "-1:880", "-1:880"},
        {M_PI / 4, 1, 200, true, "45.0°", "45,0°"},
        {M_PI / 4, 0, 9999, true, "1", "1"},
    };
    for (const UnitLocale& l : {kPointLocale, kCommaLocale}) {
        use(l);
        for (const Case& c : cases)
            EXPECT_EQ(u.LengthStrEx(c.metres, c.places, c.code, c.withUnits),
                      QString::fromUtf8(l.isPoint() ? c.point : c.comma))
                << l.name << " " << c.metres << " " << c.code;
    }
}

TEST_F(UnitsTest, LengthKindsUseTheirOwnSettings)
{
    u.fixedDecimal = false;
    EXPECT_EQ(u.LengthStr(12.5, true), "12.5 m");
    EXPECT_EQ(u.LengthStrEx(12.345678, -1, true), "12.345678 m");   // as many decimals as needed
    u.fixedDecimal = true;
    EXPECT_EQ(u.LinearDim(12.5), "12.500");
    EXPECT_EQ(u.LinearDim(12.5, 1), "12.5");
    EXPECT_EQ(u.PaperDim(0.2101), "210.10");
    u.FontUnits = 55;
    EXPECT_EQ(u.FontDim(0.0254 / 72 * 10), "10.00");
    u.altitudeUnits = 53;
    EXPECT_EQ(u.altitudeStr(100, true), "328.084 ft");
    EXPECT_EQ(u.altitudeStr(100, 0, false), "328");
    u.customLengthFactor = 0.5;
    u.customLengthUnit = "paces";
    EXPECT_EQ(u.LengthStrEx(5000, 1, 79, true), "2,500.0 paces");
    use(kCommaLocale);
    EXPECT_EQ(u.LengthStrEx(5000, 1, 79, true), "2.500,0 paces");   // the custom unit groups by the locale too

    u.LinearUnits = 1;
    EXPECT_DOUBLE_EQ(u.LinearValue("1,5"), 1500);
    EXPECT_DOUBLE_EQ(u.LinearValue("lots"), 0);
    EXPECT_DOUBLE_EQ(u.AreaValue("2"), 20000);
    EXPECT_DOUBLE_EQ(u.PaperValue("210"), 0.21);
    EXPECT_DOUBLE_EQ(u.FontValue("72"), 0.0254);
}

TEST_F(UnitsTest, ShortestLengthTextsInBothLocales)
{
    struct Case {
        double metres;
        bool withUnits;
        const char* point;
        const char* comma;
    } cases[] = {
        {5000, true, "5 Km", "5 Km"},
        {5000, false, "5", "5"},
        {12000000, true, "12,000 Km", "12.000 Km"},
        {1234.5, true, "1,234.5 m", "1.234,5 m"},
        {1500, true, "1,500 m", "1.500 m"},
        {0, true, "0 m", "0 m"},
        {-5000, true, "-5,000 m", "-5.000 m"},
    };
    for (const UnitLocale& l : {kPointLocale, kCommaLocale}) {
        use(l);
        for (const Case& c : cases)
            EXPECT_EQ(u.LengthStrLeast(c.metres, c.withUnits), QLatin1String(l.isPoint() ? c.point : c.comma))
                << l.name << " " << c.metres;
    }
    // Without thousands grouping the kilometres still come out whole.
    o.thousandseparator = QChar();
    EXPECT_EQ(u.LengthStrLeast(25000, true), "25 Km");
}

TEST_F(UnitsTest, AreaTextsInBothLocales)
{
    struct Case {
        int code;
        double squareMetres;
        int places;
        const char* point;
        const char* comma;
    } cases[] = {
        {102, 12345678.9, 2, "1,234.57 Ha", "1.234,57 Ha"},
        {103, 1234.5, 1, "1,234.5 m²", "1.234,5 m²"},
        {100, 5e8, 2, "500 Km²", "500 Km²"},
        {100, 2.5e6, 0, "2.50 Km²", "2,50 Km²"},
        {100, 2500, 2, "0.25 Ha", "0,25 Ha"},
        {0, 2.5e-5, 1, "25.0 mm²", "25,0 mm²"},
        {100, 0, 2, "0.00 m²", "0,00 m²"},                 // zero is an area too
        {100, -2500, 2, "-0.25 Ha", "-0,25 Ha"},           // a signed area keeps its sign
        {150, 4046.8564224 * 2, 2, "2.00 acres", "2,00 acres"},
        {150, 0.5, 1, "5.4 ft²", "5,4 ft²"},
        {152, 40468.564224, 3, "10.000 acre", "10,000 acre"},
        {156, 1, 1, "10.8 ft² US", "10,8 ft² US"},
        {7, 10, 2, "", ""},
    };
    for (const UnitLocale& l : {kPointLocale, kCommaLocale}) {
        use(l);
        for (const Case& c : cases) {
            u.AreaUnits = c.code;
            EXPECT_EQ(u.areaStrEx(c.squareMetres, c.places, true),
                      QString::fromUtf8(l.isPoint() ? c.point : c.comma))
                << l.name << " " << c.code << " " << c.squareMetres;
        }
    }
    u.AreaUnits = 199;
    u.customAreaFactor = 2;
    u.customAreaUnit = "plots";
    EXPECT_EQ(u.areaStr(1000.5, true), "2.001,00 plots");   // still the comma locale
    EXPECT_EQ(u.areaStr(1000.5, false), "2.001,00");
}
