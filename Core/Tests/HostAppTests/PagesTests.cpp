/*
 * Tests the settings page's backing object, the page itself and the texts of the guide. The first
 * group calls AdvanceSettingView directly and compares what it shows with what is stored; the next
 * checks how shortcuts are named and read from key presses. Page tests then load the QML page on
 * such an object and send it clicks and keys, reading back the shown text, the focus and the
 * stored shortcut. The last tables check the account row and the two step texts. Values meant to
 * be found by a page are stored before its object is made.
 */
#include <HostApp/AdvanceSettingView.h>
#include <HostApp/GuildView.h>
#include <HostApp/ShortcutKeys.h>

#include <Support/TemporaryMainBundle.h>
#include <Support/KeyboardWalk.h>
#include <Support/NamedRow.h>

#include <CodeExtensions/KeyboardShortcutStore.h>
#include <Preferences/SharedUserDefaults.h>
#include <Preferences/UserDefaultPreferenceKeys.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Shown while no shortcut is recorded. It is a fixed text, not the naming of the default shortcut:
// a stored key 42 with modifier 2048 is named "Alt+\" instead.
const QString defaultShortcut = QStringLiteral("⌥+\\");

// Each test starts on an empty suite of its own.
class AdvancedSettings : public testing::Test
{
protected:
    void SetUp() override
    {
        // The folder has to be set before the shared instance is dropped, since the next use makes
        // a new one and that must look in this test's folder.
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        setSharedUserDefaults(nullptr);
    }
    // Runs before the fixture's members are destroyed, so the preferences are let go while their
    // folder still exists.
    void TearDown() override { setSharedUserDefaults(nullptr); }

    // Reads past the page. An empty result means that nothing is stored under the key, which tells
    // a shown default from a written one.
    std::optional<QVariant> stored(const QString &key) const { return sharedUserDefaults()->valueForKey(key); }

    QTemporaryDir folder;
};

TEST_F(AdvancedSettings, AnEmptySuiteShowsAutomaticCompletionOnTheSmartStyleAndTheDefaultShortcut)
{
    AdvanceSettingView page;
    EXPECT_TRUE(page.realtimeSuggestionToggle());
    EXPECT_EQ(page.suggestionGenerateModeValue(), "auto");
    EXPECT_EQ(page.triggerShortCut(), defaultShortcut);
    // Showing the default style must not store it.
    EXPECT_FALSE(stored("SuggestionPresentationMode"));
}

TEST_F(AdvancedSettings, TheStyleIsStoredAsTextAndAnUnknownChoiceWritesNothing)
{
    AdvanceSettingView page;
    page.setSuggestionGenerateModeValue(QStringLiteral("line"));
    EXPECT_EQ(stored("SuggestionPresentationMode"), QVariant("line"));
    page.setSuggestionGenerateModeValue(QStringLiteral("auto"));
    EXPECT_EQ(stored("SuggestionPresentationMode"), QVariant("auto"));
    // "block" is not one of the choices, so the "auto" written just before has to survive.
    page.setSuggestionGenerateModeValue(QStringLiteral("block"));
    EXPECT_EQ(stored("SuggestionPresentationMode"), QVariant("auto"));
}

TEST_F(AdvancedSettings, AStoredStyleThatCannotBeReadShowsAutoAndIsLeftAlone)
{
    // A number and an unknown word both show as "auto"; "line" is the control that shows a
    // readable value coming through. In all three cases the stored value must be unchanged after
    // the page has read it.
    for (const QVariant &value : {QVariant(qlonglong(1)), QVariant("foo"), QVariant("line")}) {
        sharedUserDefaults()->setValueForKey(value, QStringLiteral("SuggestionPresentationMode"));
        AdvanceSettingView page;
        EXPECT_EQ(page.suggestionGenerateModeValue(), value == QVariant("line") ? "line" : "auto") << value.toString().toStdString();
        EXPECT_EQ(stored("SuggestionPresentationMode"), value);
    }
}

