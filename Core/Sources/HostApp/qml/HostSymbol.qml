import QtQuick
import Navello.Toast

// The window's small symbols, drawn here: the platform's symbol set is not at hand.
Canvas {
    id: symbol

    // "sidebar.leading", "arrowshape.up.circle.fill", "app.gift", "gearshape.2",
    // "checkmark.circle.fill", "xmark.circle", "link"
    property string name
    property color color: SystemColors.dark ? "#c0c0c0" : "#555555"

    implicitWidth: 14
    implicitHeight: 14
    onNameChanged: requestPaint()
    onAvailableChanged: requestPaint()
    onColorChanged: requestPaint()

    onPaint: {
        const c = getContext("2d")
        const w = width, h = height
        c.reset()
        c.strokeStyle = symbol.color
        c.fillStyle = symbol.color
        c.lineWidth = 1.5
        const circle = (fill) => {
            c.beginPath()
            c.arc(w / 2, h / 2, Math.min(w, h) / 2 - 1, 0, 2 * Math.PI)
            fill ? c.fill() : c.stroke()
        }
        if (name === "sidebar.leading") {
            c.strokeRect(1, 2, w - 2, h - 4)
            c.fillRect(1, 2, w / 3, h - 4)
        } else if (name === "arrowshape.up.circle.fill") {
            circle(true)
            c.strokeStyle = "white"
            c.beginPath()
            c.moveTo(w / 2, h * 0.75); c.lineTo(w / 2, h * 0.3)
            c.moveTo(w * 0.3, h * 0.5); c.lineTo(w / 2, h * 0.28); c.lineTo(w * 0.7, h * 0.5)
            c.stroke()
        } else if (name === "app.gift") {
            c.strokeRect(2, h * 0.4, w - 4, h * 0.55)
            c.strokeRect(1, h * 0.25, w - 2, h * 0.15)
            c.beginPath(); c.moveTo(w / 2, h * 0.25); c.lineTo(w / 2, h * 0.95); c.stroke()
        } else if (name === "gearshape.2") {
            circle(false)
            c.beginPath(); c.arc(w / 2, h / 2, w / 6, 0, 2 * Math.PI); c.fill()
        } else if (name === "checkmark.circle.fill") {
            circle(true)
            c.strokeStyle = "white"
            c.beginPath(); c.moveTo(w * 0.28, h * 0.52); c.lineTo(w * 0.45, h * 0.68); c.lineTo(w * 0.72, h * 0.34); c.stroke()
        } else if (name === "xmark.circle") {
            circle(false)
            c.beginPath(); c.moveTo(w * 0.33, h * 0.33); c.lineTo(w * 0.67, h * 0.67)
            c.moveTo(w * 0.67, h * 0.33); c.lineTo(w * 0.33, h * 0.67); c.stroke()
        } else if (name === "link") {
            c.beginPath(); c.arc(w * 0.35, h * 0.65, w * 0.22, 0, 2 * Math.PI); c.stroke()
            c.beginPath(); c.arc(w * 0.65, h * 0.35, w * 0.22, 0, 2 * Math.PI); c.stroke()
        }
    }
}
