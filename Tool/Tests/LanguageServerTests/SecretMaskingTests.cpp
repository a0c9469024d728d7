/*
 * Checks that credential values are masked in JSON before it is shown, while member names,
 * ordinary values and an error's message stay readable. The first test holds containsCredential,
 * masked and render against the same input, so the three must agree on what a credential is.
 */
#include <LspService/LanguageServer/JSONRPCResponseError.h>
#include <LspService/LanguageServer/SecretMasking.h>

#include <gtest/gtest.h>

using nlohmann::json;

TEST(SecretMasking, MasksTheValueOfEveryCredentialNameAtAnyDepth)
{
    // Which names are credentials is CredentialNames' rule; a few spellings show it is the one used.
    const struct
    {
        const char *name;
        bool credential;
    } names[] = {
        {"token", true}, {"Refresh_Token", true}, {"deviceCode", true}, {"state", true}, {"tokens", false}, {"userCode", false},
    };
    for (const auto &[name, credential] : names) {
        // The member sits in an object inside an array inside an object, so a search of the top
        // level alone would miss it.
        const json value{{"outer", json::array({json{{name, "secret"}, {"kept", "visible"}}})}};
        const json expected{{"outer", json::array({json{{name, credential ? SecretMasking::mask : "secret"}, {"kept", "visible"}}})}};
        EXPECT_EQ(SecretMasking::containsCredential(value), credential) << name;
        EXPECT_EQ(SecretMasking::masked(value), expected) << name;
        EXPECT_EQ(SecretMasking::render(value).contains(QStringLiteral("secret")), !credential) << name;
    }
}

TEST(SecretMasking, AnErrorObjectKeepsTheAgentsMessageAndMasksItsData)
{
    const JSONRPCResponseError error(-32001, QStringLiteral("refresh_token expired"), json{{"Refresh_Token", "secret"}});
    EXPECT_EQ(error.message(), QStringLiteral("refresh_token expired"));
    // The message is free text and keeps the words "refresh_token"; just the member of that name
    // inside data has its value replaced.
    EXPECT_STREQ(error.what(), R"(JSONRPCResponseError(code: -32001, message: refresh_token expired, data: {"Refresh_Token":"******"}))");
}

TEST(SecretMasking, FindsAndMasksCredentialsAtAnyDepthWithoutRecursing)
{
    // The agent's standard error is read as JSON with no bound on its nesting.
    const std::string deep(100'000, '[');
    const std::string deepEnd(100'000, ']');
    const struct
    {
        const char *member;
        bool credential;
        // Object members are kept sorted by name, so "kept" comes out ahead of "token" although
        // the input has them the other way round.
        const char *shown;
    } rows[] = {
        {R"({"token":"secret","kept":"visible"})", true, R"({"kept":"visible","token":"******"})"},
        {R"({"tokens":"visible"})", false, R"({"tokens":"visible"})"},
    };
    for (const auto &[member, credential, shown] : rows) {
        // The member lies under 100,000 nested arrays. A search or rendering that used a stack
        // frame for each level could exhaust the stack here.
        const json value = json::parse(deep + member + deepEnd);
        EXPECT_EQ(SecretMasking::containsCredential(value), credential) << member;
        EXPECT_EQ(SecretMasking::render(value), QString::fromStdString(deep + shown + deepEnd)) << member;
    }
}
