#include <LspService/LanguageServer/MessageFramer.h>

#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

// Feeds the input to the framer whole and in chunks whose sizes come from the input's first
// bytes. Both must give the same messages and end the same way (the same error, or none); every
// message must fit the limit and frame back into a stream that gives it again. A crash, a
// sanitizer report or a difference is a finding.

namespace {

constexpr qsizetype limit = 4096;

struct Outcome
{
    QList<QByteArray> messages;
    std::optional<MessageFramingError::Kind> failure;
};

template<typename Chunks>
Outcome frame(QByteArrayView stream, Chunks nextChunkSize)
{
    Outcome outcome;
    MessageFramer framer(limit);
    try {
        qsizetype offset = 0;
        while (offset < stream.size()) {
            const qsizetype size = std::min(nextChunkSize(), stream.size() - offset);
            framer.append(stream.sliced(offset, size));
            offset += size;
            while (std::optional<QByteArray> message = framer.takeMessage())
                outcome.messages.append(*message);
        }
        framer.finish();
    } catch (const MessageFramingError &error) {
        outcome.failure = error.kind();
    }
    return outcome;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes seed the chunk sizes; the rest is what the peer sent.
    uint32_t state = uint32_t(data[0]) << 8 | data[1];
    const QByteArrayView stream(reinterpret_cast<const char *>(data) + 2, qsizetype(size) - 2);

    const Outcome whole = frame(stream, [&] { return stream.size(); });
    const Outcome chunked = frame(stream, [&] {
        state = state * 1103515245u + 12345u;
        return qsizetype((state >> 16) % 64) + 1;
    });

    check(whole.messages == chunked.messages);
    check(whole.failure == chunked.failure);

    QByteArray reframed;
    for (const QByteArray &message : whole.messages) {
        check(message.size() <= limit);
        reframed += MessageFramer::frame(message);
    }
    const Outcome again = frame(reframed, [&] { return reframed.size(); });
    check(again.messages == whole.messages);
    check(!again.failure);
    return 0;
}
