/*
 * Follows the bytes arriving on accepted sockets, cuts them into HTTP requests and queues the
 * second word of each request line for its socket. incomingConnection() prepares a socket and
 * hands it on as pending; from then on readyRead runs readAlong(), which fills the queue that
 * takeTarget() empties from the front. Both work on connections_, where an entry lasts until its
 * socket is destroyed.
 */
#include "RequestTargetRecorder.h"

#include <QSslSocket>

#include <algorithm>

namespace TestSupport {

namespace {

const QByteArray endOfHead = QByteArrayLiteral("\r\n\r\n");

qint64 contentLength(const QByteArray &head)
{
    // Splitting at the line feed leaves a carriage return on the value, which trimmed() removes
    // before the conversion.
    for (const QByteArray &field : head.split('\n')) {
        const qsizetype colon = field.indexOf(':');
        if (colon > 0 && field.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
            return field.mid(colon + 1).trimmed().toLongLong();
    }
    // Without the field the next head is taken to start right after the blank line.
    return 0;
}

} // namespace

RequestTargetRecorder::RequestTargetRecorder(std::optional<QSslConfiguration> tls, QObject *parent)
    : QTcpServer(parent), tls_(std::move(tls))
{
}

QByteArray RequestTargetRecorder::takeTarget(QTcpSocket *socket)
{
    const auto found = connections_.find(socket);
    if (found == connections_.end() || found->second.targets.empty())
        return {};
    QByteArray target = std::move(found->second.targets.front());
    found->second.targets.pop_front();
    return target;
}

void RequestTargetRecorder::incomingConnection(qintptr descriptor)
{
    QTcpSocket *socket = tls_ ? new QSslSocket(this) : new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (auto *secure = qobject_cast<QSslSocket *>(socket)) {
        secure->setSslConfiguration(*tls_);
        secure->startServerEncryption();
    }
    connections_.emplace(socket, Connection());
    // Connected before the HTTP server sees the socket, so this runs first on every arrival and
    // peeks at exactly the bytes the server is about to read.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readAlong(socket); });
    // The pointer is the key, so a later socket at the same address must not find old targets
    // here.
    connect(socket, &QObject::destroyed, this, [this, socket] { connections_.erase(socket); });
    addPendingConnection(socket);
}

void RequestTargetRecorder::readAlong(QTcpSocket *socket)
{
    Connection &connection = connections_[socket];
    // Peeking leaves the bytes in the socket, so each is counted once only if the socket was
    // drained since the last arrival.
    connection.unread += socket->peek(socket->bytesAvailable());
    for (;;) {
        // With 10 body bytes due and 4 here, 6 stay due; if 8 arrive next, 6 are dropped and 2
        // begin the next head.
        if (connection.bodyLeft > 0) {
            const qint64 skipped = std::min<qint64>(connection.bodyLeft, connection.unread.size());
            connection.unread.remove(0, skipped);
            connection.bodyLeft -= skipped;
            if (connection.bodyLeft > 0)
                return;
        }
        const qsizetype headEnd = connection.unread.indexOf(endOfHead);
        if (headEnd < 0)
            return;
        const QByteArray head = connection.unread.left(headEnd);
        connection.unread.remove(0, headEnd + endOfHead.size());
        // "<method> <target> HTTP/1.1"
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        // value(1) gives an empty target when the line has no space, where an index would be out
        // of range.
        connection.targets.push_back(requestLine.value(1));
        connection.bodyLeft = contentLength(head);
    }
}

} // namespace TestSupport
