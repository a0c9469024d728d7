#include "HttpManager.h"

#include "CustomSimpleError.h"
#include "HttpStatusText.h"
#include "NetworkError.h"

#include <QBuffer>
#include <QCoro/QCoroNetworkReply>
#include <QStringDecoder>
#include <QThread>
#include <QUrlQuery>

namespace {

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

const QByteArray contentTypeHeader = QByteArrayLiteral("Content-Type");
const QByteArray jsonContentType = QByteArrayLiteral("application/json; charset=utf-8");

// Headers that carry the user's credentials to the code-hosting service.
bool carriesCredentials(const HttpManager::TextMap &headers)
{
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it.key().compare(u"Authorization", Qt::CaseInsensitive) == 0
            || it.key().compare(u"X-Refresh-Token", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A field that already has a value gets the new one appended after a comma.
void addHeaderValue(QNetworkRequest &request, const QByteArray &name, const QByteArray &value)
{
    if (request.hasRawHeader(name))
        request.setRawHeader(name, request.rawHeader(name) + ", " + value);
    else
        request.setRawHeader(name, value);
}

void addHeaders(QNetworkRequest &request, const HttpManager::TextMap &headers)
{
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        const QByteArray name = it.key().toUtf8();
        // Two content types joined by a comma make an invalid header: the caller's one wins.
        if (name.compare(contentTypeHeader, Qt::CaseInsensitive) == 0)
            request.setRawHeader(contentTypeHeader, it.value().toUtf8());
        else
            addHeaderValue(request, name, it.value().toUtf8());
    }
}

QUrl parseUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // The address may carry credentials in its query: the message does not quote it.
    if (text.isEmpty() || !url.isValid())
        throw CustomSimpleError(QStringLiteral("http request error: invalid URL"));
    return url;
}

// The errors QNetworkReply reports for a complete reply whose status is an HTTP error; the
// status code is then the failure, not the transport.
bool reportsHttpStatus(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError)
        || error == QNetworkReply::ProtocolInvalidOperationError || error == QNetworkReply::ProxyAuthenticationRequiredError;
}

HttpResponse responseOf(const QNetworkReply &reply)
{
    HttpResponse response;
    response.url = reply.url();
    if (const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute); status.isValid())
        response.statusCode = status.toInt();
    response.headers = reply.rawHeaderPairs();
    return response;
}

// A reply's body as far as it has arrived.
struct ReceivedBody
{
    QByteArray bytes;
    bool aboveLimit = false;
};

// Takes the reply's body as it arrives and stops the reply as soon as the body is known to pass
// the limit: by the length its head announces, when that is the length of what it will hand
// over, else by what has arrived. The reply's own buffer is bounded as well, so the network
// thread does not read far ahead of us; taking the body out as it comes is what keeps that
// bound from stalling the reply short of the limit.
std::shared_ptr<ReceivedBody> receiveBody(QNetworkReply &reply, qint64 limit)
{
    auto received = std::make_shared<ReceivedBody>();
    reply.setReadBufferSize(limit + 1);
    const auto stop = [&reply, received] {
        received->aboveLimit = true;
        received->bytes.clear();
        reply.abort();
    };
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, &reply, [&reply, limit, stop] {
        // A compressed body's length says nothing of the body handed over, a redirect's nothing
        // of the reply that follows it.
        const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > limit && !reply.hasRawHeader("Content-Encoding")
            && (status < 300 || status > 399))
            stop();
    });
    QObject::connect(&reply, &QNetworkReply::readyRead, &reply, [&reply, limit, received, stop] {
        if (received->aboveLimit)
            return;
        received->bytes += reply.readAll();
        if (received->bytes.size() > limit)
            stop();
    });
    return received;
}

HttpResult examine(QNetworkReply &reply, bool cancelled, ReceivedBody &body, qint64 limit)
{
    if (!body.aboveLimit && reply.isOpen()) {
        body.bytes += reply.readAll();
        body.aboveLimit = body.bytes.size() > limit;
    }
    const HttpResponse response = responseOf(reply);
    const bool statusFailed = response.statusCode && (*response.statusCode < 200 || *response.statusCode > 299);
    if (body.aboveLimit && !statusFailed)
        throw CustomSimpleError(QStringLiteral("http fetch data error: body larger than %1 bytes").arg(limit));
    if (reply.error() != QNetworkReply::NoError
        && !(statusFailed && (body.aboveLimit || reportsHttpStatus(reply.error())))) {
        // Qt ends a request that stalled past its transfer time-out as cancelled; only
        // cancelTask() cancels.
        if (reply.error() == QNetworkReply::OperationCanceledError && !cancelled)
            throw NetworkError(QNetworkReply::TimeoutError, QStringLiteral("The request timed out."));
        throw NetworkError(reply.error(), reply.errorString());
    }
    if (statusFailed) {
        throw CustomSimpleError(QStringLiteral("http response error, code: ") + QString::number(*response.statusCode)
                                + QStringLiteral(", desc: ") + HttpStatusText::reasonPhrase(*response.statusCode));
    }
    return {std::move(body.bytes), response};
}

QString utf8OrEmpty(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

std::vector<std::uint8_t> bytesOf(const QByteArray &data)
{
    return {data.cbegin(), data.cend()};
}

std::unique_ptr<QIODevice> streamOver(const QByteArray &data)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

} // namespace

HttpManager::HttpManager(std::chrono::milliseconds timeout, qint64 bodyLimit)
    : timeout_(timeout), bodyLimit_(bodyLimit), network_(std::make_unique<QNetworkAccessManager>()), tasks_(std::make_shared<HttpTaskTable>())
{
}

HttpManager::~HttpManager() = default;

