/*
 * Pins down how a byte stream with Content-Length headers is cut into messages. Bytes go in
 * through append, takeMessage is called until it has nothing more to give, and finish tells
 * whether the input stopped between two messages. Framing errors surface from either of the last
 * two calls, which is why the helper for failures runs both. The last test measures the heap to
 * see that a large message leaves no large buffer behind.
 */
#include <LspService/LanguageServer/MessageFramer.h>

#include <gtest/gtest.h>

#include <QList>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps its own count; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// The bytes this process has allocated and not yet freed.
std::size_t heapBytesInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // The first figure covers blocks inside the allocator's arenas, the second those mapped
    // directly from the system. A buffer of several MiB may be in either, so both are needed.
    return info.uordblks + info.hblkhd;
#endif
}

using Kind = MessageFramingError::Kind;

const QByteArray firstMessage = R"({"jsonrpc":"2.0","id":1,"result":"eins"})";
// Multi-byte text: the length counts bytes, not characters.
const QByteArray secondMessage = QByteArray(R"({"jsonrpc":"2.0","method":"m","params":{"text":"äö✓"}})");

// Stops at the first empty optional, which means that more bytes are needed. A message of length
// zero is still a message and does not end the loop. A framing error passes through to the caller,
// and the messages taken before it in this call are lost.
QList<QByteArray> takeAll(MessageFramer &framer)
{
    QList<QByteArray> messages;
    while (std::optional<QByteArray> message = framer.takeMessage())
        messages.append(*message);
    return messages;
}

// A bad header shows up while messages are taken, input that was cut short only in finish. If
// neither throws, the test is marked as failed and the returned kind is a mere filler, so a case
// that expects truncatedMessage cannot pass by accident.
Kind failureOf(MessageFramer &framer)
{
    try {
        takeAll(framer);
        framer.finish();
    } catch (const MessageFramingError &error) {
        return error.kind();
    }
    ADD_FAILURE() << "no framing error";
    return Kind::truncatedMessage;
}

} // namespace

TEST(MessageFramer, FramesAMessageWithItsByteCount)
{
    // The text has 9 characters, but "ä" takes two bytes, hence 10.
    EXPECT_EQ(MessageFramer::frame("{\"a\":\"ä\"}"), QByteArray("Content-Length: 10\r\n\r\n{\"a\":\"ä\"}"));
    EXPECT_EQ(MessageFramer::frame(""), QByteArray("Content-Length: 0\r\n\r\n"));
}

TEST(MessageFramer, CutsTwoMessagesSplitAtEveryBytePosition)
{
    const QByteArray stream = MessageFramer::frame(firstMessage) + MessageFramer::frame(secondMessage);
    // Both ends are included, so the first and the last round append an empty chunk.
    for (qsizetype split = 0; split <= stream.size(); ++split) {
        MessageFramer framer;
        framer.append(stream.first(split));
        // Taking messages between the two appends makes the framer stop in the middle of a header
        // or body and resume there.
        QList<QByteArray> messages = takeAll(framer);
        framer.append(stream.sliced(split));
        messages += takeAll(framer);
        EXPECT_EQ(messages, (QList<QByteArray>{firstMessage, secondMessage})) << "split at byte " << split;
        EXPECT_NO_THROW(framer.finish());
    }
}

TEST(MessageFramer, CutsMessagesFedByteByByteAndAllAtOnce)
{
    const QByteArray stream = MessageFramer::frame(firstMessage) + MessageFramer::frame("") + MessageFramer::frame(secondMessage);
    const QList<QByteArray> expected{firstMessage, QByteArray(""), secondMessage};

    MessageFramer whole;
    whole.append(stream);
    EXPECT_EQ(takeAll(whole), expected);

    MessageFramer byteByByte;
    QList<QByteArray> messages;
    for (const char byte : stream) {
        // The view points at the loop variable, whose value changes in the next round, so the
        // framer has to hold its own copy of the byte.
        byteByByte.append(QByteArrayView(&byte, 1));
        messages += takeAll(byteByByte);
    }
    EXPECT_EQ(messages, expected);
}

