#pragma once

#include <QByteArrayView>

#include <nlohmann/json.hpp>

#include <stdexcept>

// JSON text to nlohmann's document, about twice as fast as nlohmann's own reader: simdjson
// reads the text and the document is built from what it read. The document is the one
// nlohmann::json::parse gives, kinds of number included (a non-negative integer is unsigned, a
// negative one and "-0" signed, anything with a fraction or exponent a float). Text that simdjson
// refuses (malformed JSON, a byte-order mark, integers beyond 64 bits), and text with an integer
// zero where "-0" may stand, goes to nlohmann's reader, so every outcome, result or exception, is
// nlohmann's, but for nesting deeper than the caller's bound.
class JsonTextParser
{
public:
    // Text whose arrays and objects nest deeper than the caller allows.
    class NestingTooDeep : public std::runtime_error
    {
    public:
        explicit NestingTooDeep(int deepestNesting);
    };

    JsonTextParser() = delete;

    // Text with a value inside more than deepestNesting arrays and objects ("[[1]]" nests 2
    // levels, "[[]]" 1) fails with NestingTooDeep as soon as the reader gets there, whichever
    // reader reads it: building the document here, and copying, comparing or writing it in
    // nlohmann, recurse once per level.
    static nlohmann::json parse(QByteArrayView text, int deepestNesting);
};
