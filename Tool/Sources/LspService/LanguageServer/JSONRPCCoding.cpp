#include "JSONRPCCoding.h"

#include "JSONCodingError.h"

#include <Utils/JsonSupport.h>
#include <Utils/JsonTextParser.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

void requireFiniteNumbers(const nlohmann::json &value)
{
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>()))
            throw JSONCodingError(JSONCodingError::Kind::encoding, QStringLiteral("a number is not finite"));
    } else if (value.is_structured()) {
        for (const nlohmann::json &element : value)
            requireFiniteNumbers(element);
    }
}

// nlohmann's own writer, for what the writer below leaves to it: numbers with a fraction,
// binary values, and a text that is not UTF-8, whose error it throws.
void appendWithLibrary(QByteArray &text, const nlohmann::json &value)
{
    std::string written;
    nlohmann::detail::serializer<nlohmann::json> serializer(nlohmann::detail::output_adapter<char>(written), ' ', nlohmann::json::error_handler_t::strict);
    serializer.dump(value, false, false, 0);
    text.append(written.data(), qsizetype(written.size()));
}

// The bytes of a text that go out as they are: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> plainBytes = [] {
    std::array<bool, 256> plain{};
    for (int byte = 0x20; byte < 0x80; ++byte)
        plain[byte] = byte != '"' && byte != '\\';
    return plain;
}();

// The length of the UTF-8 sequence at the start of the bytes; 0 when it is not a valid one
// (overlong forms and surrogates included), as nlohmann's decoder judges.
std::size_t utf8SequenceLength(const unsigned char *bytes, std::size_t available)
{
    const unsigned char lead = bytes[0];
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;
        secondHigh = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (available < length || bytes[1] < secondLow || bytes[1] > secondHigh)
        return 0;
    for (std::size_t index = 2; index < length; ++index) {
        if ((bytes[index] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// Writes the escape of a byte that may not stand in a JSON text as it is; at most 6 bytes.
char *writeEscape(char *out, unsigned char byte)
{
    const auto pair = [&out](char second) {
        *out++ = '\\';
        *out++ = second;
        return out;
    };
    switch (byte) {
    case '"':
        return pair('"');
    case '\\':
        return pair('\\');
    case '\b':
        return pair('b');
    case '\t':
        return pair('t');
    case '\n':
        return pair('n');
    case '\f':
        return pair('f');
    case '\r':
        return pair('r');
    default:
        static constexpr char hex[] = "0123456789abcdef";
        for (const char character : {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]})
            *out++ = character;
        return out;
    }
}

// Copies the run of bytes from `index` on that go out as they are and returns where it ends: at
// the first byte that does not, or at the end. A document's lines are runs of a few blocks
// between line breaks, each of which is escaped. Where SSE2 is there (every x86-64 processor),
// 16 bytes are taken at once, stored before they are looked at so that they are read once: `out`
// has room for the rest of the text, which holds every block stored.
std::size_t copyPlainRun(const unsigned char *bytes, std::size_t index, std::size_t size, char *&out)
{
#if defined(__SSE2__)
    constexpr std::size_t blockSize = 16;
    const __m128i controlLimit = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; index + blockSize <= size; index += blockSize, out += blockSize) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + index));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), block);
        // A signed comparison: bytes from 0x80 on are below 0x20 as well, and they are special.
        const __m128i special = _mm_or_si128(_mm_cmplt_epi8(block, controlLimit), _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(special)); mask != 0) {
            const auto plain = std::size_t(std::countr_zero(mask));
            out += plain;
            return index + plain;
        }
    }
#endif
    for (; index < size && plainBytes[bytes[index]]; ++index)
        *out++ = char(bytes[index]);
    return index;
}

// A text as nlohmann writes it (escapes and UTF-8 alike), written straight into the buffer's
// room: documents travel as texts of hundreds of kilobytes, which nlohmann's writer takes byte
// by byte, and a line break on every line would otherwise be an append of its own.
void appendString(QByteArray &text, const std::string &value)
{
    const auto *const bytes = reinterpret_cast<const unsigned char *>(value.data());
    const std::size_t size = value.size();
    const qsizetype start = text.size();
    // The room is the text as it is and its quotes; an escape, which writes up to 6 bytes for 1,
    // makes sure of room for the rest, which seldom grows the buffer.
    constexpr qsizetype longestEscape = 6;
    text.resize(std::max(start + qsizetype(size) + 2, text.capacity()));
    char *out = text.data() + start;
    char *roomEnd = text.data() + text.size();
    *out++ = '"';
    for (std::size_t index = 0;;) {
        index = copyPlainRun(bytes, index, size, out);
        if (index == size)
            break;
        const unsigned char byte = bytes[index];
        if (byte >= 0x80) {
            const std::size_t length = utf8SequenceLength(bytes + index, size - index);
            if (length == 0) {
                // nlohmann throws its own error for the text.
                text.resize(start);
                appendWithLibrary(text, value);
                return;
            }
            std::memcpy(out, bytes + index, length);
            out += length;
            index += length;
            continue;
        }
        const qsizetype needed = longestEscape + qsizetype(size - index) + 1;
        if (roomEnd - out < needed) {
            const qsizetype written = out - text.constData();
            text.resize(std::max(written + needed, 2 * text.size()));
            out = text.data() + written;
            roomEnd = text.data() + text.size();
        }
        out = writeEscape(out, byte);
        ++index;
    }
    *out++ = '"';
    text.resize(out - text.constData());
}

