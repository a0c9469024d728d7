/*
 * Relays what the agent sends over the session to a single consumer, and handles the agent's own
 * "ferrowin" notifications on the spot. monitorSession() is the loop that drives it: a request
 * goes to handleRequest(), a notification first to handleOxNotifucation() and, if that returns
 * false, to handleNotification(). The consumer's stream is held weakly, so the consumer decides
 * how long it lives. takeEventSequence() has to be called before the agent's requests arrive:
 * without a live stream a request is refused as not found and a standard notification is not
 * passed on.
 */
#include "OxServerConnection.h"

#include "FramedDataChannel.h"
#include "JSONCodingError.h"
#include "JSONRPCCoding.h"
#include "LogMessageParams.h"
#include "SecretMasking.h"

#include <LspService/NewVersionResponse.h>
#include <LspService/OpenUrlResponse.h>

#include <Logger/Logger.h>
#include <Platform/UrlOpener.h>
#include <Utils/DetachedTask.h>
#include <Utils/StandardOutput.h>

#include <QUrl>

namespace {

// The default argument is evaluated where siteOf() is called, so file and line are the caller's;
// only the function name is passed by hand.
LogSite siteOf(const char *function, const std::source_location &location = std::source_location::current())
{
    return LogSite(QString::fromUtf8(location.file_name()), location.line(), QString::fromUtf8(function));
}

const char *const ownNotificationSite = "OxServerConnection::handleOxNotifucation";

// Opens an address the agent asked for; a failure is one error line. The address itself may
// carry a sign-in code: a line names its scheme, or its scheme and host.
QCoro::Task<void> openForAgent(QUrl url)
{
    // The URL is a by-value parameter and so lives in the coroutine's frame: the task is started
    // detached, and the caller's own QUrl is gone once the handler returns.
    const Platform::UrlOpener::Outcome outcome = co_await Platform::UrlOpener::openShared(url);
    switch (outcome) {
    case Platform::UrlOpener::Outcome::opened:
        break;
    case Platform::UrlOpener::Outcome::refused:
        Logger::service().error(QStringLiteral("ferrowin/open-url: refused to open an address that is not http or https (scheme \"%1\")").arg(url.scheme()),
                                siteOf(ownNotificationSite));
        break;
    case Platform::UrlOpener::Outcome::failed:
        Logger::service().error(QStringLiteral(" NSWorkspace.shared.open [") + Platform::UrlOpener::placeOf(url) + QStringLiteral("] failed"),
                                siteOf(ownNotificationSite));
        break;
    }
}

JSONCodingError missingParams()
{
    return JSONCodingError(JSONCodingError::Kind::decoding, QStringLiteral("the notification has no params"));
}

// The notification's params read as the record; a missing or null params member fails.
template<typename Record>
Record decodeParams(const JSONRPCNotification &notification)
{
    if (notification.params.is_null())
        throw missingParams();
    try {
        return notification.params.get<Record>();
    } catch (const nlohmann::json::exception &error) {
        // Only the JSON library's exceptions are translated; anything else thrown while the record
        // is read passes through unchanged.
        throw JSONCodingError::from(JSONCodingError::Kind::decoding, error);
    }
}

void refuse(const QString &method, const ReplyFunction &reply, qint64 code, const QString &message)
{
    Logger::service().debug(QStringLiteral("LSP request refused (%1): %2").arg(code).arg(method), siteOf("OxServerConnection::handleRequest"));
    // Detached because the callers cannot await the write: they are plain functions, and one of
    // them is the destructor of Pending.
    startDetached(reply(JSONRPCResponseError(code, message)));
}

void refuseAsNotFound(const QString &method, const ReplyFunction &reply)
{
    refuse(method, reply, OxServerConnection::methodNotFound, QStringLiteral("Method not found"));
}

// The reply function a consumer is handed. When its last copy goes without having been called
// (the consumer let go of the request, or of the stream with the request unread), the agent is
// answered as if nobody had taken the request, rather than left waiting for ever.
ReplyFunction replyOrRefuse(const QString &method, ReplyFunction reply)
{
    // Shared by all copies of the returned function, so a call through one copy counts for the
    // others and the destructor runs once, after the last of them. A copied Pending would refuse
    // the request a second time, hence the deleted copy operations.
    struct Pending
    {
        Pending(QString method, ReplyFunction reply) : method(std::move(method)), reply(std::move(reply)) {}
        ~Pending()
        {
            if (!answered)
                refuseAsNotFound(method, reply);
        }
        Pending(const Pending &) = delete;
        Pending &operator=(const Pending &) = delete;

        QString method;
        ReplyFunction reply;
        bool answered = false;
    };
    const auto pending = std::make_shared<Pending>(method, std::move(reply));
    return [pending](ReplyOutcome outcome) {
        // Set before the reply is started, so that a reply that throws is not followed by a
        // refusal from the destructor.
        pending->answered = true;
        return pending->reply(std::move(outcome));
    };
}

} // namespace

