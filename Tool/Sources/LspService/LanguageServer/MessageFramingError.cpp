/*
 * Maps each way the framing can fail to a fixed text that begins with the name of the kind. The
 * constructor passes that text to AgentLinkError and keeps the kind, so a caller can branch on
 * kind() without reading the text.
 */
#include "MessageFramingError.h"

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new kind that lacks a text.
const char *describe(MessageFramingError::Kind kind)
{
    switch (kind) {
    case MessageFramingError::Kind::malformedHeader:
        return "malformedHeader: a header line is not of the form name: value";
    case MessageFramingError::Kind::missingContentLength:
        return "missingContentLength: a header block has no Content-Length";
    case MessageFramingError::Kind::invalidContentLength:
        return "invalidContentLength: the Content-Length value is not a decimal byte count";
    case MessageFramingError::Kind::duplicateContentLength:
        return "duplicateContentLength: a header block has more than one Content-Length";
    case MessageFramingError::Kind::headerTooLarge:
        return "headerTooLarge: a header block does not end within the size limit";
    case MessageFramingError::Kind::messageTooLarge:
        return "messageTooLarge: a message is larger than the size limit";
    case MessageFramingError::Kind::truncatedMessage:
        return "truncatedMessage: the input ended inside a message";
    }
    // Only a value outside the enumeration reaches this line.
    return "unknown framing error";
}

} // namespace

MessageFramingError::MessageFramingError(Kind kind) : AgentLinkError(describe(kind)), kind_(kind) {}
