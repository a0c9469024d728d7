import QtQuick

// A key of the keyboard drawn as an outlined cap around a label.
Item {
    id: cap

    required property real glyphHeight
    required property real keyPadding
    required property color foreground
    default property alias label: holder.data

    implicitWidth: Math.max(glyphHeight, holder.childrenRect.width + 2 * keyPadding)
    implicitHeight: glyphHeight

    Rectangle {
        anchors.fill: parent
        radius: 2
        color: "transparent"
        border.width: 1
        border.color: cap.foreground
    }
    Item {
        id: holder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
}