std::shared_ptr<OxServerConnection> OxServerConnection::create(std::shared_ptr<DataChannel> channel)
{
    std::shared_ptr<OxServerConnection> connection(new OxServerConnection(std::move(channel)));
    // The loop gets the connection weakly and the event stream strongly. Releasing the connection
    // lets go of its session, whose stream then ends, and with it the loop.
    startDetached(monitorSession(connection, connection->session_->eventSequence()));
    return connection;
}

OxServerConnection::OxServerConnection(std::shared_ptr<DataChannel> channel)
    : session_(OxJSONRPCSession::create(FramedDataChannel::create(std::move(channel))))
{
}

// Ends the stream for a consumer that still holds it, which would otherwise wait for events that
// no longer come.
OxServerConnection::~OxServerConnection()
{
    if (const std::shared_ptr<AsyncStream<ConnectionEvent>> events = events_.lock())
        events->finish();
}

// Returns the same stream for as long as somebody holds it and it has not ended; after that a call
// makes a new one, which does not contain what arrived in between.
std::shared_ptr<AsyncStream<ConnectionEvent>> OxServerConnection::takeEventSequence()
{
    affinity_.check();
    if (std::shared_ptr<AsyncStream<ConnectionEvent>> held = consumer())
        return held;
    const auto events = std::make_shared<AsyncStream<ConnectionEvent>>();
    // Only a weak reference is kept: a caller that drops the returned pointer is at once no longer
    // a consumer.
    events_ = events;
    return events;
}

std::shared_ptr<AsyncStream<ConnectionEvent>> OxServerConnection::consumer() const
{
    std::shared_ptr<AsyncStream<ConnectionEvent>> events = events_.lock();
    return events && !events->hasEnded() ? events : nullptr;
}

// Not a coroutine: the thread check throws at the call rather than at the await, and the params
// and method are handed over by value before it returns, so the notification may be a temporary.
QCoro::Task<void> OxServerConnection::sendNotification(const ClientNotification &notification)
{
    affinity_.check();
    return session_->sendNotification(notification.params(), notification.method());
}

QCoro::Task<void> OxServerConnection::sendNotification(nlohmann::json params, QString method)
{
    affinity_.check();
    return session_->sendNotification(std::move(params), std::move(method));
}

QCoro::Task<void> OxServerConnection::monitorSession(std::weak_ptr<OxServerConnection> connection, std::shared_ptr<AsyncStream<SessionEvent>> sessionEvents)
{
    while (std::optional<SessionEvent> event = co_await sessionEvents->next()) {
        // Locked anew for each event and released before the next wait. Held across the wait, it
        // would keep the connection alive, and the loop would never see its stream end.
        const std::shared_ptr<OxServerConnection> self = connection.lock();
        if (auto *request = std::get_if<SessionEvent::Request>(&event->value)) {
            if (self)
                self->handleRequest(std::move(request->request), std::move(request->reply));
            else
                refuseAsNotFound(request->request.method, request->reply);
        } else if (auto *notification = std::get_if<SessionEvent::Notification>(&event->value)) {
            if (self && !self->handleOxNotifucation(notification->notification))
                self->handleNotification(notification->notification);
        } else {
            // A reading error does not end the loop; later messages are still relayed.
            StandardOutput::printLine(QStringLiteral("startMonitoringSession/error"));
        }
    }
}

void OxServerConnection::handleRequest(JSONRPCRequest request, ReplyFunction reply)
{
    const std::shared_ptr<AsyncStream<ConnectionEvent>> events = consumer();
    if (!events) {
        refuseAsNotFound(request.method, reply);
        return;
    }
    const ServerRequest::Kind kind = ServerRequest::kindOf(request.method);
    // Absent params and an explicit null become the same null value, so the check below covers
    // both.
    nlohmann::json params = request.params.value_or(nullptr);
    if (ServerRequest::requiresParams(kind) && params.is_null()) {
        StandardOutput::printLine(QStringLiteral("failed to relay request: ") + QString::fromUtf8(JSONCodingError(JSONCodingError::Kind::decoding, QStringLiteral("the request has no params")).what()));
        refuse(request.method, reply, invalidParams, QStringLiteral("Invalid params"));
        return;
    }
    // Wrapped only after the refusals above, which call the plain reply; this line moves it away.
    ReplyFunction handedOn = replyOrRefuse(request.method, std::move(reply));
    events->yield(ConnectionEvent{ConnectionEvent::Request{request.id, ServerRequest{kind, request.method, std::move(params), std::move(handedOn)}}});
}