TEST(MessageFramer, ReadsHeaderLinesInAnyOrderAndCaseAndIgnoresOthers)
{
    const QByteArray length = QByteArray::number(firstMessage.size());
    // The name is matched without regard to case, blanks and tabs around name and value are
    // dropped, and a header of another name may be empty or contain more colons. Leading zeros do
    // not change the number: "00040" is 40, the size of the message.
    const QByteArray headers[] = {
        "Content-Length: " + length + "\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n",
        "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: " + length + "\r\n\r\n",
        "content-length: " + length + "\r\n\r\n",
        "CONTENT-LENGTH:" + length + "\r\n\r\n",
        " Content-Length \t:  " + length + " \t\r\n\r\n",
        "X-Empty:\r\nContent-Length: 000" + length + "\r\nX-Colons: a:b:c\r\n\r\n",
    };
    for (const QByteArray &header : headers) {
        MessageFramer framer;
        framer.append(header + firstMessage);
        EXPECT_EQ(takeAll(framer), QList<QByteArray>{firstMessage}) << header.toStdString();
    }
}

TEST(MessageFramer, RefusesMalformedHeaders)
{
    // A few cases are easy to misread. A block that begins with an empty line has ended already,
    // so a length after it does not count. Two lengths are refused even when they agree, and a
    // lone CR or LF inside a line is malformed. 67108865 is one byte over the limit of 64 MiB, and
    // the long row of nines fits no 64-bit integer, yet it must be reported as too large and not
    // as invalid.
    const struct
    {
        QByteArray input;
        Kind kind;
    } cases[] = {
        {"Content-Type: application/json\r\n\r\n{}", Kind::missingContentLength},
        {"\r\n\r\n{}", Kind::missingContentLength},
        {"\r\nContent-Length: 2\r\n\r\n{}", Kind::missingContentLength},
        {"Content-Length: two\r\n\r\n{}", Kind::invalidContentLength},
        {"Content-Length: -2\r\n\r\n{}", Kind::invalidContentLength},
        {"Content-Length: +2\r\n\r\n{}", Kind::invalidContentLength},
        {"Content-Length: 0x2\r\n\r\n{}", Kind::invalidContentLength},
        {"Content-Length: 1 1\r\n\r\n{}", Kind::invalidContentLength},
        {"Content-Length:\r\n\r\n{}", Kind::invalidContentLength},
        {"Content-Length: 2\r\ncontent-length: 2\r\n\r\n{}", Kind::duplicateContentLength},
        {"Content-Length 2\r\n\r\n{}", Kind::malformedHeader},
        {": 2\r\nContent-Length: 2\r\n\r\n{}", Kind::malformedHeader},
        {"Content-Length: 2\nX: y\r\n\r\n{}", Kind::malformedHeader},
        {"Content-Length: 2\r\r\n\r\n{}", Kind::malformedHeader},
        {"Content-Length: 67108865\r\n\r\n", Kind::messageTooLarge},
        {"Content-Length: 99999999999999999999999999\r\n\r\n", Kind::messageTooLarge},
        {"Content-Length: 5\r\n\r\n{}", Kind::truncatedMessage},
        {"Content-Length: 2\r\n", Kind::truncatedMessage},
    };
    for (const auto &[input, kind] : cases) {
        MessageFramer framer;
        // Appending never reports the failure here; it comes out when messages are taken or the
        // input is finished.
        framer.append(input);
        EXPECT_EQ(failureOf(framer), kind) << input.toStdString();
    }
}

TEST(MessageFramer, StaysFailedAfterMalformedInput)
{
    MessageFramer framer;
    framer.append(MessageFramer::frame(firstMessage) + "Content-Length: x\r\n\r\n" + MessageFramer::frame(secondMessage));
    // The message ahead of the bad header is still delivered, since the error belongs to what
    // follows it.
    EXPECT_EQ(framer.takeMessage(), firstMessage);
    EXPECT_THROW(framer.takeMessage(), MessageFramingError);
    // More bytes are accepted without an exception, but they must not bring the framer back: the
    // next call has to throw the first error again.
    framer.append(MessageFramer::frame(secondMessage));
    try {
        framer.takeMessage();
        ADD_FAILURE() << "a failed framer delivered a message";
    } catch (const MessageFramingError &error) {
        EXPECT_EQ(error.kind(), Kind::invalidContentLength);
        EXPECT_EQ(error.description().toStdString(), "invalidContentLength: the Content-Length value is not a decimal byte count");
    }
}

