#pragma once

#include "AgentLinkError.h"

#include <QByteArray>

// The agent link's transport errors. The text of an error is its case name.
class ProtocolTransportError : public AgentLinkError
{
public:
    enum class Kind {
        undecodableMesssage, // declared for peers of the link; the session reports undecodable input with the decoder's error
        unexpectedResponse,  // a response whose id no request waits for; carries the message
        abandonedRequest,    // the session went away before the outcome, or the request was refused
        dataStreamClosed,    // the peer's output has ended, or the session is being released
        cancelledRequest,    // the caller cancelled the request (RequestHandle::cancel)
    };

    static ProtocolTransportError undecodableMesssage(QByteArray data) { return {Kind::undecodableMesssage, std::move(data)}; }
    static ProtocolTransportError unexpectedResponse(QByteArray data) { return {Kind::unexpectedResponse, std::move(data)}; }
    static ProtocolTransportError abandonedRequest() { return {Kind::abandonedRequest, {}}; }
    static ProtocolTransportError dataStreamClosed() { return {Kind::dataStreamClosed, {}}; }
    static ProtocolTransportError cancelledRequest() { return {Kind::cancelledRequest, {}}; }

    Kind kind() const { return kind_; }
    // The raw message of undecodableMesssage and unexpectedResponse; empty otherwise.
    const QByteArray &data() const { return data_; }

private:
    ProtocolTransportError(Kind kind, QByteArray data);

    Kind kind_;
    QByteArray data_;
};
