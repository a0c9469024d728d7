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

    HostButtonPanel {
        anchors.fill: parent
        control: button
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
