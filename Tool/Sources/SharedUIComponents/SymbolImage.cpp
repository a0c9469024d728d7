/*
 * Draws a small line symbol chosen by name, placing its points at fractions of the item's width
 * and height so that it scales. The setters store a changed value, signal it and request a
 * repaint; paint() then reads name, colour and size afresh. A name outside the known ones leaves
 * the path empty, so nothing is drawn.
 */
#include "SymbolImage.h"

#include <QPainter>
#include <QPainterPath>

SymbolImage::SymbolImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(14, 14);
}

void SymbolImage::setName(const QString &name)
{
    if (name_ == name)
        return;
    name_ = name;
    emit nameChanged();
    update();
}

void SymbolImage::setColor(const QColor &color)
{
    if (color_ == color)
        return;
    color_ = color;
    emit colorChanged();
    update();
}

void SymbolImage::paint(QPainter *painter)
{
    const qreal w = width();
    const qreal h = height();
    painter->setRenderHint(QPainter::Antialiasing);
    // The stroke is a tenth of the shorter side but at least 1: a 14 by 14 item gets 1.4, and an
    // item under 10 keeps 1.
    QPen pen(color_, std::max<qreal>(1, std::min(w, h) / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    QPainterPath path;
    if (name_ == QStringLiteral("option")) {
        path.moveTo(w * 0.1, h * 0.3);
        path.lineTo(w * 0.35, h * 0.3);
        path.lineTo(w * 0.65, h * 0.75);
        path.lineTo(w * 0.9, h * 0.75);
        path.moveTo(w * 0.6, h * 0.3);
        path.lineTo(w * 0.9, h * 0.3);
    } else if (name_ == QStringLiteral("doc.on.doc")) {
        path.addRoundedRect(QRectF(w * 0.1, h * 0.3, w * 0.55, h * 0.6), w * 0.08, w * 0.08);
        path.moveTo(w * 0.35, h * 0.1);
        path.lineTo(w * 0.9, h * 0.1);
        path.lineTo(w * 0.9, h * 0.7);
    } else if (name_ == QStringLiteral("checkmark.circle")) {
        // The factor leaves room for half the stroke: at 14 by 14 the radius is 5.88 and the outer
        // edge reaches 6.58 of the 7 available.
        const qreal radius = std::min(w, h) * 0.42;
        path.addEllipse(QPointF(w / 2, h / 2), radius, radius);
        path.moveTo(w * 0.3, h * 0.52);
        path.lineTo(w * 0.45, h * 0.66);
        path.lineTo(w * 0.7, h * 0.36);
    } else if (name_ == QStringLiteral("textformat")) {
        QFont font = painter->font();
        // Qt needs a pixel size above zero, so a tiny item still asks for 1; a height of 14 gives
        // 11.
        font.setPixelSize(std::max(1, int(h * 0.8)));
        painter->setFont(font);
        painter->drawText(QRectF(0, 0, w, h), Qt::AlignCenter, QStringLiteral("Aa"));
        return;
    }
    painter->drawPath(path);
}
