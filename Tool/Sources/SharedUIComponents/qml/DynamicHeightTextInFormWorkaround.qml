import QtQuick
import QtQuick.Layouts

// Keeps its content at its natural height in a form row, at the leading edge of the row's width.
RowLayout {
    default property alias content: holder.data

    spacing: 0

    Item {
        id: holder
        Layout.preferredWidth: childrenRect.width
        Layout.preferredHeight: childrenRect.height
        Layout.fillHeight: false
        Layout.alignment: Qt.AlignTop
    }
    Item {
        Layout.fillWidth: true
    }
}
