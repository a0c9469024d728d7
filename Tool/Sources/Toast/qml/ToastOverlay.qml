import QtQuick
import Navello.Toast

// Wraps its content and draws the toasts over the bottom centre of it, newest last. The overlay
// takes no input: clicks and scrolls reach the content below.
ToastHandler {
    id: handler

    default property alias content: contentHolder.data

    implicitWidth: contentHolder.childrenRect.width
    implicitHeight: contentHolder.childrenRect.height

    Item {
        id: contentHolder
        anchors.fill: parent
    }

    Column {
        objectName: "toastStack"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.margins: 16
        spacing: 4
        enabled: false

        Repeater {
            model: handler.rows

            Rectangle {
                required property var modelData

                objectName: "toast"
                visible: modelData.shown
                width: label.width + 16
                height: label.height + 16
                radius: 8
                color: modelData.color

                // A line or two within the overlay's width, however narrow the window.
                Text {
                    id: label
                    anchors.centerIn: parent
                    width: Math.max(0, Math.min(implicitWidth, handler.width - 2 * 16 - 16))
                    text: modelData.content
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: "white"
                    font.family: "Noto Sans CJK SC"
                    font.pixelSize: 13
                }
            }
        }
    }
}
