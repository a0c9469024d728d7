import QtQuick
import Navello.SharedUIComponents

// The text editor growing with its text up to maxHeight (plus 3 points); taller text scrolls.
Item {
    id: root

    required property CustomTextEditor editor
    property real maxHeight: 120

    implicitWidth: 200
    implicitHeight: editor.text, editor.font, editor.autoresizingHeight(width - 2 * editorView.sidePadding, maxHeight)

    CustomTextEditorView {
        id: editorView
        editor: root.editor
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: -1
    }
}
