import QtQuick

// The vertical scroll bar of a Flickable, shown while the Flickable holds more than it shows,
// drawn here for the same reason as HostButton. A sibling of the Flickable, it lies along its
// right edge; dragging the handle scrolls.
Item {
    id: bar

    required property Flickable flickable
    // The colour under the handle. The handle is three quarters opaque; mixed with what lies
    // under it here, it is drawn as one opaque fill. Drawn translucent, the software renderer
    // blended it row by row, and a handle a page tall made Qt's raster engine start a pool of
    // threads for it on the first frame.
    required property color background
    readonly property real track: height - 4
    readonly property real visibleShare: Math.min(1, flickable.visibleArea.heightRatio)

    visible: visibleShare < 1
    x: flickable.x + flickable.width - width
    y: flickable.y
    width: 10
    height: flickable.height
    z: 1

    Rectangle {
        x: 2
        y: 2 + Math.max(0, Math.min(bar.flickable.visibleArea.yPosition, 1 - bar.visibleShare)) * bar.track
        width: 6
        height: bar.visibleShare * bar.track
        radius: 3
        readonly property color shade: drag.active ? bar.palette.dark : bar.palette.mid
        color: Qt.tint(bar.background, Qt.rgba(shade.r, shade.g, shade.b, 0.75))

        DragHandler {
            id: drag
            target: null
            xAxis.enabled: false
            property real startY
            onActiveChanged: if (active) startY = bar.flickable.contentY
            onTranslationChanged: {
                if (!active)
                    return;
                const range = bar.flickable.contentHeight - bar.flickable.height;
                const moved = startY + translation.y / bar.track * bar.flickable.contentHeight;
                bar.flickable.contentY = Math.max(0, Math.min(range, moved));
            }
        }
    }
}
