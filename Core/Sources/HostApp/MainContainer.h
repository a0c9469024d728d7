#pragma once

#include "AdvanceSettingView.h"
#include "DeviceCodeView.h"
#include "GuildView.h"
#include "LogoutView.h"
#include "MainView.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

// Everything one window shows: the window's state and the view-models of its pages and sheets,
// wired to one another and to the process's toasts.
class MainContainer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the host application")
    Q_PROPERTY(MainView *mainView READ mainView CONSTANT)
    Q_PROPERTY(GuildView *guide READ guide CONSTANT)
    Q_PROPERTY(AdvanceSettingView *advancedSettings READ advancedSettings CONSTANT)
    Q_PROPERTY(LogoutView *logout READ logout CONSTANT)
    Q_PROPERTY(DeviceCodeView *deviceCode READ deviceCode CONSTANT)

public:
    // Toasts go to the process's controller, for the window's overlay.
    static void toast(const QString &content, ToastType type);

    explicit MainContainer(ServiceStatusMonitor::LaunchAgentSetup setupLaunchAgent,
                           std::unique_ptr<RepeatingTimer> timer = std::make_unique<QtRepeatingTimer>(), QObject *parent = nullptr);

    MainView *mainView() const { return mainView_; }
    GuildView *guide() const { return guide_; }
    AdvanceSettingView *advancedSettings() const { return advancedSettings_; }
    LogoutView *logout() const { return logout_; }
    DeviceCodeView *deviceCode() const { return deviceCode_; }

private:
    MainView *mainView_;
    GuildView *guide_;
    AdvanceSettingView *advancedSettings_;
    LogoutView *logout_;
    DeviceCodeView *deviceCode_;
};
