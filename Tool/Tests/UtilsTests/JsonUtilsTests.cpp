/*
 * Checks the conversion between JSON text and records, above all the one line printed when it
 * fails. Success prints nothing and gives a value; failure gives an empty optional and a line that
 * says what went wrong and where, without quoting the input. Most checks therefore run the
 * conversion inside an output capture and compare both the result and the printed text. The
 * remaining tests cover the wording for errors that decoding does not raise, byte order marks
 * inside texts, and the plain error type.
 */
#include <Support/NamedRow.h>
#include <Support/QtPrinters.h>

#include <Utils/CustomSimpleError.h>
#include <Utils/JsonTextParser.h>
#include <Utils/JsonUtils.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace {

// The record most cases decode: one required member and one optional, so both a missing key and an
// absent value can be tried.
struct Account
{
    QString name;
    std::optional<QString> token;
};

void from_json(const nlohmann::json &j, Account &account)
{
    // Throws for a missing "name" and for one that is not a string; these are the sources of
    // errors 403 and 302 in the table below.
    j.at("name").get_to(account.name);
    // A token that is null or not there at all leaves the optional empty and is no error.
    JsonFields::readOptional(j, "token", account.token);
}

void to_json(nlohmann::json &j, const Account &account)
{
    j = nlohmann::json{{"name", account.name}};
    // Adds nothing when the token is absent, so the output has no "token":null.
    JsonFields::writeOptional(j, "token", account.token);
}

// Gives what the call wrote to standard output; its result has to leave through a captured
// variable. GoogleTest allows one capture at a time, so calls must not be nested, and the call has
// to return normally for the capture to be closed.
template<typename Call>
std::string printedBy(Call call)
{
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

// One row of the table: the text to decode and the complete output expected for it, closing line
// break included.
struct DecodingFailure
{
    const char *name;
    QString input;
    std::string line;
};

using TestSupport::PrintTo;

// Arrays nested 100 000 deep around `bottom`.
QString deeplyNested(const QString &bottom = QString())
{
    // With nothing at the bottom this makes 200 000 brackets, so code that recursed once per level
    // would go 100 000 calls deep.
    constexpr qsizetype depth = 100'000;
    return QString(depth, u'[') + bottom + QString(depth, u']');
}

} // namespace

TEST(JsonUtils, DecodesAndEncodesRecords)
{
    std::optional<Account> account;
    // The empty output matters as much as the value: an unknown member such as "extra" is passed
    // over without a message.
    EXPECT_EQ(printedBy([&] { account = JsonUtils::jsonToObject<Account>(R"({"name":"张三","token":null,"extra":1})"); }), "");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->name, "张三");
    EXPECT_FALSE(account->token);

    EXPECT_EQ(JsonUtils::objectToJson(Account{"a", "t"}), R"({"name":"a","token":"t"})");
    EXPECT_EQ(JsonUtils::objectToJson(Account{"a", std::nullopt}), R"({"name":"a"})");
    const std::optional<QString> pretty = JsonUtils::objectToJson(Account{"a", "t"}, true);
    ASSERT_TRUE(pretty);
    EXPECT_TRUE(pretty->contains(u'\n'));
    // Compares the parsed documents, so the indented form is free in its spacing but must hold the
    // same members.
    EXPECT_EQ(nlohmann::json::parse(pretty->toStdString()), nlohmann::json::parse(R"({"name":"a","token":"t"})"));
}

class JsonUtilsDecodingFailure : public testing::TestWithParam<DecodingFailure>
{
};

// The line names the error's kind and number, the byte of the fault (counted from 1, as
// nlohmann's reader counts) and, for a value that does not fit the record, its key path; but
// nothing the text holds: no "SECRET", no digit of a number.
TEST_P(JsonUtilsDecodingFailure, PrintsOneLineWithoutEchoingTheInput)
{
    std::optional<QList<Account>> accounts;
    const std::string printed = printedBy([&] { accounts = JsonUtils::jsonToObject<QList<Account>>(GetParam().input); });
    EXPECT_FALSE(accounts);
    EXPECT_EQ(printed, GetParam().line);
    // The comparison above cannot notice a row whose expected line itself quotes the input. These
    // two searches can: the inputs use SECRET and 987 as marks for content that must not show up.
    EXPECT_EQ(printed.find("SECRET"), std::string::npos);
    EXPECT_EQ(printed.find("987"), std::string::npos);
}

