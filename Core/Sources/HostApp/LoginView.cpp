/*
 * Holds the state of the sign-in page around a device-code view that reports back through two
 * callbacks. One lowers the alert flag, the other hands the user name and token to handleLogin().
 * Both use this object, which owns the view as its child.
 */
#include "LoginView.h"

#include "BundleImage.h"

#include <Logger/ProductConfiguration.h>
#include <Platform/UrlOpener.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <Utils/DetachedTask.h>

const QString LoginView::helpAddress = QStringLiteral("https://help.navello.orvanta.dev/");
const QString LoginView::supportAddress = QStringLiteral("https://support.navello.orvanta.dev/chat");
const QString LoginView::deviceAuthorizationAddress = QStringLiteral("https://login.navello.orvanta.dev/device");

LoginView::LoginView(ToastFunction toast, QObject *parent)
    : QObject(parent),
      userName_(&UserDefaultPreferenceKeys::userName),
      deviceCodeView_(new DeviceCodeView([this] { setShowAlert(false); },
                                         [this](const QString &userName, const QString &token) { handleLogin(userName, token); },
                                         std::move(toast), deviceAuthorizationAddress, this))
{
}

void LoginView::setShowAlert(bool shown)
{
    // Signals only a real change, so a two-way QML binding settles instead of notifying itself
    // again.
    if (showAlert_ != shown) {
        showAlert_ = shown;
        emit showAlertChanged();
    }
}

QString LoginView::logo() const
{
    return BundleImage::address(QStringLiteral("Logo"));
}

QString LoginView::hostAppName() const
{
    // The leading "::" selects the free function; without it this method would call itself without
    // end.
    return ::hostAppName();
}

QString LoginView::appVersion() const
{
    return ::appVersion();
}

void LoginView::handleLogin(const QString &userName, const QString &token)
{
    // The name goes through the stored setting, while the token lives only as long as this object.
    userName_.setValue(userName);
    userToken_ = token;
    emit userTokenChanged();
}

void LoginView::openHelp()
{
    startDetached(Platform::UrlOpener::openShared(QUrl(helpAddress)));
}

void LoginView::openSupport()
{
    startDetached(Platform::UrlOpener::openShared(QUrl(supportAddress)));
}
