#pragma once

#include <SuggestionBasic/Position.h>

#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The state of a source editor as the extension service's editor calls receive it (UTF-8 JSON
// whose keys are the field names; "suggesionLineLimit" keeps its wire spelling).
struct EditorContent
{
    struct Selection
    {
        Position start;
        Position end;

        friend bool operator==(const Selection &, const Selection &) = default;
    };

    QString content;
    QStringList lines;
    QString uti;
    Position cursorPosition;
    qint64 cursorOffset = 0;
    QList<Selection> selections;
    qint64 tabSize = 0;
    qint64 indentSize = 0;
    bool usesTabsForIndentation = false;
    std::optional<qint64> suggesionLineLimit;

    // The text the selection covers in `lines`, columns counted in UTF-16 code units; a
    // selection whose start lies after its end covers nothing.
    QString selectedCode(const Selection &selection) const;

    friend bool operator==(const EditorContent &, const EditorContent &) = default;
};

void to_json(nlohmann::json &json, const EditorContent::Selection &selection);
void from_json(const nlohmann::json &json, EditorContent::Selection &selection);
// An absent line limit is left out; a missing or null one reads as absent. Every other key is
// required.
void to_json(nlohmann::json &json, const EditorContent &content);
void from_json(const nlohmann::json &json, EditorContent &content);
