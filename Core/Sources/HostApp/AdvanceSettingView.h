#pragma once

#include <Preferences/AppStorage.h>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The advanced settings: automatic completion, the suggestion style and the manual-trigger
// shortcut, all in the shared suite. A style that cannot be read shows as "auto" and is not
// written until the user picks one.
class AdvanceSettingView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window")
    Q_PROPERTY(bool realtimeSuggestionToggle READ realtimeSuggestionToggle WRITE setRealtimeSuggestionToggle NOTIFY realtimeSuggestionToggleChanged)
    Q_PROPERTY(QString triggerShortCut READ triggerShortCut NOTIFY triggerShortCutChanged)
    Q_PROPERTY(QString suggestionGenerateModeValue READ suggestionGenerateModeValue WRITE setSuggestionGenerateModeValue NOTIFY suggestionGenerateModeValueChanged)
    // One map per style: key and text.
    Q_PROPERTY(QVariantList gernerateStyleOptions READ gernerateStyleOptions CONSTANT)

public:
    // What a key press does to a recording under way; upper case, as QML reads no other enum values.
    enum class RecorderStep { Waiting, Finished, PassedOn };
    Q_ENUM(RecorderStep)

    explicit AdvanceSettingView(QObject *parent = nullptr);

    bool realtimeSuggestionToggle() const;
    void setRealtimeSuggestionToggle(bool on);
    QString triggerShortCut() const { return triggerShortCut_; }
    QString suggestionGenerateModeValue() const { return suggestionGenerateModeValue_; }
    // "auto" and "line" are stored; any other text changes nothing.
    void setSuggestionGenerateModeValue(const QString &value);
    static QVariantList gernerateStyleOptions();

    // A key press while the recorder listens. A modifier alone waits for its key; Tab without
    // Ctrl, Alt or Super is passed on, so the focus can move past the recorder; any other key
    // finishes, storing the shortcut of "GetSuggestion" when the press makes one (Escape never does).
    Q_INVOKABLE RecorderStep recordShortcut(int qtKey, int modifiers);
    // "重置为默认值": Tab and Esc back on, the shortcut back to its default.
    Q_INVOKABLE void reset();

signals:
    void realtimeSuggestionToggleChanged();
    void triggerShortCutChanged();
    void suggestionGenerateModeValueChanged();

private:
    void shortcutChanged();

    AppStorage acceptSuggestionWithTab_;
    AppStorage dismissSuggestionWithEsc_;
    AppStorage realtimeSuggestionToggle_;
    QString triggerShortCut_;
    QString suggestionGenerateModeValue_;
};
