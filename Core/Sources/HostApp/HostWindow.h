#pragma once

#include "MainContainer.h"

#include <QQuickView>

#include <memory>

// The host application's one window: the window content over a MainContainer, at least 900 by
// 600 points, titled with the product's name.
class HostWindow
{
public:
    explicit HostWindow(ServiceStatusMonitor::LaunchAgentSetup setupLaunchAgent);

    // False when the views could not be loaded.
    bool show();
    QQuickView &view() { return view_; }

private:
    MainContainer container_;
    QQuickView view_;
};
