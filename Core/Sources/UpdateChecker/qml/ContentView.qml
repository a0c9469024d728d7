import QtQuick
import QtQuick.Controls
import Navello.UpdateChecker
import Navello.Toast

// The update window's content: the logo, then the offered version with its download button and
// the second button, or the line that the installed version is the newest.
Rectangle {
    id: root

    required property UpdateWindowState windowState

    readonly property string fontFamily: "Noto Sans CJK SC"
    readonly property color blue: "#007AFF"
    readonly property color darkGray: Qt.rgba(0.3, 0.3, 0.3, 1)

    implicitWidth: 280
    implicitHeight: 260
    color: "#808080"
    radius: 10

    // Always plain: the version comes from the agent, and markup in it must read as the
    // characters it is made of.
    component Caption: Text {
        textFormat: Text.PlainText
        color: "white"
        font.family: root.fontFamily
        font.pixelSize: 14
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    component BoxButton: Button {
        id: button

        property color fill: root.blue
        property color textColor: "white"

        implicitWidth: 200
        implicitHeight: 24
        padding: 0
        background: Rectangle {
            color: button.fill
            radius: 6
        }
        contentItem: Caption {
            text: button.text
            color: button.textColor
        }
        // Space presses a button already; Return and Enter do too.
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        FocusMark { radius: 9 }
    }

    Column {
        anchors.centerIn: parent
        spacing: 0

        Image {
            objectName: "logo"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.windowState.logoSource !== ""
            source: root.windowState.logoSource
            width: 128
            height: 128
            fillMode: Image.PreserveAspectFit
        }
        Item { width: 1; height: 12 }

        Column {
            objectName: "newVersion"
            visible: root.windowState.hasNewVersion
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 0

            Caption {
                objectName: "headline"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "检测到新版本：" + root.windowState.version
            }
            Item { width: 1; height: 14 }
            BoxButton {
                objectName: "mainButton"
                implicitHeight: 26
                text: root.windowState.buttonText
                enabled: root.windowState.mainButtonEnabled
                fill: enabled ? root.blue : root.darkGray
                onClicked: root.windowState.pressOk()
            }
            Item { width: 1; height: 6 }
            BoxButton {
                objectName: "secondButton"
                visible: root.windowState.secondButtonText !== ""
                text: root.windowState.secondButtonText
                fill: "white"
                textColor: "black"
                onClicked: root.windowState.pressCancel()
            }
        }

        Column {
            objectName: "upToDate"
            visible: !root.windowState.hasNewVersion
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 0

            Caption {
                objectName: "upToDateLine"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.windowState.version + "已经是最新版本。"
            }
            Item { width: 1; height: 8 }
            Caption {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "无需更新。"
            }
            Item { width: 1; height: 20 }
            BoxButton {
                objectName: "okButton"
                text: "ok"
                onClicked: root.windowState.pressOk()
            }
        }
    }
}
