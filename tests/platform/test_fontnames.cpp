#include "fontnames.h"
#include <gtest/gtest.h>
#include <QFont>
#include <QFontInfo>
#include <QRawFont>

TEST(FontNames, FacesMapToInstalledFamilies)
{
    struct Case {
        const char* face;
        const char* family;
    } cases[] = {
        {"Open Sans", "Open Sans"},   {"Arial", "Liberation Sans"},   {"arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"}, {"Tahoma", "DejaVu Sans"}, {"WingDings", "DejaVu Sans"},
        {"Webdings", "DejaVu Sans"},  {"Gill Sans", "Gill Sans"},
    };
    for (const Case& c : cases) EXPECT_EQ(platformFontFamily(c.face), QString(c.family)) << c.face;
    // the families are really there
    for (const char* face : {"Open Sans", "Arial", "Times New Roman", "Tahoma"}) {
        QFontInfo info(QFont(platformFontFamily(face)));
        EXPECT_EQ(info.family(), platformFontFamily(face)) << face;
    }
}

TEST(FontNames, SymbolCodesBecomeSignsTheFontHas)
{
    EXPECT_TRUE(isSymbolFace("WingDings"));
    EXPECT_TRUE(isSymbolFace("webdings"));
    EXPECT_FALSE(isSymbolFace("Arial"));
    // zodiac: codes 94 to 105 are Aries to Pisces
    for (int k = 0; k < 12; ++k) EXPECT_EQ(symbolGlyph("WingDings", 94 + k), char32_t(0x2648 + k));
    EXPECT_EQ(symbolGlyph("Wingdings", 0xFC), U'\u2714');   // check mark
    EXPECT_EQ(symbolGlyph("Wingdings", 0xF0FE), U'\u2611'); // the private-use form of the code
    EXPECT_EQ(symbolGlyph("Webdings", 'r'), U'\u2715');     // close box
    EXPECT_EQ(symbolGlyph("Arial", 'r'), char32_t(0));
    EXPECT_EQ(symbolGlyph("Wingdings", 'A'), char32_t(0));

    // every sign of the table can be drawn in the family the faces map to
    QRawFont raw = QRawFont::fromFont(QFont(platformFontFamily("Wingdings")));
    ASSERT_TRUE(raw.isValid());
    for (const char* face : {"Wingdings", "Webdings"}) {
        int mapped = 0;
        for (int code = 0; code < 256; ++code) {
            char32_t sign = symbolGlyph(face, code);
            if (!sign) continue;
            ++mapped;
            EXPECT_TRUE(raw.supportsCharacter(uint(sign))) << face << " code " << code << " U+" << std::hex << unsigned(sign);
        }
        EXPECT_GT(mapped, 15) << face;
    }
}

TEST(FontNames, TextOfSymbolFacesIsTranslated)
{
    EXPECT_EQ(platformText("Wingdings", QString(QChar(0xFE)) + QChar(0xFD)), QString::fromUtf8("\u2611\u2612"));
    EXPECT_EQ(platformText("Wingdings", "A !"), QString::fromUtf8("\u25A1 \u25A1"));   // unknown codes: a box
    EXPECT_EQ(platformText("Arial", "abc"), QString("abc"));
    // "è" is the arrow between the halves of a range cell
    EXPECT_EQ(platformText("WingDings", QString::fromUtf8("\u00E8")), QString::fromUtf8("\u27A1"));
}
