/*
 * A table pins down the settings keys: for each listed member it holds the expected key type, key
 * text and default value. The helper row resolves a member through resolveKeyPath and reduces it
 * to a KeyRow, checking the type while compiling and leaving the rest as plain values for the
 * first test to walk through. The other tests cover what a table row cannot show: two members that
 * share one key text under different value types, and defaults that are computed anew at each
 * resolution. The key texts name what is already stored in users' settings, so a changed text
 * would leave the stored value unread.
 */
#include <Preferences/KeyPath.h>
#include <Preferences/UserDefaultPreferenceKeys.h>

#include <QFontDatabase>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Keys = UserDefaultPreferenceKeys;

// What remains of a key once its value type is gone. The rows have many different key types and
// could not share one vector otherwise, so whatever needs the type is worked out in row() and kept
// here as text or as a Boolean.
struct KeyRow
{
    // Only used to name the failing row, since a member pointer has no printable name.
    const char *member;
    QString key;
    QString expectedKey;
    // The outcome of comparing the defaults, not the defaults themselves: a failure tells which
    // member differs but not by what value.
    bool defaultMatches;
    // Taken from the expected key type, not from the key text, so that the test can hold the two
    // against each other.
    bool featureFlag;
};

// The expected key structure (kind and value type) is checked when the table compiles; the key
// text and the default when it runs.
template<typename ExpectedKey, typename Path>
KeyRow row(const char *member, Path path, const char *expectedKey, const typename ExpectedKey::Value &expectedDefault)
{
    // ExpectedKey is named by the caller and Path is deduced. A setting changed from bool to
    // QString, for example, stops the build here instead of failing a test. The type of
    // expectedDefault depends on ExpectedKey and takes no part in deduction, which is what lets a
    // row pass std::nullopt for an optional colour.
    static_assert(std::is_same_v<KeyOf<Path>, ExpectedKey>, "the member has another key structure");
    const ExpectedKey key = resolveKeyPath(path);
    // The default is compared here because this is the last place where its type is known; the
    // comparison uses the value type's own equality.
    return {member, key.key(), QString::fromUtf8(expectedKey), key.defaultValue() == expectedDefault,
            std::is_same_v<ExpectedKey, FeatureFlag>};
}

// The expected default of the font settings. The family is whatever the platform gives as its
// fixed-pitch font, so the expectation is not tied to one machine. QFontDatabase needs a running
// QGuiApplication, so this may be called from a test but not from the initialiser of a global.
StorableFont monospacedTwelvePoints()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system font brings its own size and weight, which differ between desktops, so both are
    // set to keep the comparison independent of them.
    font.setPointSizeF(12);
    font.setWeight(QFont::Normal);
    return {font};
}

// The expected default of customCommands, written out in full instead of being taken from
// CustomCommand::builtInCommands(), so that the test does not compare the product's list with
// itself. Identifiers, names, prompts, flags and order all count in the comparison, and an edit to
// a built-in command has to be repeated here. The double braces in the last prompt are plain text
// at this point; nothing is filled in.
const QList<CustomCommand> builtInCommands{
    {QStringLiteral("BuiltInCustomCommandExplainSelection"), QStringLiteral("Explain Selection"),
     CustomCommand::ChatWithSelection{QString(), QStringLiteral("Explain the selected code concisely, step-by-step."), true}},
    {QStringLiteral("BuiltInCustomCommandAddDocumentationToSelection"), QStringLiteral("Add Documentation to Selection"),
     CustomCommand::PromptToCode{QString(), QStringLiteral("Add documentation on top of the code. Use triple slash if the language supports it."), false, true}},
    {QStringLiteral("BuiltInCustomCommandSendCodeToChat"), QStringLiteral("Send Selected Code to Chat"),
     CustomCommand::ChatWithSelection{QString(), QStringLiteral("```{{active_editor_language}}\n{{selected_code}}\n```"), true}},
};

