#include "JsonUtils.h"

#include "JsonTextPlaces.h"

#include <QStringEncoder>

#include <string_view>
#include <vector>

// The key path of a decoding error comes from nlohmann's diagnostics, which write it into the
// error's text; the whole build turns them on (CMakeLists.txt).
#if !JSON_DIAGNOSTICS
#error "nlohmann's diagnostics (JSON_DIAGNOSTICS) must be on"
#endif

namespace {

using Json = nlohmann::json;

QString kindOf(const Json::exception &error)
{
    if (dynamic_cast<const Json::parse_error *>(&error))
        return QStringLiteral("parse error");
    if (dynamic_cast<const Json::type_error *>(&error))
        return QStringLiteral("type error");
    if (dynamic_cast<const Json::out_of_range *>(&error))
        return QStringLiteral("out of range");
    if (dynamic_cast<const Json::invalid_iterator *>(&error))
        return QStringLiteral("invalid iterator");
    return QStringLiteral("other error");
}

// nlohmann's words up to where they start quoting the input, for the errors whose words do:
// every parse error of a text names the token read last, a number too large for a double is
// quoted whole (it may have 200 000 digits), text that is no UTF-8 shows its byte, and a failed
// patch shows the operation.
std::string_view withoutQuotedInput(const Json::exception &error, std::string_view words)
{
    std::string_view quoteStart;
    if (dynamic_cast<const Json::parse_error *>(&error))
        quoteStart = "; last read: ";
    else if (error.id == 406)
        quoteStart = " parsing '";
    else if (error.id == 316)
        quoteStart = ": 0x";
    else if (error.id == 501)
        quoteStart = ": ";
    return quoteStart.empty() ? words : words.substr(0, words.find(quoteStart));
}

// nlohmann's words, after "[json.exception.<kind>.<id>] " and, for a parse error, after
// "parse error at <place>: ".
std::string_view wordsOf(const Json::exception &error)
{
    std::string_view words = error.what();
    const auto dropThrough = [&words](std::string_view separator) {
        if (const std::size_t at = words.find(separator); at != std::string_view::npos)
            words.remove_prefix(at + separator.size());
    };
    dropThrough("] ");
    if (dynamic_cast<const Json::parse_error *>(&error))
        dropThrough(": ");
    return words;
}

// What the description says beside the kind: the fault's key path and byte where known, and
// nlohmann's words.
struct Fault
{
    std::string keyPath;
    std::optional<std::size_t> byte;
    std::string_view words;
};

// A fault in decoding what was read. nlohmann's diagnostics put the key path of the value at
// fault in parentheses before the words: "(/lines/1) type must be string, but is number", none
// for the whole value. A key may hold ") " itself, so each place where the path may end is a
// reading: with the text, the longest path that the text holds; without, the shortest.
Fault decodingFault(std::string_view words, QByteArrayView text)
{
    if (!words.starts_with("(/"))
        return {{}, text.isEmpty() ? std::nullopt : JsonTextPlaces::valueByteOf(text, {}), words};
    std::vector<Fault> readings;
    for (std::size_t end = words.find(") "); end != std::string_view::npos; end = words.find(") ", end + 1))
        readings.push_back({std::string(words.substr(1, end - 1)), std::nullopt, words.substr(end + 2)});
    if (readings.empty())
        return {{}, std::nullopt, words};
    if (text.isEmpty())
        return readings.front();
    for (auto reading = readings.rbegin(); reading != readings.rend(); ++reading) {
        reading->byte = JsonTextPlaces::valueByteOf(text, reading->keyPath);
        if (reading->byte)
            return *reading;
    }
    return readings.front();
}

QString describeJson(const Json::exception &error, QByteArrayView text)
{
    // A fault in reading the text (a parse error, or a number too large for a double) is placed
    // by the byte alone: its keys are the caller's words, not yet matched with any record's.
    const auto *parse = dynamic_cast<const Json::parse_error *>(&error);
    const std::optional<std::size_t> readingFault = text.isEmpty() || parse ? std::nullopt : JsonTextPlaces::faultByteOf(text);
    const Fault fault = parse          ? Fault{{}, parse->byte, wordsOf(error)}
                        : readingFault ? Fault{{}, readingFault, wordsOf(error)}
                                       : decodingFault(wordsOf(error), text);
    QString description = kindOf(error) + QLatin1Char(' ') + QString::number(error.id);
    if (fault.byte)
        description += QStringLiteral(" at byte %1").arg(*fault.byte);
    if (!fault.keyPath.empty())
        description += QStringLiteral(", key path ") + QString::fromStdString(fault.keyPath);
    const std::string_view words = withoutQuotedInput(error, fault.words);
    if (!words.empty())
        description += QStringLiteral(": ") + QString::fromUtf8(words.data(), qsizetype(words.size()));
    return description;
}

} // namespace

QString JsonUtils::describe(const std::exception &error, QByteArrayView text)
{
    // Errors of other kinds are our own decoders', whose words name no value.
    if (const auto *json = dynamic_cast<const Json::exception *>(&error))
        return describeJson(*json, text);
    return QString::fromUtf8(error.what());
}

std::optional<std::string> JsonUtils::utf8(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes.toStdString();
}
