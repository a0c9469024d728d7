/*
 * Cuts a byte stream into messages by their Content-Length headers. append() collects bytes in one
 * buffer, and takeMessage() works in two phases told apart by bodyLength_: while it is negative a
 * header block is sought and read, then the body is awaited. Taken bytes are only skipped by
 * moving start_ on, and compact() drops them later. fail() records the first error, which both
 * takeMessage() and finish() throw again, and append() ignores further bytes from then on.
 */
#include "MessageFramer.h"

#include <algorithm>

namespace {

constexpr QByteArrayView headerEnd("\r\n\r\n");
constexpr QByteArrayView lineEnd("\r\n");
constexpr QByteArrayView contentLengthName("Content-Length");

bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0;
}

} // namespace

MessageFramer::MessageFramer(qsizetype maxMessageSize) : maxMessageSize_(maxMessageSize) {}

QByteArray MessageFramer::frame(QByteArrayView message)
{
    QByteArray framed = header(message.size());
    framed.reserve(framed.size() + message.size());
    framed.append(message);
    return framed;
}

QByteArray MessageFramer::header(qsizetype messageSize)
{
    QByteArray text;
    text.reserve(40);
    text.append("Content-Length: ");
    text.append(QByteArray::number(messageSize));
    text.append(headerEnd);
    return text;
}

void MessageFramer::append(QByteArrayView bytes)
{
    if (!failure_)
        buffer_.append(bytes);
}

std::optional<QByteArray> MessageFramer::takeMessage()
{
    if (failure_)
        throw MessageFramingError(*failure_);

    if (bodyLength_ < 0) {
        const qsizetype end = buffer_.indexOf(headerEnd, std::max(start_, headerScanFrom_));
        if (end < 0) {
            // The allowance for the terminator lets a block of exactly maxHeaderSize bytes wait
            // for its last bytes instead of failing early.
            if (buffer_.size() - start_ > maxHeaderSize + headerEnd.size())
                fail(MessageFramingError::Kind::headerTooLarge);
            // The terminator may begin in the last three bytes, completed by the next chunk.
            headerScanFrom_ = std::max(start_, buffer_.size() - (headerEnd.size() - 1));
            compact();
            return std::nullopt;
        }
        if (end - start_ > maxHeaderSize)
            fail(MessageFramingError::Kind::headerTooLarge);
        readHeaderBlock(QByteArrayView(buffer_).sliced(start_, end - start_));
        start_ = end + headerEnd.size();
        headerScanFrom_ = start_;
        // Makes room for the whole body at once, so the chunks that follow do not regrow the
        // buffer step by step. readHeaderBlock() has already held bodyLength_ to the size limit.
        buffer_.reserve(start_ + bodyLength_);
    }

    // bodyLength_ stays set while the body is incomplete, so the next call resumes here without
    // reading the header again. A length of 0 passes at once and gives an empty message.
    if (buffer_.size() - start_ < bodyLength_)
        return std::nullopt;
    QByteArray message = buffer_.mid(start_, bodyLength_);
    start_ += bodyLength_;
    headerScanFrom_ = start_;
    bodyLength_ = -1;
    compact();
    return message;
}

void MessageFramer::finish()
{
    if (failure_)
        throw MessageFramingError(*failure_);
    // A whole message that was not yet taken counts as leftover bytes too, so takeMessage() has to
    // be called until it gives none before finish().
    if (bodyLength_ >= 0 || start_ < buffer_.size())
        fail(MessageFramingError::Kind::truncatedMessage);
}

void MessageFramer::fail(MessageFramingError::Kind kind)
{
    failure_ = kind;
    // This frees the bytes that readHeaderBlock()'s block points into; the throw below keeps
    // anyone from reading that view again.
    buffer_ = QByteArray();
    start_ = 0;
    headerScanFrom_ = 0;
    bodyLength_ = -1;
    throw MessageFramingError(kind);
}

void MessageFramer::readHeaderBlock(QByteArrayView block)
{
    std::optional<qsizetype> length;
    qsizetype lineStart = 0;
    // The comparison includes equality so that an empty block still gets one pass and is refused.
    // For a single line of 17 bytes, lineStop is 17 and lineStart becomes 19, which ends the loop.
    while (lineStart <= block.size()) {
        qsizetype lineStop = block.indexOf(lineEnd, lineStart);
        if (lineStop < 0)
            lineStop = block.size();
        const QByteArrayView line = block.sliced(lineStart, lineStop - lineStart);
        lineStart = lineStop + lineEnd.size();

        // An empty first line ends an empty header block: there is no length to read.
        if (line.isEmpty())
            fail(MessageFramingError::Kind::missingContentLength);
        if (line.contains('\r') || line.contains('\n'))
            fail(MessageFramingError::Kind::malformedHeader);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            fail(MessageFramingError::Kind::malformedHeader);
        const QByteArrayView name = line.first(colon).trimmed();
        if (name.isEmpty())
            fail(MessageFramingError::Kind::malformedHeader);
        if (!equalsIgnoringCase(name, contentLengthName))
            continue;
        if (length)
            fail(MessageFramingError::Kind::duplicateContentLength);

        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (value.isEmpty())
            fail(MessageFramingError::Kind::invalidContentLength);
        qsizetype parsed = 0;
        bool tooLarge = false;
        for (const char c : value) {
            if (c < '0' || c > '9')
                fail(MessageFramingError::Kind::invalidContentLength);
            // Digits are no longer added once the limit is passed, so a long number cannot
            // overflow, yet the rest is still checked: with a limit of 100, "999x" is
            // invalidContentLength and not messageTooLarge.
            if (!tooLarge) {
                parsed = parsed * 10 + (c - '0');
                tooLarge = parsed > maxMessageSize_;
            }
        }
        if (tooLarge)
            fail(MessageFramingError::Kind::messageTooLarge);
        length = parsed;
    }
    if (!length)
        fail(MessageFramingError::Kind::missingContentLength);
    bodyLength_ = *length;
}

void MessageFramer::compact()
{
    // Tested first, because the branches below would keep the large allocation that a big message
    // left behind.
    if (buffer_.capacity() > keptCapacity && buffer_.size() - start_ <= keptCapacity) {
        // What follows moves into a buffer of its own size.
        buffer_ = QByteArrayView(buffer_).sliced(start_).toByteArray();
        headerScanFrom_ -= start_;
        start_ = 0;
    } else if (start_ == buffer_.size()) {
        buffer_.resize(0);
        start_ = 0;
        headerScanFrom_ = 0;
    } else if (start_ >= 64 * 1024 && start_ * 2 >= buffer_.size()) {
        // At least half of the buffer has been taken here, so no more bytes remain than are
        // dropped: with start_ at 70000 in a buffer of 100000, 30000 stay.
        buffer_.remove(0, start_);
        headerScanFrom_ -= start_;
        start_ = 0;
    }
}
