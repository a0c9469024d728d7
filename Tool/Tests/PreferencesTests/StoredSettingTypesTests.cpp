/*
 * Checks how the preference value types turn into JSON and back, and which raw values the setting
 * enumerations carry. The command, colour and font tests go through nlohmann's conversions: a
 * value is written and read again, or hand-written text is read and the result or the raised error
 * is compared. Two helpers divide the reading, one for text that should decode and one that turns
 * a decoding error into its description. The remaining tests call the enumeration and
 * language-name functions directly.
 */
#include <Preferences/CustomCommand.h>
#include <Preferences/LanguageNames.h>
#include <Preferences/NodeRunner.h>
#include <Preferences/PresentationMode.h>
#include <Preferences/PromptToCodeFeatureProvider.h>
#include <Preferences/SettingsDecodingError.h>
#include <Preferences/StorableColor.h>
#include <Preferences/StorableFont.h>
#include <Preferences/SuggestionPresentationMode.h>
#include <Preferences/SuggestionWidgetPositionMode.h>
#include <Preferences/WidgetColorScheme.h>
#include <Preferences/XcodeColorScheme.h>

#include <Utils/JsonSupport.h>

#include <QFontDatabase>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;

// Nothing is caught here, so malformed JSON or a refused command ends the calling test as a
// failure instead of yielding a half-filled command.
CustomCommand decodeCommand(const char *text)
{
    return json::parse(text).get<CustomCommand>();
}

// The description of the decoding error the JSON text raises as the type.
template<typename T>
std::string decodingError(const char *text)
{
    // Only SettingsDecodingError becomes text. Another exception, such as a syntax error in the
    // JSON itself, passes through and fails the test, so a raw library error cannot pass for a
    // described one.
    try {
        json::parse(text).get<T>();
    } catch (const SettingsDecodingError &error) {
        return error.description().toStdString();
    }
    // Marks that nothing was raised. Tests that leave the wording open compare against it with
    // EXPECT_NE.
    return "decoded";
}

} // namespace

TEST(CustomCommand, BuiltInCommandsRoundTripThroughTheirJson)
{
    for (const CustomCommand &command : CustomCommand::builtInCommands()) {
        SCOPED_TRACE(command.name.toStdString());
        EXPECT_EQ(json(command).get<CustomCommand>(), command);
    }
    // nlohmann compares objects by key and value, so the order of keys in the expected text does
    // not matter.
    const json explain = CustomCommand::builtInCommands().first();
    EXPECT_EQ(explain, json::parse(R"({"commandId": "BuiltInCustomCommandExplainSelection", "name": "Explain Selection",
        "feature": {"chatWithSelection": {"extraSystemPrompt": "", "prompt": "Explain the selected code concisely, step-by-step.",
                                          "useExtraSystemPrompt": true}}})"));
}

TEST(CustomCommand, IdIsTheCommandIdElseTheSha1OfTheName)
{
    // An empty customChat object is a complete feature, which leaves the name as the one source
    // for the id. The digest is expected in upper-case hexadecimal.
    const CustomCommand anonymous = decodeCommand(R"({"name": "abc", "feature": {"customChat": {}}})");
    EXPECT_FALSE(anonymous.commandId.has_value());
    EXPECT_EQ(anonymous.id(), QStringLiteral("A9993E364706816ABA3E25717850C26C9CD0D89D"));
    // UTF-8 bytes of the name: SHA-1 of "中" (E4 B8 AD).
    EXPECT_EQ(decodeCommand(R"({"name": "中", "feature": {"customChat": {}}})").id(), QStringLiteral("0869071C92C0C11170AC87036BEBEDB52EA0C993"));
    // Has the same name as the first command, so a different id can only come from commandId.
    EXPECT_EQ(decodeCommand(R"({"commandId": "mine", "name": "abc", "feature": {"customChat": {}}})").id(), QStringLiteral("mine"));
}

