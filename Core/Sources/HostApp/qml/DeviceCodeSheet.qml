import QtQuick
import QtQuick.Layouts
import Navello.HostApp
import Navello.Toast

// The device-code sign-in: the code to type on the verification page and its address.
Rectangle {
    id: sheet

    required property DeviceCodeView deviceCode

    implicitWidth: column.implicitWidth + 32
    implicitHeight: column.implicitHeight + 32
    color: "white"

    component SheetButton: Rectangle {
        id: button
        property alias text: caption.text
        signal clicked()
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
            HostText {
                objectName: "verificationAddress"
                visible: sheet.deviceCode.verificationUriIsLink
                text: sheet.deviceCode.verificationUri
                color: SystemColors.accent
                font.underline: true
                TapHandler {
                    onTapped: sheet.deviceCode.openVerificationUri()
                }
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
            SheetButton { text: "关闭"; onClicked: sheet.deviceCode.close() }
            SheetButton { text: "复制并前往"; onClicked: sheet.deviceCode.copyAndGo() }
        }
    }
}
