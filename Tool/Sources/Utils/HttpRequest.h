#pragma once

#include <QByteArray>
#include <QNetworkRequest>

#include <optional>

// What one HTTP exchange sends: the request with its headers and time-out, the method, and the
// body when there is one (an absent body sends nothing, not even an empty one).
struct HttpRequest
{
    QNetworkRequest request;
    QByteArray method = "GET";
    std::optional<QByteArray> body;
};
