import QtQuick

// Text in the product's Chinese font.
Text {
    font.family: "Noto Sans CJK SC"
    font.pixelSize: 13
    color: "black"
}
