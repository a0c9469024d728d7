/*
 * Holds the window's state and runs the flows that change it. The login flag and the names live in
 * stored settings whose change signals are passed on, while the page and sheet flags exist only in
 * memory. login() checks and saves the enterprise host, then asks the extension service to sign
 * in; loginFromLocal() restores an earlier session once the status monitor has found the service.
 * The flows that call the service are coroutines started detached, so errors are caught inside
 * them and end in a toast or the log.
 */
#include "MainView.h"

#include <AuthenticatedSession/AuthenticatedSession.h>
#include <Client/Client.h>
#include <Logger/Logger.h>
#include <Logger/ProductConfiguration.h>
#include <Preferences/SharedUserDefaults.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <ProductConfigManager/ProductConfigManager.h>
#include <Utils/DetachedTask.h>
#include <Utils/JsonUtils.h>

#include <QPointer>
#include <QUrl>

namespace {

// The host name's prefix must be DNS labels: it becomes the host that receives the credentials.
const QString prefixNotAHostName = QStringLiteral("企业域名只能包含字母、数字、连字符和点");
const QString endpointNotFormed = QStringLiteral("企业域名无效，无法生成登录地址");

} // namespace

MainView::MainView(ServiceStatusMonitor *status, ToastFunction toast, QObject *parent)
    : QObject(parent),
      status_(status),
      toast_(std::move(toast)),
      isLogin_(&UserDefaultPreferenceKeys::isLogin),
      userName_(&UserDefaultPreferenceKeys::userName),
      enterpriseName_(&UserDefaultPreferenceKeys::enterpriseName),
      enterpriseHostPrefix_(sharedUserDefaults()->value(&UserDefaultPreferenceKeys::enterpriseHostPrefix))
{
    // Takes ownership of the monitor, which is therefore deleted with the window's state.
    status_->setParent(this);
    connect(&isLogin_, &AppStorage::valueChanged, this, &MainView::isLoginChanged);
    connect(&userName_, &AppStorage::valueChanged, this, &MainView::userNameChanged);
    connect(&enterpriseName_, &AppStorage::valueChanged, this, &MainView::enterpriseNameChanged);
    // badgeOn() is computed from three values and has no storage of its own, so a change of each
    // must be announced as a change of the badge.
    connect(this, &MainView::isLoginChanged, this, &MainView::badgeOnChanged);
    connect(status_, &ServiceStatusMonitor::serviceIsStartChanged, this, &MainView::badgeOnChanged);
    connect(status_, &ServiceStatusMonitor::serviceIsAccessChanged, this, &MainView::badgeOnChanged);
    // The restore needs the service: waiting for the first check that finds it, rather than reading
    // the flag before any check has run, is what lets it ever do something.
    connect(status_, &ServiceStatusMonitor::serviceFoundRunning, this, [this] { startDetached(loginFromLocal()); });
}

bool MainView::isLogin() const
{
    return isLogin_.value().toBool();
}

QString MainView::userName() const
{
    return userName_.value().toString();
}

QString MainView::enterpriseName() const
{
    return enterpriseName_.value().toString();
}

void MainView::setEnterpriseHostPrefix(const QString &prefix)
{
    // The prefix changes only in memory while it is being typed; login() saves it after it has
    // passed the checks.
    if (enterpriseHostPrefix_ != prefix) {
        enterpriseHostPrefix_ = prefix;
        emit enterpriseHostPrefixChanged();
    }
}

void MainView::setSelection(int selection)
{
    if (selection_ != selection) {
        selection_ = selection;
        emit selectionChanged();
    }
}

void MainView::setShowDeviceLogin(bool shown)
{
    if (showDeviceLogin_ != shown) {
        showDeviceLogin_ = shown;
        emit showDeviceLoginChanged();
    }
}

void MainView::setShowLogout(bool shown)
{
    if (showLogout_ != shown) {
        showLogout_ = shown;
        emit showLogoutChanged();
    }
}

bool MainView::badgeOn() const
{
    // Being signed in is not enough: the badge also needs the service running and its access
    // granted.
    return isLogin() && status_->serviceIsStart() && status_->serviceIsAccess();
}

QString MainView::hostAppName() const
{
    return ::hostAppName();
}

QString MainView::appVersion() const
{
    return ::appVersion();
}

void MainView::appear()
{
    startDetached(status_->appear());
}

void MainView::disappear()
{
    status_->disappear();
}

void MainView::requestLogin()
{
    startDetached(login());
}

void MainView::requestCheckUpdate()
{
    startDetached(checkUpdate());
}

