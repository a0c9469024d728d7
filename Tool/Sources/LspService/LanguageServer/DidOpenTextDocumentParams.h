/*
 * Wraps the opened document's item; the generated from_json throws when the textDocument key is
 * missing.
 */
#pragma once

#include "TextDocumentItem.h"

// The params of the "textDocument/didOpen" notification.
struct DidOpenTextDocumentParams
{
    TextDocumentItem textDocument;

    friend bool operator==(const DidOpenTextDocumentParams &, const DidOpenTextDocumentParams &) = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(DidOpenTextDocumentParams, textDocument)
