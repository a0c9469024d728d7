import QtQuick
import Navello.HostApp
import Navello.Toast

// The window's content: the main view under the toast overlay, on the page background.
Rectangle {
    id: root

    required property MainContainer container

    color: SystemColors.pageBackground
    // The Controls highlight in the accent (a text selection, the chosen entry of a list), as
    // the window's own marks do, also where the desktop's palette names no accent.
    palette.highlight: SystemColors.accent

    ToastOverlay {
        anchors.fill: parent
        MainViewView {
            anchors.fill: parent
            container: root.container
        }
    }
}