QCoro::Task<void> MainView::login()
{
    const std::shared_ptr<ProductConfigManager> config = ProductConfigManager::shared();
    if (config->isCustomHostname()) {
        // One copy is checked, combined and saved, so the stored prefix is the one that was
        // validated.
        const QString prefix = enterpriseHostPrefix_;
        if (prefix.isEmpty()) {
            toast_(QStringLiteral("请输入企业域名"), ToastType::error);
            co_return;
        }
        // Comes before the general check so that an underscore gets its own message.
        if (prefix.contains(u'_')) {
            toast_(QStringLiteral("企业域名不能包含下划线"), ToastType::error);
            co_return;
        }
        if (!ProductConfigManager::isHostName(prefix)) {
            toast_(prefixNotAHostName, ToastType::error);
            co_return;
        }
        // The prefix "acme" with a postfix ".example.com" asks for the endpoint of
        // "acme.example.com".
        const QString endpoint = config->endpoint(prefix + config->hostnamePostfix());
        const QUrl address(endpoint, QUrl::StrictMode);
        // An empty endpoint and one that strict parsing rejects are treated alike, and nothing has
        // been stored at this point.
        if (endpoint.isEmpty() || !address.isValid()) {
            Logger::client().error(QStringLiteral("customEndpoint is invalid"));
            toast_(endpointNotFormed, ToastType::error);
            co_return;
        }
        const std::shared_ptr<UserDefaults> defaults = sharedUserDefaults();
        // Saved before the service is looked at, so a valid host is kept even when the sign-in
        // stops below because the service is not running.
        defaults->set(prefix, &UserDefaultPreferenceKeys::enterpriseHostPrefix);
        // Stores the percent-encoded form of the parsed address, not the text it was parsed from.
        defaults->set(address.toString(QUrl::FullyEncoded), &UserDefaultPreferenceKeys::customEndPoint);
    }
    if (!status_->serviceIsStart()) {
        toast_(QStringLiteral("服务未启动，请先按照指引启动服务"), ToastType::error);
        co_return;
    }
    // Everything after the await uses local variables only, because the window may be gone when
    // the service answers.
    ToastFunction toast = toast_;
    try {
        const std::shared_ptr<XPCExtensionService> service = getService();
        const XPCExtensionService::LoginResult result = co_await service->login();
        // A message in the answer is shown as an error whatever the success flag says. The answer
        // changes no login state here.
        if (result.message && !result.message->isEmpty())
            toast(*result.message, ToastType::error);
    } catch (const std::exception &error) {
        // A sign-in the user asked for and that failed must be seen, not only logged.
        reportFailure(toast, QStringLiteral("登录失败：") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> MainView::loginFromLocal()
{
    // Returns without a toast, unlike login(), because the user did not ask for this.
    if (!status_->serviceIsStart())
        co_return;
    // Becomes null when the window is destroyed during one of the awaits below.
    QPointer<MainView> self(this);
    ToastFunction toast = toast_;
    try {
        const std::shared_ptr<XPCExtensionService> service = getService();
        const XPCExtensionService::LoginResult result = co_await service->loginFromLocal();
        if (result.message && !result.message->isEmpty()) {
            toast(*result.message, ToastType::error);
            co_return;
        }
        // No message and no success means there was simply nothing to restore, which is not an
        // error.
        if (!result.success) {
            Logger::client().debug(QStringLiteral("No stored session to restore."));
            co_return;
        }
        const QString account = co_await service->getAccount();
        const std::optional<AuthenticatedSession> session = JsonUtils::jsonToObject<AuthenticatedSession>(account);
        // Checked after the last await and right before the member is used; an earlier check would
        // not cover the wait for the account.
        if (!self)
            co_return;
        // An account that does not parse, or a session without a user name, clears the stored
        // name, and the guide then shows the user as signed out.
        userName_.setValue(session ? session->userName().value_or(QString()) : QString());
    } catch (const std::exception &error) {
        Logger::client().error(QStringLiteral("登录失败：") + QString::fromUtf8(error.what()));
    }
}

void MainView::handleLogin(const QString &userName, const QString &)
{
    // Queued, so the work runs in this object's thread on a later turn of its event loop, and is
    // dropped if the object is destroyed first. The name is captured by value because the caller's
    // reference may be gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, userName] {
            // Tested when the queued call runs, so a service that stopped in the meantime leaves
            // the stored name unchanged and gives the toast.
            if (status_->serviceIsStart())
                userName_.setValue(userName);
            else
                toast_(QStringLiteral("登录失败，请先启动服务"), ToastType::error);
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> MainView::checkUpdate()
{
    try {
        const std::shared_ptr<XPCExtensionService> service = getService();
        co_await service->checkUpdate();
    } catch (const std::exception &error) {
        // A failed check is only logged; the user sees no toast for it.
        Logger::client().error(QStringLiteral("检查更新失败：") + QString::fromUtf8(error.what()));
    }
}
