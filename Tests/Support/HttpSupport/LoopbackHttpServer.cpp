#include "LoopbackHttpServer.h"

#include "RequestTargetRecorder.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>

namespace TestSupport {

namespace {

// Made once for the tests and valid for a hundred years; it guards nothing.
const char *const loopbackCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBkTCCATagAwIBAgIUF4zoVVqBSdvAnKQY+8dQI08g3SwwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNzE2MzAyMVoYDzIxMjYxMTIz
MTYzMDIxWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAQ034+GyOab45FyOEil1aE7hRvkBhJhfGABthyTaW74is2hqHl4eI3M
V5KqZmmzA8YAAB98MNpm6xWUDuGF130po2QwYjAdBgNVHQ4EFgQU0GuBcAjAp9mv
HfNtfsvomgbSt9swHwYDVR0jBBgwFoAU0GuBcAjAp9mvHfNtfsvomgbSt9swDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0kAMEYC
IQCvM1VPlgzmh/Nf0/54bksGqQTV9JU2w3Ildq9L9TUdAgIhANtgOXItpmc+O3iP
FRyIFB1daLCWnNKEUtsGyj2Btdl6
-----END CERTIFICATE-----
)";
const char *const loopbackKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg1OItQusKMIZUsJfM
SUJkQx8t25YKWf0XnDDyZ3wk3/+hRANCAAQ034+GyOab45FyOEil1aE7hRvkBhJh
fGABthyTaW74is2hqHl4eI3MV5KqZmmzA8YAAB98MNpm6xWUDuGF130p
-----END PRIVATE KEY-----
)";

std::optional<QSslConfiguration> configuration(LoopbackHttpServer::Transport transport)
{
    if (transport == LoopbackHttpServer::Transport::plain)
        return std::nullopt;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(QByteArray(loopbackCertificate)));
    tls.setPrivateKey(QSslKey(QByteArray(loopbackKey), QSsl::Ec));
    return tls;
}

} // namespace

QList<QByteArray> RecordedRequest::headerValues(const QByteArray &name) const
{
    QList<QByteArray> values;
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    return values;
}

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    const QList<QByteArray> values = headerValues(name);
    return values.isEmpty() ? QByteArray() : values.first();
}

CannedReply CannedReply::withStatus(int status, QByteArray body)
{
    CannedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

CannedReply CannedReply::json(QByteArray body, int status)
{
    CannedReply reply = withStatus(status, std::move(body));
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return reply;
}

CannedReply CannedReply::redirect(const QUrl &location, int status)
{
    CannedReply reply = withStatus(status);
    reply.headers.append(qMakePair(QByteArray("Location"), location.toEncoded()));
    return reply;
}

CannedReply CannedReply::stalled()
{
    CannedReply reply;
    reply.neverAnswered = true;
    return reply;
}

CannedReply CannedReply::announcing(qint64 length)
{
    CannedReply reply;
    reply.announcedLength = length;
    return reply;
}

CannedReply CannedReply::endlessJson(QByteArray chunk)
{
    CannedReply reply = json(std::move(chunk));
    reply.endless = true;
    return reply;
}

CannedReply CannedReply::delayedJson(QByteArray body, std::chrono::milliseconds delay)
{
    CannedReply reply = json(std::move(body));
    reply.delay = delay;
    return reply;
}

CannedReply CannedReply::unannounced(QByteArray body)
{
    CannedReply reply = withStatus(200, std::move(body));
    reply.withoutLength = true;
    return reply;
}

CannedReply CannedReply::droppedMidBody(QByteArray sent, qint64 announcedLength)
{
    CannedReply reply = withStatus(200, std::move(sent));
    reply.announcedLength = announcedLength;
    reply.dropped = true;
    return reply;
}

CannedReply CannedReply::stalledMidBody(QByteArray sent, qint64 announcedLength)
{
    CannedReply reply = withStatus(200, std::move(sent));
    reply.announcedLength = announcedLength;
    return reply;
}

LoopbackHttpServer::LoopbackHttpServer(Transport transport)
    : recorder_(new RequestTargetRecorder(configuration(transport), this)),
      scheme_(transport == Transport::tls ? QStringLiteral("https") : QStringLiteral("http"))
{
    if (!recorder_->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the loopback HTTP server could not listen on 127.0.0.1");
    port_ = recorder_->serverPort();
    bind(recorder_);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

QString LoopbackHttpServer::urlString(const QString &pathAndQuery) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme_).arg(port_).arg(pathAndQuery);
}

void LoopbackHttpServer::on(const QByteArray &method, const QString &path, Handler handler)
{
    routes_[{method, path}] = std::move(handler);
}

void LoopbackHttpServer::on(const QByteArray &method, const QString &path, CannedReply reply)
{
    on(method, path, [reply](const RecordedRequest &) { return reply; });
}

QList<RecordedRequest> LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

QList<RecordedRequest> LoopbackHttpServer::requestsTo(const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : requests()) {
        if (request.path() == path)
            matching.append(request);
    }
    return matching;
}

