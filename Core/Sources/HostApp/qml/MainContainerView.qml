import QtQuick
import Navello.HostApp
import Navello.Toast

// The window's content: the main view under the toast overlay, on white.
Rectangle {
    id: root

    required property MainContainer container

    color: "white"

    ToastOverlay {
        anchors.fill: parent
        MainViewView {
            anchors.fill: parent
            container: root.container
        }
    }
}
