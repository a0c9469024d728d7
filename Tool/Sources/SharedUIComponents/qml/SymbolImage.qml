import QtQuick

// Our own drawings of the few symbols the views show, by the symbol's name: "option",
// "doc.on.doc", "checkmark.circle" and "textformat", in the given colour.
Canvas {
    id: symbol

    property string name
    property color color: "black"

    implicitWidth: 14
    implicitHeight: 14
    onNameChanged: requestPaint()
    onColorChanged: requestPaint()

    onPaint: {
        const context = getContext("2d");
        const w = width;
        const h = height;
        context.reset();
        context.strokeStyle = symbol.color;
        context.fillStyle = symbol.color;
        context.lineWidth = Math.max(1, Math.min(w, h) / 10);
        context.lineCap = "round";
        context.lineJoin = "round";
        context.beginPath();
        if (name === "option") {
            context.moveTo(w * 0.1, h * 0.3);
            context.lineTo(w * 0.35, h * 0.3);
            context.lineTo(w * 0.65, h * 0.75);
            context.lineTo(w * 0.9, h * 0.75);
            context.moveTo(w * 0.6, h * 0.3);
            context.lineTo(w * 0.9, h * 0.3);
            context.stroke();
        } else if (name === "doc.on.doc") {
            context.roundedRect(w * 0.1, h * 0.25, w * 0.55, h * 0.65, w * 0.08, w * 0.08);
            context.moveTo(w * 0.35, h * 0.1);
            context.lineTo(w * 0.9, h * 0.1);
            context.lineTo(w * 0.9, h * 0.7);
            context.stroke();
        } else if (name === "checkmark.circle") {
            context.arc(w / 2, h / 2, Math.min(w, h) * 0.42, 0, 2 * Math.PI);
            context.moveTo(w * 0.3, h * 0.52);
            context.lineTo(w * 0.45, h * 0.66);
            context.lineTo(w * 0.7, h * 0.36);
            context.stroke();
        } else if (name === "textformat") {
            context.font = Math.round(h * 0.8) + "px sans-serif";
            context.textBaseline = "middle";
            context.fillText("Aa", 0, h / 2);
        }
    }
}