TEST_F(AdvancedSettings, TheSwitchWritesAtOnce)
{
    AdvanceSettingView page;
    page.setRealtimeSuggestionToggle(false);
    EXPECT_EQ(stored("RealtimeSuggestionToggle"), QVariant(false));
}

TEST_F(AdvancedSettings, ResetTurnsTabAndEscBackOnLeavesTheSwitchAndShowsTheDefaultShortcut)
{
    // Both keys start as false so that the true found after the reset can only come from the
    // reset.
    sharedUserDefaults()->set(false, &UserDefaultPreferenceKeys::acceptSuggestionWithTab);
    sharedUserDefaults()->set(false, &UserDefaultPreferenceKeys::dismissSuggestionWithEsc);
    AdvanceSettingView page;
    page.setRealtimeSuggestionToggle(false);
    page.recordShortcut(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(page.triggerShortCut(), "Ctrl+Shift+K");
    page.reset();
    EXPECT_EQ(stored("AcceptSuggestionWithTab"), QVariant(true));
    EXPECT_EQ(stored("DismissSuggestionWithEsc"), QVariant(true));
    EXPECT_EQ(stored("RealtimeSuggestionToggle"), QVariant(false));
    EXPECT_EQ(page.triggerShortCut(), defaultShortcut);
    // After a reset the store answers with the default shortcut, while the page shows the fixed
    // text in place of its name.
    EXPECT_EQ(KeyboardShortcutStore::shortcut(getSuggestionShortcut()), getSuggestionShortcut().defaultShortcut);
}

// One row of the naming table. An empty shortcut stands for none recorded.
struct ShortcutCase
{
    const char *name;
    std::optional<KeyboardShortcut> shortcut;
    QString text;
};

using TestSupport::PrintTo;

class ShortcutText : public testing::TestWithParam<ShortcutCase>
{
};

TEST_P(ShortcutText, NamesTheModifiersThenTheKey)
{
    EXPECT_EQ(ShortcutKeys::description(GetParam().shortcut), GetParam().text);
}

// Modifiers add up as bits: 256 is Super, 512 Shift, 2048 Alt and 4096 Ctrl, so AllModifiers holds
// 6912. They are named in the order Ctrl, Alt, Shift, Super, whatever their values. Key code 0 is
// the letter A, so zero must not be taken for "no key". A code without a name is shown by its
// number, as in "#99".
INSTANTIATE_TEST_SUITE_P(Cases, ShortcutText,
                         testing::Values(ShortcutCase{"None", std::nullopt, "⌥+\\"}, ShortcutCase{"AltBackslash", KeyboardShortcut{42, 2048}, "Alt+\\"},
                                         ShortcutCase{"AllModifiers", KeyboardShortcut{0, 256 | 512 | 2048 | 4096}, "Ctrl+Alt+Shift+Super+A"},
                                         ShortcutCase{"UnknownKey", KeyboardShortcut{99, 256}, "Super+#99"}),
                         TestSupport::RowName());

TEST(ShortcutRecording, NeedsAModifierAndAKeyWithAStoredCode)
{
    // A recording needs both halves: K alone lacks a modifier, and F13 with Ctrl has a modifier
    // but no code to store, so each gives nothing.
    EXPECT_EQ(ShortcutKeys::fromKeyPress(Qt::Key_Backslash, Qt::AltModifier), (KeyboardShortcut{42, 2048}));
    EXPECT_EQ(ShortcutKeys::fromKeyPress(Qt::Key_K, Qt::NoModifier), std::nullopt);
    EXPECT_EQ(ShortcutKeys::fromKeyPress(Qt::Key_F13, Qt::ControlModifier), std::nullopt);
}

using Press = std::pair<Qt::Key, Qt::KeyboardModifiers>;

// The advanced page as the window loads it, driven by key events sent to its window.
class AdvanceSettingPage : public AdvancedSettings
{
protected:
    // Makes the settings object first and hands it to the page, so a shortcut stored before this
    // call is what the page shows. The size goes both into the QML text and to the window. Returns
    // false when the page could not be shown, and the other helpers need it to have succeeded.
    bool showPage(QSize size = {900, 500})
    {
        settings = std::make_unique<AdvanceSettingView>();
        return harness.show(QStringLiteral("import Navello.HostApp\nAdvanceSettingPage { width: %1; height: %2 }")
                                .arg(size.width())
                                .arg(size.height())
                                .toUtf8(),
                            {{"settings", QVariant::fromValue(settings.get())}}, size);
    }

    // Sends the press without a release, so several calls in a row act like keys being held down
    // together.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyPress(&harness.view, key, modifiers); }

    // Puts the recorder into recording by a click on its centre, as a user would.
    void startRecording()
    {
        QQuickItem *recorder = harness.item(QStringLiteral("shortcutRecorder"));
        QTest::mouseClick(&harness.view, Qt::LeftButton, {}, ViewHarness::sceneRect(recorder).center().toPoint());
        // Key events go to the item with the focus, so presses sent before the recorder has it
        // would miss it.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return recorder->hasActiveFocus(); }));
    }

    QString shownShortcut() const { return harness.item(QStringLiteral("shortcutText"))->property("text").toString(); }
    QString description() const { return harness.item(QStringLiteral("realtimeDescription"))->property("text").toString(); }
    // Gives the default shortcut when none is recorded, so equality with the default does not
    // prove that something was written.
    static std::optional<KeyboardShortcut> storedShortcut() { return KeyboardShortcutStore::shortcut(getSuggestionShortcut()); }

    // Declared before the harness and so destroyed after it: the page refers to this object until
    // the harness is gone.
    std::unique_ptr<AdvanceSettingView> settings;
    ViewHarness harness;
};

TEST_F(AdvanceSettingPage, WithoutARecordedShortcutTheFixedTextShows)
{
    ASSERT_TRUE(showPage());
    EXPECT_EQ(shownShortcut(), defaultShortcut);
    // The description has the shortcut's text in the middle of its sentence, so both places must
    // show the same one.
    EXPECT_TRUE(description().contains(QStringLiteral("可通过") + defaultShortcut + QStringLiteral("手动触发补全"))) << description().toStdString();
}

TEST_F(AdvanceSettingPage, ARecordedShortcutIsNamedAsLinuxDesktopsNameIt)
{
    // The bits make 4864. The text names Ctrl, Shift and Super in their fixed order, however they
    // are combined here.
    KeyboardShortcutStore::setShortcut(KeyboardShortcut{KeyboardShortcut::backslashKey, 4096 | 256 | 512}, getSuggestionShortcut());
    ASSERT_TRUE(showPage());
    EXPECT_EQ(shownShortcut().toStdString(), "Ctrl+Shift+Super+\\");
    EXPECT_TRUE(description().contains(QStringLiteral("可通过Ctrl+Shift+Super+\\手动触发补全"))) << description().toStdString();
}

// One recording: the presses in the order they are sent, then the shortcut that must be stored and
// the text that must be shown.
struct RecordingCase
{
    const char *name;
    std::vector<Press> presses;
    KeyboardShortcut shortcut;
    QString text;
};

class ShortcutRecorder : public AdvanceSettingPage, public testing::WithParamInterface<RecordingCase>
{
};

// The recording starts on a stored Ctrl+J.
TEST_P(ShortcutRecorder, WaitsThroughTheModifiersForTheKeyAndEscapeKeepsTheStoredShortcut)
{
    // Differs from the default, so a cancelled recording that fell back to the default would be
    // noticed.
    KeyboardShortcutStore::setShortcut(KeyboardShortcut{38, 4096}, getSuggestionShortcut());
    ASSERT_TRUE(showPage());
    startRecording();
    // A modifier pressed by itself must not end the recording; the first other key does, together
    // with the modifiers held at that moment.
    for (const auto &[key, modifiers] : GetParam().presses)
        press(key, modifiers);

    EXPECT_EQ(storedShortcut(), GetParam().shortcut);
    // A finished recording and a cancelled one both give up the focus.
    EXPECT_FALSE(harness.item(QStringLiteral("shortcutRecorder"))->hasActiveFocus());
    EXPECT_EQ(shownShortcut().toStdString(), GetParam().text.toStdString());
    EXPECT_TRUE(description().contains(QStringLiteral("可通过") + GetParam().text + QStringLiteral("手动触发"))) << description().toStdString();
}

constexpr Qt::KeyboardModifiers altShift = Qt::AltModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers everyModifier = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;

// In AltShiftK the presses of Alt and Shift store nothing yet; K then stores key 40 with 2048 +
// 512 = 2560. Each modifier's own press already carries its flag. In EscapeCancels, Escape comes
// with Alt held, which would otherwise satisfy the need for a modifier, yet it cancels and leaves
// key 38 with 4096, shown as "Ctrl+J".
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
    TestSupport::RowName());

