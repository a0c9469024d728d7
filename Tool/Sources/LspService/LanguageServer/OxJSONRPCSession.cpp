/*
 * Runs a JSON-RPC session over a data channel: it matches responses to the requests that wait for
 * them and publishes notifications, incoming requests and errors as events. A request gets an id
 * and a responder in responders_ before a detached task writes it. readChannel() feeds each block
 * to handleData(), which takes the responder out again and calls it. Whoever takes a responder
 * from the table settles the request, be it a response, a cancellation, a failed write or the end
 * of the channel, so it is settled once. The detached tasks hold the session weakly, and the
 * destructor answers whoever still waits.
 */
#include "OxJSONRPCSession.h"

#include "CancelParams.h"
#include "EventLoopResumption.h"
#include "NextIncomingBlock.h"
#include "ProtocolTransportError.h"
#include "SecretMasking.h"

#include <Logger/Logger.h>
#include <Utils/DetachedTask.h>
#include <Utils/JsonUtils.h>

#include <QStringBuilder>

#include <cxxabi.h>

#include <cstdlib>
#include <limits>

namespace {

std::exception_ptr dataStreamClosed()
{
    return std::make_exception_ptr(ProtocolTransportError::dataStreamClosed());
}

// The default argument is evaluated where siteOf() is called, so file and line are the caller's;
// only the function name is given by hand.
LogSite siteOf(const char *function, const std::source_location &location = std::source_location::current())
{
    return LogSite(QString::fromUtf8(location.file_name()), location.line(), QString::fromUtf8(function));
}

} // namespace

// Falls back to the raw name when demangling fails. The demangled text is allocated with malloc
// and belongs to the caller, hence std::free, which also accepts null.
QString OxJSONRPCSession::readableTypeName(const std::type_info &type)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    // nlohmann's value type spells out its template arguments.
    return name.startsWith(QLatin1String("nlohmann::")) ? QStringLiteral("JSONValue") : name;
}

// The reading task starts only after a shared_ptr owns the session, since it takes a weak_ptr to
// it, and weak_from_this() depends on that ownership as well.
std::shared_ptr<OxJSONRPCSession> OxJSONRPCSession::create(std::shared_ptr<DataChannel> channel)
{
    std::shared_ptr<OxJSONRPCSession> session(new OxJSONRPCSession(channel));
    startDetached(readChannel(session, channel));
    return session;
}

OxJSONRPCSession::OxJSONRPCSession(std::shared_ptr<DataChannel> channel)
    : channel_(std::move(channel)), events_(std::make_shared<AsyncStream<SessionEvent>>())
{
}

OxJSONRPCSession::~OxJSONRPCSession()
{
    events_->finish();
    // Stops the reading task, which holds the session only weakly.
    channel_->incoming().cancel();
    // The weak pointers to the session have expired by now, so a waiter of the awaitable
    // sendDataRequest() sees abandonedRequest and not the dataStreamClosed passed here.
    const QHash<QString, Responder> waiting = std::exchange(responders_, {});
    for (const Responder &responder : waiting)
        responder(dataStreamClosed());
    closed_.open(true);
}

QCoro::Task<void> OxJSONRPCSession::closed() const
{
    // The wait holds the latch's shared state and not the session, so it also ends when the
    // destructor opens the latch.
    co_await closed_.wait();
}

// Reports failures through the responder, apart from the thread check. An encoding error is stored
// in the envelope and rethrown in runSendTask(), so it takes the same path as a failed write.
void OxJSONRPCSession::sendDataRequest(nlohmann::json params, const QString &method, Responder responder)
{
    affinity_.check();
    // Stops before the increment could overflow; the responder is then called inside this very
    // call.
    if (nextId_ == std::numeric_limits<qint64>::max()) {
        responder(std::make_exception_ptr(ProtocolTransportError::abandonedRequest()));
        return;
    }
    const qint64 id = nextId_++;

    RequestEnvelope envelope{id, method, std::move(params), {}, {}};
    try {
        envelope.encoded = JSONRPCCoding::encodeRequest(id, method, envelope.params);
    } catch (...) {
        envelope.encodingFailure = std::current_exception();
    }

    const QString key = QString::number(id);
    if (responders_.contains(key)) {
        responder(std::make_exception_ptr(ProtocolTransportError::abandonedRequest()));
        return;
    }
    // Registered before the send task starts, so that both a response and a write failure find the
    // responder under this key.
    responders_.insert(key, std::move(responder));
    startDetached(runSendTask(weak_from_this(), std::move(envelope), key));
}

