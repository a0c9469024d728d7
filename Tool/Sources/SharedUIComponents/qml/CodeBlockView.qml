import QtQuick
import Navello.SharedUIComponents

// Numbered, highlighted lines of a CodeBlock; the column label rides above the first row.
Item {
    id: root

    required property CodeBlock block
    readonly property real defaultPadding: 8

    implicitWidth: rows.implicitWidth + 4 + defaultPadding
    implicitHeight: rows.implicitHeight + 2 * defaultPadding

    Column {
        id: rows
        x: 4
        y: root.defaultPadding
        width: root.width - 4 - root.defaultPadding
        spacing: 2

        Repeater {
            model: root.block.rows

            Row {
                id: row

                required property var modelData
                required property int index

                objectName: "codeRow"
                width: rows.width
                spacing: 4

                Text {
                    objectName: "lineNumber"
                    width: Math.max(40, implicitWidth)
                    text: row.modelData.number
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    font: root.block.font
                    color: root.block.lineNumberColor
                }
                Text {
                    objectName: "codeLine"
                    width: row.width - 44
                    text: row.modelData.html
                    textFormat: Text.RichText
                    font: root.block.font
                    color: root.block.codeColor
                    lineHeightMode: Text.FixedHeight
                    lineHeight: fontMetrics.height + 4

                    Text {
                        objectName: "columnLabel"
                        visible: row.index === 0 && root.block.columnLabel !== ""
                        y: -12
                        text: root.block.columnLabel
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        color: root.block.columnLabelColor
                    }
                }
            }
        }
    }

    FontMetrics {
        id: fontMetrics
        font: root.block.font
    }
}