TEST_F(AdvanceSettingPage, TabWalksTheControlsInOrderAndMarksTheFocusedOne)
{
    ASSERT_TRUE(showPage());
    // There are four stops, so the fifth Tab comes round to the first. Tab must also leave the
    // recorder instead of being taken as a key to record.
    EXPECT_EQ(TestSupport::walkFocus(harness.view, 5).toStdString(), "realtimeSwitch, styleChoice, resetButton, shortcutRecorder, realtimeSwitch");
    EXPECT_EQ(TestSupport::walkFocus(harness.view, 1, Qt::Key_Backtab).toStdString(), "shortcutRecorder");
    // Walking through the recorder in both directions has recorded nothing.
    EXPECT_EQ(storedShortcut(), getSuggestionShortcut().defaultShortcut);
}

TEST_F(AdvanceSettingPage, SpaceFlipsTheSwitchAndReturnPressesTheResetButton)
{
    // A shortcut other than the default is stored first, so that the reset has something to undo.
    KeyboardShortcutStore::setShortcut(KeyboardShortcut{38, 4096}, getSuggestionShortcut());
    ASSERT_TRUE(showPage());
    EXPECT_EQ(TestSupport::walkFocus(harness.view, 1).toStdString(), "realtimeSwitch");
    QTest::keyClick(&harness.view, Qt::Key_Space);
    EXPECT_FALSE(settings->realtimeSuggestionToggle());
    // The walk goes on from the switch, so two more steps end on the reset button, where Return is
    // sent.
    EXPECT_EQ(TestSupport::walkFocus(harness.view, 2).toStdString(), "styleChoice, resetButton");
    QTest::keyClick(&harness.view, Qt::Key_Return);
    EXPECT_EQ(storedShortcut(), getSuggestionShortcut().defaultShortcut);
    EXPECT_EQ(shownShortcut(), defaultShortcut);
}

