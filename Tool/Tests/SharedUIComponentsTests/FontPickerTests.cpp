#include <SharedUIComponents/FontPicker.h>

#include <Preferences/UserDefaultPreferenceKeys.h>

#include <QFontDatabase>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

QFont fontOfSize(double points)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(points);
    return font;
}

} // namespace

struct SizeTextCase
{
    double points;
    QLocale::Language language;
    QLocale::Territory territory;
    const char *size;
};

class FontPickerSizeText : public ::testing::TestWithParam<SizeTextCase>
{
};

TEST_P(FontPickerSizeText, hasOneFractionDigitInTheLocaleAndEndsWithPt)
{
    const SizeTextCase &example = GetParam();
    const QFont font = fontOfSize(example.points);
    EXPECT_EQ(FontPicker::fontText(font, QLocale(example.language, example.territory)),
              font.family() + QStringLiteral(" - ") + QString::fromUtf8(example.size) + QStringLiteral("pt"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FontPickerSizeText,
                         ::testing::Values(SizeTextCase{12, QLocale::English, QLocale::UnitedStates, "12.0"},
                                           SizeTextCase{12.5, QLocale::English, QLocale::UnitedStates, "12.5"},
                                           SizeTextCase{12.5, QLocale::German, QLocale::Germany, "12,5"},
                                           SizeTextCase{12, QLocale::Chinese, QLocale::China, "12.0"}));

TEST(FontPicker, thePickerPressedLastReceivesTheChoices)
{
    FontPicker first;
    FontPicker second;
    first.setFont(fontOfSize(11));
    second.setFont(fontOfSize(13));
    first.showFontPanel();
    second.showFontPanel();
    EXPECT_TRUE(FontManager::shared().isVisible());
    EXPECT_EQ(FontManager::shared().panelFont(), fontOfSize(13));

    FontManager::shared().choose(fontOfSize(20));
    EXPECT_EQ(first.font(), fontOfSize(11));
    EXPECT_EQ(second.font(), fontOfSize(20));
    // The delegate keeps the font of the opening.
    EXPECT_EQ(second.fontManagerDelegate()->font(), fontOfSize(13));
}

TEST(FontPicker, pressingAgainAimsThePanelAtThisPickersCurrentFont)
{
    FontPicker picker;
    picker.setFont(fontOfSize(11));
    picker.showFontPanel();
    FontManager::shared().choose(fontOfSize(15));
    picker.showFontPanel();
    EXPECT_EQ(FontManager::shared().panelFont(), fontOfSize(15));
    EXPECT_TRUE(FontManager::shared().isVisible());
}

TEST(FontPicker, aStoredFontSettingTakesTheChosenFont)
{
    const std::unique_ptr<FontPicker> picker = FontPicker::forSetting(&UserDefaultPreferenceKeys::codeFontLight);
    picker->showFontPanel();
    FontManager::shared().choose(fontOfSize(17));
    EXPECT_EQ(sharedUserDefaults()->value(&UserDefaultPreferenceKeys::codeFontLight).nsFont.pointSizeF(), 17);
    EXPECT_EQ(picker->font().pointSizeF(), 17);
}

TEST(FontPicker, aFontSizedInPixelsShowsItsPixelSize)
{
    QFont font = fontOfSize(12);
    font.setPixelSize(13);
    EXPECT_EQ(FontPicker::fontText(font, QLocale(QLocale::English, QLocale::UnitedStates)).toStdString(),
              (font.family() + QStringLiteral(" - 13px")).toStdString());
}
