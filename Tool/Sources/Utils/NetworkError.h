#pragma once

#include <QNetworkReply>
#include <QString>

#include <stdexcept>

// A failure of the transport itself (no connection, time-out, cancellation), passed to callers
// of the HTTP client as the network stack reported it.
class NetworkError : public std::runtime_error
{
public:
    NetworkError(QNetworkReply::NetworkError code, const QString &description)
        : std::runtime_error(description.toStdString()), code_(code), description_(description)
    {
    }

    QNetworkReply::NetworkError code() const { return code_; }
    const QString &description() const { return description_; }

private:
    QNetworkReply::NetworkError code_;
    QString description_;
};
