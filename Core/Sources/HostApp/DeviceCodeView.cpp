/*
 * Runs the device-code sign-in as a coroutine that outlives single user actions. appear() starts
 * signIn(), which waits on the extension service twice, first for the code and then for the
 * account, and ends through fail() or through close_() and onLogin_(). The buttons work meanwhile
 * on the user code and address that the first answer stored.
 */
#include "DeviceCodeView.h"

#include <Client/Client.h>
#include <Platform/UrlOpener.h>
#include <Utils/DetachedTask.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace {

// The toast comes also when the sheet has closed meanwhile: the user pressed the button.
QCoro::Task<void> goTo(QUrl address, ToastFunction toast)
{
    // Works only on its own copies of the address and the toast function, so it needs no living
    // view after the wait.
    const Platform::UrlOpener::Outcome outcome = co_await Platform::UrlOpener::openShared(std::move(address));
    if (outcome != Platform::UrlOpener::Outcome::opened)
        toast(QStringLiteral("无法打开浏览器：设备码已复制，请手动打开认证地址"), ToastType::error);
}

} // namespace

DeviceCodeView::DeviceCodeView(std::function<void()> close, LoginHandler onLogin, ToastFunction toast, QString verificationUri, QObject *parent)
    : QObject(parent), close_(std::move(close)), onLogin_(std::move(onLogin)), toast_(std::move(toast)), verificationUri_(std::move(verificationUri))
{
}

void DeviceCodeView::appear()
{
    startDetached(signIn());
}

void DeviceCodeView::close()
{
    close_();
}

void DeviceCodeView::copyAndGo()
{
    // Copied before the browser is tried, because the error toast tells the user that the code is
    // already on the clipboard.
    QGuiApplication::clipboard()->setText(userCode_);
    const QUrl address = verificationAddress();
    if (address.isValid())
        startDetached(goTo(address, toast_));
}

void DeviceCodeView::openVerificationUri()
{
    const QUrl address = verificationAddress();
    if (address.isValid())
        startDetached(Platform::UrlOpener::openShared(address));
}

QUrl DeviceCodeView::verificationAddress() const
{
    if (verificationUri_.isEmpty())
        return {};
    return QUrl(verificationUri_, QUrl::StrictMode);
}

void DeviceCodeView::fail(const QString &text)
{
    close_();
    reportFailure(toast_, text);
}

QCoro::Task<void> DeviceCodeView::signIn()
{
    // Turns null when the view is destroyed during a wait; members may be touched after a co_await
    // only once it has been checked.
    QPointer<DeviceCodeView> self(this);
    const QString failed = QStringLiteral("登录失败：");
    std::shared_ptr<XPCExtensionService> service;
    try {
        // Inside the try because getService() throws in preview mode. The local pointer also keeps
        // the client alive across both waits if resetService() drops it.
        service = getService();
        const XPCExtensionService::DeviceCode code = co_await service->getDeviceCode();
        if (!self)
            co_return;
        deviceCode_ = code.deviceCode;
        userCode_ = code.userCode;
        verificationUri_ = code.verificationUri;
        expiresAt_ = code.expiresAt;
        intervalMs_ = code.intervalMs;
        // One signal after all the fields are set, so QML never reads a new code beside an old
        // address.
        emit codeChanged();
    } catch (const std::exception &error) {
        if (self)
            fail(failed + QString::fromUtf8(error.what()));
        co_return;
    }
    // No wait lies between the last check of self and this point, so the view still exists here.
    if (userCode_.isEmpty()) {
        fail(QStringLiteral("登录失败：请检查网络情况"));
        co_return;
    }
    try {
        const XPCExtensionService::AuthToken token = co_await service->getAuthTokenWithDeviceCode(deviceCode_, userCode_, expiresAt_, intervalMs_);
        if (!self)
            co_return;
        if (token.userName.isEmpty() || token.token.isEmpty()) {
            // Nothing would run any more while the sheet waited for ever.
            fail(QStringLiteral("登录失败：未获取到账号信息"));
            co_return;
        }
        close_();
        onLogin_(token.userName, token.token);
    } catch (const std::exception &error) {
        if (self)
            fail(failed + QString::fromUtf8(error.what()));
    }
}
