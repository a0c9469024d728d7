import QtQuick
import QtQuick.Controls
import Navello.SharedUIComponents

// A code suggestion drawn where it would go: the rest of the first line from firstLineIndent, a
// pill with the key hint on multi-line suggestions, and, expanded, the other lines in a panel whose
// text starts where the first line's left-out characters begin.
Item {
    id: root

    required property AsyncCodeBlock block
    readonly property string hintFontFamily: "Noto Sans CJK SC"

    visible: block.isPanelDisplayed
    implicitWidth: Math.max(firstRow.visible ? firstRow.implicitWidth : 0, panel.visible ? panel.x + panel.implicitWidth : 0)
    implicitHeight: column.implicitHeight

    Column {
        id: column
        spacing: 0

        Item {
            id: firstRow
            objectName: "firstRow"
            visible: root.block.showsFirstRow
            implicitWidth: rowContent.x + rowContent.implicitWidth
            implicitHeight: root.block.lineHeight
            width: implicitWidth
            height: implicitHeight

            HalfCapsule {
                visible: root.block.showsPill
                x: rowContent.x
                width: rowContent.implicitWidth
                height: parent.height
                color: root.block.firstRowBackgroundColor
            }
            Rectangle {
                visible: !root.block.showsPill
                x: rowContent.x
                width: rowContent.implicitWidth
                height: parent.height
                color: root.block.firstRowBackgroundColor
            }

            Row {
                id: rowContent
                x: root.block.firstLineIndent
                height: parent.height
                spacing: 10

                Text {
                    objectName: "firstLine"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.block.visibleFirstLine
                    textFormat: Text.PlainText
                    font: root.block.font
                    color: root.block.dimmedForegroundColor
                }

                Loader {
                    objectName: "pill"
                    active: root.block.showsPill
                    visible: active
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: pillComponent
                    onLoaded: root.block.pillAppeared()
                }
            }

            HoverHandler {
                onHoveredChanged: root.block.isHovering = hovered
            }
        }

        Item {
            id: panel
            objectName: "panel"
            visible: root.block.showsPanel
            x: root.block.panelLeadingPadding
            implicitWidth: panelLines.implicitWidth + 5 + 10
            implicitHeight: panelLines.implicitHeight + 10
            width: implicitWidth
            height: implicitHeight

            Rectangle {
                anchors.fill: parent
                radius: 10
                color: root.block.defaultBackgroundColor
                border.width: 1
                border.color: Qt.rgba(root.block.defaultForegroundColor.r, root.block.defaultForegroundColor.g,
                                      root.block.defaultForegroundColor.b, root.block.defaultForegroundColor.a * 0.2)
            }

            CustomScrollViewView {
                id: panelLines
                x: 5
                width: implicitWidth
                height: implicitHeight
                scrollView: CustomScrollView {}

                Repeater {
                    model: root.block.panelLines

                    Text {
                        required property string modelData

                        objectName: "panelLine"
                        height: Math.max(root.block.lineHeight, implicitHeight)
                        verticalAlignment: Text.AlignVCenter
                        text: modelData
                        textFormat: Text.PlainText
                        font: root.block.font
                        color: root.block.dimmedForegroundColor
                    }
                }
            }

            HoverHandler {
                onHoveredChanged: root.block.isHovering = hovered
            }
        }
    }

    Component {
        id: pillComponent

        Item {
            id: pill
            implicitWidth: pillContent.implicitWidth + 2 * root.block.iconPadding
            implicitHeight: root.block.lineHeight

            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: Qt.rgba(root.block.defaultForegroundColor.r, root.block.defaultForegroundColor.g,
                               root.block.defaultForegroundColor.b, root.block.defaultForegroundColor.a * root.block.pillOpacity)
            }

            Row {
                id: pillContent
                anchors.centerIn: parent
                height: root.block.lineHeight * 0.7
                spacing: root.block.iconSpacing

                Image {
                    visible: source != ""
                    source: root.block.logoSource
                    height: parent.height
                    width: visible ? height : 0
                    fillMode: Image.PreserveAspectFit
                }
                SymbolImage {
                    name: "option"
                    y: root.block.optionPadding
                    height: parent.height - 2 * root.block.optionPadding
                    width: height
                    color: root.block.defaultForegroundColor
                }
            }

            Popup {
                objectName: "keyHint"
                y: pill.height + 4
                // Kept inside the window, which a pill near its edge would otherwise push it out of.
                margins: 0
                padding: 8
                visible: root.block.isHovering
                onClosed: root.block.isHovering = false

                contentItem: Row {
                    spacing: 4

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.block.hintLeadingText
                        font.family: root.hintFontFamily
                        font.pixelSize: 13
                    }
                    KeyCap {
                        anchors.verticalCenter: parent.verticalCenter
                        glyphHeight: root.block.glyphHeight
                        keyPadding: root.block.keyPadding
                        foreground: root.block.defaultForegroundColor

                        SymbolImage {
                            name: "option"
                            width: root.block.capHeight
                            height: root.block.capHeight
                            color: root.block.defaultForegroundColor
                        }
                    }
                    KeyCap {
                        visible: root.block.hintShowsTabKey
                        anchors.verticalCenter: parent.verticalCenter
                        glyphHeight: root.block.glyphHeight
                        keyPadding: root.block.keyPadding
                        foreground: root.block.defaultForegroundColor

                        Text {
                            text: "tab"
                            font: root.block.font
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.block.hintTrailingText
                        font.family: root.hintFontFamily
                        font.pixelSize: 13
                    }
                }
            }
        }
    }
}
