/*
 * Offers the extension service's operations as coroutines that send a named bus call and read the
 * reply's arguments by position. The usual path is withConnectedService(), which gets a connection
 * from serviceConnection() and leaves sending and error wrapping to callService(). The connection
 * is made on demand: the bridge supplies an endpoint, and the service made from it stays in
 * `service_` until a delegate notice drops it. `connecting_` lets calls that arrive during that
 * step share one attempt. launchIfNeeded() and quit() bypass this path.
 */
#include "XPCExtensionService.h"

#include "AwaitSingleReply.h"
#include "JsonBody.h"
#include "NoDataError.h"
#include "XPCReplyArguments.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

namespace {

// Serves both login calls, whose replies have the same shape: a flag, then a text that may be
// absent.
XPCExtensionService::LoginResult loginResult(const QDBusMessage &reply)
{
    return {XPCReplyArguments::flag(reply, 0), XPCReplyArguments::optionalText(reply, 1)};
}

// For replies that consist of one flag. False is the service's own answer; a call that failed
// throws instead.
bool flagReply(const QDBusMessage &reply)
{
    return XPCReplyArguments::flag(reply, 0);
}

// A reply without data is a valid answer here and becomes nullopt, whereas data that is present
// has to decode as an UpdatedContent.
std::optional<UpdatedContent> updatedContent(const QDBusMessage &reply)
{
    const std::optional<QByteArray> data = XPCReplyArguments::data(reply, 0);
    if (!data)
        return std::nullopt;
    return JsonBody::decode<UpdatedContent>(*data);
}

// Building the JSON or dumping it may throw, for instance on text that is not valid UTF-8.
// requestUpdatedContent() lets that through, and prefetchRealtimeSuggestions() swallows it.
QByteArray encoded(const EditorContent &editorContent)
{
    return QByteArray::fromStdString(nlohmann::json(editorContent).dump());
}

// A call that failed on the service, wrapped for the caller.
template<typename T>
QCoro::Task<T> callService(std::shared_ptr<XPCConnection> connection, XPCMessage message, std::function<T(const QDBusMessage &)> convert)
{
    // Only the call itself is wrapped here. Errors of connecting, such as
    // failedToGetServiceEndpoint or those of the bridge, arise earlier in withConnectedService()
    // and reach the caller as they are.
    std::exception_ptr failure;
    try {
        co_return co_await awaitSingleReply<T>(std::move(connection), std::move(message), std::move(convert));
    } catch (...) {
        failure = std::current_exception();
    }
    throw XPCExtensionServiceError::xpcServiceError(failure);
}

} // namespace

// The client has to be owned by a shared_ptr, because its methods call shared_from_this(), which
// throws std::bad_weak_ptr otherwise.
std::shared_ptr<XPCExtensionService> XPCExtensionService::create(const Logger &logger, XPCConnectionOptions options)
{
    return std::shared_ptr<XPCExtensionService>(new XPCExtensionService(logger, std::move(options)));
}

// `options_` has to be declared before `bridge_`: members are initialised in declaration order,
// and `bridge_` takes the options by move.
XPCExtensionService::XPCExtensionService(const Logger &logger, XPCConnectionOptions options)
    : logger_(logger), options_(options), bridge_(logger, std::move(options))
{
}

QCoro::Task<std::shared_ptr<XPCConnection>> XPCExtensionService::serviceConnection()
{
    // A service that no longer yields a connection is not an error here; the code falls through
    // and connects anew.
    if (service_) {
        if (std::shared_ptr<XPCConnection> connection = service_->connection())
            co_return connection;
    }
    std::shared_ptr<XPCService> service;
    // When two calls come while nothing is connected, the first runs connectService() and the
    // second waits for its future, so the bridge is asked once.
    if (connecting_) {
        const QFuture<std::shared_ptr<XPCService>> connecting = *connecting_;
        service = co_await connecting;
    } else {
        QPromise<std::shared_ptr<XPCService>> promise;
        // The future is stored before the first wait, since other calls can enter this method as
        // soon as the coroutine suspends.
        connecting_ = promise.future();
        promise.start();
        std::exception_ptr failure;
        try {
            service = co_await connectService();
        } catch (...) {
            failure = std::current_exception();
        }
        // Reset on success and failure alike, and before the waiters are released: a later call
        // then starts a fresh attempt instead of joining a finished one and getting its old error.
        connecting_.reset();
        if (failure) {
            // The failure goes to the calls that wait on the future and, rethrown, to the one that
            // made the attempt.
            promise.setException(failure);
            promise.finish();
            std::rethrow_exception(failure);
        }
        promise.addResult(service);
        promise.finish();
    }
    std::shared_ptr<XPCConnection> connection = service->connection();
    if (!connection)
        throw XPCExtensionServiceError::failedToCreateXPCConnection();
    co_return connection;
}

