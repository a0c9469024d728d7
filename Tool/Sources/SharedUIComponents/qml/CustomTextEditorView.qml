import QtQuick
import QtQuick.Controls
import Navello.SharedUIComponents

// A multi-line text field kept in step with a CustomTextEditor, with the completion list under the
// insertion point.
ScrollView {
    id: root

    required property CustomTextEditor editor
    readonly property real sidePadding: 4

    TextArea {
        id: field
        objectName: "textField"
        // Laid out as CustomTextEditor measures a text: at the field's width less the sides, with
        // nothing above or below, so a view grown to the measured height shows every line whole.
        leftPadding: root.sidePadding
        rightPadding: root.sidePadding
        topPadding: 0
        bottomPadding: 0
        background: null
        wrapMode: TextEdit.Wrap
        Component.onCompleted: root.editor.textField = field

        Popup {
            objectName: "completionList"
            x: field.cursorRectangle.x
            y: field.cursorRectangle.y + field.cursorRectangle.height
            padding: 2
            visible: root.editor.completionItems.length > 0

            contentItem: ListView {
                implicitWidth: 200
                implicitHeight: contentHeight
                model: root.editor.completionItems
                // A list view selects its first row of every new model; no entry is preselected here.
                onCountChanged: currentIndex = -1

                delegate: Text {
                    required property string modelData

                    width: ListView.view.width
                    text: modelData
                    textFormat: Text.PlainText
                    font: root.editor.font

                    TapHandler {
                        onTapped: root.editor.acceptCompletion(parent.modelData)
                    }
                }
            }
        }
    }
}
