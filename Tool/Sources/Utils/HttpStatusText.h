#pragma once

#include <QString>

// The standard reason phrase of an HTTP status code; a code without one of its own gets the
// name of its class ("Client Error" for an unregistered 4xx).
class HttpStatusText
{
public:
    HttpStatusText() = delete;

    static QString reasonPhrase(int statusCode);
};
