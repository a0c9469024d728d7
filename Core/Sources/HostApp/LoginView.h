#pragma once

#include "DeviceCodeView.h"

#include <Preferences/AppStorage.h>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The stand-alone sign-in page: logo, name, a "登录" button that opens the device-code sheet,
// and links to the help page and the support contact. No window of the product shows it.
class LoginView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its host")
    Q_PROPERTY(bool showAlert READ showAlert WRITE setShowAlert NOTIFY showAlertChanged)
    Q_PROPERTY(QString userToken READ userToken NOTIFY userTokenChanged)
    Q_PROPERTY(DeviceCodeView *deviceCodeView READ deviceCodeView CONSTANT)
    Q_PROPERTY(QString logo READ logo CONSTANT)
    Q_PROPERTY(QString hostAppName READ hostAppName CONSTANT)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)

public:
    // The build's fixed addresses.
    static const QString helpAddress;
    static const QString supportAddress;
    static const QString deviceAuthorizationAddress;

    explicit LoginView(ToastFunction toast, QObject *parent = nullptr);

    bool showAlert() const { return showAlert_; }
    void setShowAlert(bool shown);
    QString userToken() const { return userToken_; }
    DeviceCodeView *deviceCodeView() const { return deviceCodeView_; }
    QString logo() const;
    QString hostAppName() const;
    QString appVersion() const;

    // The sheet's result: the user name goes to "UserName", the token is kept here.
    void handleLogin(const QString &userName, const QString &token);
    Q_INVOKABLE void openHelp();
    Q_INVOKABLE void openSupport();

signals:
    void showAlertChanged();
    void userTokenChanged();

private:
    AppStorage userName_;
    QString userToken_;
    bool showAlert_ = false;
    DeviceCodeView *deviceCodeView_;
};
