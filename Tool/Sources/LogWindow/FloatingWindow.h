#pragma once

#include <Logger/Logger.h>

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>

class QQuickView;

// A frameless window floating above others over a Qt Quick view, as the log window and the
// update window are: transparent around the view's own shape, centred on its screen and shown.
// The view gets `windowState` as its required property of that name; errors in loading it are
// logged with the window's name.
std::unique_ptr<QQuickView> makeFloatingWindow(const QUrl &content, QSize size, QObject *windowState, const Logger &logger,
                                               const QString &windowName);
