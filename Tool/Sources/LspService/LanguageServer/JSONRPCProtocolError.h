#pragma once

#include "AgentLinkError.h"

#include <QString>

// A message that is JSON but breaks the JSON-RPC 2.0 rules.
class JSONRPCProtocolError : public AgentLinkError
{
public:
    enum class Kind {
        unsupportedVersion, // "jsonrpc" is a text other than "2.0"; carries that text
        malformedMessage,   // a response with both a non-null "result" and a non-null "error"
    };

    static JSONRPCProtocolError unsupportedVersion(const QString &version) { return {Kind::unsupportedVersion, version}; }
    static JSONRPCProtocolError malformedMessage() { return {Kind::malformedMessage, {}}; }

    Kind kind() const { return kind_; }
    const QString &version() const { return version_; }

    // what(): "unsupportedVersion(<text>)" or "malformedMessage".

private:
    JSONRPCProtocolError(Kind kind, QString version);

    Kind kind_;
    QString version_;
};
