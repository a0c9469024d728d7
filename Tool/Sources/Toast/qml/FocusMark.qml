import QtQuick
import Navello.Toast

// The keyboard focus, drawn as a ring in the accent colour around its parent, so that Tab can be
// followed by eye. A click leaves no ring: Controls tell whether their focus came from the
// keyboard (`visualFocus`), a text field tells by its focus reason, and an item of our own that
// takes the focus on a click declares a `visualFocus` of its own; any other parent takes the
// focus from the keyboard only.
Rectangle {
    objectName: "focusMark"
    anchors.fill: parent
    anchors.margins: -3
    radius: 6
    color: "transparent"
    border.width: 2
    border.color: SystemColors.accent
    visible: {
        const owner = parent
        if (!owner || !owner.activeFocus)
            return false
        if (owner.visualFocus !== undefined)
            return owner.visualFocus
        if (owner.focusReason !== undefined)
            return owner.focusReason === Qt.TabFocusReason || owner.focusReason === Qt.BacktabFocusReason
                || owner.focusReason === Qt.ShortcutFocusReason
        return true
    }
}
