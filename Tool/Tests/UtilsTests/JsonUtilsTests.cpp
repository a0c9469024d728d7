#include <Support/QtPrinters.h>

#include <Utils/CustomSimpleError.h>
#include <Utils/JsonTextParser.h>
#include <Utils/JsonUtils.h>

#include <gtest/gtest.h>

namespace {

struct Account
{
    QString name;
    std::optional<QString> token;
};

void from_json(const nlohmann::json &j, Account &account)
{
    j.at("name").get_to(account.name);
    JsonFields::readOptional(j, "token", account.token);
}

void to_json(nlohmann::json &j, const Account &account)
{
    j = nlohmann::json{{"name", account.name}};
    JsonFields::writeOptional(j, "token", account.token);
}

template<typename Call>
std::string printedBy(Call call)
{
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(JsonUtils, DecodesAndEncodesRecords)
{
    std::optional<Account> account;
    EXPECT_EQ(printedBy([&] { account = JsonUtils::jsonToObject<Account>(R"({"name":"张三","token":null,"extra":1})"); }), "");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->name, "张三");
    EXPECT_FALSE(account->token);

    EXPECT_EQ(JsonUtils::objectToJson(Account{"a", "t"}), R"({"name":"a","token":"t"})");
    EXPECT_EQ(JsonUtils::objectToJson(Account{"a", std::nullopt}), R"({"name":"a"})");
    const std::optional<QString> pretty = JsonUtils::objectToJson(Account{"a", "t"}, true);
    ASSERT_TRUE(pretty);
    EXPECT_TRUE(pretty->contains(u'\n'));
    EXPECT_EQ(nlohmann::json::parse(pretty->toStdString()), nlohmann::json::parse(R"({"name":"a","token":"t"})"));
}

TEST(JsonUtils, FailuresPrintOneLineWithoutEchoingTheInput)
{
    struct Case
    {
        QString input;
        std::string line;
    };
    const Case cases[] = {
        {"", "Failed to decode JSON to object: parse error 101 at byte 1\n"},
        {R"({"name":"x","token":"secret-token-123")", "Failed to decode JSON to object: parse error 101 at byte 39\n"},
        {R"(["secret-token-123"])", "Failed to decode JSON to object: cannot use at() with array\n"},
        {R"({"token":"secret-token-123"})", "Failed to decode JSON to object: key 'name' not found\n"},
        {R"({"name":5})", "Failed to decode JSON to object: type must be string, but is number\n"},
        {QString(QChar(0xD800)) + "secret-token-123", "Invalid JSON string\n"},
    };
    for (const Case &c : cases) {
        std::optional<Account> account;
        const std::string printed = printedBy([&] { account = JsonUtils::jsonToObject<Account>(c.input); });
        EXPECT_FALSE(account) << c.line;
        EXPECT_EQ(printed, c.line);
        EXPECT_EQ(printed.find("secret"), std::string::npos);
    }
}

// A text read from JSON keeps every character, a byte order mark at its start too (Qt's UTF-8
// reader takes one there for the encoding's marker and drops it), whichever reader read it.
TEST(JsonSupport, DecodedTextsKeepALeadingByteOrderMark)
{
    const QString mark(QChar(0xFEFF));
    const QStringList texts{mark + "nick", mark, mark + mark + "nick", "ni" + mark + "ck"};
    const std::string documents[] = {
        R"(["\ufeffnick","\ufeff","\ufeff\ufeffnick","ni\ufeffck"])",
        "[\"\xEF\xBB\xBF" "nick\",\"\xEF\xBB\xBF\",\"\xEF\xBB\xBF\xEF\xBB\xBF" "nick\",\"ni\xEF\xBB\xBF" "ck\"]",
    };
    for (const std::string &document : documents) {
        SCOPED_TRACE(document);
        EXPECT_EQ(nlohmann::json::parse(document).get<QStringList>(), texts);
        EXPECT_EQ(JsonTextParser::parse(QByteArrayView(document.data(), qsizetype(document.size()))).get<QStringList>(), texts);
    }
    const std::optional<Account> account = JsonUtils::jsonToObject<Account>(mark + R"({"name":"\ufeffnick"})");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->name, mark + "nick");
}

TEST(JsonUtils, EncodingFailurePrintsItsLine)
{
    const nlohmann::json invalidText = std::string("\xff secret");
    std::optional<QString> text;
    const std::string printed = printedBy([&] { text = JsonUtils::objectToJson(invalidText); });
    EXPECT_FALSE(text);
    EXPECT_EQ(printed, "Failed to encode object to JSON: type error 316: text is not valid UTF-8\n");
}

TEST(CustomSimpleError, CarriesItsMessageAsDescription)
{
    try {
        throw CustomSimpleError("abc");
    } catch (const std::exception &error) {
        EXPECT_STREQ(error.what(), "abc");
        EXPECT_EQ(dynamic_cast<const CustomSimpleError &>(error).description(), "abc");
    }
}
