#pragma once

#include <Preferences/AppStorage.h>
#include "ToastFunction.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

// The sign-out confirmation. Confirming signs out here at once and then asks the extension
// service to sign out too; a failure there leaves the local sign-out standing and is reported.
class LogoutView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window")
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString logo READ logo CONSTANT)

public:
    // `close` hides the sheet (the window's flag).
    LogoutView(std::function<void()> close, ToastFunction toast, QObject *parent = nullptr);

    // "注销后，您在Xcode上将无法使用" + the Info.plist's "HOST_APP_NAME" + "。"
    QString message() const { return message_; }
    // The address of the bundle's "Logo" image, empty when it has none that loads.
    QString logo() const;

    Q_INVOKABLE void cancel();
    Q_INVOKABLE void confirmLogout();

    // The service's part of the sign-out, which confirmLogout() starts.
    static QCoro::Task<void> logoutFromService(ToastFunction toast);

private:
    std::function<void()> close_;
    ToastFunction toast_;
    AppStorage isLogin_;
    QString message_;
};
