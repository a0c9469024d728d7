#pragma once

#include "ServiceStatusMonitor.h"

#include <Preferences/AppStorage.h>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

// The window's state and its account actions. The signed-in state is the shared suite's
// ("isLogin", "UserName", "EnterpriseName"), which the extension service writes; the window asks
// the service to sign in and out and follows the suite. The three service flags are the status
// monitor's.
class MainView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the host application")
    Q_PROPERTY(bool isLogin READ isLogin NOTIFY isLoginChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userNameChanged)
    Q_PROPERTY(QString enterpriseName READ enterpriseName NOTIFY enterpriseNameChanged)
    Q_PROPERTY(QString enterpriseHostPrefix READ enterpriseHostPrefix WRITE setEnterpriseHostPrefix NOTIFY enterpriseHostPrefixChanged)
    // The shown page: 0 the setup guide, 1 the advanced settings, -1 none yet.
    Q_PROPERTY(int selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool showDeviceLogin READ showDeviceLogin WRITE setShowDeviceLogin NOTIFY showDeviceLoginChanged)
    Q_PROPERTY(bool showLogout READ showLogout WRITE setShowLogout NOTIFY showLogoutChanged)
    Q_PROPERTY(ServiceStatusMonitor *status READ status CONSTANT)
    // "ON" when signed in and the service both runs and is permitted.
    Q_PROPERTY(bool badgeOn READ badgeOn NOTIFY badgeOnChanged)
    Q_PROPERTY(QString hostAppName READ hostAppName CONSTANT)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)

public:
    // Reads "EnterpriseHostPrefix" once; starts nothing.
    MainView(ServiceStatusMonitor *status, ToastFunction toast, QObject *parent = nullptr);

    bool isLogin() const;
    QString userName() const;
    QString enterpriseName() const;
    QString enterpriseHostPrefix() const { return enterpriseHostPrefix_; }
    void setEnterpriseHostPrefix(const QString &prefix);
    int selection() const { return selection_; }
    void setSelection(int selection);
    bool showDeviceLogin() const { return showDeviceLogin_; }
    void setShowDeviceLogin(bool shown);
    bool showLogout() const { return showLogout_; }
    void setShowLogout(bool shown);
    ServiceStatusMonitor *status() const { return status_; }
    bool badgeOn() const;
    QString hostAppName() const;
    QString appVersion() const;

    // The window's appear and disappear actions.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    // The setup guide's sign-in and the sidebar's update button, each in a task of its own.
    Q_INVOKABLE void requestLogin();
    Q_INVOKABLE void requestCheckUpdate();

    // Asks the extension service to sign in, after checking and storing the enterprise host
    // name where the build's sign-in needs one.
    QCoro::Task<void> login();
    // Restores the stored session; runs once, after the first check that found the service.
    QCoro::Task<void> loginFromLocal();
    // The device-code sheet's result: stores the user name while the service runs. The token is
    // dropped.
    Q_INVOKABLE void handleLogin(const QString &userName, const QString &token);
    QCoro::Task<void> checkUpdate();

signals:
    void isLoginChanged();
    void userNameChanged();
    void enterpriseNameChanged();
    void enterpriseHostPrefixChanged();
    void selectionChanged();
    void showDeviceLoginChanged();
    void showLogoutChanged();
    void badgeOnChanged();

private:
    ServiceStatusMonitor *status_;
    ToastFunction toast_;
    AppStorage isLogin_;
    AppStorage userName_;
    AppStorage enterpriseName_;
    QString enterpriseHostPrefix_;
    int selection_ = -1;
    bool showDeviceLogin_ = false;
    bool showLogout_ = false;
};