// Returns true when the notification needs nothing more. False passes it on to
// handleNotification(): for the standard kinds, and for a handler that threw.
bool OxServerConnection::handleOxNotifucation(const JSONRPCNotification &notification)
{
    const QString &method = notification.method;
    if (ServerNotification::kindOf(method))
        return false;
    // An exception that escaped from here would end monitorSession(), and no later event would be
    // handled. This also covers the update callback.
    try {
        if (method == QLatin1String("ferrowin/server-log"))
            handleServerLog(notification);
        else if (method == QLatin1String("ferrowin-error/update-check-failed"))
            Logger::service().debug(QStringLiteral("update-check-failed"), siteOf(ownNotificationSite));
        else if (method == QLatin1String("ferrowin/new-version"))
            handleNewVersion(notification);
        else if (method == QLatin1String("ferrowin/open-url"))
            handleOpenUrl(notification);
        return true;
    } catch (const std::exception &error) {
        StandardOutput::printLine(QStringLiteral("failed to handleOxNotifucation: ") + QString::fromUtf8(error.what()));
        return false;
    }
}

void OxServerConnection::handleServerLog(const JSONRPCNotification &notification)
{
    if (notification.params.is_null())
        throw missingParams();
    const nlohmann::json &params = notification.params;
    // The masked copy is made only when a credential is found; other params are encoded as they
    // are.
    const QByteArray text = SecretMasking::containsCredential(params) ? JSONRPCCoding::encode(SecretMasking::masked(params)) : JSONRPCCoding::encode(params);
    Logger::service().info(QStringLiteral("[ServerLog]:") + QString::fromUtf8(text), siteOf(ownNotificationSite));
}

void OxServerConnection::handleNewVersion(const JSONRPCNotification &notification)
{
    const NewVersionResponse announced = decodeParams<NewVersionResponse>(notification);
    Logger::service().info(QStringLiteral("ferrowin/new-version:") + announced.version + QStringLiteral(", ") + announced.distUrl,
                           siteOf(ownNotificationSite));
    // Stored before the callback runs, so the announcement is kept when no callback is set or when
    // it throws.
    version_ = announced.version;
    distUrl_ = announced.distUrl;
    if (updateCallback_)
        updateCallback_(version_, distUrl_);
}

void OxServerConnection::handleOpenUrl(const JSONRPCNotification &notification)
{
    const OpenUrlResponse request = decodeParams<OpenUrlResponse>(notification);
    if (request.url.isEmpty())
        return;
    // Strict mode rejects a malformed address, such as one with a lone percent sign, where the
    // default mode would try to repair it. A rejected or empty address is dropped without a log
    // line.
    const QUrl url(request.url, QUrl::StrictMode);
    if (!url.isValid())
        return;
    // The notification is handled once the opening has started: the handler's answer comes later.
    startDetached(openForAgent(url), siteOf(ownNotificationSite));
}

void OxServerConnection::handleNotification(const JSONRPCNotification &notification)
{
    const std::optional<ServerNotification::Kind> kind = ServerNotification::kindOf(notification.method);
    if (!kind) {
        StandardOutput::printLine(QStringLiteral("unrecognizedMethod:") + notification.method);
        return;
    }
    // Declared outside the try block so that only a decoding failure is caught there and the value
    // outlives it.
    std::optional<ServerNotification> standard;
    try {
        standard = ServerNotification::decode(*kind, notification.params);
    } catch (const std::exception &error) {
        StandardOutput::printLine(QStringLiteral("failed to relay notification: ") + QString::fromUtf8(error.what()));
        return;
    }
    // Logged whether or not there is a consumer, and before the relay below, which moves the
    // notification out.
    if (*kind == ServerNotification::Kind::logMessage)
        Logger::service().info(standard->params.get<LogMessageParams>().message, siteOf("OxServerConnection::handleNotification"));
    // Without a consumer the notification is simply dropped: unlike a request, it has no reply to
    // give.
    if (const std::shared_ptr<AsyncStream<ConnectionEvent>> events = consumer())
        events->yield(ConnectionEvent{std::move(*standard)});
}