QCoro::Task<std::shared_ptr<XPCService>> XPCExtensionService::connectService()
{
    const std::optional<XPCListenerEndpoint> endpoint = co_await bridge_.launchExtensionServiceIfNeeded();
    if (!endpoint)
        throw XPCExtensionServiceError::failedToGetServiceEndpoint();
    // The delegate is a weak pointer: this client owns the service, and a strong pointer back
    // would keep both alive for ever.
    std::shared_ptr<XPCService> service = XPCService::create(XPCService::Anonymous{*endpoint}, XPCProtocol::extensionService(), logger_,
                                                             std::weak_ptr<XPCServiceDelegate>(weak_from_this()), options_);
    // Stored before serviceConnection() releases its waiters, so calls after the attempt reuse
    // this service, and a notice about it is recognised by its address.
    service_ = service;
    // A local: GCC 12 would move the member out when co_return names it.
    co_return service;
}

template<typename T>
QCoro::Task<T> XPCExtensionService::withConnectedService(XPCMessage message, std::function<T(const QDBusMessage &)> convert)
{
    // Holds the client until the call has ended. The caller may drop its own pointer while the
    // coroutine is suspended, and the members used afterwards would then be gone.
    const auto self = shared_from_this();
    std::shared_ptr<XPCConnection> connection = co_await serviceConnection();
    co_return co_await callService<T>(std::move(connection), std::move(message), std::move(convert));
}

void XPCExtensionService::connectionDidInvalidate(const XPCService &service)
{
    // A notice of a service that was replaced meanwhile leaves the current one alone.
    if (service_.get() == &service)
        service_.reset();
}

// An interruption drops the service as an invalidation does, so the next call asks the bridge for
// an endpoint again instead of relying on the old one, which may belong to a process that has
// left.
void XPCExtensionService::connectionDidInterrupt(const XPCService &service)
{
    connectionDidInvalidate(service);
}

// True means that the bridge returned an endpoint; no connection to the service is made. Failures
// arrive as XPCCommunicationBridgeError, without the wrapping that callService() adds.
QCoro::Task<bool> XPCExtensionService::launchIfNeeded()
{
    const auto self = shared_from_this();
    co_return (co_await bridge_.launchExtensionServiceIfNeeded()).has_value();
}

QCoro::Task<void> XPCExtensionService::checkUpdate()
{
    XPCMessage message{QStringLiteral("checkUpdateWithReply"), {}};
    co_await withConnectedService<XPCNoValue>(std::move(message), ignoringReply);
}

QCoro::Task<XPCExtensionService::DeviceCode> XPCExtensionService::getDeviceCode()
{
    XPCMessage message{QStringLiteral("getDeviceCodeWithReply"), {}};
    co_return co_await withConnectedService<DeviceCode>(std::move(message), [](const QDBusMessage &reply) {
        // Three texts and then two integers, read by position: a different order in the service's
        // reply would fill the wrong fields.
        return DeviceCode{XPCReplyArguments::text(reply, 0), XPCReplyArguments::text(reply, 1), XPCReplyArguments::text(reply, 2),
                          XPCReplyArguments::integer(reply, 3), XPCReplyArguments::integer(reply, 4)};
    });
}

QCoro::Task<XPCExtensionService::AuthToken> XPCExtensionService::getAuthTokenWithDeviceCode(QString deviceCode, QString userCode,
                                                                                            qint64 expiresAt, qint64 intervalMs)
{
    // Both numbers travel as 64-bit integers. With `noTimeout`, the wait ends with the service's
    // reply or a failure of the connection, not with a time limit.
    XPCMessage message{QStringLiteral("getAuthTokenWithDeviceCode"),
                       {deviceCode, userCode, QVariant::fromValue(expiresAt), QVariant::fromValue(intervalMs)},
                       XPCMessage::noTimeout};
    co_return co_await withConnectedService<AuthToken>(std::move(message), [](const QDBusMessage &reply) {
        return AuthToken{XPCReplyArguments::text(reply, 0), XPCReplyArguments::text(reply, 1)};
    });
}

