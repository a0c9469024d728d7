/*
 * Pairs the closed document's identifier with generated JSON converters; the member's name is its
 * key on the wire.
 */
#pragma once

#include "TextDocumentIdentifier.h"

// The params of the "textDocument/didClose" notification.
struct DidCloseTextDocumentParams
{
    TextDocumentIdentifier textDocument;

    friend bool operator==(const DidCloseTextDocumentParams &, const DidCloseTextDocumentParams &) = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(DidCloseTextDocumentParams, textDocument)
