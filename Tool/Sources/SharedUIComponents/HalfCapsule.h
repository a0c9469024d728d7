#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A rectangle whose right end is a half circle, filled with a colour.
class HalfCapsule : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit HalfCapsule(QQuickItem *parent = nullptr);

    // For a size w by h, from (0, 0): along the top to (w, 0), back to (w - h/2, 0), a half circle
    // of radius h/2 around (w - h/2, h/2) through (w, h/2), then to (0, h). Left open: a fill
    // closes it along the left edge. Only the size counts, not where the rectangle lies.
    static QPainterPath path(const QSizeF &size);

    QColor color() const { return color_; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

signals:
    void colorChanged();

private:
    QColor color_;
};
