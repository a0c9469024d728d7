#include <LspService/LanguageServer/JSONRPCResponseError.h>
#include <LspService/LanguageServer/SecretMasking.h>

#include <gtest/gtest.h>

using nlohmann::json;

TEST(SecretMasking, MasksTheCredentialNamesInAnyLetterCaseAndInSnakeCase)
{
    const struct
    {
        const char *name;
        bool credential;
    } names[] = {
        {"token", true},          {"Token", true},          {"TOKEN", true},           {"accessToken", true},
        {"AccessToken", true},    {"access_token", true},   {"ACCESS_TOKEN", true},    {"refreshToken", true},
        {"refresh_token", true},  {"Refresh_Token", true},  {"deviceCode", true},      {"device_code", true},
        {"DEVICECODE", true},     {"tokens", false},        {"tokenType", false},      {"token_type", false},
        {"userCode", false},      {"access-token", false},  {"accessTokenExpiry", false}, {"a_ccess_token", false},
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
