#pragma once

#include <QString>

#include <exception>
#include <string>

// The base of every error the agent link throws: the process's (AgentProcessError), the
// framing's (MessageFramingError), the JSON coder's (JSONCodingError), the JSON-RPC rules'
// (JSONRPCProtocolError), the transport's (ProtocolTransportError) and the agent's own error
// object (JSONRPCResponseError). A caller that maps the link's failures catches this one type.
class AgentLinkError : public std::exception
{
public:
    const char *what() const noexcept override { return text_.c_str(); }
    // The error's text, as what() gives it.
    QString description() const { return QString::fromStdString(text_); }

protected:
    explicit AgentLinkError(std::string text) : text_(std::move(text)) {}

private:
    std::string text_;
};
