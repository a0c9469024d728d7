import QtQuick
import Navello.HostApp
import Navello.Toast

// The window's content: the main view under the toast overlay, on the page background.
Rectangle {
    id: root

    required property MainContainer container

    color: SystemColors.pageBackground

    ToastOverlay {
        anchors.fill: parent
        MainViewView {
            anchors.fill: parent
            container: root.container
        }
    }
}
