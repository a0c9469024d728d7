#pragma once

#include "EditorContent.h"
#include "ExtensionServiceRequestType.h"
#include "UpdatedContent.h"
#include "XPCCommunicationBridge.h"
#include "XPCConnectionOptions.h"
#include "XPCExtensionServiceError.h"
#include "XPCService.h"

#include <Logger/Logger.h>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

// The process's client of the extension service. It asks the communication bridge for the
// service's endpoint when it has no service, keeps the service built on it until the service is
// reported interrupted or invalidated, and turns each method of the service's protocol into one
// operation that sends one call and awaits its one reply. One connect runs at a time; callers
// that need one meanwhile await it.
//
// Operations run on the application's event-loop thread. They throw XPCExtensionServiceError:
// xpcServiceError around whatever ended a call on the service (a call that fails is not tried
// again), failedToGetServiceEndpoint when the bridge has no endpoint, and the bridge's own
// XPCCommunicationBridgeError unchanged. Missing reply texts read as empty text.
class XPCExtensionService : public XPCServiceDelegate, public std::enable_shared_from_this<XPCExtensionService>
{
public:
    struct DeviceCode
    {
        QString deviceCode;
        QString userCode;
        QString verificationUri;
        qint64 expiresAt = 0;
        qint64 intervalMs = 0;
    };
    struct AuthToken
    {
        QString userName;
        QString token;
    };
    struct LoginResult
    {
        bool success = false;
        std::optional<QString> message;
    };
    struct ServiceVersion
    {
        QString version;
        QString build;
    };

    // Connects nothing yet. The logger must outlive the client.
    static std::shared_ptr<XPCExtensionService> create(const Logger &logger, XPCConnectionOptions options = {});

    // The bus the client reaches the bridge and the service on.
    const QDBusConnection &bus() const { return options_.bus; }

    // Asks the bridge to start the service; true when it gave an endpoint, which is not kept.
    QCoro::Task<bool> launchIfNeeded();
    QCoro::Task<void> checkUpdate();
    QCoro::Task<DeviceCode> getDeviceCode();
    // Waits as long as the service takes: the service answers once the user has signed in.
    QCoro::Task<AuthToken> getAuthTokenWithDeviceCode(QString deviceCode, QString userCode, qint64 expiresAt, qint64 intervalMs);
    QCoro::Task<LoginResult> loginFromLocal();
    QCoro::Task<LoginResult> login();
    QCoro::Task<bool> logout();
    QCoro::Task<QString> getAccount();
    QCoro::Task<bool> setAccount(QString session, bool deleteSession);
    QCoro::Task<ServiceVersion> getXPCServiceVersion();
    QCoro::Task<bool> getXPCServiceAccessibilityPermission();

    // The editor calls: the service's edit, or none when it answers no data.
    QCoro::Task<std::optional<UpdatedContent>> getSuggestedCode(EditorContent editorContent);
    QCoro::Task<std::optional<UpdatedContent>> getNextSuggestedCode(EditorContent editorContent);
    QCoro::Task<std::optional<UpdatedContent>> getPreviousSuggestedCode(EditorContent editorContent);
    QCoro::Task<std::optional<UpdatedContent>> getSuggestionAcceptedCode(EditorContent editorContent);
    QCoro::Task<std::optional<UpdatedContent>> getSuggestionRejectedCode(EditorContent editorContent);
    QCoro::Task<std::optional<UpdatedContent>> getRealtimeSuggestedCode(EditorContent editorContent);
    QCoro::Task<std::optional<UpdatedContent>> getPromptToCodeAcceptedCode(EditorContent editorContent);
    QCoro::Task<void> toggleRealtimeSuggestion();
    // Never throws: every failure is dropped.
    QCoro::Task<void> prefetchRealtimeSuggestions(EditorContent editorContent);
    QCoro::Task<std::optional<UpdatedContent>> openChat(EditorContent editorContent);
    QCoro::Task<std::optional<UpdatedContent>> promptToCode(EditorContent editorContent);
    QCoro::Task<std::optional<UpdatedContent>> customCommand(QString id, EditorContent editorContent);
    // Only on a service already connected: failedToCreateXPCConnection, without asking the
    // bridge, when there is none.
    QCoro::Task<void> quit();
    QCoro::Task<void> postNotification(QString name);

    // A typed request; a reply with neither data nor error fails with NoDataError inside
    // xpcServiceError, as does a request or reply that does not code.
    template<ExtensionServiceRequestType R>
    QCoro::Task<typename R::ResponseBody> send(R requestBody);

    void connectionDidInvalidate(const XPCService &service) override;
    void connectionDidInterrupt(const XPCService &service) override;

private:
    XPCExtensionService(const Logger &logger, XPCConnectionOptions options);

    // The connection of the stored service, or of one built on the endpoint the bridge gives.
    QCoro::Task<std::shared_ptr<XPCConnection>> serviceConnection();
    QCoro::Task<std::shared_ptr<XPCService>> connectService();
    template<typename T>
    QCoro::Task<T> withConnectedService(XPCMessage message, std::function<T(const QDBusMessage &)> convert);
    QCoro::Task<std::optional<UpdatedContent>> requestUpdatedContent(QString method, QVariantList leadingArguments, EditorContent editorContent);
    // The reply's JSON of a typed request.
    QCoro::Task<nlohmann::json> sendRequest(QString endpoint, std::function<QByteArray()> encodeRequest);

    const Logger &logger_;
    const XPCConnectionOptions options_;
    XPCCommunicationBridge bridge_;
    std::shared_ptr<XPCService> service_;
    // The connect under way, which later callers await.
    std::optional<QFuture<std::shared_ptr<XPCService>>> connecting_;
};

template<ExtensionServiceRequestType R>
QCoro::Task<typename R::ResponseBody> XPCExtensionService::send(R requestBody)
{
    const nlohmann::json reply = co_await sendRequest(R::endpoint, [requestBody] {
        return QByteArray::fromStdString(nlohmann::json(requestBody).dump());
    });
    try {
        co_return reply.template get<typename R::ResponseBody>();
    } catch (...) {
        throw XPCExtensionServiceError::xpcServiceError(std::current_exception());
    }
}
