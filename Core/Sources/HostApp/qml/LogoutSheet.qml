import QtQuick
import Navello.HostApp
import Navello.Toast

// The sign-out confirmation: 240 by 240, gray, the message and "取消" / "确定". It takes the
// focus with its popup; Escape cancels as "取消" does.
Rectangle {
    id: sheet

    required property LogoutView logout

    objectName: "logoutSheetContent"
    focus: true
    Keys.onEscapePressed: sheet.logout.cancel()
    implicitWidth: 240
    implicitHeight: 240
    radius: 10
    color: "gray"

    component SheetButton: Pressable {
        id: button
        property alias text: caption.text
        property color textColor
        width: 80
        height: 24
        radius: 6
        HostText {
            id: caption
            anchors.centerIn: parent
            font.pixelSize: 14
            color: button.textColor
        }
        TapHandler { onTapped: button.clicked() }
    }

    Column {
        anchors.centerIn: parent
        spacing: 8
        Image {
            objectName: "logo"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: sheet.logout.logo !== ""
            source: sheet.logout.logo
            height: 100
            fillMode: Image.PreserveAspectFit
        }
        HostText {
            width: 220
            padding: 10
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: sheet.logout.message
            font.pixelSize: 14
            color: "white"
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            SheetButton { objectName: "cancelLogout"; text: "取消"; color: "white"; textColor: "black"; onClicked: sheet.logout.cancel() }
            SheetButton { objectName: "confirmLogout"; text: "确定"; color: SystemColors.accent; textColor: "white"; onClicked: sheet.logout.confirmLogout() }
        }
        Item { width: 1; height: 14 }
    }
}
