/*
 * Drives the shared SystemColors object through changes of the application palette and checks the
 * scheme, accent and fixed colors it then reports. Each row gives a window color, which decides
 * between light and dark, and optionally a highlight, which becomes the accent. The palette is
 * application-wide and the object is shared between rows, so the fixture saves the palette and
 * puts it back.
 */
#include <Toast/SystemColors.h>

#include <Support/NamedRow.h>

#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

struct PaletteCase
{
    const char *name;
    QRgb window;
    // 0 leaves the highlight of Qt's own palette.
    QRgb highlight;
    bool dark;
    QRgb accent;
    QRgb red;
    QRgb orange;
    QRgb pageBackground;
};

using TestSupport::PrintTo;

class SystemColorsFromPalette : public testing::TestWithParam<PaletteCase>
{
protected:
    // Without this a highlight set by one row would still be in place for a later row that expects
    // the system accent.
    void TearDown() override { QGuiApplication::setPalette(original); }

    const QPalette original = QGuiApplication::palette();
};

// The palette is changed while the object exists, as a desktop's theme change does.
TEST_P(SystemColorsFromPalette, FollowTheDesktopSchemeAndAccentElseTheSystemValues)
{
    const PaletteCase &given = GetParam();
    SystemColors &colors = SystemColors::shared();
    // The spy has to be attached before setPalette() below, or the notification it counts could be
    // missed.
    QSignalSpy changes(&colors, &SystemColors::changed);
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(given.window));
    if (given.highlight)
        palette.setColor(QPalette::Highlight, QColor::fromRgb(given.highlight));
    QGuiApplication::setPalette(palette);

    // At least one, because the number of notifications per palette change is not part of what is
    // tested.
    EXPECT_GE(changes.size(), 1);
    EXPECT_EQ(colors.dark(), given.dark);
    EXPECT_EQ(colors.accent().rgba(), given.accent);
    EXPECT_EQ(colors.red().rgba(), given.red);
    EXPECT_EQ(colors.orange().rgba(), given.orange);
    EXPECT_EQ(colors.pageBackground().rgba(), given.pageBackground);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemColorsFromPalette,
    testing::Values(PaletteCase{"LightWithoutDesktopAccent", 0xFFEFEFEF, 0, false, 0xFF007AFF, 0xFFFF3B30, 0xFFFF9500, 0xFFFFFFFF},
                    PaletteCase{"DarkWithoutDesktopAccent", 0xFF2A2A2A, 0, true, 0xFF0A84FF, 0xFFFF453A, 0xFFFF9F0A, 0xFF333333},
                    PaletteCase{"LightWithDesktopAccent", 0xFFF6F5F4, 0xFF3584E4, false, 0xFF3584E4, 0xFFFF3B30, 0xFFFF9500, 0xFFFFFFFF},
                    PaletteCase{"DarkWithDesktopAccent", 0xFF242424, 0xFFC061CB, true, 0xFFC061CB, 0xFFFF453A, 0xFFFF9F0A, 0xFF333333}),
    TestSupport::RowName());

} // namespace
