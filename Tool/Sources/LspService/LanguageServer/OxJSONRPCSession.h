#pragma once

#include "AsyncStream.h"
#include "DataChannel.h"
#include "HeldLogLine.h"
#include "JSONRPCResponse.h"
#include "Latch.h"
#include "OneShot.h"
#include "RequestHandle.h"
#include "Responder.h"
#include "SessionEvent.h"
#include "ThreadAffinity.h"

#include <Utils/JsonSupport.h>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <memory>
#include <type_traits>
#include <typeinfo>

// The JSON-RPC 2.0 endpoint of the agent link, over a data channel of whole messages. It numbers
// outgoing requests from 1, keeps one waiting responder per request under the id's decimal text,
// matches each incoming response to it, publishes the peer's requests and notifications (and
// whatever goes wrong while reading) on one event stream, and writes the replies to the peer's
// requests. It logs every request and notification it sends and every typed result it returns,
// credentials masked.
//
// The session is an actor on the event loop's thread that made it: all its state is touched there
// only (a call from another thread throws LinkUsageError), and every co_await is a point where
// other work on it may run. Owners hold it by shared_ptr; the reading task, the writes, the reply
// functions, request handles and waiting callers hold it weakly, so a write that the agent never
// takes keeps nothing alive. Releasing the last owner ends the event stream, stops reading and
// ends every waiting call with abandonedRequest.
//
// Messages reach the channel in the order they were sent: requests, notifications and replies
// alike are written once the work that sent them is done (AfterCurrentWork), in that order.
//
// Params of any type convert through nlohmann's to_json where they are passed (an absent
// std::optional or a null value is written as "params": null).
class OxJSONRPCSession : public std::enable_shared_from_this<OxJSONRPCSession>
{
public:
    // Starts reading the channel at once.
    static std::shared_ptr<OxJSONRPCSession> create(std::shared_ptr<DataChannel> channel);
    ~OxJSONRPCSession();

    OxJSONRPCSession(const OxJSONRPCSession &) = delete;
    OxJSONRPCSession &operator=(const OxJSONRPCSession &) = delete;

    // The peer's requests and notifications and the reading errors, unbounded, one consumer. It
    // stays open when the channel ends and ends when the session is released.
    std::shared_ptr<AsyncStream<SessionEvent>> eventSequence() const
    {
        affinity_.check();
        return events_;
    }

    // The id the next request will get.
    qint64 id() const
    {
        affinity_.check();
        return nextId_;
    }
    // True once the peer's output has ended; every send then fails with dataStreamClosed.
    bool channelClosed() const
    {
        affinity_.check();
        return channelClosed_;
    }
    // Completes once the peer's output has ended (channelClosed()), or the session is released;
    // at once when it has. The link is then dead, whether the agent's process runs or not.
    QCoro::Task<void> closed() const;

    // Numbers and registers one request and has it written after this turn, in order with every
    // other message, then logs it; returns at once. The outcome reaches the responder later, exactly once: the response, the failure of
    // the write, dataStreamClosed when the channel ends, or abandonedRequest at once when the id
    // counter is exhausted. Nothing is thrown to the caller.
    void sendDataRequest(nlohmann::json params, const QString &method, Responder responder);

    // Sends one request and waits for its response (id and raw bytes). Throws dataStreamClosed at
    // once when the channel has ended; abandonedRequest when the request is refused or the
    // session is released while it waits; the write's or encoder's error. Waits without a
    // time-out: only the outcome ends the wait.
    QCoro::Task<UntypedResponse> sendDataRequest(nlohmann::json params, QString method);

    // sendDataRequest(params, method) with the request's handle, known at once. When the
    // channel has ended, nothing is registered and the handle names no request.
    StartedRequest<UntypedResponse> startDataRequest(nlohmann::json params, const QString &method);

    // The typed request: sends, waits and decodes the response's result as Result, writing the
    // debug line "LSP response: " with the result (credentials masked). Throws the agent's
    // JSONRPCResponseError for an error response (not logged), the decoder's or the protocol's
    // error for a response that does not decode, and every error of sendDataRequest.
    // Result needs from_json, and to_json for the log line.
    template<typename Result>
    QCoro::Task<Result> response(QString method, nlohmann::json params = nullptr)
    {
        return typedResult<Result>(sendDataRequest(std::move(params), std::move(method)));
    }

    // response() with the request's handle, known at once, for a caller that may cancel the
    // request; the result task throws as response() does, and cancelledRequest once cancelled.
    template<typename Result>
    StartedRequest<Result> startRequest(QString method, nlohmann::json params = nullptr)
    {
        StartedRequest<UntypedResponse> started = startDataRequest(std::move(params), method);
        return {started.handle, typedResult<Result>(std::move(started.result))};
    }

