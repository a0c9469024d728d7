#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QTcpServer>

#include <deque>
#include <map>
#include <optional>

class QTcpSocket;

namespace TestSupport {

// A TCP server that reads along every connection it accepts and keeps the request-target of each
// request exactly as it came on the wire: the HTTP server's parsed address has already decoded
// some percent escapes, so it cannot show what a client sent. Bodies are skipped by their
// Content-Length, the only framing the clients under test use for requests. With a TLS
// configuration every connection is encrypted, and the recorder reads the decrypted bytes.
class RequestTargetRecorder : public QTcpServer
{
public:
    explicit RequestTargetRecorder(std::optional<QSslConfiguration> tls, QObject *parent = nullptr);

    // The target of the oldest request on the connection not yet taken, or empty.
    QByteArray takeTarget(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Connection
    {
        QByteArray unread;
        qint64 bodyLeft = 0;
        std::deque<QByteArray> targets;
    };

    void readAlong(QTcpSocket *socket);

    std::optional<QSslConfiguration> tls_;
    std::map<QTcpSocket *, Connection> connections_;
};

} // namespace TestSupport
