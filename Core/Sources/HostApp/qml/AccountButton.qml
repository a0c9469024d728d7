import QtQuick
import QtQuick.Controls

// The sign-in and sign-out buttons: white text on the fill, lighter while hovered, smaller
// with a blue stroke while pressed.
Button {
    id: button

    property color fillColor: "blue"

    hoverEnabled: true
    font.family: "Noto Sans CJK SC"
    font.pixelSize: 12
    padding: 0
    scale: down ? 0.7 : 1.0
    Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

    contentItem: HostText {
        text: button.text
        font: button.font
        color: "white"
        leftPadding: 10
        rightPadding: 10
        topPadding: 5
        bottomPadding: 5
    }
    background: Rectangle {
        radius: 5
        color: button.fillColor
        opacity: button.hovered ? 0.7 : 1.0
        border.width: 2
        border.color: button.down ? Qt.rgba(0, 0, 1, 0.5) : button.fillColor
    }
}
