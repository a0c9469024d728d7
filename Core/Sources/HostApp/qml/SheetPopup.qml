import QtQuick
import QtQuick.Controls
import Navello.HostApp

// A sheet over the window: modal, centred, closed only by its own buttons, its content the sheet
// itself. The sheets are loaded by their address while shown, so that the window's first frame
// does not load the Controls they need.
Popup {
    required property MainContainer container

    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    visible: true
}
