#include <HostApp/AdvanceSettingView.h>

#include <Support/ViewHarness.h>

#include <CodeExtensions/KeyboardShortcutStore.h>
#include <Preferences/SharedUserDefaults.h>

#include <QTemporaryDir>

namespace {

// The advanced page as the window loads it, on an empty suite of the test's own.
class AdvanceSettingPage : public testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        setSharedUserDefaults(nullptr);
    }
    void TearDown() override { setSharedUserDefaults(nullptr); }

    bool showPage()
    {
        settings = std::make_unique<AdvanceSettingView>();
        return harness.show("import Navello.HostApp\nAdvanceSettingPage { width: 900; height: 500 }",
                            {{"settings", QVariant::fromValue(settings.get())}}, {900, 500});
    }

    QString shownShortcut() const { return harness.item(QStringLiteral("shortcutText"))->property("text").toString(); }
    QString description() const { return harness.item(QStringLiteral("realtimeDescription"))->property("text").toString(); }

    QTemporaryDir folder;
    std::unique_ptr<AdvanceSettingView> settings;
    ViewHarness harness;
};

TEST_F(AdvanceSettingPage, WithoutARecordedShortcutTheFixedTextShows)
{
    ASSERT_TRUE(showPage());
    EXPECT_EQ(shownShortcut().toStdString(), "⌥+\\");
    EXPECT_TRUE(description().contains(QStringLiteral("可通过⌥+\\手动触发补全"))) << description().toStdString();
}

TEST_F(AdvanceSettingPage, ARecordedShortcutIsNamedAsLinuxDesktopsNameIt)
{
    KeyboardShortcutStore::setShortcut(KeyboardShortcut{KeyboardShortcut::backslashKey, 4096 | 256 | 512}, getSuggestionShortcut());
    ASSERT_TRUE(showPage());
    EXPECT_EQ(shownShortcut().toStdString(), "Ctrl+Shift+Super+\\");
    EXPECT_TRUE(description().contains(QStringLiteral("可通过Ctrl+Shift+Super+\\手动触发补全"))) << description().toStdString();
}

} // namespace
