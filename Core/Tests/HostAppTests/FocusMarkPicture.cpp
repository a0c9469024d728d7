/*
 * Judges the focus mark by the pixels of a window's picture. One function looks for the ring, one
 * lists which of the given colours occur in an area, and one obtains the colours of the Fusion
 * style's own frame, for which the area can then be searched. Colours have to match exactly, so a
 * blended pixel does not count. Scene coordinates serve directly as pixel positions, which fits a
 * picture with a device pixel ratio of 1.
 */
#include "FocusMarkPicture.h"

#include <Toast/SystemColors.h>

#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace FocusMarkPicture {

bool ringDrawn(const QImage &picture, const QQuickItem &mark, const QColor &colour)
{
    const QRectF ring = mark.mapRectToScene(QRectF(0, 0, mark.width(), mark.height()));
    const QObject *border = mark.property("border").value<QObject *>();
    // The pixels the border covers, and the one on each side a fractional edge spreads it to.
    const int depth = int(std::ceil(border ? border->property("width").toReal() : 0)) + 1;
    // Goes from one pixel outside the edge inwards. For a border 2 wide, depth is 3 and the steps
    // are -1, 0, 1 and 2. Pixels outside the picture are skipped, so a side that lies beyond it is
    // not found.
    const auto crossed = [&](QPointF edge, QPoint inward) {
        const QPoint start(int(std::floor(edge.x())), int(std::floor(edge.y())));
        for (int step = -1; step < depth; ++step) {
            const QPoint pixel = start + step * inward;
            if (picture.valid(pixel) && picture.pixel(pixel) == colour.rgb())
                return true;
        }
        return false;
    };
    const QPointF middle = ring.center();
    // The bottom and right edges lie just past the last pixel, hence the - 1: a ring from 10 to 30
    // ends in row 29.
    return crossed({middle.x(), ring.top()}, {0, 1}) && crossed({middle.x(), ring.bottom() - 1}, {0, -1})
        && crossed({ring.left(), middle.y()}, {1, 0}) && crossed({ring.right() - 1, middle.y()}, {-1, 0});
}

QStringList coloursIn(const QImage &picture, const QRectF &area, const QList<QColor> &colours)
{
    QStringList found;
    // Rounds outwards to whole pixels and cuts off what lies outside the picture; without any
    // overlap the loops do not run.
    const QRect pixels = area.toAlignedRect().intersected(picture.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            // By value: a colour derived through another colour model is an unequal QColor.
            for (const QColor &colour : colours) {
                if (picture.pixel(x, y) == colour.rgb() && !found.contains(colour.name()))
                    found.append(colour.name());
            }
        }
    }
    return found;
}

QList<QColor> controlsFocusColours(QQmlEngine &engine)
{
    QQmlComponent style(&engine);
    style.setData("import QtQuick\nimport QtQuick.Controls.Fusion\n"
                  "Item { required property color highlight; palette.highlight: highlight\n"
                  "       readonly property color outline: Fusion.highlightedOutline(palette) }",
                  QUrl(QStringLiteral("qrc:/FocusColours.qml")));
    const auto outline = [&](const QColor &highlight) {
        const std::unique_ptr<QObject> item(style.createWithInitialProperties({{QStringLiteral("highlight"), highlight}}));
        if (!item) {
            // Records the failure and goes on with an invalid colour, as an ASSERT cannot return
            // from a lambda that yields a value.
            ADD_FAILURE() << style.errorString().toStdString();
            return QColor();
        }
        return item->property("outline").value<QColor>();
    };
    const QColor qtHighlight = QGuiApplication::palette().color(QPalette::Highlight);
    return {qtHighlight, outline(qtHighlight), outline(SystemColors::shared().accent())};
}

} // namespace FocusMarkPicture
