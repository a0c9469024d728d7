#pragma once

#include "AsyncStream.h"
#include "ClientNotification.h"
#include "ClientRequest.h"
#include "ConnectionEvent.h"
#include "DataChannel.h"
#include "OxJSONRPCSession.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// The client end of the link to one agent process. It frames the agent's byte channel as
// "Content-Length" messages, runs the JSON-RPC session on it, and reads the session's events
// one at a time, in arrival order: the agent's own notifications ("ferrowin/server-log",
// "ferrowin-error/update-check-failed", "ferrowin/new-version", "ferrowin/open-url") are
// handled here, the seven standard ones become events for the consumer, and so do the agent's
// requests.
//
// Like the session it is an actor on the event loop's thread. Its owner holds it by shared_ptr;
// the monitoring task holds it weakly, so releasing the owner's reference frees the connection,
// its session and, once nothing else holds it, the agent's channel.
//
// The agent's requests are relayed only while a consumer holds the event stream; without one
// they are answered at once with the JSON-RPC error -32601 (method not found), so the agent
// never waits for an answer that cannot come, and no events pile up. A relayed request that
// nobody answers (the consumer let go of it, or of the stream with it unread) gets the same
// answer when the last copy of its reply function goes.
class OxServerConnection
{
public:
    using UpdateCallback = std::function<void(const QString &version, const QString &distUrl)>;

    // The JSON-RPC error code of an agent request that nobody here handles.
    static constexpr qint64 methodNotFound = -32601;
    // The JSON-RPC error code of an agent request whose params do not fit its method.
    static constexpr qint64 invalidParams = -32602;

    // Takes over the agent's byte channel; the session starts reading at once.
    static std::shared_ptr<OxServerConnection> create(std::shared_ptr<DataChannel> channel);
    ~OxServerConnection();

    OxServerConnection(const OxServerConnection &) = delete;
    OxServerConnection &operator=(const OxServerConnection &) = delete;

    // The session on the framed channel; the same one for the connection's whole life.
    const std::shared_ptr<OxJSONRPCSession> &session() const { return session_; }

    // Hands the event stream to its one consumer. The shared_ptr is the consumer's hold: from
    // now on, until the consumer cancels the stream or lets go of every copy, the agent's
    // requests are relayed on it instead of being refused, and the standard notifications are
    // yielded on it instead of being dropped after handling. The stream ends when the connection
    // is released. While one is held, a second call gives the same stream.
    std::shared_ptr<AsyncStream<ConnectionEvent>> takeEventSequence();

    // The version and download address of the agent's last "ferrowin/new-version"; empty until one came.
    const QString &version() const { return version_; }
    const QString &distUrl() const { return distUrl_; }

    // Called with the version and the download address when the agent announces a new version.
    void setUpdateCallback(UpdateCallback callback) { updateCallback_ = std::move(callback); }

    // The id the session's next request will take.
    qint64 currentRequestId() const { return session_->id(); }

    // Sends a standard notification; throws the session's failure.
    QCoro::Task<void> sendNotification(const ClientNotification &notification);
    // Sends any notification under the caller's method; throws the session's failure.
    QCoro::Task<void> sendNotification(nlohmann::json params, QString method);

    // Sends the request and returns its result decoded as Result. Every failure of the
    // session's typed request (closed channel, write or encoding error, the agent's error
    // object, a result that does not decode) is thrown unchanged.
    template<typename Result>
    QCoro::Task<Result> sendRequest(const ClientRequest &request)
    {
        return session_->response<Result>(request.method(), request.params());
    }

    // sendRequest() with the request's handle, known at once, for a caller that may cancel
    // exactly this request (RequestHandle::cancel). The result task throws as sendRequest()
    // does, and cancelledRequest once the request is cancelled.
    template<typename Result>
    StartedRequest<Result> startRequest(const ClientRequest &request)
    {
        return session_->startRequest<Result>(request.method(), request.params());
    }

private:
    explicit OxServerConnection(std::shared_ptr<DataChannel> channel);

    static QCoro::Task<void> monitorSession(std::weak_ptr<OxServerConnection> connection, std::shared_ptr<AsyncStream<SessionEvent>> sessionEvents);

    // The consumer's stream, while it holds it and has not cancelled it.
    std::shared_ptr<AsyncStream<ConnectionEvent>> consumer() const;
    void handleRequest(JSONRPCRequest request, ReplyFunction reply);
    // True when the notification is the agent's own (or any other non-standard one) and was
    // taken here; false for a standard one, and for an own one whose params do not fit.
    bool handleOxNotifucation(const JSONRPCNotification &notification);
    void handleNotification(const JSONRPCNotification &notification);

    void handleServerLog(const JSONRPCNotification &notification);
    void handleNewVersion(const JSONRPCNotification &notification);
    void handleOpenUrl(const JSONRPCNotification &notification);

    std::weak_ptr<AsyncStream<ConnectionEvent>> events_;
    const std::shared_ptr<OxJSONRPCSession> session_;
    UpdateCallback updateCallback_;
    QString version_;
    QString distUrl_;
};