// Bytes are counted in the UTF-8 text. In WrongType, [{"name":"a"}, takes 14 bytes and {"name":
// another 8, so 987 starts at byte 23. A byte order mark is one QChar but three bytes, moving the
// same fault from byte 10 to 13. Text that is cut short is reported one past its end: 31 bytes
// give byte 32. For repeated keys the position is that of the last one, whose value counts. A
// fault in the outermost value has no key path, and a lone surrogate has no UTF-8 form, so it gets
// a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonUtilsDecodingFailure,
    testing::Values(
        DecodingFailure{"Empty", "", "Failed to decode JSON to object: parse error 101 at byte 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal\n"},
        DecodingFailure{"CutShort", R"([{"name":"x","token":"SECRET-1")",
                        "Failed to decode JSON to object: parse error 101 at byte 32: syntax error while parsing object - unexpected end of input; expected '}'\n"},
        DecodingFailure{"InvalidLiteral", R"([{"name":SECRET}])",
                        "Failed to decode JSON to object: parse error 101 at byte 10: syntax error while parsing value - invalid literal\n"},
        DecodingFailure{"BadUnicodeEscape", R"([{"name":"SECRET\u12"}])",
                        "Failed to decode JSON to object: parse error 101 at byte 21: syntax error while parsing value - invalid string: '\\u' must be followed by 4 hex digits\n"},
        DecodingFailure{"UnpairedSurrogate", R"([{"name":"SECRET\ud800"}])",
                        "Failed to decode JSON to object: parse error 101 at byte 23: syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF\n"},
        DecodingFailure{"ControlCharacter", "[{\"name\":\"SECRET\n\"}]",
                        "Failed to decode JSON to object: parse error 101 at byte 17: syntax error while parsing value - invalid string: control character U+000A (LF) must be escaped to \\u000A or \\n\n"},
        DecodingFailure{"NumberOverflow", R"([{"name":"x","extra":987654321987e99999}])",
                        "Failed to decode JSON to object: out of range 406 at byte 22: number overflow\n"},
        DecodingFailure{"NumberOf200000Digits", R"([{"name":"x","extra":)" + QString(200000, u'9').replace(0, 3, QStringLiteral("987")) + "}]",
                        "Failed to decode JSON to object: out of range 406 at byte 22: number overflow\n"},
        DecodingFailure{"WrongType", R"([{"name":"a"},{"name":987}])",
                        "Failed to decode JSON to object: type error 302 at byte 23, key path /1/name: type must be string, but is number\n"},
        DecodingFailure{"LastOfRepeatedKeys", R"([{"name":"SECRET","name":987}])",
                        "Failed to decode JSON to object: type error 302 at byte 26, key path /0/name: type must be string, but is number\n"},
        DecodingFailure{"ByteOrderMarkBefore", QString(QChar(0xFEFF)) + R"([{"name":987}])",
                        "Failed to decode JSON to object: type error 302 at byte 13, key path /0/name: type must be string, but is number\n"},
        DecodingFailure{"ArrayForRecord", R"([["SECRET-1"]])", "Failed to decode JSON to object: type error 304 at byte 2, key path /0: cannot use at() with array\n"},
        DecodingFailure{"MissingKey", R"([{"token":"SECRET-1"}])", "Failed to decode JSON to object: out of range 403 at byte 2, key path /0: key 'name' not found\n"},
        DecodingFailure{"DeeplyNestedValue", R"([{"name":)" + deeplyNested() + "}]",
                        "Failed to decode JSON to object: type error 302 at byte 10, key path /0/name: type must be string, but is array\n"},
        DecodingFailure{"KeyOfTheSameNameDeeperBehind", R"([{"name":987,"extra":)" + deeplyNested(R"({"name":"SECRET"})") + "}]",
                        "Failed to decode JSON to object: type error 302 at byte 10, key path /0/name: type must be string, but is number\n"},
        DecodingFailure{"ObjectForList", R"({"name":"SECRET"})", "Failed to decode JSON to object: type error 302 at byte 1: type must be array, but is object\n"},
        DecodingFailure{"InvalidText", QString(QChar(0xD800)) + "SECRET", "Invalid JSON string\n"}),
    TestSupport::RowName());

// A key path is a JSON pointer, and is read right where a key of a map holds ") ", the words
// that end the path in nlohmann's text.
TEST(JsonUtils, KeyPathsAreJsonPointersEvenWhereAKeyHoldsTheirEnd)
{
    // In the first row the key "a) b" starts at byte 10 and its value 5 at byte 17; a path cut at
    // the first ") " would end as "/a", which names the other member. In the second, JSON pointer
    // rules write "/" as ~1 and "~" as ~0, so the key "a/~" becomes "a~1~0".
    const std::pair<QString, std::string> cases[] = {
        {R"({"a":"x","a) b":5})", "Failed to decode JSON to object: type error 302 at byte 17, key path /a) b: type must be string, but is number\n"},
        {R"({"a/~":5})", "Failed to decode JSON to object: type error 302 at byte 8, key path /a~1~0: type must be string, but is number\n"},
    };
    // The extra parentheses around the conversion keep the comma between the map's template
    // arguments from splitting the macro's argument in two.
    for (const auto &[input, line] : cases)
        EXPECT_EQ(printedBy([&] { EXPECT_FALSE((JsonUtils::jsonToObject<std::map<std::string, QString>>(input))); }), line);
}

