#pragma once

#include "AgentLinkError.h"

#include <Utils/JsonSupport.h>

#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <optional>

// A JSON-RPC error object (code, message, optional data). The agent sends it in place of a
// result; a caller of an agent request receives it as the thrown error.
class JSONRPCResponseError : public AgentLinkError
{
public:
    JSONRPCResponseError() : JSONRPCResponseError(0, QString()) {}
    JSONRPCResponseError(qint64 code, QString message, std::optional<nlohmann::json> data = std::nullopt);

    qint64 code() const { return code_; }
    const QString &message() const { return message_; }
    const std::optional<nlohmann::json> &data() const { return data_; }

    // what(): "JSONRPCResponseError(code: <code>, message: <message>[, data: <compact JSON>])",
    // with credential members of the data masked and the message as the agent wrote it.

    friend bool operator==(const JSONRPCResponseError &a, const JSONRPCResponseError &b)
    {
        return a.code_ == b.code_ && a.message_ == b.message_ && a.data_ == b.data_;
    }

private:
    qint64 code_;
    QString message_;
    std::optional<nlohmann::json> data_;
};

// "code" and "message" are required; "data" is left out when absent and read as absent when null.
void to_json(nlohmann::json &json, const JSONRPCResponseError &error);
void from_json(const nlohmann::json &json, JSONRPCResponseError &error);