// The drop-down and the reset button are set in the labels' font; the cards end before the
// scroll bar, which shows only while the page holds more than it can show.
TEST_F(AdvanceSettingPage, ControlsShareTheLabelsFontAndTheCardsKeepClearOfTheScrollBar)
{
    // A height of 200 is too little for the page's content, which brings out the scroll bar.
    ASSERT_TRUE(showPage({900, 200}));
    QQuickItem *styleLabel = harness.item(QStringLiteral("styleLabel"));
    ASSERT_NE(styleLabel, nullptr);
    const QFont label = styleLabel->property("font").value<QFont>();
    for (const char *control : {"styleChoice", "resetButton"}) {
        const QFont font = harness.item(QString::fromLatin1(control))->property("font").value<QFont>();
        EXPECT_EQ(font.family(), label.family()) << control;
        EXPECT_EQ(font.pixelSize(), label.pixelSize()) << control;
    }
    QQuickItem *bar = harness.item(QStringLiteral("scrollBar"));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    const QList<QQuickItem *> cards = harness.items(QStringLiteral("card"));
    ASSERT_EQ(cards.size(), 2);
    // Both edges are taken in scene coordinates, since the cards and the bar need not share a
    // parent. Touching is allowed, overlapping is not.
    for (QQuickItem *card : cards)
        EXPECT_LE(ViewHarness::sceneRect(card).right(), ViewHarness::sceneRect(bar).left());

    harness.view.resize(900, 800);
    // The page got its height as a plain number in the QML text, so it is set here along with the
    // window's.
    harness.root->setHeight(800);
    EXPECT_FALSE(bar->isVisible());
}

