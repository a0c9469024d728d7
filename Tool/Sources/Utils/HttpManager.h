#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"
#include "HttpTaskTable.h"
#include "JsonResponse.h"
#include "JsonUtils.h"

#include <QCoro/QCoroTask>
#include <QIODevice>
#include <QMap>
#include <QNetworkAccessManager>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The process's HTTP client: builds requests from an address, query parameters, headers and an
// optional JSON body, runs them on one long-lived QNetworkAccessManager and checks the status.
//
// A status outside 200..299 throws CustomSimpleError("http response error, code: <code>, desc:
// <reason phrase>"); transport failures (no connection, time-out, cancellation) throw
// NetworkError; an address that does not parse throws CustomSimpleError before any request is
// made. A request given a task id can be cancelled with cancelTask() from any thread.
//
// Every body is held in memory, so a reply whose body passes the body limit is stopped there and
// throws CustomSimpleError("http fetch data error: body larger than <limit> bytes"); a failed
// status still throws its own error. Parameter names and values reach the server as given: every
// character but the unreserved ones is percent-encoded, "%" included.
//
// Made and used on the event-loop thread. Operations take their arguments by value because a
// caller may keep the task and await it later.
class HttpManager
{
public:
    using TextMap = QMap<QString, QString>;

    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(60);
    static constexpr qint64 defaultBodyLimit = 16 * 1024 * 1024;

    // `timeout` is how long a request may go without any data moving before it fails;
    // `bodyLimit` is the largest reply body, in bytes, that a request takes.
    explicit HttpManager(std::chrono::milliseconds timeout = defaultTimeout, qint64 bodyLimit = defaultBodyLimit);
    virtual ~HttpManager();
    HttpManager(const HttpManager &) = delete;
    HttpManager &operator=(const HttpManager &) = delete;

    // The one instance of the process, made on first use.
    static HttpManager &shared();

    virtual QCoro::Task<HttpResult> fetchData(std::optional<QUuid> taskId, HttpRequest request);

    virtual QCoro::Task<HttpResult> get(QString url, TextMap parameters = {}, TextMap headers = {},
                                        std::optional<QUuid> taskId = {});
    // The body as UTF-8 text; a body that is not valid UTF-8 gives empty text.
    virtual QCoro::Task<QString> getString(QString url, TextMap parameters = {}, TextMap headers = {},
                                           std::optional<QUuid> taskId = {});
    virtual QCoro::Task<std::vector<std::uint8_t>> getBytes(QString url, TextMap parameters = {}, TextMap headers = {},
                                                            std::optional<QUuid> taskId = {});
    virtual QCoro::Task<std::unique_ptr<QIODevice>> getStream(QString url, TextMap parameters = {}, TextMap headers = {},
                                                              std::optional<QUuid> taskId = {});

    // A present, non-empty body is sent as UTF-8 with "Content-Type: application/json;
    // charset=utf-8"; otherwise neither a body nor a content type is sent.
    virtual QCoro::Task<HttpResult> post(QString url, std::optional<QString> body = {}, TextMap parameters = {},
                                         TextMap headers = {}, std::optional<QUuid> taskId = {});
    virtual QCoro::Task<QString> postString(QString url, std::optional<QString> body = {}, TextMap parameters = {},
                                            TextMap headers = {}, std::optional<QUuid> taskId = {});
    virtual QCoro::Task<std::vector<std::uint8_t>> postBytes(QString url, std::optional<QString> body = {},
                                                             TextMap parameters = {}, TextMap headers = {},
                                                             std::optional<QUuid> taskId = {});
    virtual QCoro::Task<std::unique_ptr<QIODevice>> postStream(QString url, std::optional<QString> body = {},
                                                               TextMap parameters = {}, TextMap headers = {},
                                                               std::optional<QUuid> taskId = {});

    // The body decoded as the service's reply envelope; absent when it does not decode.
    template<typename T>
    QCoro::Task<std::optional<JsonResponse<T>>> getJsonResponse(QString url, TextMap parameters = {},
                                                                TextMap headers = {}, std::optional<QUuid> taskId = {})
    {
        const QString text = co_await getString(std::move(url), std::move(parameters), std::move(headers), taskId);
        co_return JsonUtils::jsonToObject<JsonResponse<T>>(text);
    }

    template<typename T>
    QCoro::Task<std::optional<JsonResponse<T>>> postJsonResponse(QString url, std::optional<QString> body = {},
                                                                 TextMap parameters = {}, TextMap headers = {},
                                                                 std::optional<QUuid> taskId = {})
    {
        const QString text =
            co_await postString(std::move(url), std::move(body), std::move(parameters), std::move(headers), taskId);
        co_return JsonUtils::jsonToObject<JsonResponse<T>>(text);
    }

    // Cancels the running request registered under the id; does nothing for an unknown or
    // finished one. Safe from any thread.
    virtual void cancelTask(const QUuid &taskId);

    // The address with one query item per parameter appended after the items it already has.
    static QString urlString(const QString &url, const TextMap &parameters);

private:
    // Defined with the tests, which count the running requests through it.
    friend struct HttpManagerTestAccess;

    HttpRequest makeRequest(const QString &url, const TextMap &parameters) const;
    QNetworkReply *send(const HttpRequest &request);

    std::chrono::milliseconds timeout_;
    qint64 bodyLimit_;
    std::unique_ptr<QNetworkAccessManager> network_;
    // Shared with running fetches, which must not reach the manager after they suspend.
    std::shared_ptr<HttpTaskTable> tasks_;
};
