/*
 * Compares the JSON text that JSONRPCCoding writes with nlohmann's dump of the same values, and
 * checks that both refuse text that is not UTF-8. The inputs put escapes at many offsets, make
 * long runs and let the text grow several times over. The last test builds whole messages and cuts
 * their params back out.
 */
#include <LspService/LanguageServer/JSONCodingError.h>
#include <LspService/LanguageServer/JSONRPCCoding.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// An end of 0x20 gives the 32 control characters, 0x80 the whole of ASCII. The null byte counts
// like any other, and an end above 0x80 would no longer give UTF-8.
std::string allBytesBelow(int end)
{
    std::string text;
    for (int byte = 0; byte < end; ++byte)
        text += char(byte);
    return text;
}

std::string repeated(const std::string &text, int times)
{
    std::string result;
    for (int index = 0; index < times; ++index)
        result += text;
    return result;
}

// Escapes and multi-byte characters at every place in and across eight-byte words, after runs
// of every length.
std::string escapesAtEveryOffset()
{
    std::string text;
    // Run 10, for example, adds ten a, a line feed, one b (10 % 9), then a two-byte letter, a
    // quote, DEL, a backslash, the byte 1 and a four-byte emoji.
    for (int run = 0; run < 40; ++run)
        text += std::string(std::size_t(run), 'a') + "\n" + std::string(std::size_t(run % 9), 'b') + "\xC3\xA9\"" + "\x7F\\\x01\xF0\x9F\x98\x80";
    return text;
}

} // namespace

// The session writes its own JSON text for speed; it must be nlohmann's, byte for byte.
TEST(JSONRPCCoding, EncodesEveryValueAsNlohmannDoes)
{
    const nlohmann::json values[] = {
        nullptr,
        true,
        false,
        0,
        -1,
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::uint64_t>::max(),
        1.5,
        -0.0,
        1e300,
        "",
        allBytesBelow(0x80),
        "quote \" backslash \\ slash / tab \t",
        "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF \xF4\x8F\xBF\xBF",
        std::string(100000, 'x') + "\n" + std::string(100000, 'y'),
        escapesAtEveryOffset(),
        repeated(allBytesBelow(0x20), 4000), // six bytes out for every byte in
        {{"escapes", repeated(allBytesBelow(0x20), 300)}, {"then", escapesAtEveryOffset()}},
        nlohmann::json::array(),
        nlohmann::json::object(),
        {{"b", {1, "two", nullptr, {{"\n", false}}}}, {"a", nlohmann::json::array({nlohmann::json::object()})}},
        nlohmann::json::binary({1, 2, 3}),
    };
    for (const nlohmann::json &value : values) {
        // Cut to 80 characters, since some of the values dump to hundreds of thousands.
        SCOPED_TRACE(value.dump().substr(0, 80));
        EXPECT_EQ(JSONRPCCoding::encode(value).toStdString(), value.dump());
    }
}

TEST(JSONRPCCoding, RefusesTextThatIsNotUtf8)
{
    const std::string texts[] = {
        "\x80",             // a continuation byte alone
        "a\xC0\x80",        // an overlong form
        "\xC1\xBF",         // another
        "\xE0\x9F\xBF",     // an overlong three-byte form
        "\xED\xA0\x80",     // a surrogate
        "\xE2\x82",         // a sequence cut off
        "\xF4\x90\x80\x80", // beyond U+10FFFF
        "\xF5\x80\x80\x80",
        "\xFF",
    };
    for (const std::string &text : texts) {
        // The trace needs the replace handler, because a plain dump of this text would throw.
        SCOPED_TRACE(nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        // The bad text sits in an array inside an object, so the check has to reach nested strings
        // too.
        const nlohmann::json value = {{"key", {"ok", text}}};
        EXPECT_THROW(value.dump(), nlohmann::json::type_error) << "nlohmann refuses it too";
        try {
            JSONRPCCoding::encode(value);
            ADD_FAILURE() << "encoded";
        } catch (const JSONCodingError &error) {
            EXPECT_EQ(error.kind(), JSONCodingError::Kind::encoding);
        }
    }
}

TEST(JSONRPCCoding, FindsTheParamsOfARequestAndANotification)
{
    // This text and the method name below contain ,"params": themselves. In the message their
    // quotes are escaped with backslashes, so paramsOf must tell them from the real member.
    const nlohmann::json params = {{"text", "a,\"params\":b"}, {"n", 1}};
    const auto paramsText = [](const QByteArray &message) { return JSONRPCCoding::paramsOf(message).toByteArray().toStdString(); };
    EXPECT_EQ(paramsText(JSONRPCCoding::encodeRequest(7, QStringLiteral("m,\"params\":"), params)), params.dump());
    EXPECT_EQ(paramsText(JSONRPCCoding::encodeNotification(QStringLiteral("m"), params)), params.dump());
    // Null params are still written as a member, so the text null is found and not nothing.
    EXPECT_EQ(paramsText(JSONRPCCoding::encodeNotification(QStringLiteral("m"), nullptr)), "null");
}