    // Sends, waits and decodes the whole typed response, result or error object, without
    // logging it.
    template<typename Result>
    QCoro::Task<JSONRPCResponse<Result>> sendTypedRequest(nlohmann::json params, QString method)
    {
        return typedResponse<Result>(sendDataRequest(std::move(params), std::move(method)));
    }

    // Writes one notification, logging "LSP sendNotification: <method> - <params>". It goes to
    // the agent with the next message or at the end of the event-loop pass, whichever comes
    // first (DataChannel::Delivery::withNext). Returns when it has been written; throws dataStreamClosed once the channel has ended, and the write's
    // or encoder's error.
    QCoro::Task<void> sendNotification(nlohmann::json params, QString method);
    // A notification without params ("params": null), such as "exit".
    QCoro::Task<void> sendNotification(QString method);

    // Cancels the request with the id: its waiter, if it still waits, ends with cancelledRequest
    // at once, and the agent is sent "$/cancelRequest" {"id": id}; the agent's answer to it, if
    // one comes, is dropped. Throws what sendNotification() throws, the waiter having ended all
    // the same.
    QCoro::Task<void> cancelRequest(qint64 id);

private:
    // Defined with the tests, which look at the waiting requests and move the id counter.
    friend struct OxJSONRPCSessionTestAccess;

    explicit OxJSONRPCSession(std::shared_ptr<DataChannel> channel);

    struct RequestEnvelope
    {
        qint64 id;
        QString method;
        nlohmann::json params;
        // The request as it goes on the wire, or why it could not be encoded: the send task meets
        // that error.
        QByteArray encoded;
        std::exception_ptr encodingFailure;
    };

    static QCoro::Task<void> readChannel(std::weak_ptr<OxJSONRPCSession> session, std::weak_ptr<DataChannel> channel);
    static QCoro::Task<void> runSendTask(std::weak_ptr<OxJSONRPCSession> session, RequestEnvelope envelope, QString key);
    static void logRequest(const RequestEnvelope &envelope);
    static QCoro::Task<void> reply(std::weak_ptr<OxJSONRPCSession> session, JSONId id, ReplyOutcome outcome);

    // Writes the message in its turn: after the work that is running now, after every message
    // sent before it. Fails as writeMessage() does.
    static QCoro::Task<void> writeInTurn(std::weak_ptr<OxJSONRPCSession> session, QByteArray message, DataChannel::Delivery delivery);
    // Starts writing the message now; the task completes when it is written. Fails with
    // abandonedRequest when the session is gone, dataStreamClosed when the channel has ended, and
    // the channel's write error. Holds the session only to start the write.
    static QCoro::Task<void> writeMessage(std::weak_ptr<OxJSONRPCSession> session, QByteArray message, DataChannel::Delivery delivery);
    void handleData(const QByteArray &data);
    // Hands the outcome to the request with the id. Without one, the answer of a cancelled request
    // is dropped; any other throws: a failure its error, a response unexpectedResponse.
    void handleResponse(const JSONId &id, const QByteArray &data, ResponderOutcome outcome);
    void handleChannelClosed();
    // Takes the responder out of the table and calls it, if it is still there.
    void failRequest(const QString &key, std::exception_ptr error);
    void publishError(std::exception_ptr error);

    template<typename Result>
    static QCoro::Task<JSONRPCResponse<Result>> typedResponse(QCoro::Task<UntypedResponse> request)
    {
        UntypedResponse received = co_await std::move(request);
        co_return JSONRPCResponse<Result>::decode(std::move(received.message), received.data);
    }

    template<typename Result>
    static QCoro::Task<Result> typedResult(QCoro::Task<UntypedResponse> request)
    {
        UntypedResponse received = co_await std::move(request);
        JSONRPCResponse<Result> response = JSONRPCResponse<Result>::decode(std::move(received.message), received.data);
        if (const auto *error = std::get_if<JSONRPCResponseError>(&response.content))
            throw *error;
        Result result = std::get<Result>(std::move(response.content));
        static const QString typeName = readableTypeName(typeid(Result));
        // The caller has its answer before the line is made: its next request goes to the agent
        // first, and the line is made while the agent works on it.
        logWhenPassEnds([result] {
            if constexpr (std::is_same_v<Result, nlohmann::json>)
                logResponse(typeName, result);
            else
                logResponse(typeName, nlohmann::json(result));
        });
        co_return result;
    }

    static QString readableTypeName(const std::type_info &type);
    static void logResponse(const QString &typeName, const nlohmann::json &result);

    const std::shared_ptr<DataChannel> channel_;
    const std::shared_ptr<AsyncStream<SessionEvent>> events_;
    QHash<QString, Responder> responders_;
    // Cancelled requests whose answer may still come.
    QSet<QString> cancelledKeys_;
    qint64 nextId_ = 1;
    bool channelClosed_ = false;
    // Opened (with true) once the channel has closed or the session is released.
    Latch<bool> closed_;
    ThreadAffinity affinity_;
};
