/*
 * Pairs each setting's default with the text it is stored under, so that readers and writers of a
 * setting agree on both and on its type. Some keys are data members initialised in place, the rest
 * are built by const functions when called; both forms can be named through a pointer to member.
 * Nothing here reads or writes the store: a key only describes a setting, and the value sits in a
 * suite such as UserDefaults under the key's text. Changing a text therefore leaves a value
 * already stored under the old one unread.
 */
#pragma once

#include "CustomCommand.h"
#include "FeatureFlag.h"
#include "PreferenceKey.h"
#include "PresentationMode.h"
#include "StorableColor.h"
#include "StorableFont.h"
#include "SuggestionPresentationMode.h"
#include "SuggestionWidgetPositionMode.h"
#include "WidgetColorScheme.h"

#include <QStringList>

#include <optional>

// Every setting of the product: its key text and default. Code names a setting by a key path
// (&UserDefaultPreferenceKeys::member, see KeyPath.h), never by its key text. The suite is shared
// with the product's other processes, so keys that nothing here reads keep their texts too.
struct UserDefaultPreferenceKeys
{
    // In these initialisers the default comes first and the key text second. A data member is
    // named by a pointer to data member, a function below by a pointer to member function, so
    // turning one form into the other changes the type that code taking the key path receives.
    PreferenceKey<bool> quitXPCServiceOnXcodeAndAppQuit{true, QStringLiteral("QuitXPCServiceOnXcodeAndAppQuit")};
    PreferenceKey<WidgetColorScheme> widgetColorScheme{WidgetColorScheme::dark, QStringLiteral("WidgetColorScheme")};
    PreferenceKey<bool> hideCircularWidget{false, QStringLiteral("HideCircularWidget")};
    PreferenceKey<double> preferWidgetToStayInsideEditorWhenWidthGreaterThan{
        1400.0, QStringLiteral("PreferWidgetToStayInsideEditorWhenWidthGreaterThan")};
    PreferenceKey<SuggestionWidgetPositionMode> suggestionWidgetPositionMode{
        SuggestionWidgetPositionMode::fixedToBottom, QStringLiteral("SuggestionWidgetPositionMode")};
    PreferenceKey<bool> installBetaBuilds{false, QStringLiteral("InstallBetaBuilds")};
    PreferenceKey<bool> completionHintShown{false, QStringLiteral("CompletionHintShown")};
    PreferenceKey<bool> showHideWidgetShortcutGlobally{false, QStringLiteral("ShowHideWidgetShortcutGlobally")};

