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
    EXPECT_STREQ(error.what(), R"(JSONRPCResponseError(code: -32001, message: refresh_token expired, data: {"Refresh_Token":"******"}))");
}
