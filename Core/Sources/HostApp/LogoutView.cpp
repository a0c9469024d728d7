/*
 * Signs the user out in two parts. confirmLogout() clears the stored login flag and closes the
 * sheet without waiting, then logoutFromService() runs detached and reports a failure by toast.
 */
#include "LogoutView.h"

#include "BundleImage.h"

#include <Client/Client.h>
#include <Logger/ProductConfiguration.h>
#include <Preferences/UserDefaultPreferenceKeys.h>
#include <Utils/DetachedTask.h>

LogoutView::LogoutView(std::function<void()> close, ToastFunction toast, QObject *parent)
    : QObject(parent),
      close_(std::move(close)),
      toast_(std::move(toast)),
      isLogin_(&UserDefaultPreferenceKeys::isLogin),
      message_(QStringLiteral("注销后，您在Xcode上将无法使用") + infoPlistString(QStringLiteral("HOST_APP_NAME")) + QStringLiteral("。"))
{
}

QString LogoutView::logo() const
{
    return BundleImage::address(QStringLiteral("Logo"));
}

void LogoutView::cancel()
{
    close_();
}

void LogoutView::confirmLogout()
{
    isLogin_.setValue(false);
    close_();
    // The coroutine is static and gets its own copy of the toast function, so it may finish after
    // this object is gone.
    startDetached(logoutFromService(toast_));
}

QCoro::Task<void> LogoutView::logoutFromService(ToastFunction toast)
{
    // The window already shows the user signed out; a service that kept the session must not go
    // unnoticed.
    QString failure;
    try {
        // Inside the try block, so that failing to get the service is reported like a failing
        // call. A plain false answer gets the message without a detail.
        const std::shared_ptr<XPCExtensionService> service = getService();
        if (!co_await service->logout())
            failure = QStringLiteral("注销失败");
    } catch (const std::exception &error) {
        failure = QStringLiteral("注销失败：") + QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty())
        reportFailure(toast, failure);
}
