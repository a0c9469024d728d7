import QtQuick
import QtQuick.Controls
import Navello.SharedUIComponents

// A settings row: the label, then a button with the font's name and size that opens the font panel.
Row {
    id: root

    required property FontPicker picker
    property string label

    spacing: 8

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        textFormat: Text.PlainText
        font.family: "Noto Sans CJK SC"
        font.pixelSize: 13
    }

    Button {
        objectName: "fontButton"
        onClicked: root.picker.showFontPanel()

        contentItem: Row {
            spacing: 0

            Text {
                objectName: "fontText"
                anchors.verticalCenter: parent.verticalCenter
                text: root.picker.fontText
                textFormat: Text.PlainText
                font.pixelSize: 13
            }
            Item {
                width: 30
                height: 1
            }
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                width: 13
                height: 13
                name: "textformat"
            }
        }
    }
}
