import QtQuick
import QtQuick.Controls
import Navello.HostApp

// The sign-out sheet over the window, modal. Loaded by its address while shown, so that the
// window's first frame does not load the Controls it needs.
Popup {
    required property MainContainer container

    objectName: "logoutSheet"
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    visible: true
    background: Item {}
    LogoutSheet { logout: container.logout }
}
