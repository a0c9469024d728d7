#pragma once

#include "MessageFramingError.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The base-protocol framing of a byte stream: every message travels as the header
// "Content-Length: <byte count>" CR LF CR LF followed by its bytes.
//
// Reading accepts header lines in any order and letter case, ignores every header but
// Content-Length (which must be present exactly once) and refuses a message above the size
// limit. Malformed input is a MessageFramingError; the framer then stays failed.
class MessageFramer
{
public:
    static constexpr qsizetype defaultMaxMessageSize = 64 * 1024 * 1024;
    // A header block is a few dozen bytes; this bounds what a peer can make us buffer while it
    // never ends one.
    static constexpr qsizetype maxHeaderSize = 64 * 1024;
    // The room the framer keeps between messages; what a larger message took is given back once
    // it has been taken.
    static constexpr qsizetype keptCapacity = 1024 * 1024;

    explicit MessageFramer(qsizetype maxMessageSize = defaultMaxMessageSize);

    // The bytes that carry one message on the wire.
    static QByteArray frame(QByteArrayView message);
    // The header that goes before a message of the given size.
    static QByteArray header(qsizetype messageSize);

    // Adds bytes as they arrived; a chunk may end anywhere, also inside a header line.
    void append(QByteArrayView bytes);
    // The next whole message, or none until more bytes arrive. Throws MessageFramingError on
    // malformed input, and the same error on every later call.
    std::optional<QByteArray> takeMessage();
    // Called at the end of the input: throws truncatedMessage when it ended inside a message.
    void finish();

private:
    [[noreturn]] void fail(MessageFramingError::Kind kind);
    void readHeaderBlock(QByteArrayView block);
    void compact();

    qsizetype maxMessageSize_;
    QByteArray buffer_;
    qsizetype start_ = 0;          // the first byte not yet taken
    qsizetype headerScanFrom_ = 0; // where the search for the header block's end goes on
    qsizetype bodyLength_ = -1;    // the length of the message whose header was read, if any
    std::optional<MessageFramingError::Kind> failure_;
};
