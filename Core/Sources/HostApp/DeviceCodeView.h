#pragma once

#include "ToastFunction.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

// The device-code sign-in sheet. Once shown it asks the extension service for a device code,
// shows the user code and the address, and waits for the service to report the account; then it
// closes and hands user name and token to its creator. Closing the sheet does not end the wait:
// a sign-in finished later still reaches the creator.
class DeviceCodeView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window")
    Q_PROPERTY(QString userCode READ userCode NOTIFY codeChanged)
    Q_PROPERTY(QString verificationUri READ verificationUri NOTIFY codeChanged)
    Q_PROPERTY(bool verificationUriIsLink READ verificationUriIsLink NOTIFY codeChanged)

public:
    using LoginHandler = std::function<void(const QString &userName, const QString &token)>;

    // `close` hides the sheet (the creator's flag); the initial address is shown until the
    // service sends its own.
    DeviceCodeView(std::function<void()> close, LoginHandler onLogin, ToastFunction toast, QString verificationUri = {},
                   QObject *parent = nullptr);

    QString userCode() const { return userCode_; }
    QString verificationUri() const { return verificationUri_; }
    // The address is shown as a link only when it is one.
    bool verificationUriIsLink() const { return verificationAddress().isValid(); }

    // The sheet came on screen: starts the sign-in in a task of its own.
    Q_INVOKABLE void appear();
    // "关闭"
    Q_INVOKABLE void close();
    // "复制并前往": copies the user code; opens the address when it is one, and says so in an
    // error toast when nothing could.
    Q_INVOKABLE void copyAndGo();
    // The link: opens the address and leaves the clipboard alone.
    Q_INVOKABLE void openVerificationUri();

    QCoro::Task<void> signIn();

signals:
    void codeChanged();

private:
    void fail(const QString &text);
    // The verification address, invalid when the text is empty or not an address.
    QUrl verificationAddress() const;

    std::function<void()> close_;
    LoginHandler onLogin_;
    ToastFunction toast_;
    QString deviceCode_;
    QString userCode_;
    QString verificationUri_;
    qint64 expiresAt_ = 0;
    qint64 intervalMs_ = 0;
};