// The parameters are taken by value because the detached coroutine outlives its caller. The weak
// session lets the owner drop it while a send is still pending.
QCoro::Task<void> OxJSONRPCSession::runSendTask(std::weak_ptr<OxJSONRPCSession> session, RequestEnvelope envelope, QString key)
{
    std::exception_ptr failure;
    try {
        co_await AfterCurrentWork{};
        if (envelope.encodingFailure)
            std::rethrow_exception(envelope.encodingFailure);
        // A QCoro task runs at the call up to its first suspension, and an error in it surfaces
        // only when it is awaited. The request is therefore logged even if the write fails.
        QCoro::Task<void> written = writeMessage(session, envelope.encoded, DataChannel::Delivery::prompt);
        // Logged once the request is on its way, so that the agent works on it meanwhile. A
        // request that could not be encoded was never sent and has no line.
        logRequest(envelope);
        co_await std::move(written);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // If the session is gone, its destructor has already answered the responder. If a response or
    // a cancellation came first, failRequest() finds no entry and does nothing.
    if (const std::shared_ptr<OxJSONRPCSession> owner = session.lock())
        owner->failRequest(key, failure);
}

void OxJSONRPCSession::logRequest(const RequestEnvelope &envelope)
{
    // The line is the message itself unless a credential is masked in it.
    const QByteArray line = SecretMasking::containsCredential(envelope.params)
                                ? JSONRPCCoding::encodeRequest(envelope.id, envelope.method, SecretMasking::masked(envelope.params))
                                : envelope.encoded;
    static const LogSite site = siteOf("OxJSONRPCSession::sendDataRequest");
    Logger::service().debug(Platform::LogText(QStringLiteral("LSP sendDataRequest: "), line, line), site);
}

QCoro::Task<UntypedResponse> OxJSONRPCSession::sendDataRequest(nlohmann::json params, QString method)
{
    affinity_.check();
    if (channelClosed_)
        throw ProtocolTransportError::dataStreamClosed();

    // The responder gets a copy that shares this slot, so an outcome given before the co_await
    // below is kept and read there.
    OneShot<UntypedResponse> continuation;
    sendDataRequest(std::move(params), method, [session = weak_from_this(), continuation](ResponderOutcome outcome) mutable {
        if (session.expired())
            continuation.fail(std::make_exception_ptr(ProtocolTransportError::abandonedRequest()));
        else if (auto *response = std::get_if<UntypedResponse>(&outcome))
            continuation.resume(std::move(*response));
        else
            continuation.fail(std::get<std::exception_ptr>(outcome));
    });
    // From here on the session may be gone: nothing below touches it.
    co_return co_await continuation;
}

StartedRequest<UntypedResponse> OxJSONRPCSession::startDataRequest(nlohmann::json params, const QString &method)
{
    // The request takes the next id as it is registered, inside the call below.
    const RequestHandle handle(weak_from_this(), nextId_);
    // The task runs as far as its first suspension inside this call, and the id is taken before
    // that. With nextId_ at 5 the handle names 5, the request is sent as 5 and the counter stands
    // at 6.
    return {handle, sendDataRequest(std::move(params), method)};
}

// The params are logged even if they cannot be encoded, and the encoding error is thrown only
// after that. Unlike a request, a notification has no responder, so its caller learns of a failure
// from the awaited task.
QCoro::Task<void> OxJSONRPCSession::sendNotification(nlohmann::json params, QString method)
{
    affinity_.check();
    if (channelClosed_)
        throw ProtocolTransportError::dataStreamClosed();
    QByteArray message;
    std::exception_ptr encodingFailure;
    try {
        message = JSONRPCCoding::encodeNotification(method, params);
    } catch (...) {
        encodingFailure = std::current_exception();
    }
    // The line shows the params as the message carries them, encoded once: a document's text
    // makes them hundreds of kilobytes, which the line shares with the message instead of
    // copying. Masked params, or params that could not be encoded, are written out for the line
    // alone.
    const QString lead = QLatin1StringView("LSP sendNotification: ") % method % QLatin1StringView(" - ");
    static const LogSite site = siteOf("OxJSONRPCSession::sendNotification");
    if (encodingFailure || SecretMasking::containsCredential(params))
        Logger::service().debug(lead + JsonUtils::objectToJson(SecretMasking::masked(params)).value_or(QString()), site);
    else
        logWhenPassEnds([lead, message] { Logger::service().debug(Platform::LogText(lead, message, JSONRPCCoding::paramsOf(message)), site); });
    if (encodingFailure)
        std::rethrow_exception(encodingFailure);
    co_await writeInTurn(weak_from_this(), std::move(message), DataChannel::Delivery::withNext);
}

// Not a coroutine itself: it passes on the task of the other overload, called with null params.
QCoro::Task<void> OxJSONRPCSession::sendNotification(QString method)
{
    return sendNotification(nullptr, std::move(method));
}

QCoro::Task<void> OxJSONRPCSession::cancelRequest(qint64 id)
{
    const QString key = QString::number(id);
    // Taking an absent key gives an empty responder. A request that was already answered is thus
    // not recorded as cancelled, though the notification below is still sent.
    if (const Responder responder = responders_.take(key)) {
        cancelledKeys_.insert(key);
        responder(std::make_exception_ptr(ProtocolTransportError::cancelledRequest()));
    }
    co_await sendNotification(CancelParams{JSONId(id)}, QStringLiteral("$/cancelRequest"));
}

QCoro::Task<void> OxJSONRPCSession::writeInTurn(std::weak_ptr<OxJSONRPCSession> session, QByteArray message, DataChannel::Delivery delivery)
{
    co_await AfterCurrentWork{};
    co_await writeMessage(std::move(session), std::move(message), delivery);
}

QCoro::Task<void> OxJSONRPCSession::writeMessage(std::weak_ptr<OxJSONRPCSession> session, QByteArray message, DataChannel::Delivery delivery)
{
    // The lambda limits the strong reference to the start of the write. Held across the co_await,
    // it would keep the session alive until the write ends.
    QCoro::Task<void> written = [&session, &message, delivery] {
        const std::shared_ptr<OxJSONRPCSession> owner = session.lock();
        if (!owner)
            throw ProtocolTransportError::abandonedRequest();
        if (owner->channelClosed_)
            throw ProtocolTransportError::dataStreamClosed();
        return owner->channel_->write(std::move(message), delivery);
    }();
    co_await std::move(written);
}

QCoro::Task<void> OxJSONRPCSession::readChannel(std::weak_ptr<OxJSONRPCSession> session, std::weak_ptr<DataChannel> channel)
{
    // The condition tests whether a block came, not its size, so an empty block does not end the
    // loop; only the end of the stream does.
    while (const std::optional<QByteArray> block = co_await NextIncomingBlock(channel)) {
        const std::shared_ptr<OxJSONRPCSession> owner = session.lock();
        if (!owner)
            continue;
        // An error in one block becomes an event and the loop reads on, so a malformed message
        // does not end the session.
        try {
            owner->handleData(*block);
        } catch (...) {
            owner->publishError(std::current_exception());
        }
    }
    if (const std::shared_ptr<OxJSONRPCSession> owner = session.lock())
        owner->handleChannelClosed();
}

void OxJSONRPCSession::handleData(const QByteArray &data)
{
    nlohmann::json parsed = JSONRPCCoding::parse(data);
    // decode() only reads the tree, so a response can take it over below and its result need not
    // be parsed a second time.
    JSONRPCMessage::Value message = JSONRPCMessage::decode(parsed, data);
    if (auto *notification = std::get_if<JSONRPCNotification>(&message)) {
        events_->yield(SessionEvent{SessionEvent::Notification{std::move(*notification), data}});
    } else if (auto *request = std::get_if<JSONRPCRequest>(&message)) {
        // The id is copied here because the request itself is moved into the event below. The weak
        // session means that an unanswered request does not keep the session alive.
        ReplyFunction replyFunction = [session = weak_from_this(), id = request->id](ReplyOutcome outcome) {
            return reply(session, id, std::move(outcome));
        };
        events_->yield(SessionEvent{SessionEvent::Request{std::move(*request), std::move(replyFunction), data}});
    } else if (auto *response = std::get_if<JSONRPCMessage::Response>(&message)) {
        handleResponse(response->id, data, UntypedResponse{response->id, data, std::move(parsed)});
    } else if (auto *failed = std::get_if<JSONRPCMessage::FailedResponse>(&message)) {
        handleResponse(failed->id, data, failed->error);
    } else {
        publishError(std::make_exception_ptr(std::get<JSONRPCMessage::NullIdError>(message).error));
    }
}

// Hands the outcome to the waiting responder. Without one, the first answer to a cancelled request
// is dropped and its key forgotten, so a second answer with that id counts as unexpected. What is
// thrown here reaches readChannel(), which publishes it as an error event.
void OxJSONRPCSession::handleResponse(const JSONId &id, const QByteArray &data, ResponderOutcome outcome)
{
    const QString key = id.key();
    // take() rather than erase(): erase() looks for the next entry of a mostly empty table.
    const Responder responder = responders_.take(key);
    if (!responder) {
        // A cancelled request's waiter has gone; its answer is no surprise.
        if (cancelledKeys_.remove(key))
            return;
        if (const auto *failure = std::get_if<std::exception_ptr>(&outcome))
            std::rethrow_exception(*failure);
        throw ProtocolTransportError::unexpectedResponse(data);
    }
    responder(std::move(outcome));
}

void OxJSONRPCSession::handleChannelClosed()
{
    // Set before the responders run, so that one that sends again through the awaitable calls is
    // refused with dataStreamClosed.
    channelClosed_ = true;
    cancelledKeys_.clear();
    // The table is emptied first, so a responder may change responders_ while the loop goes over
    // its own copy.
    const QHash<QString, Responder> waiting = std::exchange(responders_, {});
    for (const Responder &responder : waiting)
        responder(dataStreamClosed());
    closed_.open(true);
}

void OxJSONRPCSession::failRequest(const QString &key, std::exception_ptr error)
{
    const Responder responder = responders_.take(key);
    if (responder)
        responder(error);
}

void OxJSONRPCSession::publishError(std::exception_ptr error)
{
    events_->yield(SessionEvent{SessionEvent::Error{std::move(error)}});
}

QCoro::Task<void> OxJSONRPCSession::reply(std::weak_ptr<OxJSONRPCSession> session, JSONId id, ReplyOutcome outcome)
{
    if (session.expired())
        co_return;
    std::exception_ptr failure;
    try {
        // Encoding happens inside the try as well, so a reply that cannot be encoded also ends as
        // an error event and not as an exception for the replier.
        co_await writeInTurn(session, JSONRPCCoding::encodeReply(id, outcome), DataChannel::Delivery::prompt);
    } catch (...) {
        failure = std::current_exception();
    }
    // Nobody is told when the session has gone meanwhile.
    if (failure) {
        if (const std::shared_ptr<OxJSONRPCSession> owner = session.lock())
            owner->publishError(failure);
    }
}

// The result is written through SecretMasking::render(), so the log line is not necessarily the
// response as it was received.
void OxJSONRPCSession::logResponse(const QString &typeName, const nlohmann::json &result)
{
    static const LogSite site = siteOf("OxJSONRPCSession::response");
    Logger::service().debug(QLatin1StringView("LSP response: ") % typeName % u' ' % SecretMasking::render(result), site);
}
