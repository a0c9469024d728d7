import QtQuick
import Navello.Toast

// A text that acts on a single click, on a coloured pill.
Pressable {
    id: label

    property alias text: caption.text

    implicitWidth: caption.implicitWidth + 20
    implicitHeight: caption.implicitHeight + 10
    radius: 5
    color: SystemColors.accent

    HostText {
        id: caption
        anchors.centerIn: parent
        color: "white"
    }
    TapHandler {
        onTapped: label.clicked()
    }
}
