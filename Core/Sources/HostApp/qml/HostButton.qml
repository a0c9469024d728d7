import QtQuick

// A push button drawn here in the desktop's manner (a bordered panel with a light gradient,
// darker while pressed), so that the window's first frame does not wait for a Controls style to
// load. A flat button shows its panel only while hovered or pressed. The content is its child.
Pressable {
    id: button

    property bool flat: false
    property real padding: 4
    property real minimumWidth: 80
    property real minimumHeight: 24
    default property alias content: holder.data
    readonly property alias down: pointer.pressed
    readonly property alias hovered: pointer.containsMouse

    implicitWidth: Math.max(minimumWidth, holder.implicitWidth + 2 * padding)
    implicitHeight: Math.max(minimumHeight, holder.implicitHeight + 2 * padding)

    Rectangle {
        id: panel

        readonly property color fill: button.hovered ? Qt.lighter(button.palette.button, 1.04) : button.palette.button

        anchors.fill: parent
        visible: !button.flat || button.down || button.hovered
        radius: 2
        color: button.down ? Qt.darker(fill, 1.1) : fill
        gradient: button.down ? null : raised
        border.color: Qt.darker(button.palette.window, 1.4)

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
    Item {
        id: holder
        anchors.centerIn: parent
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
        width: implicitWidth
        height: implicitHeight
    }
    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
