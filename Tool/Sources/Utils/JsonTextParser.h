#pragma once

#include <QByteArrayView>

#include <nlohmann/json.hpp>

// JSON text to nlohmann's document, about twice as fast as nlohmann's own reader: simdjson
// reads the text and the document is built from what it read. The document is the one
// nlohmann::json::parse gives, kinds of number included (a non-negative integer is unsigned, a
// negative one and "-0" signed, anything with a fraction or exponent a float). Text that simdjson
// refuses (malformed JSON, a byte-order mark, integers beyond 64 bits, nesting deeper than 1024),
// and text with an integer zero where "-0" may stand, goes to nlohmann's reader, so every
// outcome, result or exception, is nlohmann's.
class JsonTextParser
{
public:
    JsonTextParser() = delete;

    static nlohmann::json parse(QByteArrayView text);
};