HttpManager &HttpManager::shared()
{
    // Never destroyed: requests may still be finishing while the process exits, after the
    // application object is gone.
    static HttpManager *const manager = new HttpManager;
    return *manager;
}

QString HttpManager::urlString(const QString &url, const TextMap &parameters)
{
    if (parameters.isEmpty())
        return url;
    QUrl components = parseUrl(url);
    QUrlQuery query(components);
    // QUrlQuery takes a "%41" in what it is given for an escape already made and sends "A": every
    // character but the unreserved ones is escaped here, "%" first of all, so the server reads
    // back exactly the caller's text.
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(it.key())),
                           QString::fromLatin1(QUrl::toPercentEncoding(it.value())));
    components.setQuery(query);
    return components.toString(QUrl::FullyEncoded);
}

HttpRequest HttpManager::makeRequest(const QString &url, const TextMap &parameters) const
{
    HttpRequest request;
    request.request = QNetworkRequest(parseUrl(urlString(url, parameters)));
    request.request.setTransferTimeout(int(timeout_.count()));
    return request;
}

QNetworkReply *HttpManager::send(const HttpRequest &request)
{
    if (request.method == "GET" && !request.body)
        return network_->get(request.request);
    if (request.method == "POST" && request.body)
        return network_->post(request.request, *request.body);
    // A bodiless POST goes as a custom request: Qt's post() adds a form content type to one whose
    // address has a query.
    return network_->sendCustomRequest(request.request, request.method, request.body.value_or(QByteArray()));
}

QCoro::Task<HttpResult> HttpManager::fetchData(std::optional<QUuid> taskId, HttpRequest request)
{
    const std::shared_ptr<HttpTaskTable> tasks = tasks_;
    const qint64 bodyLimit = bodyLimit_;
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(send(request));
    const std::shared_ptr<ReceivedBody> body = receiveBody(*reply, bodyLimit);
    std::shared_ptr<HttpRunningTask> running;
    if (taskId) {
        running = std::make_shared<HttpRunningTask>();
        running->reply = reply.get();
        tasks->insert(*taskId, running);
    }
    co_await reply.get();
    if (taskId)
        tasks->removeIfOwn(*taskId, running);
    co_return examine(*reply, running && running->cancelled, *body, bodyLimit);
}

QCoro::Task<HttpResult> HttpManager::get(QString url, TextMap parameters, TextMap headers, std::optional<QUuid> taskId)
{
    HttpRequest request = makeRequest(url, parameters);
    addHeaders(request.request, headers);
    if (carriesCredentials(headers))
        request.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    co_return co_await fetchData(taskId, std::move(request));
}

QCoro::Task<QString> HttpManager::getString(QString url, TextMap parameters, TextMap headers, std::optional<QUuid> taskId)
{
    const HttpResult result = co_await get(std::move(url), std::move(parameters), std::move(headers), taskId);
    co_return utf8OrEmpty(result.data);
}

QCoro::Task<std::vector<std::uint8_t>> HttpManager::getBytes(QString url, TextMap parameters, TextMap headers,
                                                             std::optional<QUuid> taskId)
{
    const HttpResult result = co_await get(std::move(url), std::move(parameters), std::move(headers), taskId);
    co_return bytesOf(result.data);
}

QCoro::Task<std::unique_ptr<QIODevice>> HttpManager::getStream(QString url, TextMap parameters, TextMap headers,
                                                               std::optional<QUuid> taskId)
{
    const HttpResult result = co_await get(std::move(url), std::move(parameters), std::move(headers), taskId);
    co_return streamOver(result.data);
}

QCoro::Task<HttpResult> HttpManager::post(QString url, std::optional<QString> body, TextMap parameters, TextMap headers,
                                          std::optional<QUuid> taskId)
{
    HttpRequest request = makeRequest(url, parameters);
    request.method = "POST";
    if (body && !body->isEmpty()) {
        request.request.setRawHeader(contentTypeHeader, jsonContentType);
        request.body = body->toUtf8();
    }
    addHeaders(request.request, headers);
    if (carriesCredentials(headers))
        request.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    co_return co_await fetchData(taskId, std::move(request));
}

QCoro::Task<QString> HttpManager::postString(QString url, std::optional<QString> body, TextMap parameters,
                                             TextMap headers, std::optional<QUuid> taskId)
{
    const HttpResult result =
        co_await post(std::move(url), std::move(body), std::move(parameters), std::move(headers), taskId);
    co_return utf8OrEmpty(result.data);
}

QCoro::Task<std::vector<std::uint8_t>> HttpManager::postBytes(QString url, std::optional<QString> body,
                                                              TextMap parameters, TextMap headers,
                                                              std::optional<QUuid> taskId)
{
    const HttpResult result =
        co_await post(std::move(url), std::move(body), std::move(parameters), std::move(headers), taskId);
    co_return bytesOf(result.data);
}

QCoro::Task<std::unique_ptr<QIODevice>> HttpManager::postStream(QString url, std::optional<QString> body,
                                                                TextMap parameters, TextMap headers,
                                                                std::optional<QUuid> taskId)
{
    const HttpResult result =
        co_await post(std::move(url), std::move(body), std::move(parameters), std::move(headers), taskId);
    co_return streamOver(result.data);
}

void HttpManager::cancelTask(const QUuid &taskId)
{
    const std::shared_ptr<HttpRunningTask> task = tasks_->take(taskId);
    if (!task)
        return;
    task->cancelled = true;
    // The reply belongs to the event-loop thread; from elsewhere the abort is handed to it.
    const auto abort = [task] {
        if (task->reply)
            task->reply->abort();
    };
    if (QThread::currentThread() == network_->thread())
        abort();
    else
        QMetaObject::invokeMethod(network_.get(), abort, Qt::QueuedConnection);
}
