import QtQuick

// The application's version, small, white on gray.
Rectangle {
    property alias text: label.text

    implicitWidth: label.implicitWidth + 6
    implicitHeight: label.implicitHeight + 6
    radius: 3
    color: "gray"

    HostText {
        id: label
        anchors.centerIn: parent
        font.pixelSize: 7
        color: "white"
    }
}
