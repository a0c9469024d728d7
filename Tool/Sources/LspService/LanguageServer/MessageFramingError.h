#pragma once

#include <QString>

#include <stdexcept>

// Why a peer's byte stream could not be cut into "Content-Length" framed messages. The
// description names the fault, never the peer's bytes.
class MessageFramingError : public std::runtime_error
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
    QString description() const { return QString::fromUtf8(what()); }

private:
    Kind kind_;
};
