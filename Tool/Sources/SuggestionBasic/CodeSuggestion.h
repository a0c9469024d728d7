#pragma once

#include "CursorRange.h"

#include <QString>
#include <QStringList>

#include <optional>

// One code suggestion for a place in a document. Travels as JSON whose keys are the field names.
struct CodeSuggestion
{
    QString text;
    Position position;
    QString id;
    CursorRange range;
    // Filled only by decoding.
    QStringList middlewareComments;
    std::optional<QString> modelId;

    CodeSuggestion() = default;
    CodeSuggestion(QString id, QString text, Position position, CursorRange range, std::optional<QString> modelId = std::nullopt);

    // The comments and the model take no part in equality.
    friend bool operator==(const CodeSuggestion &left, const CodeSuggestion &right);
};

// "modelId" is left out when absent. Decoding requires "text", "position", "id" and "range";
// "middlewareComments" that is missing or not a list of texts reads as an empty list.
void to_json(nlohmann::json &json, const CodeSuggestion &suggestion);
void from_json(const nlohmann::json &json, CodeSuggestion &suggestion);