// One row for each member under test. The key text is usually the member's name with a capital
// first letter, after "FeatureFlag-" for a flag: disableGitIgnoreCheck becomes
// "FeatureFlag-DisableGitIgnoreCheck". Two rows depart from this and must stay as they are:
// isLogin keeps its small first letter, and presentationMode uses the text of
// suggestionPresentationMode. A new row also changes both counts in the test that reads this
// table.
std::vector<KeyRow> keyTable()
{
    // Shared by the four font rows, which all expect the same default. Being local, it is made
    // only when a test calls this function, after the application object exists.
    const StorableFont monospaced12 = monospacedTwelvePoints();
    return {
        row<PreferenceKey<bool>>("quitXPCServiceOnXcodeAndAppQuit", &Keys::quitXPCServiceOnXcodeAndAppQuit, "QuitXPCServiceOnXcodeAndAppQuit", true),
        row<PreferenceKey<WidgetColorScheme>>("widgetColorScheme", &Keys::widgetColorScheme, "WidgetColorScheme", WidgetColorScheme::dark),
        row<PreferenceKey<bool>>("hideCircularWidget", &Keys::hideCircularWidget, "HideCircularWidget", false),
        row<PreferenceKey<double>>("preferWidgetToStayInsideEditorWhenWidthGreaterThan", &Keys::preferWidgetToStayInsideEditorWhenWidthGreaterThan, "PreferWidgetToStayInsideEditorWhenWidthGreaterThan", 1400.0),
        row<PreferenceKey<SuggestionWidgetPositionMode>>("suggestionWidgetPositionMode", &Keys::suggestionWidgetPositionMode, "SuggestionWidgetPositionMode", SuggestionWidgetPositionMode::fixedToBottom),
        row<PreferenceKey<bool>>("installBetaBuilds", &Keys::installBetaBuilds, "InstallBetaBuilds", false),
        row<PreferenceKey<bool>>("completionHintShown", &Keys::completionHintShown, "CompletionHintShown", false),
        row<PreferenceKey<bool>>("showHideWidgetShortcutGlobally", &Keys::showHideWidgetShortcutGlobally, "ShowHideWidgetShortcutGlobally", false),
        row<FeatureFlag>("animationCCrashSuggestion", &Keys::animationCCrashSuggestion, "FeatureFlag-AnimationCCrashSuggestion", true),
        row<FeatureFlag>("disableGitIgnoreCheck", &Keys::disableGitIgnoreCheck, "FeatureFlag-DisableGitIgnoreCheck", false),
        row<FeatureFlag>("useCustomScrollViewWorkaround", &Keys::useCustomScrollViewWorkaround, "FeatureFlag-UseCustomScrollViewWorkaround", false),
        row<FeatureFlag>("triggerActionWithAccessibilityAPI", &Keys::triggerActionWithAccessibilityAPI, "FeatureFlag-TriggerActionWithAccessibilityAPI", true),
        row<FeatureFlag>("restartXcodeInspectorIfAccessibilityAPIIsMalfunctioning", &Keys::restartXcodeInspectorIfAccessibilityAPIIsMalfunctioning, "FeatureFlag-RestartXcodeInspectorIfAccessibilityAPIIsMalfunctioning", false),
        row<FeatureFlag>("toastForTheReasonWhyXcodeInspectorNeedsToBeRestarted", &Keys::toastForTheReasonWhyXcodeInspectorNeedsToBeRestarted, "FeatureFlag-ToastForTheReasonWhyXcodeInspectorNeedsToBeRestarted", false),
        row<FeatureFlag>("restartXcodeInspectorIfAccessibilityAPIIsMalfunctioningNoTimer", &Keys::restartXcodeInspectorIfAccessibilityAPIIsMalfunctioningNoTimer, "FeatureFlag-RestartXcodeInspectorIfAccessibilityAPIIsMalfunctioningNoTimer", true),
        row<FeatureFlag>("animationBCrashSuggestion", &Keys::animationBCrashSuggestion, "FeatureFlag-AnimationBCrashSuggestion", true),
        row<FeatureFlag>("alwaysAcceptSuggestionWithAccessibilityAPI", &Keys::alwaysAcceptSuggestionWithAccessibilityAPI, "FeatureFlag-AlwaysAcceptSuggestionWithAccessibilityAPI", false),
        row<PreferenceKey<bool>>("disableFloatOnTopWhenTheChatPanelIsDetached", &Keys::disableFloatOnTopWhenTheChatPanelIsDetached, "DisableFloatOnTopWhenTheChatPanelIsDetached", true),
        row<FeatureFlag>("useUserDefaultsBaseAPIKeychain", &Keys::useUserDefaultsBaseAPIKeychain, "FeatureFlag-UseUserDefaultsBaseAPIKeychain", false),
        row<PreferenceKey<QStringList>>("suggestionFeatureEnabledProjectList", &Keys::suggestionFeatureEnabledProjectList, "SuggestionFeatureEnabledProjectList", QStringList()),
        row<PreferenceKey<bool>>("disableSuggestionFeatureGlobally", &Keys::disableSuggestionFeatureGlobally, "DisableSuggestionFeatureGlobally", false),
        row<PreferenceKey<double>>("realtimeSuggestionDebounce", &Keys::realtimeSuggestionDebounce, "RealtimeSuggestionDebounce", 0.2),
        row<PreferenceKey<bool>>("realtimeSuggestionToggle", &Keys::realtimeSuggestionToggle, "RealtimeSuggestionToggle", true),
        row<PreferenceKey<QStringList>>("suggestionFeatureDisabledLanguageList", &Keys::suggestionFeatureDisabledLanguageList, "SuggestionFeatureDisabledLanguageList", QStringList()),
        row<PreferenceKey<SuggestionPresentationMode>>("suggestionPresentationMode", &Keys::suggestionPresentationMode, "SuggestionPresentationMode", SuggestionPresentationMode::automatic),
        row<PreferenceKey<bool>>("suggestionDisplayCompactMode", &Keys::suggestionDisplayCompactMode, "SuggestionDisplayCompactMode", false),
        row<PreferenceKey<bool>>("hideCommonPrecedingSpacesInSuggestion", &Keys::hideCommonPrecedingSpacesInSuggestion, "HideCommonPrecedingSpacesInSuggestion", true),
        row<PreferenceKey<bool>>("keepFloatOnTopIfChatPanelAndXcodeOverlaps", &Keys::keepFloatOnTopIfChatPanelAndXcodeOverlaps, "KeepFloatOnTopIfChatPanelAndXcodeOverlaps", true),
        row<PreferenceKey<bool>>("acceptSuggestionWithTab", &Keys::acceptSuggestionWithTab, "AcceptSuggestionWithTab", true),
        row<PreferenceKey<bool>>("dismissSuggestionWithEsc", &Keys::dismissSuggestionWithEsc, "DismissSuggestionWithEsc", true),
        row<PreferenceKey<bool>>("suggestionWithModifierOnlyForSwift", &Keys::suggestionWithModifierOnlyForSwift, "SuggestionWithModifierOnlyForSwift", false),
        row<PreferenceKey<bool>>("suggestionWithModifierShift", &Keys::suggestionWithModifierShift, "SuggestionWithModifierShift", false),
        row<PreferenceKey<bool>>("suggestionWithModifierControl", &Keys::suggestionWithModifierControl, "SuggestionWithModifierControl", false),
        row<PreferenceKey<bool>>("suggestionWithModifierOption", &Keys::suggestionWithModifierOption, "SuggestionWithModifierOption", false),
        row<PreferenceKey<StorableFont>>("suggestionCodeFont", &Keys::suggestionCodeFont, "SuggestionCodeFont", monospaced12),
        row<PreferenceKey<bool>>("syncSuggestionHighlightTheme", &Keys::syncSuggestionHighlightTheme, "SyncSuggestionHighlightTheme", true),
        row<PreferenceKey<bool>>("syncPromptToCodeHighlightTheme", &Keys::syncPromptToCodeHighlightTheme, "SyncPromptToCodeHighlightTheme", false),
        row<PreferenceKey<bool>>("syncChatCodeHighlightTheme", &Keys::syncChatCodeHighlightTheme, "SyncChatCodeHighlightTheme", false),
        row<PreferenceKey<std::optional<StorableColor>>>("codeForegroundColorLight", &Keys::codeForegroundColorLight, "CodeForegroundColorLight", std::nullopt),
        row<PreferenceKey<std::optional<StorableColor>>>("codeForegroundColorDark", &Keys::codeForegroundColorDark, "CodeForegroundColorDark", std::nullopt),
        row<PreferenceKey<std::optional<StorableColor>>>("codeBackgroundColorLight", &Keys::codeBackgroundColorLight, "CodeBackgroundColorLight", std::nullopt),
        row<PreferenceKey<std::optional<StorableColor>>>("codeBackgroundColorDark", &Keys::codeBackgroundColorDark, "CodeBackgroundColorDark", std::nullopt),
        row<PreferenceKey<StorableFont>>("promptToCodeCodeFont", &Keys::promptToCodeCodeFont, "PromptToCodeCodeFont", monospaced12),
        row<PreferenceKey<std::optional<StorableColor>>>("currentLineBackgroundColorLight", &Keys::currentLineBackgroundColorLight, "CurrentLineBackgroundColorLight", std::nullopt),
        row<PreferenceKey<std::optional<StorableColor>>>("currentLineBackgroundColorDark", &Keys::currentLineBackgroundColorDark, "CurrentLineBackgroundColorDark", std::nullopt),
        row<PreferenceKey<StorableFont>>("codeFontLight", &Keys::codeFontLight, "CodeFontLight", monospaced12),
        row<PreferenceKey<StorableFont>>("codeFontDark", &Keys::codeFontDark, "CodeFontDark", monospaced12),
        row<PreferenceKey<bool>>("suggestionWithModifierCommand", &Keys::suggestionWithModifierCommand, "SuggestionWithModifierCommand", false),
        row<PreferenceKey<bool>>("useGlobalChat", &Keys::useGlobalChat, "UseGlobalChat", true),
        row<PreferenceKey<QString>>("userName", &Keys::userName, "UserName", QString()),
        row<PreferenceKey<QString>>("enterpriseName", &Keys::enterpriseName, "EnterpriseName", QString()),
        row<PreferenceKey<QString>>("enterpriseHostPrefix", &Keys::enterpriseHostPrefix, "EnterpriseHostPrefix", QString()),
        row<PreferenceKey<QString>>("customEndPoint", &Keys::customEndPoint, "CustomEndPoint", QString()),
        row<PreferenceKey<QString>>("authSession", &Keys::authSession, "AuthSession", QString()),
        row<PreferenceKey<bool>>("isLogin", &Keys::isLogin, "isLogin", false),
        row<PreferenceKey<bool>>("authSessionRemovalPending", &Keys::authSessionRemovalPending, "AuthSessionRemovalPending", false),
        row<PreferenceKey<bool>>("hideCommonPrecedingSpacesInPromptToCode", &Keys::hideCommonPrecedingSpacesInPromptToCode, "HideCommonPrecedingSpacesInPromptToCode", true),
        row<PreferenceKey<bool>>("wrapCodeInPromptToCode", &Keys::wrapCodeInPromptToCode, "WrapCodeInPromptToCode", true),
        row<PreferenceKey<QList<CustomCommand>>>("customCommands", &Keys::customCommands, "CustomCommands", builtInCommands),
        row<PreferenceKey<PresentationMode>>("presentationMode", &Keys::presentationMode, "SuggestionPresentationMode", PresentationMode::nearbyTextCursor),
    };
}

} // namespace