QCoro::Task<XPCExtensionService::LoginResult> XPCExtensionService::loginFromLocal()
{
    XPCMessage message{QStringLiteral("loginFromLocalWithReply"), {}};
    co_return co_await withConnectedService<LoginResult>(std::move(message), loginResult);
}

QCoro::Task<XPCExtensionService::LoginResult> XPCExtensionService::login()
{
    XPCMessage message{QStringLiteral("loginWithReply"), {}};
    co_return co_await withConnectedService<LoginResult>(std::move(message), loginResult);
}

QCoro::Task<bool> XPCExtensionService::logout()
{
    XPCMessage message{QStringLiteral("logoutWithReply"), {}};
    co_return co_await withConnectedService<bool>(std::move(message), flagReply);
}

QCoro::Task<QString> XPCExtensionService::getAccount()
{
    XPCMessage message{QStringLiteral("getAccountWithReply"), {}};
    co_return co_await withConnectedService<QString>(std::move(message),
                                                      [](const QDBusMessage &reply) { return XPCReplyArguments::text(reply, 0); });
}

QCoro::Task<bool> XPCExtensionService::setAccount(QString session, bool deleteSession)
{
    XPCMessage message{QStringLiteral("setAccountWithSession"), {session, deleteSession}};
    co_return co_await withConnectedService<bool>(std::move(message), flagReply);
}

QCoro::Task<XPCExtensionService::ServiceVersion> XPCExtensionService::getXPCServiceVersion()
{
    XPCMessage message{QStringLiteral("getXPCServiceVersionWithReply"), {}};
    co_return co_await withConnectedService<ServiceVersion>(std::move(message), [](const QDBusMessage &reply) {
        return ServiceVersion{XPCReplyArguments::text(reply, 0), XPCReplyArguments::text(reply, 1)};
    });
}

QCoro::Task<bool> XPCExtensionService::getXPCServiceAccessibilityPermission()
{
    XPCMessage message{QStringLiteral("getXPCServiceAccessibilityPermissionWithReply"), {}};
    co_return co_await withConnectedService<bool>(std::move(message), flagReply);
}

// The common path of the editor calls. The content is encoded as JSON and placed after the leading
// arguments, and a reply without data gives nullopt.
QCoro::Task<std::optional<UpdatedContent>> XPCExtensionService::requestUpdatedContent(QString method, QVariantList leadingArguments,
                                                                                      EditorContent editorContent)
{
    // A content that cannot be encoded fails as it is, before anything is sent.
    leadingArguments.append(encoded(editorContent));
    XPCMessage message{method, leadingArguments};
    co_return co_await withConnectedService<std::optional<UpdatedContent>>(std::move(message), updatedContent);
}

// This and the editor calls below, down to customCommand(), are not coroutines themselves. They
// hand back the task of requestUpdatedContent() and differ in the method name they send.
QCoro::Task<std::optional<UpdatedContent>> XPCExtensionService::getSuggestedCode(EditorContent editorContent)
{
    return requestUpdatedContent(QStringLiteral("getSuggestedCodeWithEditorContent"), {}, std::move(editorContent));
}

QCoro::Task<std::optional<UpdatedContent>> XPCExtensionService::getNextSuggestedCode(EditorContent editorContent)
{
    return requestUpdatedContent(QStringLiteral("getNextSuggestedCodeWithEditorContent"), {}, std::move(editorContent));
}

QCoro::Task<std::optional<UpdatedContent>> XPCExtensionService::getPreviousSuggestedCode(EditorContent editorContent)
{
    return requestUpdatedContent(QStringLiteral("getPreviousSuggestedCodeWithEditorContent"), {}, std::move(editorContent));
}

QCoro::Task<std::optional<UpdatedContent>> XPCExtensionService::getSuggestionAcceptedCode(EditorContent editorContent)
{
    return requestUpdatedContent(QStringLiteral("getSuggestionAcceptedCodeWithEditorContent"), {}, std::move(editorContent));
}

