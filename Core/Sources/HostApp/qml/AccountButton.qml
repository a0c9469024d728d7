import QtQuick
import Navello.Toast

// The sign-in and sign-out buttons: white text on the fill, lighter while hovered, smaller
// with a half-transparent accent stroke while pressed.
Pressable {
    id: button

    property alias text: label.text
    property color fillColor: SystemColors.accent
    readonly property alias down: pointer.pressed
    readonly property alias hovered: pointer.containsMouse

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    scale: down ? 0.7 : 1.0
    Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: button.fillColor
        opacity: button.hovered ? 0.7 : 1.0
        border.width: 2
        border.color: button.down ? Qt.rgba(SystemColors.accent.r, SystemColors.accent.g, SystemColors.accent.b, 0.5) : button.fillColor
    }
    HostText {
        id: label
        anchors.fill: parent
        font.family: "Noto Sans CJK SC"
        font.pixelSize: 12
        color: "white"
        leftPadding: 10
        rightPadding: 10
        topPadding: 5
        bottomPadding: 5
    }
    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
