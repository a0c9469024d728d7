#pragma once

#include <Utils/JsonSupport.h>

#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

// The params of the server's "window/logMessage" and "window/showMessage" notifications: the
// message type (1 error, 2 warning, 3 info, 4 log, 5 debug) and the text.
struct LogMessageParams
{
    qint64 type = 0;
    QString message;

    friend bool operator==(const LogMessageParams &, const LogMessageParams &) = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(LogMessageParams, type, message)
