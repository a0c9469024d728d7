#include "ProtocolTransportError.h"

const char *ProtocolTransportError::what() const noexcept
{
    switch (kind_) {
    case Kind::undecodableMesssage:
        return "undecodableMesssage";
    case Kind::unexpectedResponse:
        return "unexpectedResponse";
    case Kind::abandonedRequest:
        return "abandonedRequest";
    case Kind::dataStreamClosed:
        return "dataStreamClosed";
    }
    return "ProtocolTransportError";
}
