/*
 * Makes the link's transport errors, passing the case name of the kind to the base class as the
 * error's text.
 */
#include "ProtocolTransportError.h"

namespace {

const char *caseName(ProtocolTransportError::Kind kind)
{
    switch (kind) {
    case ProtocolTransportError::Kind::undecodableMesssage:
        return "undecodableMesssage";
    case ProtocolTransportError::Kind::unexpectedResponse:
        return "unexpectedResponse";
    case ProtocolTransportError::Kind::abandonedRequest:
        return "abandonedRequest";
    case ProtocolTransportError::Kind::dataStreamClosed:
        return "dataStreamClosed";
    case ProtocolTransportError::Kind::cancelledRequest:
        return "cancelledRequest";
    }
    // With no default in the switch, compilers that warn about unhandled enumerators can point out
    // a new kind; only a value outside the listed cases gets here.
    return "ProtocolTransportError";
}

} // namespace

ProtocolTransportError::ProtocolTransportError(Kind kind, QByteArray data) : AgentLinkError(caseName(kind)), kind_(kind), data_(std::move(data)) {}
