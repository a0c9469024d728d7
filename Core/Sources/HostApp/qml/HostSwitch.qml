import QtQuick
import QtQuick.Controls
import Navello.Toast

// A switch without a label: a track filled with the accent while on, and a push button's panel
// for its handle. It draws no focus of its own: the window's ring marks the keyboard's focus.
Switch {
    id: toggle

    indicator: ControlFrame {
        x: toggle.leftPadding + (toggle.availableWidth - width) / 2
        y: toggle.topPadding + (toggle.availableHeight - height) / 2
        implicitWidth: 40
        implicitHeight: 16
        color: toggle.checked ? SystemColors.accent : Qt.darker(toggle.palette.button, 1.1)

        HostButtonPanel {
            control: toggle
            x: toggle.visualPosition * (parent.width - width)
            width: 20
            height: parent.height
            // Slides to the other end, and follows a drag at once.
            Behavior on x {
                enabled: !toggle.down
                SmoothedAnimation { velocity: 200 }
            }
        }
    }
    FocusMark {}
}