TEST(UserDefaultPreferenceKeys, EveryMemberHasItsKeyTextAndDefault)
{
    const std::vector<KeyRow> table = keyTable();
    // Guards against a row being lost from the table, which the loop below could not notice. It
    // stops the test, as the count of distinct texts at the end would mean nothing with rows
    // missing.
    ASSERT_EQ(table.size(), 60u);
    QSet<QString> keyTexts;
    for (const KeyRow &row : table) {
        // All rows fail at the same source lines, so the member's name has to be added to the
        // message.
        SCOPED_TRACE(row.member);
        // Compared as std::string so that a failure prints both texts in readable form.
        EXPECT_EQ(row.key.toStdString(), row.expectedKey.toStdString());
        EXPECT_TRUE(row.defaultMatches);
        // An equality of two Booleans, so it works both ways: a flag without the prefix fails, and
        // so does an ordinary setting whose text starts with it.
        EXPECT_EQ(row.key.startsWith(u"FeatureFlag-"), row.featureFlag);
        keyTexts.insert(row.key);
    }
    // One fewer than the 60 rows, because suggestionPresentationMode and presentationMode have the
    // same text. A smaller number means that two more members have come to share a stored value by
    // accident, for instance through a copied key text.
    EXPECT_EQ(keyTexts.size(), 59);
}