    // Computed: a new key structure on every read (a new font object for the font keys).
    FeatureFlag animationCCrashSuggestion() const { return {true, QStringLiteral("FeatureFlag-AnimationCCrashSuggestion")}; }
    // The texts of the FeatureFlag entries begin with FeatureFlag-, which is part of the key as
    // stored and sets them apart from the plain settings in the same suite.
    FeatureFlag disableGitIgnoreCheck() const { return {false, QStringLiteral("FeatureFlag-DisableGitIgnoreCheck")}; }
    FeatureFlag useCustomScrollViewWorkaround() const { return {false, QStringLiteral("FeatureFlag-UseCustomScrollViewWorkaround")}; }
    FeatureFlag triggerActionWithAccessibilityAPI() const { return {true, QStringLiteral("FeatureFlag-TriggerActionWithAccessibilityAPI")}; }
    FeatureFlag restartXcodeInspectorIfAccessibilityAPIIsMalfunctioning() const { return {false, QStringLiteral("FeatureFlag-RestartXcodeInspectorIfAccessibilityAPIIsMalfunctioning")}; }
    FeatureFlag toastForTheReasonWhyXcodeInspectorNeedsToBeRestarted() const { return {false, QStringLiteral("FeatureFlag-ToastForTheReasonWhyXcodeInspectorNeedsToBeRestarted")}; }
    // A setting of its own, though its text merely extends that of
    // restartXcodeInspectorIfAccessibilityAPIIsMalfunctioning by NoTimer: suite keys are matched
    // whole. The defaults differ as well, false there and true here.
    FeatureFlag restartXcodeInspectorIfAccessibilityAPIIsMalfunctioningNoTimer() const { return {true, QStringLiteral("FeatureFlag-RestartXcodeInspectorIfAccessibilityAPIIsMalfunctioningNoTimer")}; }
    FeatureFlag animationBCrashSuggestion() const { return {true, QStringLiteral("FeatureFlag-AnimationBCrashSuggestion")}; }
    FeatureFlag alwaysAcceptSuggestionWithAccessibilityAPI() const { return {false, QStringLiteral("FeatureFlag-AlwaysAcceptSuggestionWithAccessibilityAPI")}; }
    // A plain PreferenceKey among the flags, so its text carries no FeatureFlag- prefix; adding
    // one would point it at another entry of the suite.
    PreferenceKey<bool> disableFloatOnTopWhenTheChatPanelIsDetached() const { return {true, QStringLiteral("DisableFloatOnTopWhenTheChatPanelIsDetached")}; }
    FeatureFlag useUserDefaultsBaseAPIKeychain() const { return {false, QStringLiteral("FeatureFlag-UseUserDefaultsBaseAPIKeychain")}; }
    PreferenceKey<QStringList> suggestionFeatureEnabledProjectList() const { return {QStringList(), QStringLiteral("SuggestionFeatureEnabledProjectList")}; }
    PreferenceKey<bool> disableSuggestionFeatureGlobally() const { return {false, QStringLiteral("DisableSuggestionFeatureGlobally")}; }
    PreferenceKey<double> realtimeSuggestionDebounce() const { return {0.2, QStringLiteral("RealtimeSuggestionDebounce")}; }
    PreferenceKey<bool> realtimeSuggestionToggle() const { return {true, QStringLiteral("RealtimeSuggestionToggle")}; }
    PreferenceKey<QStringList> suggestionFeatureDisabledLanguageList() const { return {QStringList(), QStringLiteral("SuggestionFeatureDisabledLanguageList")}; }
    PreferenceKey<SuggestionPresentationMode> suggestionPresentationMode() const { return {SuggestionPresentationMode::automatic, QStringLiteral("SuggestionPresentationMode")}; }
    PreferenceKey<bool> suggestionDisplayCompactMode() const { return {false, QStringLiteral("SuggestionDisplayCompactMode")}; }
    PreferenceKey<bool> hideCommonPrecedingSpacesInSuggestion() const { return {true, QStringLiteral("HideCommonPrecedingSpacesInSuggestion")}; }
    PreferenceKey<bool> keepFloatOnTopIfChatPanelAndXcodeOverlaps() const { return {true, QStringLiteral("KeepFloatOnTopIfChatPanelAndXcodeOverlaps")}; }
    PreferenceKey<bool> acceptSuggestionWithTab() const { return {true, QStringLiteral("AcceptSuggestionWithTab")}; }
    PreferenceKey<bool> dismissSuggestionWithEsc() const { return {true, QStringLiteral("DismissSuggestionWithEsc")}; }
    PreferenceKey<bool> suggestionWithModifierOnlyForSwift() const { return {false, QStringLiteral("SuggestionWithModifierOnlyForSwift")}; }
    // One Boolean for each modifier key rather than a combined mask: Shift, Control, Option and,
    // further down, Command. The texts differ, so a change to one leaves the others as stored, and
    // all four start as false.
    PreferenceKey<bool> suggestionWithModifierShift() const { return {false, QStringLiteral("SuggestionWithModifierShift")}; }
    PreferenceKey<bool> suggestionWithModifierControl() const { return {false, QStringLiteral("SuggestionWithModifierControl")}; }
    PreferenceKey<bool> suggestionWithModifierOption() const { return {false, QStringLiteral("SuggestionWithModifierOption")}; }
    // Built in the call, so the font is created when the key is asked for and not when a
    // UserDefaultPreferenceKeys object is constructed. The other three font keys start from the
    // same size, 12, but each has its own text, so a font chosen for one does not carry over.
    PreferenceKey<StorableFont> suggestionCodeFont() const { return {StorableFont{monospacedSystemFont(12)}, QStringLiteral("SuggestionCodeFont")}; }
    PreferenceKey<bool> syncSuggestionHighlightTheme() const { return {true, QStringLiteral("SyncSuggestionHighlightTheme")}; }
    PreferenceKey<bool> syncPromptToCodeHighlightTheme() const { return {false, QStringLiteral("SyncPromptToCodeHighlightTheme")}; }
    PreferenceKey<bool> syncChatCodeHighlightTheme() const { return {false, QStringLiteral("SyncChatCodeHighlightTheme")}; }
    // std::nullopt as the default lets a reader tell that no colour was chosen, which a default
    // colour could not. The six optional colours come in light and dark pairs with separate texts,
    // so one of a pair may be set while the other is still absent.
    PreferenceKey<std::optional<StorableColor>> codeForegroundColorLight() const { return {std::nullopt, QStringLiteral("CodeForegroundColorLight")}; }
    PreferenceKey<std::optional<StorableColor>> codeForegroundColorDark() const { return {std::nullopt, QStringLiteral("CodeForegroundColorDark")}; }
    PreferenceKey<std::optional<StorableColor>> codeBackgroundColorLight() const { return {std::nullopt, QStringLiteral("CodeBackgroundColorLight")}; }
    PreferenceKey<std::optional<StorableColor>> codeBackgroundColorDark() const { return {std::nullopt, QStringLiteral("CodeBackgroundColorDark")}; }
    PreferenceKey<StorableFont> promptToCodeCodeFont() const { return {StorableFont{monospacedSystemFont(12)}, QStringLiteral("PromptToCodeCodeFont")}; }
    PreferenceKey<std::optional<StorableColor>> currentLineBackgroundColorLight() const { return {std::nullopt, QStringLiteral("CurrentLineBackgroundColorLight")}; }
    PreferenceKey<std::optional<StorableColor>> currentLineBackgroundColorDark() const { return {std::nullopt, QStringLiteral("CurrentLineBackgroundColorDark")}; }
    PreferenceKey<StorableFont> codeFontLight() const { return {StorableFont{monospacedSystemFont(12)}, QStringLiteral("CodeFontLight")}; }
    PreferenceKey<StorableFont> codeFontDark() const { return {StorableFont{monospacedSystemFont(12)}, QStringLiteral("CodeFontDark")}; }
    PreferenceKey<bool> suggestionWithModifierCommand() const { return {false, QStringLiteral("SuggestionWithModifierCommand")}; }
    PreferenceKey<bool> useGlobalChat() const { return {true, QStringLiteral("UseGlobalChat")}; }
    PreferenceKey<QString> userName() const { return {QString(), QStringLiteral("UserName")}; }
    PreferenceKey<QString> enterpriseName() const { return {QString(), QStringLiteral("EnterpriseName")}; }
    PreferenceKey<QString> enterpriseHostPrefix() const { return {QString(), QStringLiteral("EnterpriseHostPrefix")}; }
    PreferenceKey<QString> customEndPoint() const { return {QString(), QStringLiteral("CustomEndPoint")}; }
    PreferenceKey<QString> authSession() const { return {QString(), QStringLiteral("AuthSession")}; }
    // The text starts with a small letter, unlike the other texts here. Key lookup tells capitals
    // from small letters, so IsLogin would be a different entry and a stored true would no longer
    // be found.
    PreferenceKey<bool> isLogin() const { return {false, QStringLiteral("isLogin")}; }
    // A sign-out whose removal of the session from the keychain failed: the removal is tried
    // again before the session is read, and the session is never taken up meanwhile.
    PreferenceKey<bool> authSessionRemovalPending() const { return {false, QStringLiteral("AuthSessionRemovalPending")}; }
    PreferenceKey<bool> hideCommonPrecedingSpacesInPromptToCode() const { return {true, QStringLiteral("HideCommonPrecedingSpacesInPromptToCode")}; }
    PreferenceKey<bool> wrapCodeInPromptToCode() const { return {true, QStringLiteral("WrapCodeInPromptToCode")}; }
    // The default is fetched from CustomCommand at each call, so the built-in commands are defined
    // there and a change to them needs no edit here.
    PreferenceKey<QList<CustomCommand>> customCommands() const { return {CustomCommand::builtInCommands(), QStringLiteral("CustomCommands")}; }
    // Shares its key text with suggestionPresentationMode, so both names reach one stored entry,
    // and a write through either is what the other then finds. The enum types and defaults differ:
    // nearbyTextCursor here, automatic there.
    PreferenceKey<PresentationMode> presentationMode() const { return {PresentationMode::nearbyTextCursor, QStringLiteral("SuggestionPresentationMode")}; }
};
