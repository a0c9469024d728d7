/*
 * Runs a framed channel over an in-memory pair of byte channels and checks both directions.
 * Outgoing messages must each reach the pair as one frame, and incoming bytes must come out as
 * whole messages however they were chunked. The tests play the peer: they push bytes with send,
 * end them with closeOutput and read the channel until it returns nothing. Malformed input and the
 * release of the channel must both end the reading.
 */
#include "ChannelTestSupport.h"

#include <Support/AgentLinkSupport/InMemoryChannelPair.h>
#include <LspService/LanguageServer/FramedDataChannel.h>

#include <gtest/gtest.h>

using namespace ChannelTestSupport;

namespace {

const QByteArray firstMessage = R"({"jsonrpc":"2.0","id":1,"result":null})";
// The "ü" takes two bytes in UTF-8, so one of the splits below falls inside a character.
const QByteArray secondMessage = R"({"jsonrpc":"2.0","method":"window/logMessage","params":{"type":3,"message":"ü"}})";

} // namespace

TEST(FramedDataChannel, WritesEachMessageFramed)
{
    TestSupport::InMemoryChannelPair bytes;
    const std::shared_ptr<FramedDataChannel> channel = FramedDataChannel::create(bytes.channel());
    write(channel, firstMessage);
    write(channel, secondMessage);
    EXPECT_EQ(bytes.written(), (QList<QByteArray>{MessageFramer::frame(firstMessage), MessageFramer::frame(secondMessage)}));
}

TEST(FramedDataChannel, DeliversWholeMessagesWhereverTheChunksEnd)
{
    const QByteArray stream = MessageFramer::frame(firstMessage) + MessageFramer::frame(secondMessage);
    // Starting at 1 and stopping before the full size keeps both chunks non-empty.
    for (qsizetype split = 1; split < stream.size(); ++split) {
        TestSupport::InMemoryChannelPair bytes;
        const std::shared_ptr<FramedDataChannel> channel = FramedDataChannel::create(bytes.channel());
        bytes.send(stream.first(split));
        bytes.send(stream.sliced(split));
        bytes.closeOutput();
        EXPECT_EQ(next(channel), firstMessage) << "split at byte " << split;
        EXPECT_EQ(next(channel), secondMessage) << "split at byte " << split;
        EXPECT_EQ(next(channel), std::nullopt);
    }
}

TEST(FramedDataChannel, EndsTheIncomingSideOnMalformedInputWithOneErrorLine)
{
    const struct
    {
        QByteArray tail;
        QString error;
    } cases[] = {
        {"Content-Type: text/plain\r\n\r\n{}", "missingContentLength"},
        {"Content-Length: many\r\n\r\n{}", "invalidContentLength"},
        {"Content-Length: 400\r\n\r\n{\"cut\":", "truncatedMessage"},
    };
    for (const auto &[tail, error] : cases) {
        TestSupport::ScopedLogCapture log;
        TestSupport::InMemoryChannelPair bytes;
        const std::shared_ptr<FramedDataChannel> channel = FramedDataChannel::create(bytes.channel());
        bytes.send(MessageFramer::frame(firstMessage) + tail);
        // A well-formed frame after the bad one must not revive the stream. In the third case it
        // is taken for body: 7 bytes of tail and 103 bytes of frame make 110 of the 400 announced.
        bytes.send(MessageFramer::frame(secondMessage));
        bytes.closeOutput();

        EXPECT_EQ(next(channel), firstMessage);
        EXPECT_EQ(next(channel), std::nullopt) << tail.toStdString();
        const QStringList errors = loggedMessages(*log, Platform::OsLogType::Error, "FramedDataChannel::readMessages");
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith("A peer's output is not framed as messages: " + error)) << errors[0].toStdString();
        EXPECT_FALSE(errors[0].contains("cut")) << "the peer's bytes are not quoted";
    }
}

TEST(FramedDataChannel, ReleasingItStopsReadingTheBytes)
{
    TestSupport::InMemoryChannelPair bytes;
    std::shared_ptr<FramedDataChannel> channel = FramedDataChannel::create(bytes.channel());
    // This drops the test's own reference, so the ending below shows that the reading does not
    // keep the channel alive.
    channel.reset();
    EXPECT_TRUE(bytes.channel()->incoming().hasEnded());
}