TEST(MessageFramer, CapsTheMessageSize)
{
    EXPECT_EQ(MessageFramer::defaultMaxMessageSize, 64 * 1024 * 1024);

    // The limit is inclusive: 10 bytes pass with a limit of 10, and 11 are refused on the header
    // alone, before any byte of the body has arrived.
    MessageFramer atTheLimit(10);
    atTheLimit.append("Content-Length: 10\r\n\r\n0123456789");
    EXPECT_EQ(atTheLimit.takeMessage(), QByteArray("0123456789"));

    MessageFramer overTheLimit(10);
    overTheLimit.append("Content-Length: 11\r\n\r\n");
    EXPECT_EQ(failureOf(overTheLimit), Kind::messageTooLarge);

    // A header block that never ends is refused once it outgrows any header.
    MessageFramer endlessHeader;
    endlessHeader.append("X-Padding: ");
    // With the 11 bytes of the name the block is 11 bytes over the maximum and contains no line
    // end, so waiting for the end of the header would let the buffer grow without bound.
    endlessHeader.append(QByteArray(MessageFramer::maxHeaderSize, 'a'));
    EXPECT_EQ(failureOf(endlessHeader), Kind::headerTooLarge);
}

TEST(MessageFramer, TellsWhetherTheInputEndedBetweenMessages)
{
    MessageFramer empty;
    EXPECT_NO_THROW(empty.finish());

    MessageFramer whole;
    whole.append(MessageFramer::frame(firstMessage));
    takeAll(whole);
    EXPECT_NO_THROW(whole.finish());

    MessageFramer cut;
    // All but the last byte of the body is there. No message can be taken, and it takes finish to
    // tell this from input that is merely slow.
    cut.append(MessageFramer::frame(firstMessage).chopped(1));
    EXPECT_EQ(failureOf(cut), Kind::truncatedMessage);
}

TEST(MessageFramer, LetsGoOfTheRoomAnOversizedMessageTook)
{
    const QByteArray large = MessageFramer::frame(QByteArray(8 * 1024 * 1024, 'x'));
    // The large message alone, and followed by the first half of a small one in the same read.
    for (const qsizetype carriedOver : {qsizetype(0), secondMessage.size() / 2}) {
        // This frame is 22 bytes of header and 58 of body. The second round carries over 29 bytes,
        // that is the header and 7 bytes of the body, which the framer must keep while it gives up
        // the large buffer.
        const QByteArray next = MessageFramer::frame(secondMessage);
        const QByteArray stream = large + next;
        // Measured after the test's own large arrays exist, so that they do not count against the
        // framer.
        const std::size_t before = heapBytesInUse();
        {
            MessageFramer framer;
            // In reads of 64 KiB, as the agent's pipe delivers them.
            const qsizetype end = large.size() + carriedOver;
            for (qsizetype at = 0; at < end; at += 64 * 1024) {
                // The last read is shortened to end where the round wants it. The large frame has
                // 27 bytes of header, so 128 full reads are followed by one of 27 bytes, or of 56
                // with the carried-over part.
                framer.append(QByteArrayView(stream).sliced(at, std::min<qsizetype>(64 * 1024, end - at)));
                for (const QByteArray &message : takeAll(framer))
                    EXPECT_EQ(message.size(), 8 * 1024 * 1024);
            }
            framer.append(QByteArrayView(stream).sliced(end));
            EXPECT_EQ(takeAll(framer), QList<QByteArray>{secondMessage});
            // The framer is still alive at this point, so a buffer of 8 MiB that it held on to
            // would exceed the margin of 1 MiB.
            EXPECT_LT(heapBytesInUse(), before + 1024 * 1024) << "carried over: " << carriedOver;
        }
    }
}
