import QtQuick

// Text in the product's Chinese font. Always plain: names and codes from the services and the
// agent are shown here, and markup in them must read as the characters it is made of.
Text {
    textFormat: Text.PlainText
    font.family: "Noto Sans CJK SC"
    font.pixelSize: 13
    color: "black"
}
