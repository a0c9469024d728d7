/*
 * Checks that hex text is read into the expected red, green, blue and opacity fractions, and that
 * the dark background color equals #333333 both as a Color and as a QColor. Each row of the
 * parameterized test pairs a text with the color it must give, and the four components are
 * compared one by one, so a failure names the component that is off.
 */
#include <Toast/Color.h>

#include <gtest/gtest.h>

struct HexCase
{
    const char *text;
    Color color;
};

void PrintTo(const HexCase &example, std::ostream *out)
{
    *out << '"' << example.text << '"';
}

class ColorHex : public ::testing::TestWithParam<HexCase>
{
};

TEST_P(ColorHex, readsTheFormByTheNumberOfCharacters)
{
    const Color read = Color::hex(QString::fromLatin1(GetParam().text));
    const Color &expected = GetParam().color;
    EXPECT_DOUBLE_EQ(read.red, expected.red);
    EXPECT_DOUBLE_EQ(read.green, expected.green);
    EXPECT_DOUBLE_EQ(read.blue, expected.blue);
    EXPECT_DOUBLE_EQ(read.opacity, expected.opacity);
}

// Eight digits carry opacity first: 80 is 128, hence 128/255. In the short form a digit d counts
// as d * 17, so f gives 255/255 = 1. With "1234" the part above the last two digits is 0x12 = 18,
// and 18 * 17 / 255 = 1.2, which is kept unclamped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorHex,
    ::testing::Values(HexCase{"#333333", {51.0 / 255, 51.0 / 255, 51.0 / 255, 1}},
                      HexCase{"80FF0000", {1, 0, 0, 128.0 / 255}},
                      HexCase{"fff", {1, 1, 1, 1}},
                      // Any other length is read as the short form, a component passing 1 included.
                      HexCase{"1234", {0x12 * 17 / 255.0, 3 * 17 / 255.0, 4 * 17 / 255.0, 1}},
                      HexCase{"12345", {0x123 * 17 / 255.0, 4 * 17 / 255.0, 5 * 17 / 255.0, 1}},
                      HexCase{"#1234567", {0x12345 * 17 / 255.0, 6 * 17 / 255.0, 7 * 17 / 255.0, 1}},
                      // Trimmed at both ends only; the scanner stops at the first other character.
                      HexCase{" #ab-cd# ", {0, 10 * 17 / 255.0, 11 * 17 / 255.0, 1}},
                      HexCase{"zz", {0, 0, 0, 1}}));

TEST(DarkBackgroundColor, isThe333333Grey)
{
    EXPECT_EQ(darkBackgroundColor(), Color::hex(u"#333333"));
    EXPECT_EQ(darkBackgroundColor().qColor(), QColor(0x33, 0x33, 0x33));
}
