import QtQuick
import QtQuick.Dialogs
import Navello.SharedUIComponents

// The process-wide font panel: shown while the font manager has it ordered in, set to its font,
// and reporting each choice to the picker that opened it last. A window shows one of these.
FontDialog {
    visible: FontManager.isVisible
    currentFont: FontManager.panelFont
    onAccepted: FontManager.choose(selectedFont)
    onRejected: FontManager.orderOut()
}
