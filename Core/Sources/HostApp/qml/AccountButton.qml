import QtQuick

// The sign-in and sign-out buttons: white text on the fill, lighter while hovered, smaller
// with a blue stroke while pressed.
Item {
    id: button

    signal clicked

    property alias text: label.text
    property color fillColor: "blue"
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
        border.color: button.down ? Qt.rgba(0, 0, 1, 0.5) : button.fillColor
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
