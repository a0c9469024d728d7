import QtQuick
import QtQuick.Layouts

// A line across a settings form, with an optional title between two half lines.
Item {
    id: root

    property string title

    implicitWidth: 200
    implicitHeight: (title === "" ? 1 : titleText.implicitHeight) + 16

    Rectangle {
        visible: root.title === ""
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 1
        color: "#d0d0d0"
    }

    RowLayout {
        visible: root.title !== ""
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width

        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: "#d0d0d0"
        }
        Text {
            id: titleText
            z: 2
            text: root.title
            textFormat: Text.PlainText
            font.family: "Noto Sans CJK SC"
            font.pixelSize: 11
            color: "#8a8a8a"
        }
        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: "#d0d0d0"
        }
    }
}