TEST(CustomCommand, FeatureDecoding)
{
    const CustomCommand::Feature fallback = CustomCommand::ChatWithSelection{QString(), QString(), false};
    struct Case
    {
        const char *feature;
        CustomCommand::Feature expected;
    };
    // Exactly one known key must be present. Unknown keys are not counted: "customChat" beside
    // "other" decodes, "unknownCase" alone gives zero known keys and "customChat" with
    // "promptToCode" gives two, so both of these fall back. A payload of the wrong type and a bare
    // string fall back as well, while null reads as an absent value.
    const Case cases[] = {
        {R"({"unknownCase": {"prompt": "x"}})", fallback},
        {R"({"customChat": {"prompt": 1}})", fallback},
        {R"("customChat")", fallback},
        {R"({"customChat": {}, "promptToCode": {}})", fallback},
        {R"({"customChat": {"prompt": "p"}, "other": 1})", CustomCommand::CustomChat{std::nullopt, QStringLiteral("p")}},
        {R"({"singleRoundDialog": {"systemPrompt": null, "overwriteSystemPrompt": true}})",
         CustomCommand::SingleRoundDialog{std::nullopt, true, std::nullopt, std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.feature);
        const std::string command = std::string(R"({"name": "n", "feature": )") + c.feature + "}";
        EXPECT_EQ(decodeCommand(command.c_str()).feature, c.expected);
    }
    // A command without its feature keeps its place in a list too.
    EXPECT_EQ(decodeCommand(R"({"name": "n"})").feature, fallback);
}

// Decoded on its own, a Feature raises the errors that a CustomCommand replaces with the fallback
// feature. The first text here is also a fallback case of FeatureDecoding.
TEST(CustomCommand, DecodingErrorTexts)
{
    EXPECT_EQ(decodingError<CustomCommand::Feature>(R"({"customChat": {}, "promptToCode": {}})"), "Invalid number of keys found, expected one.");
    EXPECT_EQ(decodingError<CustomCommand::Feature>(R"({"other": {}})"), "Invalid number of keys found, expected one.");
    EXPECT_EQ(decodingError<CustomCommand>(R"({"feature": {"customChat": {}}})"), "No value associated with key \"name\".");
    // The tolerance covers the feature only: a commandId of the wrong type fails the whole
    // command.
    EXPECT_NE(decodingError<CustomCommand>(R"({"commandId": 7, "name": "n", "feature": {"customChat": {}}})"), "decoded");
    EXPECT_EQ(decodingError<StorableColor>(R"({"red": 1, "green": 1, "blue": 1})"), "No value associated with key \"alpha\".");
    // This is valid base64 whose bytes are no font, so it gets past the text decoding and fails
    // one step later than "not base64!" below.
    EXPECT_EQ(decodingError<StorableFont>(R"({"nsFont": "Z2FyYmFnZQ=="})"), "Failed to decode NSFont");  // "garbage"
    EXPECT_NE(decodingError<StorableFont>(R"({"nsFont": "not base64!"})"), "decoded");
    EXPECT_NE(decodingError<StorableFont>(R"({})"), "decoded");
}

TEST(CustomCommand, AbsentValuesAreLeftOutOfTheJson)
{
    // Absent members must vanish rather than appear as null: the default CustomChat gives
    // {"customChat": {}}, and that text reads back as an equal value.
    const CustomCommand::Feature empty = CustomCommand::CustomChat{};
    EXPECT_EQ(json(empty), json::parse(R"({"customChat": {}})"));
    EXPECT_EQ(json::parse(R"({"customChat": {}})").get<CustomCommand::Feature>(), empty);
    EXPECT_FALSE(json(CustomCommand{std::nullopt, QStringLiteral("n"), empty}).contains("commandId"));
}

TEST(StorableColor, JsonAndColour)
{
    // Quarters are exact in binary, so float and double hold the same numbers and the comparisons
    // need no tolerance.
    const StorableColor colour{0.25, 0.5, 0.75, 1};
    EXPECT_EQ(json(colour), json::parse(R"({"red": 0.25, "green": 0.5, "blue": 0.75, "alpha": 1.0})"));
    EXPECT_EQ(json(colour).get<StorableColor>(), colour);
    EXPECT_EQ(colour.color(), QColor::fromRgbF(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST(StorableFont, RoundTripsAndFallsBackForAMissingFamily)
{
    // Starts from a font the system supplies, then changes size and weight, so a conversion that
    // kept only the family would be noticed.
    QFont bold = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    bold.setPointSizeF(15);
    bold.setBold(true);
    EXPECT_EQ(json(StorableFont{bold}).get<StorableFont>(), StorableFont{bold});

    // The fallback replaces the family but must keep the requested size, here 17 points.
    const QFont missing = fontOrMonospaced(QStringLiteral("No Such Font Family 7f3a"), 17);
    EXPECT_EQ(missing, monospacedSystemFont(17));
    EXPECT_EQ(missing.pointSizeF(), 17);
    // A stored font whose family is not installed reads as the same fallback.
    QFont gone(QStringLiteral("No Such Font Family 7f3a"));
    gone.setPointSizeF(17);
    EXPECT_EQ(json(StorableFont{gone}).get<StorableFont>().nsFont, monospacedSystemFont(17));

    // value(0) gives an empty string when no family is installed, and the assertion then stops the
    // test before the lookup below.
    const QString installed = QFontDatabase::families().value(0);
    ASSERT_FALSE(installed.isEmpty());
    EXPECT_EQ(fontOrMonospaced(installed, 11).family(), installed);
}

TEST(SettingEnumerations, RawValues)
{
    // The cases run from 0 to 2, so 3 is the first number past the end and must give nothing
    // rather than an invalid enumerator.
    EXPECT_EQ(fromRawValue<WidgetColorScheme>(3), std::nullopt);
    EXPECT_EQ(fromRawValue<WidgetColorScheme>(2), WidgetColorScheme::dark);
    const auto schemes = allCases<WidgetColorScheme>();
    EXPECT_EQ(std::vector(schemes.begin(), schemes.end()),
              (std::vector{WidgetColorScheme::system, WidgetColorScheme::light, WidgetColorScheme::dark}));
    // These numbers are fixed per enumerator, so reordering or inserting cases in an enumeration
    // shows up here.
    EXPECT_EQ(rawValue(XcodeColorScheme::dark), 2);
    EXPECT_EQ(rawValue(SuggestionWidgetPositionMode::alignToTextCursor), 1);
    EXPECT_EQ(rawValue(PresentationMode::floatingWidget), 1);
    EXPECT_EQ(rawValue(PromptToCodeFeatureProvider::hostedService), 1);
    EXPECT_EQ(rawValue(NodeRunner::shell), 2);
    EXPECT_EQ(allCases<NodeRunner>().size(), 3u);

    // This enumeration has text as its raw value, and the text can differ from the enumerator:
    // automatic is "auto". Matching is case-sensitive, so "Auto" finds nothing.
    EXPECT_EQ(rawValue(SuggestionPresentationMode::automatic), QStringLiteral("auto"));
    EXPECT_EQ(fromRawValue<SuggestionPresentationMode>(QStringLiteral("line")), SuggestionPresentationMode::line);
    EXPECT_EQ(fromRawValue<SuggestionPresentationMode>(QStringLiteral("Auto")), std::nullopt);
}

TEST(LanguageNames, EnglishNamesOfIsoLanguagesSorted)
{
    const QStringList names = availableLanguageNames();
    EXPECT_GT(names.size(), 100);
    // Sorted means QString's own comparison by code unit, not a locale's collation.
    EXPECT_TRUE(std::is_sorted(names.cbegin(), names.cend()));
    EXPECT_TRUE(names.contains(QStringLiteral("English")));
    EXPECT_TRUE(names.contains(QStringLiteral("Chinese")));
    EXPECT_FALSE(names.contains(QString()));

    // A single locale is named in its own language, unlike the English names in the list. The C
    // locale has no language and gives an empty string, which the list must not contain.
    EXPECT_EQ(languageName(QLocale(QStringLiteral("zh_CN"))), QStringLiteral("简体中文"));
    EXPECT_EQ(languageName(QLocale::c()), QString());
}