bool LoopbackHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest recorded;
    const QMetaEnum methods = QMetaEnum::fromType<QHttpServerRequest::Method>();
    recorded.method = QByteArray(methods.valueToKey(int(request.method()))).toUpper();
    recorded.target = recorder_->takeTarget(socket);
    recorded.url = request.url();
    recorded.headers = request.headers();
    recorded.body = request.body();
    {
        QMutexLocker lock(&mutex_);
        requests_.append(recorded);
    }

    const auto route = routes_.find({recorded.method, recorded.path()});
    const CannedReply reply = route == routes_.end() ? CannedReply::withStatus(404) : route->second(recorded);

    QHttpServerResponder responder = makeResponder(request, socket);
    if (reply.delay.count() > 0 && !reply.neverAnswered) {
        opened(recorded.path());
        // Answered later, unless the connection goes first; the socket owns the pending answer.
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        QTimer::singleShot(reply.delay, socket, [this, held, reply, path = recorded.path()] {
            writeHead(*held, reply);
            writeWhole(*held, reply);
            closed(path);
        });
        return true;
    }
    if (reply.neverAnswered) {
        unanswered_.emplace_back(socket, std::move(responder));
        return true;
    }
    writeHead(responder, reply);
    if (reply.endless) {
        sendWithoutEnd(std::move(responder), socket, reply);
        return true;
    }
    if (reply.announcedLength) {
        responder.writeHeader("Content-Length", QByteArray::number(*reply.announcedLength));
        responder.writeBody(reply.body); // ends the head; the rest of the body never follows
        if (reply.dropped)
            socket->disconnectFromHost();
        else
            stalled_.push_back(std::move(responder));
        return true;
    }
    opened(recorded.path());
    writeWhole(responder, reply);
    closed(recorded.path());
    return true;
}

void LoopbackHttpServer::answerStalled(const CannedReply &reply)
{
    for (auto &[socket, responder] : unanswered_) {
        if (!socket)
            continue;
        writeHead(responder, reply);
        writeWhole(responder, reply);
    }
    unanswered_.clear();
}

void LoopbackHttpServer::writeHead(QHttpServerResponder &responder, const CannedReply &reply)
{
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
}

void LoopbackHttpServer::writeWhole(QHttpServerResponder &responder, const CannedReply &reply)
{
    if (reply.withoutLength) {
        responder.writeHeader("Transfer-Encoding", "chunked");
        QByteArray chunked;
        if (!reply.body.isEmpty())
            chunked = QByteArray::number(reply.body.size(), 16) + "\r\n" + reply.body + "\r\n";
        responder.writeBody(chunked + "0\r\n\r\n");
        return;
    }
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

void LoopbackHttpServer::opened(const QString &path)
{
    auto &[now, most] = open_[path];
    most = std::max(most, ++now);
}

void LoopbackHttpServer::closed(const QString &path)
{
    --open_[path].first;
}

int LoopbackHttpServer::mostOpenAtOnce(const QString &path) const
{
    const auto counts = open_.find(path);
    return counts == open_.end() ? 0 : counts->second.second;
}

void LoopbackHttpServer::sendWithoutEnd(QHttpServerResponder responder, QTcpSocket *socket, const CannedReply &reply)
{
    const QByteArray chunk = QByteArray::number(reply.body.size(), 16) + "\r\n" + reply.body + "\r\n";
    responder.writeHeader("Transfer-Encoding", "chunked");
    responder.writeBody(chunk);
    stalled_.push_back(std::move(responder));
    // A chunk a millisecond while the client keeps up, as a server elsewhere would send: writing
    // whenever the socket can take more would keep this thread, which the client's replies need
    // too, from doing anything else.
    auto *pace = new QTimer(socket);
    QObject::connect(pace, &QTimer::timeout, socket, [socket, chunk] {
        if (socket->bytesToWrite() < chunk.size())
            socket->write(chunk);
    });
    pace->start(1);
}

void LoopbackHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
    // Every request is handled above.
}

} // namespace TestSupport
