#pragma once

#include "TextDocumentIdentifier.h"

#include <SuggestionBasic/Position.h>

#include <nlohmann/json.hpp>

// A document and a position in it: the params of the position requests (hover, signature help,
// declaration, definition, type definition, implementation, prepare rename). Nothing else is sent.
struct TextDocumentPositionParams
{
    TextDocumentIdentifier textDocument;
    Position position;

    friend bool operator==(const TextDocumentPositionParams &, const TextDocumentPositionParams &) = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(TextDocumentPositionParams, textDocument, position)
