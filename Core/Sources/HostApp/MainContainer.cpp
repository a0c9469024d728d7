/*
 * Creates the window's state and its view-models and connects them by callbacks: the sheets close
 * themselves and deliver their results through MainView, and messages go to the shared toast
 * controller.
 */
#include "MainContainer.h"

#include <Toast/ToastController.h>

void MainContainer::toast(const QString &content, ToastType type)
{
    ToastController::shared().toast(content, type);
}

// mainView_ must stay the first member declared, since members are initialised in that order and
// the later ones take its pointer.
MainContainer::MainContainer(ServiceStatusMonitor::LaunchAgentSetup setupLaunchAgent, std::unique_ptr<RepeatingTimer> timer, QObject *parent)
    : QObject(parent),
      mainView_(new MainView(new ServiceStatusMonitor(std::move(setupLaunchAgent), &MainContainer::toast, std::move(timer)), &MainContainer::toast, this)),
      guide_(new GuildView(mainView_, &MainContainer::toast, this)),
      advancedSettings_(new AdvanceSettingView(this)),
      logout_(new LogoutView([view = mainView_] { view->setShowLogout(false); }, &MainContainer::toast, this)),
      deviceCode_(new DeviceCodeView([view = mainView_] { view->setShowDeviceLogin(false); },
                                     [view = mainView_](const QString &userName, const QString &token) { view->handleLogin(userName, token); },
                                     &MainContainer::toast, QString(), this))
{
}
