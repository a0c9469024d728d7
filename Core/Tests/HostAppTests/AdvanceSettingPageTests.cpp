/*
 * Checks how the advanced settings page shows and records the shortcut for getting a suggestion,
 * and how Tab moves through its controls. A shortcut stored before showPage() is what the page
 * starts from; a recording then goes from a click on the recorder through key presses to a new
 * value in KeyboardShortcutStore. The visible texts are read back from items found by object name,
 * the saved shortcut from the store itself.
 */
#include <HostApp/AdvanceSettingView.h>

#include <Support/ViewHarness.h>

#include <CodeExtensions/KeyboardShortcutStore.h>
#include <Preferences/SharedUserDefaults.h>

#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace {

using Press = std::pair<Qt::Key, Qt::KeyboardModifiers>;

// The advanced page as the window loads it, on an empty suite of the test's own, driven by key
// events sent to its window.
class AdvanceSettingPage : public testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is set before the shared defaults are dropped, so that the ones made at the
        // next use open there.
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        setSharedUserDefaults(nullptr);
    }
    // Runs before the members are destroyed, so the defaults are let go while their folder still
    // exists.
    void TearDown() override { setSharedUserDefaults(nullptr); }

    bool showPage()
    {
        settings = std::make_unique<AdvanceSettingView>();
        return harness.show("import Navello.HostApp\nAdvanceSettingPage { width: 900; height: 500 }",
                            {{"settings", QVariant::fromValue(settings.get())}}, {900, 500});
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyPress(&harness.view, key, modifiers); }

    void startRecording()
    {
        QQuickItem *recorder = harness.item(QStringLiteral("shortcutRecorder"));
        QTest::mouseClick(&harness.view, Qt::LeftButton, {}, ViewHarness::sceneRect(recorder).center().toPoint());
        // Key presses go to whichever item has the focus, so none may be sent before the recorder
        // has it.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return recorder->hasActiveFocus(); }));
    }

    QString shownShortcut() const { return harness.item(QStringLiteral("shortcutText"))->property("text").toString(); }
    QString description() const { return harness.item(QStringLiteral("realtimeDescription"))->property("text").toString(); }
    static std::optional<KeyboardShortcut> stored() { return KeyboardShortcutStore::shortcut(getSuggestionShortcut()); }

    // Members are destroyed in reverse order: the view goes first, then the settings object it was
    // given by plain pointer, then the folder.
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
    // The modifier bits are 4096 for Ctrl, 2048 for Alt, 512 for Shift and 256 for Super. The text
    // has its own fixed order, Ctrl, Alt, Shift, Super, whatever the order of the bits here.
    KeyboardShortcutStore::setShortcut(KeyboardShortcut{KeyboardShortcut::backslashKey, 4096 | 256 | 512}, getSuggestionShortcut());
    ASSERT_TRUE(showPage());
    EXPECT_EQ(shownShortcut().toStdString(), "Ctrl+Shift+Super+\\");
    EXPECT_TRUE(description().contains(QStringLiteral("可通过Ctrl+Shift+Super+\\手动触发补全"))) << description().toStdString();
}

struct RecordingCase
{
    const char *name;
    std::vector<Press> presses;
    KeyboardShortcut shortcut;
    QString text;

    // GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its
    // bytes.
    friend void PrintTo(const RecordingCase &recording, std::ostream *out) { *out << recording.name; }
};

class ShortcutRecorder : public AdvanceSettingPage, public testing::WithParamInterface<RecordingCase>
{
};

// The recording starts on a stored Ctrl+J.
TEST_P(ShortcutRecorder, WaitsThroughTheModifiersForTheKeyAndEscapeKeepsTheStoredShortcut)
{
    KeyboardShortcutStore::setShortcut(KeyboardShortcut{38, 4096}, getSuggestionShortcut());
    ASSERT_TRUE(showPage());
    startRecording();
    for (const auto &[key, modifiers] : GetParam().presses)
        press(key, modifiers);

    EXPECT_EQ(stored(), GetParam().shortcut);
    // Losing the focus is the sign that the recording has ended, by a key or by Escape.
    EXPECT_FALSE(harness.item(QStringLiteral("shortcutRecorder"))->hasActiveFocus());
    EXPECT_EQ(shownShortcut().toStdString(), GetParam().text.toStdString());
    EXPECT_TRUE(description().contains(QStringLiteral("可通过") + GetParam().text + QStringLiteral("手动触发"))) << description().toStdString();
}

constexpr Qt::KeyboardModifiers altShift = Qt::AltModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers everyModifier = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;

// Each press carries the modifiers held at that moment, its own included. In AltShiftK the presses
// of Alt and Shift leave the recording open, and K ends it with key 40 and 2048 | 512.
// EveryModifier records key code 0, which is the A key, so zero must not be taken for "no key".
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortcutRecorder,
    testing::Values(RecordingCase{"AltShiftK",
                                  {{Qt::Key_Alt, Qt::AltModifier}, {Qt::Key_Shift, altShift}, {Qt::Key_K, altShift}},
                                  KeyboardShortcut{40, 2048 | 512},
                                  QStringLiteral("Alt+Shift+K")},
                    RecordingCase{"EveryModifier",
                                  {{Qt::Key_Meta, Qt::MetaModifier}, {Qt::Key_Control, Qt::MetaModifier | Qt::ControlModifier}, {Qt::Key_A, everyModifier}},
                                  KeyboardShortcut{0, 256 | 512 | 2048 | 4096},
                                  QStringLiteral("Ctrl+Alt+Shift+Super+A")},
                    RecordingCase{"CtrlBackslash", {{Qt::Key_Backslash, Qt::ControlModifier}}, KeyboardShortcut{42, 4096}, QStringLiteral("Ctrl+\\")},
                    RecordingCase{"EscapeCancels",
                                  {{Qt::Key_Alt, Qt::AltModifier}, {Qt::Key_Escape, Qt::AltModifier}},
                                  KeyboardShortcut{38, 4096},
                                  QStringLiteral("Ctrl+J")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AdvanceSettingPage, TabWalksTheControlsInOrderAndMarksTheFocusedOne)
{
    ASSERT_TRUE(showPage());
    const auto focused = [&] {
        QQuickItem *item = harness.view.activeFocusItem();
        const QList<QQuickItem *> marks = harness.items(QStringLiteral("focusMark"));
        // Exactly one mark must exist and sit directly in the focused item; a missing, second or
        // misplaced mark adds "(unmarked)" to the name and fails the comparison.
        const bool marked = marks.size() == 1 && marks.front()->parentItem() == item;
        return (item ? item->objectName() : QStringLiteral("none")) + (marked ? QString() : QStringLiteral(" (unmarked)"));
    };
    QStringList walk;
    // There are four stops, so the fifth Tab wraps round to the first, and the Shift+Tab after it
    // wraps back to the last.
    for (int step = 0; step < 5; ++step) {
        press(Qt::Key_Tab);
        walk.append(focused());
    }
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    walk.append(focused());
    EXPECT_EQ(walk.join(u", ").toStdString(), "realtimeSwitch, styleChoice, resetButton, shortcutRecorder, realtimeSwitch, shortcutRecorder");
    // The walk passes through the recorder, and neither Tab nor Shift+Tab may be recorded there as
    // a shortcut.
    EXPECT_EQ(stored(), getSuggestionShortcut().defaultShortcut);
}

} // namespace