// The kinds that no decoding meets are named too, and quote nothing either.
TEST(JsonUtils, ErrorsOfTheOtherKindsAreNamedByKind)
{
    nlohmann::json value = {{"token", "SECRET"}};
    try {
        // nlohmann checks that an iterator belongs to the value it is used on. The temporary array
        // lives until the end of the statement, so the iterator is still valid when it is turned
        // down.
        value.erase(nlohmann::json::array().begin());
        ADD_FAILURE() << "an iterator of another value was taken";
    } catch (const std::exception &error) {
        EXPECT_EQ(JsonUtils::describe(error), QStringLiteral("invalid iterator 202: iterator does not fit current value"));
    }
    try {
        // The patch expects SECRET-2 where the value holds SECRET, so its test operation fails.
        // The path /0 in the description is the place of that operation in the patch, not of a
        // member in the value.
        value.patch(nlohmann::json::parse(R"([{"op":"test","path":"/token","value":"SECRET-2"}])"));
        ADD_FAILURE() << "a failing test was patched";
    } catch (const std::exception &error) {
        EXPECT_EQ(JsonUtils::describe(error), QStringLiteral("other error 501, key path /0: unsuccessful"));
    }
}

// A text read from JSON keeps every character, a byte order mark at its start too (Qt's UTF-8
// reader takes one there for the encoding's marker and drops it), whichever reader read it.
TEST(JsonSupport, DecodedTextsKeepALeadingByteOrderMark)
{
    const QString mark(QChar(0xFEFF));
    const QStringList texts{mark + "nick", mark, mark + mark + "nick", "ni" + mark + "ck"};
    // Both documents stand for the same four texts, first with the mark as an escape, then as raw
    // UTF-8 bytes. The raw literal is split after the marks because a \x escape takes in all hex
    // digits that follow: joined to "ck", \xBF would swallow the c.
    const std::string documents[] = {
        R"(["\ufeffnick","\ufeff","\ufeff\ufeffnick","ni\ufeffck"])",
        "[\"\xEF\xBB\xBF" "nick\",\"\xEF\xBB\xBF\",\"\xEF\xBB\xBF\xEF\xBB\xBF" "nick\",\"ni\xEF\xBB\xBF" "ck\"]",
    };
    for (const std::string &document : documents) {
        SCOPED_TRACE(document);
        EXPECT_EQ(nlohmann::json::parse(document).get<QStringList>(), texts);
        // The nesting bound of 1 is just enough, since the document is a single array of strings.
        EXPECT_EQ(JsonTextParser::parse(QByteArrayView(document.data(), qsizetype(document.size())), 1).get<QStringList>(), texts);
    }
    // The two marks are treated differently: the one before the document is skipped, the one
    // inside the string belongs to the name and is kept.
    const std::optional<Account> account = JsonUtils::jsonToObject<Account>(mark + R"({"name":"\ufeffnick"})");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->name, mark + "nick");
}

TEST(JsonUtils, EncodingFailurePrintsItsLine)
{
    // The constructor stores the bytes unchecked, so the invalid 0xff is noticed only when the
    // value is written out. The index in this message counts from 0, unlike the byte positions of
    // decoding errors, and the rest of the text is not quoted.
    const nlohmann::json invalidText = std::string("\xff secret");
    std::optional<QString> text;
    const std::string printed = printedBy([&] { text = JsonUtils::objectToJson(invalidText); });
    EXPECT_FALSE(text);
    EXPECT_EQ(printed, "Failed to encode object to JSON: type error 316: invalid UTF-8 byte at index 0\n");
}

// Catching by the base class shows that general handlers see the message through what(). The cast
// to a reference would throw std::bad_cast if the object were of another type, so it checks the
// thrown type as well.
TEST(CustomSimpleError, CarriesItsMessageAsDescription)
{
    try {
        throw CustomSimpleError("abc");
    } catch (const std::exception &error) {
        EXPECT_STREQ(error.what(), "abc");
        EXPECT_EQ(dynamic_cast<const CustomSimpleError &>(error).description(), "abc");
    }
}
