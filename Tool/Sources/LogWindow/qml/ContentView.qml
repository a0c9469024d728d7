import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Navello.LogWindow

// The log window's content: the numbered log lines and the copy and close buttons.
Item {
    id: root

    required property UpdateWindowState windowState

    readonly property string fontFamily: "Noto Sans CJK SC"

    implicitWidth: 1200
    implicitHeight: 600

    component CaptionButton: Button {
        id: button

        implicitWidth: 200
        implicitHeight: 24
        padding: 0
        background: Rectangle {
            color: "#007AFF"
            radius: 6
        }
        contentItem: Text {
            text: button.text
            color: "white"
            font.family: root.fontFamily
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "white"
        radius: 10
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width
        spacing: 0

        Item { implicitHeight: 10 }

        ScrollView {
            objectName: "logScroll"
            Layout.fillWidth: true
            Layout.preferredHeight: 500
            Layout.margins: 16

            TextArea {
                objectName: "logText"
                text: root.windowState.logText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: root.fontFamily
                font.pixelSize: 13
            }
        }

        Item { implicitHeight: 10 }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8

            CaptionButton {
                objectName: "copyButton"
                text: root.windowState.copyDescribe
                onClicked: root.windowState.pressCopy()
            }
            CaptionButton {
                objectName: "closeButton"
                text: qsTr("关闭")
                onClicked: root.windowState.pressClose()
            }
        }

        Item { implicitHeight: 10 }
    }
}