// The compact JSON text of the value, byte for byte what nlohmann's dump writes.
void appendValue(QByteArray &text, const nlohmann::json &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::object: {
        text += '{';
        bool first = true;
        for (const auto &[key, member] : value.items()) {
            if (!std::exchange(first, false))
                text += ',';
            appendString(text, key);
            text += ':';
            appendValue(text, member);
        }
        text += '}';
        return;
    }
    case nlohmann::json::value_t::array: {
        text += '[';
        bool first = true;
        for (const nlohmann::json &element : value) {
            if (!std::exchange(first, false))
                text += ',';
            appendValue(text, element);
        }
        text += ']';
        return;
    }
    case nlohmann::json::value_t::string:
        appendString(text, value.get_ref<const std::string &>());
        return;
    case nlohmann::json::value_t::boolean:
        text += value.get<bool>() ? "true" : "false";
        return;
    case nlohmann::json::value_t::null:
        text += "null";
        return;
    case nlohmann::json::value_t::number_integer:
        text += QByteArray::number(qint64(value.get<std::int64_t>()));
        return;
    case nlohmann::json::value_t::number_unsigned:
        text += QByteArray::number(quint64(value.get<std::uint64_t>()));
        return;
    default:
        appendWithLibrary(text, value);
    }
}

// Appends the compact JSON text of the value to the text. Messages are built in one buffer:
// they are written once per request, and copies showed in the session's cost.
void appendEncoded(QByteArray &text, const nlohmann::json &value)
{
    requireFiniteNumbers(value);
    try {
        appendValue(text, value);
    } catch (const nlohmann::json::exception &error) {
        throw JSONCodingError::from(JSONCodingError::Kind::encoding, error);
    }
}

// Room for the text of the value, so that a message is written into one buffer that never
// grows: a document's text makes it hundreds of kilobytes. Escapes may take a little more.
std::size_t encodedSizeHint(const nlohmann::json &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::object: {
        std::size_t size = 2;
        for (const auto &[key, member] : value.items())
            size += key.size() + 4 + encodedSizeHint(member);
        return size;
    }
    case nlohmann::json::value_t::array: {
        std::size_t size = 2;
        for (const nlohmann::json &element : value)
            size += 1 + encodedSizeHint(element);
        return size;
    }
    case nlohmann::json::value_t::string: {
        const std::size_t length = value.get_ref<const std::string &>().size();
        return length + length / 16 + 2;
    }
    default:
        return 24;
    }
}

QByteArray messageStart(std::size_t paramsSizeHint)
{
    QByteArray text;
    text.reserve(qsizetype(96 + paramsSizeHint));
    text += R"({"jsonrpc":"2.0")";
    return text;
}

// The members a request and a notification end with, and the message's end.
QByteArray finishedWithMethodAndParams(QByteArray &&text, const QString &method, const nlohmann::json &params)
{
    text += R"(,"method":)";
    appendEncoded(text, method);
    text += R"(,"params":)";
    appendEncoded(text, params);
    text += '}';
    return std::move(text);
}

} // namespace

QByteArray JSONRPCCoding::encode(const nlohmann::json &value)
{
    QByteArray text;
    text.reserve(qsizetype(encodedSizeHint(value)));
    appendEncoded(text, value);
    return text;
}

QByteArray JSONRPCCoding::encodeRequest(qint64 id, const QString &method, const nlohmann::json &params)
{
    QByteArray text = messageStart(encodedSizeHint(params));
    text += R"(,"id":)";
    text += QByteArray::number(id);
    return finishedWithMethodAndParams(std::move(text), method, params);
}

QByteArray JSONRPCCoding::encodeNotification(const QString &method, const nlohmann::json &params)
{
    return finishedWithMethodAndParams(messageStart(encodedSizeHint(params)), method, params);
}

QByteArray JSONRPCCoding::encodeReply(const JSONId &id, const ReplyOutcome &outcome)
{
    QByteArray text = messageStart(std::holds_alternative<nlohmann::json>(outcome) ? encodedSizeHint(std::get<nlohmann::json>(outcome)) : 64);
    text += R"(,"id":)";
    appendEncoded(text, id);
    if (const auto *error = std::get_if<JSONRPCResponseError>(&outcome)) {
        text += R"(,"error":)";
        appendEncoded(text, *error);
    } else {
        text += R"(,"result":)";
        appendEncoded(text, std::get<nlohmann::json>(outcome));
    }
    text += '}';
    return text;
}

QByteArrayView JSONRPCCoding::paramsOf(const QByteArray &message)
{
    // Params are the last member. The marker cannot occur earlier: inside the method's text a
    // quote is written as \".
    static const QByteArray marker = R"(,"params":)";
    const qsizetype start = message.indexOf(marker) + marker.size();
    return QByteArrayView(message).sliced(start, message.size() - start - 1);
}

nlohmann::json JSONRPCCoding::parse(const QByteArray &data)
{
    try {
        return JsonTextParser::parse(data, deepestNesting);
    } catch (const nlohmann::json::exception &error) {
        throw JSONCodingError::from(JSONCodingError::Kind::decoding, error, data);
    } catch (const JsonTextParser::NestingTooDeep &error) {
        throw JSONCodingError::from(JSONCodingError::Kind::decoding, error);
    }
}
