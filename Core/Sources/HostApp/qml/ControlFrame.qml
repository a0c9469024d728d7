import QtQuick

// The outline the window's controls are drawn in, darker than the window's colour as the
// desktop's controls are.
Rectangle {
    radius: 2
    border.color: Qt.darker(palette.window, 1.4)
}
