import QtQuick

// A push button's panel in the desktop's manner: a light gradient, darker while the control is
// down; a flat control shows it only while hovered or down. It shows no focus: the window's ring
// (FocusMark) is the one mark of the keyboard's focus. Sized as the Controls' buttons are.
ControlFrame {
    id: panel

    // Anything with `down` and `hovered`, and `flat` where it can be flat.
    required property Item control
    readonly property color fill: control.hovered ? Qt.lighter(palette.button, 1.04) : palette.button

    implicitWidth: 80
    implicitHeight: 24
    visible: !control.flat || control.down || control.hovered
    color: control.down ? Qt.darker(fill, 1.1) : fill
    gradient: control.down ? null : raised

    Gradient {
        id: raised
        GradientStop { position: 0; color: Qt.lighter(panel.fill, 1.24) }
        GradientStop { position: 1; color: Qt.lighter(panel.fill, 1.02) }
    }
    Rectangle {
        x: 1
        y: 1
        width: parent.width - 2
        height: parent.height - 2
        radius: 2
        color: "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }
}
