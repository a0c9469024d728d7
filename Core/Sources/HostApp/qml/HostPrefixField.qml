import QtQuick
import QtQuick.Controls
import Navello.HostApp
import Navello.Toast

// The enterprise host name: a field for its prefix and the fixed postfix after it. Loaded by its
// address only where the sign-in needs a host name: a text field is costly to make, and its
// Controls would hold up the window's first frame.
Rectangle {
    required property MainView window
    required property GuildView guide

    implicitWidth: hostRow.implicitWidth + 2
    implicitHeight: hostRow.implicitHeight + 2
    radius: 8
    color: "transparent"
    border.color: Qt.rgba(0.5, 0.5, 0.5, 0.5)
    Row {
        id: hostRow
        anchors.centerIn: parent
        spacing: 4
        TextField {
            objectName: "hostPrefixField"
            width: 130
            placeholderText: "请输入企业域名"
            font.family: "Noto Sans CJK SC"
            text: window.enterpriseHostPrefix
            onTextEdited: window.enterpriseHostPrefix = text
            // Without the style's focus frame: the window's ring marks the keyboard's focus.
            background: ControlFrame {
                implicitWidth: 120
                implicitHeight: 24
                color: palette.base
            }
            FocusMark {}
        }
        HostText {
            anchors.verticalCenter: parent.verticalCenter
            padding: 6
            text: guide.hostnamePostfix
            color: "gray"
        }
    }
}
