import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Navello.HostApp
import Navello.Toast

// The advanced settings: automatic completion, the suggestion style and the shortcut.
Rectangle {
    id: page

    required property AdvanceSettingView settings

    color: SystemColors.pageBackground

    component Card: Rectangle {
        objectName: "card"
        radius: 8
        color: Qt.rgba(0.5, 0.5, 0.5, 0.1)
        border.width: 1
        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.2)
    }

    Flickable {
        id: flickable
        anchors.fill: parent
        contentHeight: column.implicitHeight + 16
        clip: true

        ColumnLayout {
            id: column
            x: 8
            y: 8
            width: page.width - 16 - scrollBar.width
            spacing: 10

            PageText { text: "补全设置" }
            Card {
                Layout.fillWidth: true
                implicitHeight: completion.implicitHeight + 16
                ColumnLayout {
                    id: completion
                    x: 8
                    y: 8
                    width: parent.width - 16
                    RowLayout {
                        ColumnLayout {
                            Layout.fillWidth: true
                            PageText { text: "自动触发代码补全" }
                            HostText {
                                objectName: "realtimeDescription"
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: "开启后，回车、停顿等操作均会触发代码补全；若关闭选项，可通过" + page.settings.triggerShortCut + "手动触发补全"
                                color: "gray"
                                font.pixelSize: 12
                            }
                        }
                        HostSwitch {
                            objectName: "realtimeSwitch"
                            activeFocusOnTab: true
                            checked: page.settings.realtimeSuggestionToggle
                            onToggled: page.settings.realtimeSuggestionToggle = checked
                        }
                    }
                    Rectangle { Layout.fillWidth: true; height: 1; color: "#d0d0d0" }
                    RowLayout {
                        PageText { id: styleLabel; objectName: "styleLabel"; text: "代码建议风格" }
                        HostComboBox {
                            objectName: "styleChoice"
                            Layout.preferredWidth: 380
                            font: styleLabel.font
                            model: page.settings.gernerateStyleOptions
                            textRole: "text"
                            valueRole: "key"
                            // The options come in this order: "auto", then "line".
                            currentIndex: page.settings.suggestionGenerateModeValue === "line" ? 1 : 0
                            onActivated: page.settings.suggestionGenerateModeValue = currentValue
                            activeFocusOnTab: true
                        }
                    }
                    HostText {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: "你可以选择生成偏好。默认为智能模式，即插件会根据你的上下文智能生成最佳的补全，可能按行或者按块。如果你选择了仅按行生成，插件会每次生成一行代码，或者补全当前行。"
                        color: "gray"
                        font.pixelSize: 12
                    }
                }
            }

            RowLayout {
                Layout.topMargin: 10
                PageText { text: "快捷键（你可以修改快捷键，但不要与 Xcode 快捷键冲突）" }
                Button {
                    id: resetButton
                    objectName: "resetButton"
                    text: "重置为默认值"
                    font: styleLabel.font
                    onClicked: page.settings.reset()
                    activeFocusOnTab: true
                    // Space presses a button already; Return and Enter do too.
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    background: HostButtonPanel { control: resetButton }
                    FocusMark {}
                }
            }
            Card {
                Layout.fillWidth: true
                implicitHeight: recorderRow.implicitHeight + 16
                RowLayout {
                    id: recorderRow
                    x: 8
                    y: 8
                    PageText { text: "获取推荐" }
                    // Records while it holds the focus; the focus goes when the recording ends.
                    Rectangle {
                        id: recorder
                        objectName: "shortcutRecorder"
                        implicitWidth: 120
                        implicitHeight: 24
                        radius: 5
                        color: "white"
                        border.color: activeFocus ? SystemColors.accent : "#c0c0c0"
                        activeFocusOnTab: true
                        // A click starts a recording without the keyboard's mark.
                        property bool tapped: false
                        readonly property bool visualFocus: activeFocus && !tapped
                        onActiveFocusChanged: if (!activeFocus) tapped = false
                        HostText {
                            objectName: "shortcutText"
                            anchors.centerIn: parent
                            text: recorder.activeFocus ? "请按下快捷键" : page.settings.triggerShortCut
                        }
                        FocusMark {}
                        Keys.onPressed: (event) => {
                            const step = page.settings.recordShortcut(event.key, event.modifiers)
                            event.accepted = step !== AdvanceSettingView.PassedOn
                            if (step === AdvanceSettingView.Finished)
                                focus = false
                        }
                        TapHandler {
                            onTapped: {
                                recorder.tapped = true
                                recorder.forceActiveFocus()
                            }
                        }
                    }
                }
            }
        }
    }
    HostScrollBar { id: scrollBar; objectName: "scrollBar"; flickable: flickable; background: page.color }
}
