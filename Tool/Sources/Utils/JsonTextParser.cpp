#include "JsonTextParser.h"

#include <simdjson.h>

#include <optional>
#include <string>

namespace {

// A parser and its padded copy keep the capacity of the largest text they have read; texts above
// this size get their own, so that one large message does not stay in memory for the thread's life.
constexpr qsizetype largestReusedText = 1 << 20;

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
        if (value >= 0)
            return std::uint64_t(value);
        return value;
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

// simdjson reads up to SIMDJSON_PADDING bytes past the text's end: it reads a padded copy.
std::optional<nlohmann::json> readBySimdjson(simdjson::dom::parser &parser, std::string &padded, QByteArrayView text)
{
    padded.reserve(size_t(text.size()) + simdjson::SIMDJSON_PADDING);
    padded.assign(text.data(), size_t(text.size()));
    simdjson::dom::element root;
    if (parser.parse(padded.data(), padded.size(), false).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    return documentOf(root);
}

} // namespace

nlohmann::json JsonTextParser::parse(QByteArrayView text)
{
    std::optional<nlohmann::json> document;
    if (text.size() <= largestReusedText) {
        thread_local simdjson::dom::parser parser;
        thread_local std::string padded;
        document = readBySimdjson(parser, padded, text);
    } else {
        simdjson::dom::parser parser;
        std::string padded;
        document = readBySimdjson(parser, padded, text);
    }
    if (document)
        return std::move(*document);
    return nlohmann::json::parse(text.begin(), text.end());
}
