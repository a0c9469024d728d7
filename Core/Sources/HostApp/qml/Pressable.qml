import QtQuick
import Navello.Toast

// A surface of our own drawing that acts as a button: Tab gives it the focus, which its mark
// shows, and Space, Return or Enter press it as a click does (once per press: a held key does
// not repeat it). The pointer is handled by what it draws (a MouseArea or a TapHandler that calls
// `clicked`) and takes no focus, so a click leaves no mark. Drawn transparent where it draws
// nothing itself.
Rectangle {
    id: control

    signal clicked

    function pressedBy(event) {
        if (!event.isAutoRepeat)
            control.clicked()
    }

    color: "transparent"
    activeFocusOnTab: true
    Keys.onSpacePressed: (event) => control.pressedBy(event)
    Keys.onReturnPressed: (event) => control.pressedBy(event)
    Keys.onEnterPressed: (event) => control.pressedBy(event)

    FocusMark { z: 1 }
}
