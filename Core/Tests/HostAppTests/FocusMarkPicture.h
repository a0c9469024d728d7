#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QStringList>

class QQmlEngine;
class QQuickItem;

// The keyboard's focus mark as a picture of its window shows it.
namespace FocusMarkPicture {

// The mark's ring is drawn in the colour all the way round: across the middle of each side, a
// pixel under its border has the colour. A ring cut off by the window's edge misses a side.
bool ringDrawn(const QImage &picture, const QQuickItem &mark, const QColor &colour);

// Those of the colours that some pixel of the area has, by name ("#rrggbb").
QStringList coloursIn(const QImage &picture, const QRectF &area, const QList<QColor> &colours);

// The colours the Controls' style here (Fusion) draws its own focus frame in: the highlight and
// the outline it derives from it, for Qt's own highlight and for the accent.
QList<QColor> controlsFocusColours(QQmlEngine &engine);

} // namespace FocusMarkPicture
