import QtQuick
import Navello.SharedUIComponents

// Numbered, highlighted lines of a CodeBlock; the column label rides above the first row.
Item {
    id: root

    required property CodeBlock block
    readonly property real defaultPadding: 8
    readonly property real columnLabelRise: 12
    // The column label sits in the top padding, which grows to hold it: drawn above the view's
    // top, it would be cut off by whatever holds the view.
    readonly property real topPadding: block.columnLabel !== "" ? Math.max(defaultPadding, columnLabelRise) : defaultPadding

    implicitWidth: rows.implicitWidth + 4 + defaultPadding
    implicitHeight: rows.implicitHeight + topPadding + defaultPadding

    Column {
        id: rows
        x: 4
        y: root.topPadding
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
                        y: -root.columnLabelRise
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
