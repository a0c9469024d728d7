/*
 * Prepares a QQuickView, loads the content into it and hands it to the caller already visible. The
 * surface format is set before show(), because the native window is created with it.
 */
#include "FloatingWindow.h"

#include <QQmlEngine>
#include <QQmlError>
#include <QQuickView>
#include <QScreen>
#include <QSurfaceFormat>

std::unique_ptr<QQuickView> makeFloatingWindow(const QUrl &content, QSize size, QObject *windowState, const Logger &logger,
                                               const QString &windowName)
{
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QSurfaceFormat format = view->format();
    format.setAlphaBufferSize(8);
    view->setFormat(format);
    view->setColor(Qt::transparent);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    // Initial properties are applied while the root object is created, so they must be set before
    // setSource().
    view->setInitialProperties({{QStringLiteral("windowState"), QVariant::fromValue(windowState)}});
    view->setSource(content);
    for (const QQmlError &error : view->errors())
        logger.error(windowName + QStringLiteral(": ") + error.toString());
    if (QScreen *screen = view->screen()) {
        const QRect available = screen->availableGeometry();
        // A 1200 by 600 window in an available area of 1920 by 1040 at 0, 0 goes to 360, 220.
        view->setPosition(available.x() + (available.width() - size.width()) / 2, available.y() + (available.height() - size.height()) / 2);
    }
    view->show();
    return view;
}
