#include "JsonTextParser.h"

#include <simdjson.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// A parser and its padded copy keep the capacity of the largest text they have read; texts above
// this size get their own, so that one large message does not stay in memory for the thread's life.
constexpr qsizetype largestReusedText = 1 << 20;

// Builds nlohmann's document from simdjson's. simdjson reads "-0" as the integer 0, where
// nlohmann keeps the sign as a signed zero; the builder notes an integer zero, so that the text
// can be checked for "-0" then.
class DocumentBuilder
{
public:
    nlohmann::json documentOf(simdjson::dom::element element)
    {
        using Type = simdjson::dom::element_type;
        switch (element.type()) {
        case Type::OBJECT: {
            nlohmann::json object = nlohmann::json::object();
            auto &members = object.get_ref<nlohmann::json::object_t &>();
            // The last of repeated keys wins, as in nlohmann's reader.
            for (const simdjson::dom::key_value_pair member : simdjson::dom::object(element))
                members.insert_or_assign(std::string(member.key), documentOf(member.value));
            return object;
        }
        case Type::ARRAY: {
            nlohmann::json array = nlohmann::json::array();
            auto &items = array.get_ref<nlohmann::json::array_t &>();
            const simdjson::dom::array elements(element);
            items.reserve(elements.size());
            for (const simdjson::dom::element item : elements)
                items.push_back(documentOf(item));
            return array;
        }
        case Type::STRING:
            return std::string(std::string_view(element));
        case Type::INT64: {
            const std::int64_t value = element;
            if (value < 0)
                return value;
            sawIntegerZero_ = sawIntegerZero_ || value == 0;
            return std::uint64_t(value);
        }
        case Type::UINT64:
            return std::uint64_t(element);
        case Type::DOUBLE:
            return double(element);
        case Type::BOOL:
            return bool(element);
        case Type::NULL_VALUE:
            return nullptr;
        }
        return nullptr;
    }

    bool sawIntegerZero() const { return sawIntegerZero_; }

private:
    bool sawIntegerZero_ = false;
};

// Whether the text may hold the integer "-0" (a "-0" that no fraction or exponent follows); one
// inside a string counts too, which only sends the text to nlohmann's reader.
bool mayHoldNegativeZero(std::string_view text)
{
    for (size_t at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 2)) {
        const size_t next = at + 2;
        if (next == text.size() || (text[next] != '.' && text[next] != 'e' && text[next] != 'E'))
            return true;
    }
    return false;
}

// simdjson reads up to SIMDJSON_PADDING bytes past the text's end: it reads a padded copy. Its
// parser counts the levels as it goes and stops past the deepest it was made for; its depth
// counts the document as well as every array and object that holds a value.
std::optional<nlohmann::json> readBySimdjson(simdjson::dom::parser &parser, std::string &padded, QByteArrayView text, int deepestNesting)
{
    padded.reserve(size_t(text.size()) + simdjson::SIMDJSON_PADDING);
    padded.assign(text.data(), size_t(text.size()));
    const size_t maxDepth = size_t(deepestNesting) + 1;
    // A parser keeps its depth once made for it; a failure to make it leaves the text to nlohmann.
    if (parser.max_depth() != maxDepth && parser.allocate(std::max(parser.capacity(), padded.size()), maxDepth) != simdjson::SUCCESS)
        return std::nullopt;
    simdjson::dom::element root;
    const simdjson::error_code error = parser.parse(padded.data(), padded.size(), false).get(root);
    if (error == simdjson::DEPTH_ERROR)
        throw JsonTextParser::NestingTooDeep(deepestNesting);
    if (error != simdjson::SUCCESS)
        return std::nullopt;
    DocumentBuilder builder;
    nlohmann::json document = builder.documentOf(root);
    if (builder.sawIntegerZero() && mayHoldNegativeZero(padded))
        return std::nullopt;
    return document;
}

// nlohmann's reader, which tells its callback how many arrays and objects are around each value,
// key and beginning array or object as it reads it.
nlohmann::json readByNlohmann(QByteArrayView text, int deepestNesting)
{
    const auto withinBound = [deepestNesting](int depth, nlohmann::json::parse_event_t, const nlohmann::json &) {
        if (depth > deepestNesting)
            throw JsonTextParser::NestingTooDeep(deepestNesting);
        return true;
    };
    return nlohmann::json::parse(text.begin(), text.end(), withinBound);
}

} // namespace

JsonTextParser::NestingTooDeep::NestingTooDeep(int deepestNesting)
    : std::runtime_error("nesting deeper than " + std::to_string(deepestNesting) + " levels")
{
}

nlohmann::json JsonTextParser::parse(QByteArrayView text, int deepestNesting)
{
    std::optional<nlohmann::json> document;
    if (text.size() <= largestReusedText) {
        thread_local simdjson::dom::parser parser;
        thread_local std::string padded;
        document = readBySimdjson(parser, padded, text, deepestNesting);
    } else {
        simdjson::dom::parser parser;
        std::string padded;
        document = readBySimdjson(parser, padded, text, deepestNesting);
    }
    if (document)
        return std::move(*document);
    return readByNlohmann(text, deepestNesting);
}
