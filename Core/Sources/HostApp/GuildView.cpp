/*
 * Supplies the texts of the setup guide and carries out its actions. The two product names are
 * read once at construction, while the account row is computed from the window on each read, and
 * one signal tells QML to read it again. The actions start detached coroutines that carry their
 * own copy of the toast function, so they do not depend on this object once started. What they
 * cannot do ends in reportUnavailable().
 */
#include "GuildView.h"

#include "BundleImage.h"
#include "EditorRestart.h"
#include "MainView.h"

#include <Platform/Bundle.h>
#include <Platform/UrlOpener.h>
#include <ProductConfigManager/ProductConfigManager.h>
#include <Utils/DetachedTask.h>

#include <QUrl>

namespace {

QString infoText(const QString &key, const QString &fallback)
{
    // A missing key gives an invalid variant, which takes the fallback just as a number or a list
    // does. An empty string is still text and is returned as it is.
    const QVariant value = Platform::Bundle::main().infoDictionary().value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

// A guide action this system cannot do: the user is told which and why, the log keeps the line.
void reportUnavailable(const ToastFunction &toast, const QString &action, const QString &reason)
{
    // With the action "重启Xcode" the line begins "无法重启Xcode::", followed by the reason.
    reportFailure(toast, QStringLiteral("无法") + action + QStringLiteral("::") + reason);
}

// The settings pages are the system's own addresses, which only the system they belong to opens.
QCoro::Task<void> openSettings(ToastFunction toast, QString action, QString address)
{
    // StrictMode turns a malformed address into an invalid URL instead of repairing it. The
    // parameters are taken by value because the coroutine goes on after its caller has returned.
    const QUrl page(address, QUrl::StrictMode);
    const Platform::UrlOpener::Outcome outcome = co_await Platform::UrlOpener::openShared(page);
    if (outcome != Platform::UrlOpener::Outcome::opened)
        reportUnavailable(toast, action, QStringLiteral("本系统没有「系统设置」的页面"));
}

} // namespace

// The window is neither owned nor checked for null, so it must exist before the guide and stay
// alive as long as the guide is read.
GuildView::GuildView(MainView *window, ToastFunction toast, QObject *parent)
    : QObject(parent),
      window_(window),
      toast_(std::move(toast)),
      hostAppName_(hostAppNameFromInfo()),
      serviceName_(serviceNameFromInfo()),
      needsHostName_(ProductConfigManager::shared()->isCustomHostname())
{
    // signedIn and accountName are both derived from these values and share one notify signal. A
    // window property left out here would leave the account row stale when it changes.
    connect(window_, &MainView::isLoginChanged, this, &GuildView::accountChanged);
    connect(window_, &MainView::userNameChanged, this, &GuildView::accountChanged);
    connect(window_, &MainView::enterpriseNameChanged, this, &GuildView::accountChanged);
}

QString GuildView::hostAppNameFromInfo()
{
    return infoText(QStringLiteral("HOST_APP_OUTSIDE_NAME"), QStringLiteral("ferrowinNavello"));
}

QString GuildView::serviceNameFromInfo()
{
    return infoText(QStringLiteral("EXTENSION_SERVICE_NAME"), QStringLiteral("FerrowinNavelloService"));
}

bool GuildView::isSignedIn(bool isLogin, const QString &userName)
{
    // The flag alone is not enough: while it is set and the name is still empty, the guide shows
    // the user as signed out.
    return isLogin && !userName.isEmpty();
}

QString GuildView::accountText(const QString &userName, const QString &enterpriseName)
{
    // "li" with the enterprise "Acme" gives "li[Acme]"; without an enterprise it stays "li".
    return enterpriseName.isEmpty() ? userName : userName + u'[' + enterpriseName + u']';
}

QString GuildView::serviceStepText(const QString &serviceName)
{
    return QStringLiteral("「") + serviceName + QStringLiteral(".app」服务用于实时代码提示，请按下面提示开启权限，并确保服务启动。进入「系统设置/隐私与安全/辅助功能」，打开「")
        + serviceName + QStringLiteral("」开关");
}

QString GuildView::extensionStepText(const QString &hostAppName)
{
    return QStringLiteral("「") + hostAppName
        + QStringLiteral("] 使用「Xcode」扩展提供代码采纳等功能，请按下面提示开启「Xcode」扩展，进入「系统设置/隐私与安全/扩展/Xcode Source Editor」，勾选「")
        + hostAppName + QStringLiteral("」，需要重启「Xcode」使其生效");
}

bool GuildView::signedIn() const
{
    return isSignedIn(window_->isLogin(), window_->userName());
}

QString GuildView::accountName() const
{
    return accountText(window_->userName(), window_->enterpriseName());
}

QString GuildView::hostnamePostfix() const
{
    return ProductConfigManager::shared()->hostnamePostfix();
}

QString GuildView::serviceImage() const
{
    return BundleImage::address(QStringLiteral("GuildService"));
}

QString GuildView::editorImage() const
{
    return BundleImage::address(QStringLiteral("GuildEditor"));
}

void GuildView::openAccessibilitySettings()
{
    startDetached(openSettings(toast_, QStringLiteral("打开辅助功能设置"),
                               QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility")));
}

void GuildView::openExtensionSettings()
{
    startDetached(openSettings(toast_, QStringLiteral("打开扩展设置"), QStringLiteral("x-apple.systempreferences:com.apple.ExtensionsPreferences")));
}

void GuildView::restartXcode()
{
    startDetached(restart(toast_));
}

// Static, with the toast passed by value, so that a restart lasting longer than the guide can
// still report.
QCoro::Task<void> GuildView::restart(ToastFunction toast)
{
    // Only a restart that could not be launched has a value here; a quit that the editor refused
    // passes silently.
    if (const std::optional<QString> failure = co_await EditorRestart::run())
        reportUnavailable(toast, QStringLiteral("重启Xcode"), *failure);
}
