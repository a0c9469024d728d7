import QtQuick
import QtQuick.Controls
import Navello.Toast

// A drop-down on a push button's panel, showing the chosen entry in the control's font. It draws
// no focus of its own: the window's ring marks the keyboard's focus.
ComboBox {
    id: choice

    background: HostButtonPanel { control: choice }
    contentItem: Text {
        leftPadding: 4
        rightPadding: 4
        text: choice.displayText
        textFormat: Text.PlainText
        font: choice.font
        color: choice.palette.buttonText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    FocusMark {}
}
