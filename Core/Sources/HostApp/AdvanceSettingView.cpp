/*
 * Backs the advanced settings with values from the shared preferences. The switches read and write
 * through AppStorage members, while the suggestion style and the shortcut text are copies taken at
 * construction and updated by this object's own methods. recordShortcut() and reset() change the
 * shortcut store first and then call shortcutChanged(), which reads the store again and signals
 * only when the text differs.
 */
#include "AdvanceSettingView.h"

#include "ShortcutKeys.h"

#include <CodeExtensions/KeyboardShortcutStore.h>
#include <Preferences/SharedUserDefaults.h>
#include <Preferences/UserDefaultPreferenceKeys.h>

namespace {

// Until the user records a shortcut the fixed text shows rather than a description of the default.
QString currentShortcutText()
{
    // The default is left out of this name, so the lookup can find only a shortcut that was
    // recorded.
    const KeyboardShortcutName recorded{getSuggestionShortcut().rawValue, std::nullopt};
    return ShortcutKeys::description(KeyboardShortcutStore::shortcut(recorded));
}

} // namespace

AdvanceSettingView::AdvanceSettingView(QObject *parent)
    : QObject(parent),
      acceptSuggestionWithTab_(&UserDefaultPreferenceKeys::acceptSuggestionWithTab),
      dismissSuggestionWithEsc_(&UserDefaultPreferenceKeys::dismissSuggestionWithEsc),
      realtimeSuggestionToggle_(&UserDefaultPreferenceKeys::realtimeSuggestionToggle),
      triggerShortCut_(currentShortcutText()),
      suggestionGenerateModeValue_(
          sharedUserDefaults()->value(&UserDefaultPreferenceKeys::suggestionPresentationMode) == SuggestionPresentationMode::line
              ? QStringLiteral("line")
              : QStringLiteral("auto"))
{
    // The setter emits nothing itself; the storage's own signal is what tells QML that the switch
    // changed.
    connect(&realtimeSuggestionToggle_, &AppStorage::valueChanged, this, &AdvanceSettingView::realtimeSuggestionToggleChanged);
}

bool AdvanceSettingView::realtimeSuggestionToggle() const
{
    return realtimeSuggestionToggle_.value().toBool();
}

void AdvanceSettingView::setRealtimeSuggestionToggle(bool on)
{
    realtimeSuggestionToggle_.setValue(on);
}

void AdvanceSettingView::setSuggestionGenerateModeValue(const QString &value)
{
    if (value == suggestionGenerateModeValue_)
        return;
    suggestionGenerateModeValue_ = value;
    emit suggestionGenerateModeValueChanged();
    if (const std::optional<SuggestionPresentationMode> mode = fromRawValue<SuggestionPresentationMode>(value))
        sharedUserDefaults()->set(*mode, &UserDefaultPreferenceKeys::suggestionPresentationMode);
}

QVariantList AdvanceSettingView::gernerateStyleOptions()
{
    return {QVariantMap{{QStringLiteral("key"), QStringLiteral("auto")}, {QStringLiteral("text"), QStringLiteral("智能模式 - 根据上下文智能生成代码块或者行")}},
            QVariantMap{{QStringLiteral("key"), QStringLiteral("line")},
                        {QStringLiteral("text"), QStringLiteral("仅按行生成模式 - 仅生成一行代码或者补全当前行")}}};
}

// The order of the tests decides the outcome. Shift+Tab arrives as Key_Backtab, and Shift is not
// in the tested mask, so it is passed on; Ctrl+Tab fails that test and goes on to be recorded.
AdvanceSettingView::RecorderStep AdvanceSettingView::recordShortcut(int qtKey, int modifiers)
{
    const Qt::KeyboardModifiers held(modifiers);
    if (ShortcutKeys::isModifierKey(qtKey))
        return RecorderStep::Waiting;
    if ((qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab) && !(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return RecorderStep::PassedOn;
    // Tested before the conversion and without regard to modifiers, so Ctrl+Escape also ends the
    // recording with the stored shortcut untouched.
    if (qtKey == Qt::Key_Escape)
        return RecorderStep::Finished;
    if (const std::optional<KeyboardShortcut> shortcut = ShortcutKeys::fromKeyPress(qtKey, held)) {
        KeyboardShortcutStore::setShortcut(shortcut, getSuggestionShortcut());
        shortcutChanged();
    }
    // A press that makes no shortcut ends the recording too, and the earlier shortcut stays.
    return RecorderStep::Finished;
}

void AdvanceSettingView::reset()
{
    // Only these two switches and the shortcut are reset; realtimeSuggestionToggle and the
    // suggestion style keep their values.
    acceptSuggestionWithTab_.setValue(true);
    dismissSuggestionWithEsc_.setValue(true);
    KeyboardShortcutStore::reset(getSuggestionShortcut());
    // The text would otherwise keep showing the shortcut that was just reset.
    shortcutChanged();
}

void AdvanceSettingView::shortcutChanged()
{
    // Registering the global shortcut is not this process's job, so there is nothing to disable.
    const QString text = currentShortcutText();
    if (text != triggerShortCut_) {
        triggerShortCut_ = text;
        emit triggerShortCutChanged();
    }
}
