#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <variant>

// A command the user can run on the selected code.
// JSON: {"commandId": text (left out when absent), "name": text, "feature": feature object}.
struct CustomCommand
{
    // The four kinds of command; each is stored as {"<case name>": {<its values, absent ones left out>}}.
    struct PromptToCode
    {
        std::optional<QString> extraSystemPrompt;
        std::optional<QString> prompt;
        std::optional<bool> continuousMode;
        std::optional<bool> generateDescription;
        bool operator==(const PromptToCode &) const = default;
    };
    struct ChatWithSelection
    {
        std::optional<QString> extraSystemPrompt;
        std::optional<QString> prompt;
        std::optional<bool> useExtraSystemPrompt;
        bool operator==(const ChatWithSelection &) const = default;
    };
    struct CustomChat
    {
        std::optional<QString> systemPrompt;
        std::optional<QString> prompt;
        bool operator==(const CustomChat &) const = default;
    };
    struct SingleRoundDialog
    {
        std::optional<QString> systemPrompt;
        std::optional<bool> overwriteSystemPrompt;
        std::optional<QString> prompt;
        std::optional<bool> receiveReplyInNotification;
        bool operator==(const SingleRoundDialog &) const = default;
    };
    using Feature = std::variant<PromptToCode, ChatWithSelection, CustomChat, SingleRoundDialog>;

    std::optional<QString> commandId;
    QString name;
    Feature feature;

    // commandId when present, else the SHA-1 of the name's UTF-8 bytes as 40 upper-case hex digits.
    QString id() const;

    bool operator==(const CustomCommand &) const = default;

    // The default of the "CustomCommands" setting.
    static QList<CustomCommand> builtInCommands();
};

void to_json(nlohmann::json &json, const CustomCommand::Feature &feature);
// Throws SettingsDecodingError ("Invalid number of keys found, expected one." unless exactly one
// key names a case).
void from_json(const nlohmann::json &json, CustomCommand::Feature &feature);

void to_json(nlohmann::json &json, const CustomCommand &command);
// Throws SettingsDecodingError for a missing name or a commandId that is not text; a feature that
// does not decode becomes an empty chatWithSelection instead.
void from_json(const nlohmann::json &json, CustomCommand &command);
