#pragma once

#include "AgentLinkError.h"

// Why a peer's byte stream could not be cut into "Content-Length" framed messages. The
// description names the fault, never the peer's bytes.
class MessageFramingError : public AgentLinkError
{
public:
    enum class Kind {
        malformedHeader,
        missingContentLength,
        invalidContentLength,
        duplicateContentLength,
        headerTooLarge,
        messageTooLarge,
        truncatedMessage,
    };

    explicit MessageFramingError(Kind kind);

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};
