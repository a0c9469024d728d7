#pragma once

#include "TextDocumentIdentifier.h"

#include <SuggestionBasic/CursorRange.h>
#include <Utils/JsonSupport.h>

#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// One change of a document: the new text of a range, or the whole text when no range is given.
// "range" and "rangeLength" are left out when absent.
struct TextDocumentContentChangeEvent
{
    std::optional<CursorRange> range;
    std::optional<qint64> rangeLength;
    QString text;

    friend bool operator==(const TextDocumentContentChangeEvent &, const TextDocumentContentChangeEvent &) = default;
};

// The params of the "textDocument/didChange" notification.
struct DidChangeTextDocumentParams
{
    VersionedTextDocumentIdentifier textDocument;
    std::vector<TextDocumentContentChangeEvent> contentChanges;

    friend bool operator==(const DidChangeTextDocumentParams &, const DidChangeTextDocumentParams &) = default;
};

void to_json(nlohmann::json &json, const TextDocumentContentChangeEvent &change);
void from_json(const nlohmann::json &json, TextDocumentContentChangeEvent &change);

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(DidChangeTextDocumentParams, textDocument, contentChanges)