QCoro::Task<std::optional<UpdatedContent>> XPCExtensionService::getSuggestionRejectedCode(EditorContent editorContent)
{
    return requestUpdatedContent(QStringLiteral("getSuggestionRejectedCodeWithEditorContent"), {}, std::move(editorContent));
}

QCoro::Task<std::optional<UpdatedContent>> XPCExtensionService::getRealtimeSuggestedCode(EditorContent editorContent)
{
    return requestUpdatedContent(QStringLiteral("getRealtimeSuggestedCodeWithEditorContent"), {}, std::move(editorContent));
}

QCoro::Task<std::optional<UpdatedContent>> XPCExtensionService::getPromptToCodeAcceptedCode(EditorContent editorContent)
{
    return requestUpdatedContent(QStringLiteral("getPromptToCodeAcceptedCodeWithEditorContent"), {}, std::move(editorContent));
}

QCoro::Task<std::optional<UpdatedContent>> XPCExtensionService::openChat(EditorContent editorContent)
{
    return requestUpdatedContent(QStringLiteral("openChatWithEditorContent"), {}, std::move(editorContent));
}

QCoro::Task<std::optional<UpdatedContent>> XPCExtensionService::promptToCode(EditorContent editorContent)
{
    return requestUpdatedContent(QStringLiteral("promptToCodeWithEditorContent"), {}, std::move(editorContent));
}

QCoro::Task<std::optional<UpdatedContent>> XPCExtensionService::customCommand(QString id, EditorContent editorContent)
{
    // The id comes first: for the id "a" the arguments are "a" and then the JSON of the content,
    // where the other editor calls send the JSON alone.
    return requestUpdatedContent(QStringLiteral("customCommandWithId"), {id}, std::move(editorContent));
}

QCoro::Task<void> XPCExtensionService::toggleRealtimeSuggestion()
{
    XPCMessage message{QStringLiteral("toggleRealtimeSuggestionWithReply"), {}};
    co_await withConnectedService<XPCNoValue>(std::move(message), ignoringReply);
}

QCoro::Task<void> XPCExtensionService::prefetchRealtimeSuggestions(EditorContent editorContent)
{
    // The encoding is inside the try as well, so a content that cannot be encoded is dropped
    // silently here, while requestUpdatedContent() would throw.
    try {
        XPCMessage message{QStringLiteral("prefetchRealtimeSuggestionsWithEditorContent"), {encoded(editorContent)}};
        co_await withConnectedService<XPCNoValue>(std::move(message), ignoringReply);
    } catch (...) {
        // A prefetch is a hint; nobody waits for its outcome.
    }
}

QCoro::Task<void> XPCExtensionService::quit()
{
    const auto self = shared_from_this();
    // Takes only a service that is already known. Going through serviceConnection() could launch
    // the service merely to stop it. When there is none, the caller gets
    // failedToCreateXPCConnection and must expect it.
    std::shared_ptr<XPCConnection> connection = service_ ? service_->connection() : nullptr;
    if (!connection)
        throw XPCExtensionServiceError::failedToCreateXPCConnection();
    co_await callService<XPCNoValue>(std::move(connection), {QStringLiteral("quitWithReply"), {}}, ignoringReply);
}

QCoro::Task<void> XPCExtensionService::postNotification(QString name)
{
    XPCMessage message{QStringLiteral("postNotificationWithName"), {name}};
    co_await withConnectedService<XPCNoValue>(std::move(message), ignoringReply);
}

QCoro::Task<nlohmann::json> XPCExtensionService::sendRequest(QString endpoint, std::function<QByteArray()> encodeRequest)
{
    // The request is encoded before connecting, so a failure sends nothing. Unlike in
    // requestUpdatedContent(), it is wrapped as an xpcServiceError, like a failure of the call
    // itself.
    QByteArray body;
    try {
        body = encodeRequest();
    } catch (...) {
        throw XPCExtensionServiceError::xpcServiceError(std::current_exception());
    }
    XPCMessage message{QStringLiteral("sendWithEndpoint"), {endpoint, body}};
    co_return co_await withConnectedService<nlohmann::json>(std::move(message), [](const QDBusMessage &reply) {
        // A missing body is an error here, although updatedContent() accepts one. A request that
        // answers nothing still has a body, the empty object that NoResponse writes.
        const std::optional<QByteArray> data = XPCReplyArguments::data(reply, 0);
        if (!data)
            throw NoDataError();
        return JsonBody::parse(*data);
    });
}
