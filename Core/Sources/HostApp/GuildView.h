#pragma once

#include "ToastFunction.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

class MainView;

// The setup guide: the account row and the two setup steps. It holds no state of its own: what
// it shows is the window's, and its actions open settings pages or restart the editor.
class GuildView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window")
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY accountChanged)
    Q_PROPERTY(QString accountName READ accountName NOTIFY accountChanged)
    Q_PROPERTY(bool needsHostName READ needsHostName CONSTANT)
    Q_PROPERTY(QString hostnamePostfix READ hostnamePostfix CONSTANT)
    Q_PROPERTY(QString hostAppName READ hostAppName CONSTANT)
    Q_PROPERTY(QString serviceName READ serviceName CONSTANT)
    Q_PROPERTY(QString serviceStepText READ serviceStepText CONSTANT)
    Q_PROPERTY(QString extensionStepText READ extensionStepText CONSTANT)
    Q_PROPERTY(QString serviceImage READ serviceImage CONSTANT)
    Q_PROPERTY(QString editorImage READ editorImage CONSTANT)

public:
    // Reads the names from the Info.plist, and whether the sign-in needs a host name, once.
    GuildView(MainView *window, ToastFunction toast, QObject *parent = nullptr);

    // Signed in when "isLogin" holds and there is a user name.
    static bool isSignedIn(bool isLogin, const QString &userName);
    // The user name, followed by "[" enterprise "]" when there is an enterprise.
    static QString accountText(const QString &userName, const QString &enterpriseName);
    static QString serviceStepText(const QString &serviceName);
    // The Info.plist's "HOST_APP_OUTSIDE_NAME" and "EXTENSION_SERVICE_NAME" when they are text,
    // else the product's own names.
    static QString hostAppNameFromInfo();
    static QString serviceNameFromInfo();
    static QString extensionStepText(const QString &hostAppName);

    bool signedIn() const;
    QString accountName() const;
    bool needsHostName() const { return needsHostName_; }
    QString hostnamePostfix() const;
    QString hostAppName() const { return hostAppName_; }
    QString serviceName() const { return serviceName_; }
    QString serviceStepText() const { return serviceStepText(serviceName_); }
    QString extensionStepText() const { return extensionStepText(hostAppName_); }
    // A file address of the guide image in the bundle's resources, empty when it does not load.
    QString serviceImage() const;
    QString editorImage() const;

    Q_INVOKABLE void openAccessibilitySettings();
    Q_INVOKABLE void openExtensionSettings();
    // Quits the editor, waits 2 s and opens it again; a launch that fails is an error toast.
    Q_INVOKABLE void restartXcode();
    static QCoro::Task<void> restart(ToastFunction toast);

signals:
    void accountChanged();

private:
    MainView *window_;
    ToastFunction toast_;
    QString hostAppName_;
    QString serviceName_;
    bool needsHostName_;
};
