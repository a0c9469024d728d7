#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHttpServerResponder>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QPointer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace TestSupport {

class RequestTargetRecorder;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as the server received it.
struct RecordedRequest
{
    QByteArray method;
    // The request-target as it came on the wire, still percent-encoded.
    QByteArray target;
    QUrl url;
    HttpHeaders headers;
    QByteArray body;

    QString path() const { return url.path(); }
    QUrlQuery query() const { return QUrlQuery(url); }
    bool hasHeader(const QByteArray &name) const { return !headerValues(name).isEmpty(); }
    // The values of every field with that name (names compare case-insensitively).
    QList<QByteArray> headerValues(const QByteArray &name) const;
    // The first value of the field, or empty.
    QByteArray header(const QByteArray &name) const;
};

// What the server answers to a request.
struct CannedReply
{
    int status = 200;
    QByteArray body;
    HttpHeaders headers;
    // The request is kept open and never answered (a stalled server).
    bool neverAnswered = false;
    // The head announces this length instead of the body's, and the body is never sent.
    std::optional<qint64> announcedLength;
    // The body is the chunk repeated without end, for as long as the client reads.
    bool endless = false;
    // The reply is sent this long after the request came (a slow server).
    std::chrono::milliseconds delay{0};
    // The body is sent chunked, so the head announces no length.
    bool withoutLength = false;
    // With announcedLength: the body is sent, and then the connection is closed before the
    // announced length is reached.
    bool dropped = false;

    static CannedReply withStatus(int status, QByteArray body = {});
    static CannedReply json(QByteArray body, int status = 200);
    static CannedReply redirect(const QUrl &location, int status = 302);
    static CannedReply stalled();
    static CannedReply announcing(qint64 length);
    static CannedReply endlessJson(QByteArray chunk);
    static CannedReply delayedJson(QByteArray body, std::chrono::milliseconds delay);
    static CannedReply unannounced(QByteArray body);
    static CannedReply droppedMidBody(QByteArray sent, qint64 announcedLength);
    // Sends the head and part of the body, then nothing more while the connection stays open.
    static CannedReply stalledMidBody(QByteArray sent, qint64 announcedLength);
};

// An HTTP/1.1 server on 127.0.0.1 at a free port, answering from routes the test sets and
// recording every request. Requests to a path without a route get 404. Lives on the test's
// event-loop thread.
class LoopbackHttpServer : public QAbstractHttpServer
{
public:
    using Handler = std::function<CannedReply(const RecordedRequest &)>;

    // Over TLS the server shows a self-signed certificate for 127.0.0.1, which a client takes
    // only when told to ignore its errors.
    enum class Transport { plain, tls };

    explicit LoopbackHttpServer(Transport transport = Transport::plain);
    ~LoopbackHttpServer() override;

    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>" (or "https://" over TLS) followed by the path, which may carry a
    // query.
    QString urlString(const QString &pathAndQuery = QStringLiteral("/")) const;
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const { return QUrl(urlString(pathAndQuery)); }

    // Routes a method ("GET", "POST", ...) and path to a handler or to one fixed reply; a later
    // route for the same pair replaces the earlier one.
    void on(const QByteArray &method, const QString &path, Handler handler);
    void on(const QByteArray &method, const QString &path, CannedReply reply);

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requestsTo(const QString &path) const;
    // How many requests are being held open by stalled(), announcing() or endless replies.
    qsizetype stalledCount() const { return static_cast<qsizetype>(stalled_.size() + unanswered_.size()); }
    // Answers the requests that stalled() holds and whose connections are still open, as a
    // slow server would in the end.
    void answerStalled(const CannedReply &reply);
    // The largest number of requests to the path that were waiting for their replies at once.
    int mostOpenAtOnce(const QString &path) const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void sendWithoutEnd(QHttpServerResponder responder, QTcpSocket *socket, const CannedReply &reply);
    static void writeHead(QHttpServerResponder &responder, const CannedReply &reply);
    // The body with its length, after the head.
    static void writeWhole(QHttpServerResponder &responder, const CannedReply &reply);
    void opened(const QString &path);
    void closed(const QString &path);

    RequestTargetRecorder *recorder_;
    QString scheme_;
    quint16 port_ = 0;
    std::map<std::pair<QByteArray, QString>, Handler> routes_;
    mutable QMutex mutex_;
    QList<RecordedRequest> requests_;
    std::vector<QHttpServerResponder> stalled_;
    // The requests stalled() holds, with their connections, which may go first.
    std::vector<std::pair<QPointer<QTcpSocket>, QHttpServerResponder>> unanswered_;
    std::map<QString, std::pair<int, int>> open_; // path -> (open now, most open at once)
};

} // namespace TestSupport
