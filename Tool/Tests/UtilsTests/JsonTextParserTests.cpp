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

std::string nested(int depth)
{
    return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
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
        // Nesting beyond simdjson's limit.
        nested(1100),
        // A long text, past the size whose buffers are kept.
        R"({"text":")" + std::string(1'500'000, 'x') + R"("})",
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        expectSameDocument(JsonTextParser::parse(QByteArrayView(text.data(), qsizetype(text.size()))), nlohmann::json::parse(text));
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
            const nlohmann::json taken = JsonTextParser::parse(QByteArrayView(text.data(), qsizetype(text.size())));
            ADD_FAILURE() << "taken: " << taken.dump();
        } catch (const nlohmann::json::exception &error) {
            EXPECT_EQ(error.what(), expected);
        }
    }
}