// One account row. The expected text is independent of the expected sign-in state, as the two come
// from separate functions.
struct AccountCase
{
    const char *name;
    bool isLogin;
    QString userName;
    QString enterpriseName;
    bool signedIn;
    QString text;
};

class AccountRow : public testing::TestWithParam<AccountCase>
{
};

// Being signed in takes both the flag and a name that is not empty. The text is made from the
// names alone: without the flag "ada" still gives "ada", and an empty name with "Acme" gives
// "[Acme]". An empty enterprise adds no brackets.
TEST_P(AccountRow, ShowsTheUserWithTheEnterpriseOnlyWhenSignedIn)
{
    const AccountCase &row = GetParam();
    EXPECT_EQ(GuildView::isSignedIn(row.isLogin, row.userName), row.signedIn);
    EXPECT_EQ(GuildView::accountText(row.userName, row.enterpriseName), row.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, AccountRow,
                         testing::Values(AccountCase{"SignedInWithEnterprise", true, "ada", "Acme", true, "ada[Acme]"},
                                         AccountCase{"SignedInAlone", true, "ada", "", true, "ada"},
                                         AccountCase{"FlagWithoutName", true, "", "Acme", false, "[Acme]"},
                                         AccountCase{"NameWithoutFlag", false, "ada", "", false, "ada"}),
                         TestSupport::RowName());

// The entries written to the bundle's info, and the two names that must be read from them.
struct StepCase
{
    const char *name;
    QVariantMap info;
    QString serviceName;
    QString hostAppName;
};

class StepTexts : public testing::TestWithParam<StepCase>
{
};

TEST_P(StepTexts, NameTheServiceAndTheProductFromTheInfoPlist)
{
    // The info has to be written before the names are read, since they come from the main bundle
    // that this object stands in for.
    TestSupport::TemporaryMainBundle bundle;
    bundle.writeInfo(GetParam().info);
    EXPECT_EQ(GuildView::serviceNameFromInfo(), GetParam().serviceName);
    EXPECT_EQ(GuildView::hostAppNameFromInfo(), GetParam().hostAppName);
    // The service's name appears twice, first with ".app" and then bare as the switch to turn on;
    // the extension step likewise repeats the product's name.
    EXPECT_EQ(GuildView::serviceStepText(GuildView::serviceNameFromInfo()),
              "「" + GetParam().serviceName + ".app」服务用于实时代码提示，请按下面提示开启权限，并确保服务启动。进入「系统设置/隐私与安全/辅助功能」，打开「"
                  + GetParam().serviceName + "」开关");
    EXPECT_EQ(GuildView::extensionStepText(GuildView::hostAppNameFromInfo()),
              "「" + GetParam().hostAppName
                  + "] 使用「Xcode」扩展提供代码采纳等功能，请按下面提示开启「Xcode」扩展，进入「系统设置/隐私与安全/扩展/Xcode Source Editor」，勾选「"
                  + GetParam().hostAppName + "」，需要重启「Xcode」使其生效");
}

// A value of the wrong type counts as missing: the number 7 and the boolean true lead to the same
// fallback names as an empty info.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepTexts,
    testing::Values(StepCase{"Named", {{"HOST_APP_OUTSIDE_NAME", "Acme Coder"}, {"EXTENSION_SERVICE_NAME", "AcmeService"}}, "AcmeService", "Acme Coder"},
                    StepCase{"Missing", {}, "FerrowinNavelloService", "ferrowinNavello"},
                    StepCase{"NotText", {{"HOST_APP_OUTSIDE_NAME", 7}, {"EXTENSION_SERVICE_NAME", true}}, "FerrowinNavelloService", "ferrowinNavello"}),
    TestSupport::RowName());

} // namespace
