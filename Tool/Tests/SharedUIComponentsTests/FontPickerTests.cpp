/*
 * Checks the font picker's size text, its use of the shared font panel and its reaction to a new
 * locale. The panel belongs to FontManager::shared(), which the pickers have in common: showing it
 * aims it at one picker, and a later choose() sends the font to that picker. The tests call
 * choose() directly in place of a user. The last test shows the view and changes the default
 * locale underneath it.
 */
#include <SharedUIComponents/FontPicker.h>

#include <Preferences/UserDefaultPreferenceKeys.h>

#include <Support/ViewHarness.h>

#include <QCoreApplication>
#include <QEvent>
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

// Failures then name the row by size and locale, such as "12.5pt in de_DE". It has to share the
// namespace of SizeTextCase for GoogleTest to find it.
void PrintTo(const SizeTextCase &example, std::ostream *out)
{
    *out << example.points << "pt in " << QLocale(example.language, example.territory).name().toStdString();
}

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

// A whole size keeps its fraction digit, so 12 shows as "12.0", and the decimal sign is the
// locale's own: 12.5 is "12,5" in German.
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
    // The order matters: the second call takes the panel over from the first picker, so the font
    // chosen below must leave the first at 11.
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
    // The choice has moved the picker from 11 to 15, so the second opening must start from 15 and
    // not from the font of the first.
    picker.showFontPanel();
    EXPECT_EQ(FontManager::shared().panelFont(), fontOfSize(15));
    EXPECT_TRUE(FontManager::shared().isVisible());
}

TEST(FontPicker, aStoredFontSettingTakesTheChosenFont)
{
    // This picker is tied to a stored setting instead of a font set by the caller, so the choice
    // has to show up both in the user defaults and in the picker.
    const std::unique_ptr<FontPicker> picker = FontPicker::forSetting(&UserDefaultPreferenceKeys::codeFontLight);
    picker->showFontPanel();
    FontManager::shared().choose(fontOfSize(17));
    EXPECT_EQ(sharedUserDefaults()->value(&UserDefaultPreferenceKeys::codeFontLight).nsFont.pointSizeF(), 17);
    EXPECT_EQ(picker->font().pointSizeF(), 17);
}

TEST(FontPicker, aFontSizedInPixelsShowsItsPixelSize)
{
    QFont font = fontOfSize(12);
    // Qt keeps a font's size either in points or in pixels. Setting pixels makes the point size
    // -1, so the text has to use the pixel size and the ending "px".
    font.setPixelSize(13);
    EXPECT_EQ(FontPicker::fontText(font, QLocale(QLocale::English, QLocale::UnitedStates)).toStdString(),
              (font.family() + QStringLiteral(" - 13px")).toStdString());
}

// The default locale of the process for the life of the object, restored afterwards.
class DefaultLocale
{
public:
    DefaultLocale() = default;
    DefaultLocale(const DefaultLocale &) = delete;
    DefaultLocale &operator=(const DefaultLocale &) = delete;
    ~DefaultLocale() { QLocale::setDefault(saved_); }

    // What the system does when the user picks another locale: the locale changes, then the
    // application hears of it.
    static void change(const QLocale &locale)
    {
        // Set before the event is sent, so that whoever handles the event already reads the new
        // locale. Setting the default alone sends no event.
        QLocale::setDefault(locale);
        QEvent changed(QEvent::LocaleChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &changed);
    }

private:
    // A default-constructed QLocale is a copy of the current default, so the object has to be
    // created before the first change().
    QLocale saved_;
};

TEST(FontPicker, theShownSizeFollowsAChangeOfLocale)
{
    // Declared first and so destroyed last, which restores the locale after the view and the
    // picker are gone.
    DefaultLocale locale;
    DefaultLocale::change(QLocale(QLocale::English, QLocale::UnitedStates));
    FontPicker picker;
    picker.setFont(fontOfSize(12.5));
    ViewHarness harness;
    ASSERT_TRUE(harness.show("import Navello.SharedUIComponents\nFontPickerView { label: \"Font\" }", {{"picker", QVariant::fromValue(&picker)}}));
    QQuickItem *shown = harness.item(QStringLiteral("fontText"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->property("text").toString().endsWith(QStringLiteral(" - 12.5pt"))) << shown->property("text").toString().toStdString();
    // sendEvent delivers the event before it returns, so the new text can be checked at once. The
    // font is still 12.5 points; only the decimal sign changes.
    DefaultLocale::change(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(shown->property("text").toString().endsWith(QStringLiteral(" - 12,5pt"))) << shown->property("text").toString().toStdString();
}
