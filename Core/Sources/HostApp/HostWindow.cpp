/*
 * Builds the QML window over its container: the constructor prepares the view, and show() loads
 * the page and displays it only when it is ready.
 */
#include "HostWindow.h"

#include <Logger/ProductConfiguration.h>

#include <QQmlEngine>

HostWindow::HostWindow(ServiceStatusMonitor::LaunchAgentSetup setupLaunchAgent) : container_(std::move(setupLaunchAgent))
{
    view_.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Has to precede setSource(), which creates the root object with these values.
    view_.setInitialProperties({{QStringLiteral("container"), QVariant::fromValue(&container_)}});
    view_.setResizeMode(QQuickView::SizeRootObjectToView);
    view_.setMinimumSize(QSize(900, 600));
    view_.resize(900, 600);
    view_.setTitle(hostAppName());
    view_.setColor(Qt::white);
}

bool HostWindow::show()
{
    view_.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Navello/HostApp/MainContainerView.qml")));
    if (view_.status() != QQuickView::Ready)
        return false;
    view_.show();
    return true;
}
