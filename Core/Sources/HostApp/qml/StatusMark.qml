import QtQuick
import Navello.Toast

// A status flag as a check or a cross with its text, green or red.
Rectangle {
    property bool flag
    property string trueText
    property string falseText

    implicitWidth: row.implicitWidth + 10
    implicitHeight: row.implicitHeight + 6
    radius: 5
    color: "white"

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4

        HostSymbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            name: flag ? "checkmark.circle.fill" : "xmark.circle"
            color: flag ? SystemColors.green : SystemColors.red
        }
        HostText {
            objectName: "statusMark"
            text: flag ? trueText : falseText
            font.pixelSize: 10
            color: flag ? SystemColors.green : SystemColors.red
        }
    }
}
