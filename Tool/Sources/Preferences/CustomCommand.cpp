/*
 * Converts custom commands to and from JSON and supplies the built-in ones. A feature is stored as
 * an object with one member: its key names the variant's alternative and its value holds that
 * alternative's fields. Encoding takes the key from the variant's index and the fields from an
 * overload; decoding looks for the known key and builds the matching struct. A feature that fails
 * to decode is replaced at the command level, so the command itself survives.
 */
#include "CustomCommand.h"

#include "JsonDecoding.h"

#include <QCryptographicHash>

#include <array>
#include <string_view>

namespace {

using json = nlohmann::json;

// Indexed by the variant's index when writing, so the order must match that of the alternatives,
// or fields are stored under the wrong name. The names are also the stored keys: renaming one
// makes saved features unrecognisable.
constexpr std::array<std::string_view, 4> caseNames{"promptToCode", "chatWithSelection", "customChat", "singleRoundDialog"};

// There is one overload per alternative, picked by std::visit. A new alternative needs an
// overload, a name in caseNames and a branch in decodeCase(), and the field keys must be the same
// in both directions.
void encode(json &values, const CustomCommand::PromptToCode &feature)
{
    JsonFields::writeOptional(values, "extraSystemPrompt", feature.extraSystemPrompt);
    JsonFields::writeOptional(values, "prompt", feature.prompt);
    JsonFields::writeOptional(values, "continuousMode", feature.continuousMode);
    JsonFields::writeOptional(values, "generateDescription", feature.generateDescription);
}

void encode(json &values, const CustomCommand::ChatWithSelection &feature)
{
    JsonFields::writeOptional(values, "extraSystemPrompt", feature.extraSystemPrompt);
    JsonFields::writeOptional(values, "prompt", feature.prompt);
    JsonFields::writeOptional(values, "useExtraSystemPrompt", feature.useExtraSystemPrompt);
}

void encode(json &values, const CustomCommand::CustomChat &feature)
{
    JsonFields::writeOptional(values, "systemPrompt", feature.systemPrompt);
    JsonFields::writeOptional(values, "prompt", feature.prompt);
}

void encode(json &values, const CustomCommand::SingleRoundDialog &feature)
{
    JsonFields::writeOptional(values, "systemPrompt", feature.systemPrompt);
    JsonFields::writeOptional(values, "overwriteSystemPrompt", feature.overwriteSystemPrompt);
    JsonFields::writeOptional(values, "prompt", feature.prompt);
    JsonFields::writeOptional(values, "receiveReplyInNotification", feature.receiveReplyInNotification);
}

// The braces fill each struct by position, so the order of the reads must follow the order of its
// fields, not that of the keys in the JSON.
CustomCommand::Feature decodeCase(std::string_view name, const json &values)
{
    using namespace JsonDecoding;
    requireObject(values, QString::fromUtf8(name.data(), qsizetype(name.size())));
    if (name == "promptToCode")
        return CustomCommand::PromptToCode{optionalText(values, "extraSystemPrompt"), optionalText(values, "prompt"),
                                           optionalBool(values, "continuousMode"), optionalBool(values, "generateDescription")};
    if (name == "chatWithSelection")
        return CustomCommand::ChatWithSelection{optionalText(values, "extraSystemPrompt"), optionalText(values, "prompt"),
                                                optionalBool(values, "useExtraSystemPrompt")};
    if (name == "customChat")
        return CustomCommand::CustomChat{optionalText(values, "systemPrompt"), optionalText(values, "prompt")};
    // The last case is not compared by name: a fifth entry in caseNames without its own branch
    // would be read as this one.
    return CustomCommand::SingleRoundDialog{optionalText(values, "systemPrompt"), optionalBool(values, "overwriteSystemPrompt"),
                                            optionalText(values, "prompt"), optionalBool(values, "receiveReplyInNotification")};
}

} // namespace

QString CustomCommand::id() const
{
    if (commandId)
        return *commandId;
    // The fallback is the SHA-1 of the UTF-8 name as 40 upper-case hex digits. It is the same on
    // every run, but it changes when the command is renamed, and two commands with the same name
    // and no stored id share it.
    return QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
}

// Fixed ids keep id() independent of the titles. The trailing flags go by position:
// useExtraSystemPrompt for a ChatWithSelection, continuousMode and then generateDescription for a
// PromptToCode.
QList<CustomCommand> CustomCommand::builtInCommands()
{
    return {
        {QStringLiteral("BuiltInCustomCommandExplainSelection"), QStringLiteral("Explain Selection"),
         ChatWithSelection{QString(), QStringLiteral("Explain the selected code concisely, step-by-step."), true}},
        {QStringLiteral("BuiltInCustomCommandAddDocumentationToSelection"), QStringLiteral("Add Documentation to Selection"),
         PromptToCode{QString(), QStringLiteral("Add documentation on top of the code. Use triple slash if the language supports it."),
                      false, true}},
        {QStringLiteral("BuiltInCustomCommandSendCodeToChat"), QStringLiteral("Send Selected Code to Chat"),
         ChatWithSelection{QString(), QStringLiteral("```{{active_editor_language}}\n{{selected_code}}\n```"), true}},
    };
}

void to_json(json &out, const CustomCommand::Feature &feature)
{
    json values = json::object();
    // A variant without a value makes std::visit throw, so its index never reaches the array
    // lookup below.
    std::visit([&values](const auto &value) { encode(values, value); }, feature);
    out = json::object();
    out[std::string(caseNames[feature.index()])] = std::move(values);
}

void from_json(const json &in, CustomCommand::Feature &feature)
{
    JsonDecoding::requireObject(in, QStringLiteral("feature"));
    std::optional<std::string_view> found;
    int count = 0;
    // Goes through all the names instead of stopping at the first match, so an object with two
    // known keys is refused like one with none. Unknown keys are not counted.
    for (std::string_view name : caseNames) {
        if (in.contains(name)) {
            found = name;
            ++count;
        }
    }
    if (count != 1)
        throw SettingsDecodingError(SettingsDecodingError::Kind::typeMismatch,
                                    QStringLiteral("Invalid number of keys found, expected one."));
    // With a count of one, found is set and holds the only match.
    feature = decodeCase(*found, in.at(std::string(*found)));
}

void to_json(json &out, const CustomCommand &command)
{
    out = json::object();
    JsonFields::writeOptional(out, "commandId", command.commandId);
    out["name"] = command.name;
    // This assignment goes through the feature's own to_json() above.
    out["feature"] = command.feature;
}

void from_json(const json &in, CustomCommand &command)
{
    using namespace JsonDecoding;
    requireObject(in, QStringLiteral("CustomCommand"));
    command.commandId = optionalText(in, "commandId");
    command.name = requiredText(in, "name");
    // Only the feature is covered: an error from the id or the name above leaves the function. The
    // feature is assigned as the last step of its decoding, so a failure cannot leave it half
    // filled.
    try {
        from_json(requiredMember(in, "feature"), command.feature);
    } catch (const SettingsDecodingError &) {
        // A command whose feature this version cannot read stays in the list as an empty chat.
        command.feature = CustomCommand::ChatWithSelection{QString(), QString(), false};
    }
}
