import QtQuick
import QtQuick.Controls
import Navello.HostApp

// A sheet over the window: modal, centred, closed only by its own buttons (and the keys its content
// takes), its content the sheet itself. It takes the keyboard focus while shown and hands it back
// to the item that held it, so that Tab goes on from where the sheet was opened. The sheets are
// loaded by their address while shown, so that the window's first frame does not load the
// Controls they need.
Popup {
    required property MainContainer container
    property Item focusBefore: null

    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    visible: true
    onAboutToShow: focusBefore = contentItem.Window.activeFocusItem
    Component.onDestruction: if (focusBefore) focusBefore.forceActiveFocus()
}
