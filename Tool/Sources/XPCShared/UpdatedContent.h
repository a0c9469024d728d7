#pragma once

#include <SuggestionBasic/CursorRange.h>
#include <SuggestionBasic/Modification.h>

#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QString>

#include <optional>

// The extension service's answer to an editor call: the new text, the selection to set after the
// edit, and the line edits that turn the old lines into the new ones.
struct UpdatedContent
{
    QString content;
    std::optional<CursorRange> newSelection;
    QList<Modification> modifications;

    friend bool operator==(const UpdatedContent &, const UpdatedContent &) = default;
};

// An absent selection is left out; a missing or null one reads as absent. "content" and
// "modifications" are required.
void to_json(nlohmann::json &json, const UpdatedContent &content);
void from_json(const nlohmann::json &json, UpdatedContent &content);
