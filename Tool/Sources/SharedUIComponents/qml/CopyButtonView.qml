import QtQuick
import Navello.SharedUIComponents

// A 28 by 28 point icon button: the document icon, or a check mark while the copy shows as done.
Item {
    id: root

    required property CopyButton button

    implicitWidth: 28
    implicitHeight: 28

    Rectangle {
        x: 4
        y: 4
        width: 20
        height: 20
        radius: 4
        color: "#e6e6e6"

        SymbolImage {
            objectName: "copyIcon"
            anchors.centerIn: parent
            width: 14
            height: 14
            name: root.button.isCopied ? "checkmark.circle" : "doc.on.doc"
            color: "#808080"
        }
    }

    TapHandler {
        onTapped: root.button.press()
    }
}
