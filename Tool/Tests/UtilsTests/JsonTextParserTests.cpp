#include <Utils/JsonTextParser.h>

#include <QByteArray>

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// Equal values and, all the way down, the same kind of value: nlohmann's equality alone takes
// the integer 1, the unsigned 1 and the float 1.0 for one another.
void expectSameDocument(const nlohmann::json &actual, const nlohmann::json &expected, const std::string &path = "$")
{
    ASSERT_EQ(actual.type(), expected.type()) << path;
    if (actual.is_object()) {
        ASSERT_EQ(actual.size(), expected.size()) << path;
        for (auto member = expected.begin(); member != expected.end(); ++member) {
            ASSERT_TRUE(actual.contains(member.key())) << path << "." << member.key();
            expectSameDocument(actual.at(member.key()), member.value(), path + "." + member.key());
        }
    } else if (actual.is_array()) {
        ASSERT_EQ(actual.size(), expected.size()) << path;
        for (size_t index = 0; index < actual.size(); ++index)
            expectSameDocument(actual[index], expected[index], path + "[" + std::to_string(index) + "]");
    } else {
        EXPECT_EQ(actual.dump(), expected.dump()) << path;
    }
}

// The bound the tests read with, above simdjson's own default of 1024 levels.
constexpr int deepestNesting = 1100;

// The innermost value inside `depth` arrays, or objects.
std::string inArrays(int depth, const std::string &innermost)
{
    return std::string(size_t(depth), '[') + innermost + std::string(size_t(depth), ']');
}

std::string inObjects(int depth, const std::string &innermost)
{
    std::string text;
    for (int level = 0; level < depth; ++level)
        text += R"({"a":)";
    return text + innermost + std::string(size_t(depth), '}');
}

nlohmann::json parsed(const std::string &text)
{
    return JsonTextParser::parse(QByteArrayView(text.data(), qsizetype(text.size())), deepestNesting);
}

} // namespace

TEST(JsonTextParser, GivesNlohmannsDocument)
{
    const std::string texts[] = {
        R"({"jsonrpc":"2.0","id":7,"result":{"pluginVersion":"1.4.0","force":false,"list":[1,-2,3.5,null,true]}})",
        // Kinds of number: unsigned, signed, float, the integers at the ends of 64 bits, and the
        // signed zero; the integers beyond 64 bits, which simdjson leaves to nlohmann.
        R"([0,1,-1,1.0,-0.0,1e2,1E-2,2.5e+3,9223372036854775807,9223372036854775808,18446744073709551615,
            -9223372036854775808])",
        R"({"a":0,"b":-0,"c":[-0]})",
        "-0",
        R"({"zero":0,"text":"-0"})",
        R"([18446744073709551616,-9223372036854775809,123456789012345678901234567890])",
        // Texts: escapes, surrogate pairs, NUL, non-ASCII.
        R"(["a\"b\\c\/d\b\f\n\r\t","\u00e9\u4e2d\ud83d\ude00","a\u0000b","中文 é 😀",""])",
        // The last of repeated keys wins; members of any order.
        R"({"b":1,"a":2,"b":3})",
        // Whitespace of every kind around everything; empty containers; scalars alone.
        " \t\r\n{ \"a\" : [ ] , \"b\" : { } } \n",
        "true",
        "null",
        "\"alone\"",
        "42",
        // A byte-order mark, which nlohmann skips, and a NUL after the text, where it stops.
        "\xEF\xBB\xBF{\"a\":1}",
        "{\"a\":1}\0"s,
        // Nesting beyond simdjson's default limit, up to the bound.
        inArrays(deepestNesting, "[]"),
        // A long text, past the size whose buffers are kept.
        R"({"text":")" + std::string(1'500'000, 'x') + R"("})",
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        expectSameDocument(parsed(text), nlohmann::json::parse(text));
    }
}

TEST(JsonTextParser, RefusesWhatNlohmannRefusesWithItsError)
{
    const std::string texts[] = {
        "",
        "   ",
        "{",
        R"({"a":1,})",
        "[1,]",
        "01",
        "1.",
        "-",
        "1e400",
        "[1] x",
        "{} {}",
        R"(["\ud800"])",
        R"(["\udc00"])",
        R"(["\x"])",
        "[\"a\tb\"]",
        "[\"\xC3\x28\"]",
        "[\"\xFF\"]",
        "nul",
        "'a'",
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text);
        std::string expected;
        try {
            const nlohmann::json taken = nlohmann::json::parse(text);
            FAIL() << "nlohmann took it: " << taken.dump();
        } catch (const nlohmann::json::exception &error) {
            expected = error.what();
        }
        try {
            const nlohmann::json taken = parsed(text);
            ADD_FAILURE() << "taken: " << taken.dump();
        } catch (const nlohmann::json::exception &error) {
            EXPECT_EQ(error.what(), expected);
        }
    }
}

TEST(JsonTextParser, RefusesNestingDeeperThanTheBoundWhicheverReaderReadsIt)
{
    // A byte-order mark leaves the text to nlohmann's reader. An empty array or object is a
    // value of its own, inside the arrays and objects around it.
    for (const std::string lead : {"", "\xEF\xBB\xBF"}) {
        for (const auto shape : {inArrays, inObjects}) {
            for (const std::string innermost : {"0", "[]", "{}"}) {
                for (const int depth : {deepestNesting, deepestNesting + 1, 100'000}) {
                    const std::string text = lead + shape(depth, innermost);
                    SCOPED_TRACE(text.substr(0, 8) + "... " + innermost + " inside " + std::to_string(depth));
                    if (depth <= deepestNesting) {
                        expectSameDocument(parsed(text), nlohmann::json::parse(text));
                        continue;
                    }
                    try {
                        const nlohmann::json taken = parsed(text);
                        ADD_FAILURE() << "taken";
                    } catch (const JsonTextParser::NestingTooDeep &error) {
                        EXPECT_STREQ(error.what(), "nesting deeper than 1100 levels");
                    }
                }
            }
        }
    }
}