// Both members look at one stored object but expect it in different forms, one as text and the
// other as an integer. They can share the key because a form that does not fit reads as the
// member's own default. The defaults are therefore separate values, and changing one must not be
// expected to change the other.
TEST(UserDefaultPreferenceKeys, TwoMembersShareThePresentationModeKeyWithTheirOwnDefaults)
{
    const auto text = resolveKeyPath(&Keys::suggestionPresentationMode);
    const auto integer = resolveKeyPath(&Keys::presentationMode);
    EXPECT_EQ(text.key(), QStringLiteral("SuggestionPresentationMode"));
    EXPECT_EQ(integer.key(), text.key());
    EXPECT_EQ(text.defaultValue(), SuggestionPresentationMode::automatic);
    EXPECT_EQ(integer.defaultValue(), PresentationMode::nearbyTextCursor);
}

// Resolving a key path twice must give equal keys, whether the default is a constant or is built
// on the spot.
TEST(UserDefaultPreferenceKeys, ResolvingHasNoMemoryOfEarlierResolutions)
{
    // Computed font members make a new font object each time; the two compare equal.
    EXPECT_EQ(resolveKeyPath(&Keys::codeFontDark).defaultValue(), resolveKeyPath(&Keys::codeFontDark).defaultValue());
    // The optional colours default to absent, not to a colour of zeros.
    EXPECT_FALSE(resolveKeyPath(&Keys::codeBackgroundColorLight).defaultValue().has_value());
    // The list is checked again outside the table, where a mismatch is reported on the values
    // themselves and not as a single Boolean.
    EXPECT_EQ(resolveKeyPath(&Keys::customCommands).defaultValue(), builtInCommands);
}
