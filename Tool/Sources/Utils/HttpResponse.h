#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <optional>

// The response side of a finished exchange. The status code is absent for a response that did
// not come over HTTP (a file: or data: address).
struct HttpResponse
{
    QUrl url;
    std::optional<int> statusCode;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// The body of a finished exchange together with its response.
struct HttpResult
{
    QByteArray data;
    HttpResponse response;
};
