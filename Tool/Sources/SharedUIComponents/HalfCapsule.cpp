#include "HalfCapsule.h"

#include <QPainter>

HalfCapsule::HalfCapsule(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QPainterPath HalfCapsule::path(const QSizeF &size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    QPainterPath path(QPointF(0, 0));
    path.lineTo(w, 0);
    // Qt's angles turn counter-clockwise on a y axis that points down: 90 degrees is the top of the
    // circle, and a negative sweep turns clockwise on screen, through the rightmost point.
    path.arcTo(QRectF(w - h, 0, h, h), 90, -180);
    path.lineTo(0, h);
    return path;
}

void HalfCapsule::setColor(const QColor &color)
{
    if (color_ == color)
        return;
    color_ = color;
    emit colorChanged();
    update();
}

void HalfCapsule::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path(size()), color_);
}
