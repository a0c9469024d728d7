import QtQuick
import QtQuick.Layouts
import Navello.HostApp
import Navello.Toast

// The device-code sign-in: the code to type on the verification page and its address. It takes
// the focus with its popup; Escape closes it as "关闭" does.
Rectangle {
    id: sheet

    required property DeviceCodeView deviceCode

    objectName: "deviceCodeSheetContent"
    focus: true
    Keys.onEscapePressed: sheet.deviceCode.close()
    implicitWidth: column.implicitWidth + 32
    implicitHeight: column.implicitHeight + 32
    color: "white"

    component SheetButton: Pressable {
        id: button
        property alias text: caption.text
        implicitWidth: caption.implicitWidth
        implicitHeight: caption.implicitHeight
        radius: 5
        color: Qt.rgba(0.5, 0.5, 0.5, 0.1)
        HostText { id: caption; anchors.centerIn: parent }
        TapHandler { onTapped: button.clicked() }
    }

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        spacing: 8
        HostText { text: "[ferrowin统一认证]:请打开认证地址，输入一下设备码登录" }
        Row {
            spacing: 4
            HostText { text: "认证地址：" }
            // A text that is not an address is left out, as an empty one is.
            Pressable {
                id: link
                objectName: "verificationLink"
                visible: sheet.deviceCode.verificationUriIsLink
                implicitWidth: address.implicitWidth
                implicitHeight: address.implicitHeight
                onClicked: sheet.deviceCode.openVerificationUri()
                HostText {
                    id: address
                    objectName: "verificationAddress"
                    text: sheet.deviceCode.verificationUri
                    color: SystemColors.accent
                    font.underline: true
                }
                TapHandler { onTapped: link.clicked() }
            }
        }
        Row {
            spacing: 4
            HostText { text: "设备码："; anchors.verticalCenter: parent.verticalCenter }
            Rectangle {
                implicitWidth: code.implicitWidth + 10
                implicitHeight: code.implicitHeight + 10
                radius: 8
                color: Qt.rgba(0.5, 0.5, 0.5, 0.1)
                HostText { id: code; objectName: "userCode"; anchors.centerIn: parent; text: sheet.deviceCode.userCode }
            }
        }
        RowLayout {
            Item { Layout.fillWidth: true }
            SheetButton { objectName: "closeDeviceCode"; text: "关闭"; onClicked: sheet.deviceCode.close() }
            SheetButton { objectName: "copyAndGo"; text: "复制并前往"; onClicked: sheet.deviceCode.copyAndGo() }
        }
    }
}
