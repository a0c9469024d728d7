/*
 * Converts editor state to and from JSON and cuts selected text out of its lines. Writer and
 * reader name the same keys independently, so a key changed in one must change in the other.
 * Selections pass through their own pair of conversions, called by the JSON library for each
 * element of the list.
 */
#include "EditorContent.h"

#include <SuggestionBasic/CursorRange.h>
#include <SuggestionBasic/EditorInformation.h>
#include <SuggestionBasic/JsonInteger.h>
#include <Utils/JsonSupport.h>

#include <nlohmann/json.hpp>

QString EditorContent::selectedCode(const Selection &selection) const
{
    // Only `lines` is consulted; `content` may differ from it without changing the result.
    return EditorInformation::selectedCode(lines, CursorRange(selection.start, selection.end), false).text;
}

void to_json(nlohmann::json &json, const EditorContent::Selection &selection)
{
    json = nlohmann::json{{"start", selection.start}, {"end", selection.end}};
}

void from_json(const nlohmann::json &json, EditorContent::Selection &selection)
{
    json.at("start").get_to(selection.start);
    json.at("end").get_to(selection.end);
}

void to_json(nlohmann::json &json, const EditorContent &content)
{
    json = nlohmann::json{{"content", content.content},
                          {"lines", content.lines},
                          {"uti", content.uti},
                          {"cursorPosition", content.cursorPosition},
                          {"cursorOffset", content.cursorOffset},
                          {"selections", content.selections},
                          {"tabSize", content.tabSize},
                          {"indentSize", content.indentSize},
                          {"usesTabsForIndentation", content.usesTabsForIndentation}};
    JsonFields::writeOptional(json, "suggesionLineLimit", content.suggesionLineLimit);
}

void from_json(const nlohmann::json &json, EditorContent &content)
{
    // at() throws on a missing key and the fields are filled in order, so a failure midway leaves
    // the earlier ones already overwritten.
    json.at("content").get_to(content.content);
    json.at("lines").get_to(content.lines);
    json.at("uti").get_to(content.uti);
    json.at("cursorPosition").get_to(content.cursorPosition);
    content.cursorOffset = readJsonInteger(json.at("cursorOffset"));
    json.at("selections").get_to(content.selections);
    content.tabSize = readJsonInteger(json.at("tabSize"));
    content.indentSize = readJsonInteger(json.at("indentSize"));
    content.usesTabsForIndentation = json.at("usesTabsForIndentation").get<bool>();
    // find() is used because at() would throw for a missing key. A null is caught before
    // readJsonInteger sees it, and reset() clears a limit left from an earlier use of the object.
    const auto limit = json.find("suggesionLineLimit");
    if (limit == json.end() || limit->is_null())
        content.suggesionLineLimit.reset();
    else
        content.suggesionLineLimit = readJsonInteger(*limit);
}
